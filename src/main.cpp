// Start-up: configuration, database, schema and seed data, wiring, then serving.
#include "app/app.hpp"
#include "app/config.hpp"
#include "app/listeners.hpp"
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
    if (auto listening = app::openListeners(server, cfg, POS_APP_ENV); !listening) {
        logx::line(listening.error().message);
        return 1;
    }
    server.run();
    return 0;
}
