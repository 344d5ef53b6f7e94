#pragma once
// Session tokens on requests, and the guards that admit only signed-in staff.
#include <optional>
#include <string>
#include <vector>

#include "http/message.hpp"
#include "models/user.hpp"
#include "repository/user_repository.hpp"

namespace api {

// Context key under which the guards store the caller's models::User.
inline constexpr const char* kAuthUserKey = "auth_user";

// The token of a request, from the first source present: an Authorization header
// starting with "Bearer " (its rest, even empty; nothing else is consulted then), a
// non-empty X-Session-Token header, the first session_token cookie. Empty: no token.
std::string getSessionToken(const http::Request& r);
// As getSessionToken, with surrounding white space removed.
std::string ExtractSessionToken(const http::Request& r);

// Admits a live session of an active user and stores the user in the context:
// 401 UNAUTHORIZED without a token, 401 INVALID_SESSION for anything else.
http::Middleware RequireAuth(repository::UserRepository& repo);
// As RequireAuth (reusing a user an outer guard stored), then 403 FORBIDDEN unless the
// role, trimmed and upper-cased, is one of `roles`.
http::Middleware RequireRole(repository::UserRepository& repo, std::vector<std::string> roles);

// The user a guard stored, or none when the request passed no guard.
std::optional<models::User> GetContextUser(const http::Request& r);

}  // namespace api
