/*
 * Opens the server's listeners, an optional second port first and then the main one. Only a
 * failure of the main listener is returned; a failure of the second one is only logged.
 */
#include "app/listeners.hpp"

#include "util/log.hpp"

namespace app {

Result<void> openListeners(http::Server& server, const Config& cfg, std::string_view appEnv,
                           const std::string& secondPort) {
    // Skipped when PORT already equals the second port, so the same port is never opened twice.
    if (cfg.port != secondPort && appEnv == "production") {
        if (auto second = server.listen(cfg.bindHost, secondPort); !second) {
            logx::printf("Notice: Port {} is busy (e.g. by dev server). Serving on port {}.", secondPort,
                         cfg.port);
        } else {
            logx::printf("🚀 Web & API also actively listening on port {} (http://{}:{})...", secondPort,
                         cfg.bindHost, secondPort);
        }
    }
    logx::printf("Backend starting on {}:{}...", cfg.bindHost, cfg.port);
    if (auto main = server.listen(cfg.bindHost, cfg.port); !main) return std::unexpected(main.error());
    return {};
}

}  // namespace app
