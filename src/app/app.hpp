#pragma once
// Wiring: opens the database, prepares schema and seed data, creates every
// repository, service and handler once, and builds the router.
#include <cstdint>
#include <memory>
#include <string>

#include "app/config.hpp"
#include "db/sqlite.hpp"
#include "http/message.hpp"
#include "http/rate_limiter.hpp"
#include "http/router.hpp"
#include "http/server.hpp"
#include "util/error.hpp"

namespace app {

struct Wiring;  // repositories, services and handlers

class App {
public:
    explicit App(Config cfg);
    ~App();

    // Start-up steps up to serving: database, PRAGMAs, schema, seed data, session
    // purge, wiring, router. Fails only when the database cannot be opened.
    Result<void> open();

    // The server hooks (application handler, body limit, time-out).
    http::ServerHooks hooks();
    // Time-out of the /api routes; tests shorten it.
    void setApiTimeout(std::chrono::milliseconds t) { apiTimeout_ = t; }

    db::Database& database() { return *db_; }
    http::IPRateLimiter& limiter() { return *limiter_; }
    const Config& config() const { return cfg_; }
    const http::Handler& handler() const { return handler_; }
    // Extra API routes, added before open(); tests use them for slow or failing handlers.
    void addRoute(http::Route r) { extraRoutes_.push_back(std::move(r)); }

private:
    Config cfg_;
    std::shared_ptr<db::Database> db_;
    std::unique_ptr<http::IPRateLimiter> limiter_;
    std::unique_ptr<Wiring> wiring_;
    std::vector<http::Route> extraRoutes_;
    http::Handler handler_;
    std::chrono::milliseconds apiTimeout_{60000};
};

// Paths of the JSON API: "/api" and everything below it.
bool isApiPath(std::string_view path);
// Body limit of a request: 2 MiB for POST, PUT and PATCH under /api except uploads.
std::uint64_t bodyLimitFor(std::string_view method, std::string_view path);

constexpr std::uint64_t kApiBodyLimit = 2 * 1024 * 1024;
constexpr std::uint64_t kUploadBodyLimit = 64 * 1024 * 1024;

}  // namespace app
