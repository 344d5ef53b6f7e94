#pragma once
// Shared by the benchmark programs: an in-process server on a scratch database and
// a load run by wrk (a separate process), whose figures are parsed and printed.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

#include "app/app.hpp"
#include "http/server.hpp"
#include "util/crypto.hpp"

namespace bench {

struct ScratchServer {
    std::filesystem::path dir;
    std::unique_ptr<app::App> app;
    std::unique_ptr<http::Server> server;
    std::uint16_t port = 0;

    ScratchServer() {
        dir = std::filesystem::temp_directory_path() / ("pos-bench-" + crypto::randomToken(10));
        std::filesystem::create_directories(dir);
        app::Config cfg;
        cfg.databasePath = (dir / "bench.db").string();
        cfg.demo = {"owner@bench.local", "cashier@bench.local", "bench-password", "111111", "2222"};
        app = std::make_unique<app::App>(cfg);
        if (auto r = app->open(); !r) throw std::runtime_error(r.error().message);
        server = std::make_unique<http::Server>(app->hooks());
        auto p = server->listen("127.0.0.1", "0");
        if (!p) throw std::runtime_error(p.error().message);
        port = *p;
        server->start();
    }
    ~ScratchServer() {
        server->stop();
        server.reset();
        app.reset();
        std::filesystem::remove_all(dir);
    }
};

struct LoadResult {
    double requestsPerSecond = 0;
    std::string p99;
    std::string errors;
};

// wrk with its latency distribution; connections and seconds as given.
inline LoadResult runWrk(std::uint16_t port, const std::string& path, int connections, int seconds) {
    std::string cmd = "wrk -t2 -c" + std::to_string(connections) + " -d" + std::to_string(seconds) +
                      "s --latency http://127.0.0.1:" + std::to_string(port) + path + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run wrk");
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    if (pclose(p) != 0) throw std::runtime_error("wrk failed:\n" + out);
    LoadResult r;
    std::smatch m;
    if (std::regex_search(out, m, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) r.requestsPerSecond = std::stod(m[1]);
    if (std::regex_search(out, m, std::regex(R"(99%\s+([0-9.]+\w+))"))) r.p99 = m[1];
    if (std::regex_search(out, m, std::regex(R"(Non-2xx or 3xx responses: (\d+))"))) r.errors = m[1];
    if (r.requestsPerSecond == 0) throw std::runtime_error("unexpected wrk output:\n" + out);
    return r;
}

// The access log goes to standard output; keep it out of the figures' way.
inline FILE* figuresStream() {
    static FILE* out = [] {
        int fd = dup(STDOUT_FILENO);
        if (!std::freopen("/dev/null", "w", stdout)) throw std::runtime_error("/dev/null");
        return fdopen(fd, "w");
    }();
    return out;
}

}  // namespace bench
