/*
 * Authenticates requests by session token and exposes the check as middleware. authenticate reads
 * the token through ExtractSessionToken and looks it up in the repository. It returns a variant
 * holding either the user or a finished 401 answer, so each guard can return the refusal
 * unchanged. RequireAuth stores the user in the request context under kAuthUserKey. RequireRole
 * reuses a user that is already stored there, and GetContextUser reads it back for handlers.
 */
#include "api/auth_guard.hpp"

#include <memory>
#include <set>
#include <variant>

#include "util/strings.hpp"

namespace api {

namespace {

http::Response unauthorized() {
    return http::Response::errorCode(401, "Autentikasi diperlukan. Silakan login terlebih dahulu.",
                                     "UNAUTHORIZED");
}

http::Response invalidSession() {
    return http::Response::errorCode(
        401, "Sesi tidak valid atau telah berakhir. Silakan login kembali.", "INVALID_SESSION");
}

// The active user of the request's session, or the answer that refuses it. A database
// failure reads as an invalid session: the caller signs in again.
std::variant<models::User, http::Response> authenticate(repository::UserRepository& repo,
                                                        const http::Request& r) {
    std::string token = ExtractSessionToken(r);
    if (token.empty()) return unauthorized();
    auto user = repo.GetUserBySessionToken(token);
    // Three different failures share one answer: the lookup failed, no live session matched, or
    // the user is inactive.
    if (!user || !*user || !(*user)->IsActive) return invalidSession();
    return std::move(**user);
}

}  // namespace

std::string getSessionToken(const http::Request& r) {
    constexpr std::string_view bearer = "Bearer ";
    // The prefix match is case-sensitive. "Bearer " followed by nothing yields an empty token and
    // stops the search, so the header and cookie are not consulted.
    if (auto auth = r.header("Authorization"); auth.starts_with(bearer))
        return std::string(auth.substr(bearer.size()));
    if (auto header = r.header("X-Session-Token"); !header.empty()) return std::string(header);
    return r.cookie("session_token").value_or("");
}

std::string ExtractSessionToken(const http::Request& r) {
    return str::trim(getSessionToken(r));
}

http::Middleware RequireAuth(repository::UserRepository& repo) {
    // The repository is captured by reference, so it must outlive every copy of this middleware.
    return [&repo](http::Request& r, const http::Handler& next) {
        auto result = authenticate(repo, r);
        if (auto* refused = std::get_if<http::Response>(&result)) return std::move(*refused);
        r.context[kAuthUserKey] = std::get<models::User>(std::move(result));
        return next(r);
    };
}

http::Middleware RequireRole(repository::UserRepository& repo, std::vector<std::string> roles) {
    // The set is held by a shared_ptr, so every copy of the returned middleware shares one
    // normalised set built once. For example, " owner " is stored as "OWNER".
    auto allowed = std::make_shared<std::set<std::string>>();
    for (const auto& role : roles) allowed->insert(str::toUpper(str::trim(role)));
    return [&repo, allowed](http::Request& r, const http::Handler& next) {
        std::optional<models::User> user = GetContextUser(r);
        if (!user) {
            auto result = authenticate(repo, r);
            if (auto* refused = std::get_if<http::Response>(&result)) return std::move(*refused);
            user = std::get<models::User>(std::move(result));
        }
        // The user's role is normalised in the same way, so a stored "Owner" matches an allowed "
        // owner ".
        if (!allowed->contains(str::toUpper(str::trim(user->Role))))
            return http::Response::errorCode(403, "Akses ditolak: otorisasi peran tidak memadai.",
                                             "FORBIDDEN");
        r.context[kAuthUserKey] = std::move(*user);
        return next(r);
    };
}

std::optional<models::User> GetContextUser(const http::Request& r) {
    auto it = r.context.find(kAuthUserKey);
    if (it == r.context.end()) return std::nullopt;
    // The pointer form of any_cast returns null when the stored value has another type, so a
    // foreign value under the key reads as no user.
    if (const auto* u = std::any_cast<models::User>(&it->second)) return *u;
    return std::nullopt;
}

}  // namespace api
