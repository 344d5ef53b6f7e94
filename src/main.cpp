// Start-up: configuration, database, schema and seed data, wiring, then serving.
#include <cstdlib>

#include "app/app.hpp"
#include "app/config.hpp"
#include "util/log.hpp"

#ifndef POS_APP_ENV
#define POS_APP_ENV "development"
#endif

int main() {
    // The real environment wins over ../.env, which wins over .env.
    app::loadEnvFile("../.env");
    app::loadEnvFile(".env");
    app::Config cfg = app::configFromEnv();

    app::App application(cfg);
    if (auto opened = application.open(); !opened) {
        logx::printf("Failed to open database: {}", opened.error().message);
        return 1;
    }

    http::Server server(application.hooks());
    const std::string appEnv = POS_APP_ENV;
    if (cfg.port != "3000" && appEnv == "production") {
        if (auto second = server.listen(cfg.bindHost, "3000"); !second) {
            logx::printf("Notice: Port 3000 is busy (e.g. by dev server). Serving on port {}.", cfg.port);
        } else {
            logx::printf("🚀 Web & API also actively listening on port 3000 (http://{}:3000)...",
                         cfg.bindHost);
        }
    }

    logx::printf("Backend starting on {}:{}...", cfg.bindHost, cfg.port);
    if (auto main = server.listen(cfg.bindHost, cfg.port); !main) {
        logx::line(main.error().message);
        return 1;
    }
    server.run();
    return 0;
}
