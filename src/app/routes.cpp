/*
 * Builds the /api route table as a plain vector of Route records, each pairing methods and a path
 * with guard middleware and a handler. Each guard is built once, and the same object is shared by
 * every route that lists it. Handlers capture members of w by reference, so the Wiring passed in
 * must outlive the returned routes.
 */
#include "app/routes.hpp"

#include "api/auth_guard.hpp"

namespace app {
namespace {

using http::Request;
using http::Response;
using http::Route;

// Answers whose bytes are fixed; they exist so the web client's calls succeed.
http::Handler fixedBytes(std::string body) {
    // The body is moved into the closure once; every call answers 200 with the same bytes through
    // rawJson and never reads the request.
    return [body = std::move(body)](Request&) { return Response::rawJson(200, body); };
}

}  // namespace

std::vector<Route> apiRoutes(Wiring& w, http::IPRateLimiter& limiter) {
    std::vector<Route> r;
    auto add = [&r](std::vector<std::string> methods, std::string path,
                    std::vector<http::Middleware> guards, http::Handler h) {
        r.push_back(Route{std::move(methods), std::move(path), std::move(guards), std::move(h)});
    };

    // Guards. Login and unlock share the limiter's budget per client address.
    auto requireAuth = api::RequireAuth(w.userRepo);
    auto ownerOrManager = api::RequireRole(w.userRepo, {"OWNER", "MANAGER"});
    // Both middlewares come from the one limiter and differ only in the message sent when the
    // budget is spent.
    auto loginLimit = limiter.middleware("Terlalu banyak percobaan login. Coba lagi dalam 1 menit.");
    auto pinLimit = limiter.middleware("Terlalu banyak percobaan PIN. Coba lagi dalam 1 menit.");

    // Fixed answers.
    add({"GET"}, "/api/auth/csrf", {}, fixedBytes(R"({"csrfToken":""})"));
    add({"GET"}, "/api/auth/providers", {}, fixedBytes("{}"));
    // Even this fixed empty list sits behind the owner/manager guard.
    add({"GET"}, "/api/accounting/reports/ledger", {ownerOrManager}, fixedBytes("[]"));
    // Built on each request rather than sent as fixed bytes, but it always reports no active
    // shift.
    add({"GET"}, "/api/shifts/check", {},
        [](Request&) { return Response::json(200, JsonObj{{"activeShift", nullptr}}); });

    // Cashier menu.
    add({"GET"}, "/api/products", {}, [&w](Request& q) { return w.productHandler.GetAllWithStock(q); });

    // Sign-in, sessions and the lock screen.
    auto& auth = w.authHandler;
    // Both login paths reach the same handler, and each one carries loginLimit.
    add({"POST"}, "/api/login", {loginLimit}, [&auth](Request& q) { return auth.Login(q); });
    add({"POST"}, "/api/auth/login", {loginLimit}, [&auth](Request& q) { return auth.Login(q); });
    add({"POST"}, "/api/auth/logout", {}, [&auth](Request& q) { return auth.Logout(q); });
    // No guard here: what a request without a session gets back is left to Me.
    add({"GET"}, "/api/auth/session", {}, [&auth](Request& q) { return auth.Me(q); });
    add({"POST"}, "/api/auth/unlock", {pinLimit}, [&auth](Request& q) { return auth.UnlockPIN(q); });
    add({"POST"}, "/api/auth/change-pin", {requireAuth}, [&auth](Request& q) { return auth.ChangePIN(q); });
    add({"POST"}, "/api/auth/change-password", {requireAuth},
        [&auth](Request& q) { return auth.ChangePassword(q); });

    // Staff accounts: any signed-in user may list them; owners and managers change them.
    auto& users = w.adminUserHandler;
    add({"GET"}, "/api/admin/users", {requireAuth}, [&users](Request& q) { return users.GetAll(q); });
    add({"POST"}, "/api/admin/users", {ownerOrManager}, [&users](Request& q) { return users.Create(q); });
    add({"GET"}, "/api/admin/users/{id}", {ownerOrManager}, [&users](Request& q) { return users.GetByID(q); });
    add({"PUT"}, "/api/admin/users/{id}", {ownerOrManager}, [&users](Request& q) { return users.Update(q); });
    add({"DELETE"}, "/api/admin/users/{id}", {ownerOrManager},
        [&users](Request& q) { return users.Delete(q); });

    return r;
}

}  // namespace app
