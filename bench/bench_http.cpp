// Requests per second and 99th-percentile latency of a fixed answer under load: the
// cost of the server, middleware and routing without any database work.
#include <fmt/format.h>

#include "bench_common.hpp"

int main() {
    FILE* out = bench::figuresStream();
    bench::ScratchServer s;
    bench::runWrk(s.port, "/api/auth/csrf", 10, 2);  // warm-up
    for (int connections : {10, 50}) {
        auto r = bench::runWrk(s.port, "/api/auth/csrf", connections, 10);
        fmt::print(out, "GET /api/auth/csrf  connections={:3}  requests/s={:10.0f}  p99={}{}\n", connections,
                   r.requestsPerSecond, r.p99, r.errors.empty() ? "" : "  non-2xx=" + r.errors);
    }
    std::fflush(out);
}
