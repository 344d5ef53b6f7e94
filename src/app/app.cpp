/*
 * Assembles the application. App::open opens the database, runs the schema step and both seed
 * steps, and deletes every session. It then builds the Wiring of repositories, services and
 * handlers, and a router over the API routes plus any added through addRoute. Requests pass
 * recovery, CORS and security-header middleware, then a path check that sends /api paths through
 * the LAN gate slot to the router and everything else to a plain 404. hooks copies handler_, so it
 * must be called after open.
 */
#include "app/app.hpp"

#include "app/routes.hpp"
#include "app/wiring.hpp"
#include "db/schema.hpp"
#include "db/seed.hpp"
#include "http/middleware.hpp"
#include "http/router.hpp"
#include "util/log.hpp"

namespace app {

// Members are constructed in Wiring's declaration order, not the order written here. userService
// needs userRepo, and authHandler needs both.
Wiring::Wiring(db::Database& d) : db(d), productHandler(d),
      userRepo(d),
      userService(userRepo),
      authHandler(d, userService, userRepo),
      adminUserHandler(userService) {}
Wiring::~Wiring() = default;

// "/apix" is not an API path; only "/api" itself and paths under "/api/" count.
bool isApiPath(std::string_view path) { return path == "/api" || path.starts_with("/api/"); }

std::uint64_t bodyLimitFor(std::string_view method, std::string_view path) {
    bool limited = method == "POST" || method == "PUT" || method == "PATCH";
    // For example, GET /api/products and POST /static get 64 MiB, POST /api/orders gets 2 MiB, and
    // POST /api/upload/x gets 64 MiB.
    if (!isApiPath(path) || !limited) return kUploadBodyLimit;
    if (path.starts_with("/api/upload") || path.starts_with("/api/admin/settings/logo"))
        return kUploadBodyLimit;
    return kApiBodyLimit;
}

App::App(Config cfg)
    : cfg_(std::move(cfg)),
      limiter_(std::make_unique<http::IPRateLimiter>(15, std::chrono::seconds(60))) {}
App::~App() = default;

Result<void> App::open() {
    db::Options opts;
    opts.synchronous = cfg_.sqliteSynchronous;
    auto opened = db::Database::open(cfg_.databasePath, opts);
    // On failure, open returns before any schema, seed or session step runs.
    if (!opened) return std::unexpected(opened.error());
    db_ = std::move(*opened);

    db::initDB(*db_, cfg_.demo);
    db::seedDB(*db_, cfg_.demo, cfg_.databasePath);
    db::seedOperationalData(*db_, cfg_.demo);
    {
        // Sessions never outlive a restart: everyone signs in again.
        auto c = db_->acquire();
        (void)c->execScript("DELETE FROM sessions");
    }

    wiring_ = std::make_unique<Wiring>(*db_);

    auto routes = apiRoutes(*wiring_, *limiter_);
    for (auto& r : extraRoutes_) routes.push_back(std::move(r));
    // Unmatched /api paths answer 404 with an empty JSON array rather than text.
    auto apiNotFound = [](http::Request&) { return http::Response::rawJson(404, "[]"); };
    auto router = std::make_shared<http::Router>(std::move(routes), apiNotFound);

    // Slot of the LAN access gate: every /api request passes it before its route.
    http::Middleware lanGate = [](http::Request& r, const http::Handler& next) { return next(r); };
    http::Handler api = http::chain({lanGate}, [router](http::Request& r) { return router->dispatch(r); });

    http::Handler root = [api](http::Request& r) {
        if (isApiPath(r.path)) return api(r);
        return http::Response::text(404, "404 page not found");
    };
    handler_ = http::chain(
        {http::recoverMiddleware, http::corsMiddleware, http::securityHeadersMiddleware}, root);
    return {};
}

http::ServerHooks App::hooks() {
    http::ServerHooks h;
    h.handler = handler_;
    h.bodyLimit = bodyLimitFor;
    // Only API paths get a deadline, using apiTimeout_ as read when hooks is called.
    h.hasDeadline = isApiPath;
    h.timeout = apiTimeout_;
    // The 504 time-out answer passes through the same three middlewares as normal requests, so it
    // carries the same CORS and security headers.
    auto headersOnly = http::chain(
        {http::recoverMiddleware, http::corsMiddleware, http::securityHeadersMiddleware},
        [](http::Request&) { return http::Response::empty(504); });
    h.onTimeout = headersOnly;
    h.accessLog = [](const std::string& line) { logx::out(line); };
    return h;
}

}  // namespace app
