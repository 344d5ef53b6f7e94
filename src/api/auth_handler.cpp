/*
 * Handles sign-in, sign-out, the session query, PIN unlock and credential changes. Login and
 * UnlockPIN both end the same way: they return the new token in the JSON body and also set it in
 * an HttpOnly, SameSite=Lax session_token cookie whose Secure flag follows the request. Logout
 * deletes the session row and overwrites the cookie with an empty value expired at Unix time 0. Me
 * and the credential changes read the token untrimmed through getSessionToken. Lookups go through
 * UserRepository, rule checks through UserService, and Logout and Me query the sessions table
 * directly.
 */
#include "api/auth_handler.hpp"

#include <variant>

#include "api/auth_guard.hpp"
#include "api/request_input.hpp"
#include "http/cookies.hpp"
#include "http/middleware.hpp"
#include "models/user.hpp"
#include "util/crypto.hpp"
#include "util/log.hpp"

namespace api {

using http::Request;
using http::Response;

namespace {

constexpr const char* kCookieName = "session_token";

std::string sessionCookie(const Request& r, const std::string& token, const dt::DateTime& expires) {
    return http::setCookieValue(http::Cookie{.name = kCookieName,
                                             .value = token,
                                             .path = "/",
                                             .expires = expires,
                                             .httpOnly = true,
                                             .secure = http::isSecureRequest(r),
                                             .sameSite = "Lax"});
}

// Compared against when the e-mail is unknown, so that a miss costs as much time as a
// wrong password and the answer time does not reveal which addresses exist.
const std::string& decoyHash() {
    // The static is initialised once on first use. If hashing fails it holds an empty string; the
    // verify result against it is discarded anyway.
    static const std::string hash = crypto::bcryptHash("decoy-password").value_or("");
    return hash;
}

}  // namespace

Response AuthHandler::Login(Request& r) {
    auto req = decodeBody<models::LoginRequest>(r);
    if (!req) return Response::text(400, "Invalid request");

    // There are three outcomes: a lookup error gives 500, no matching user runs the decoy
    // comparison, and a found user is checked below.
    auto found = UserRepo.GetByEmail(req->email);
    if (!found) {
        logx::printf("Error in Login: {}", found.error().message);
        return Response::text(500, "Database error");
    }
    if (!*found) {
        (void)crypto::bcryptVerify(req->password, decoyHash());
        return Response::text(401, "Invalid credentials");
    }
    const models::User& user = **found;
    // The password is verified before IsActive is read, so an inactive account costs the same
    // bcrypt time and gets the same 401 as a wrong password.
    if (!crypto::bcryptVerify(req->password, user.Password) || !user.IsActive)
        return Response::text(401, "Invalid credentials");

    auto session = service::openSession(UserRepo, user);
    if (!session) {
        logx::printf("Error in Login: {}", session.error().message);
        return Response::text(500, "Failed to create session");
    }
    Response resp = Response::json(200, models::loginResponse(user, session->token));
    resp.addHeader("Set-Cookie", sessionCookie(r, session->token, session->expiresAt));
    return resp;
}

Response AuthHandler::Logout(Request& r) {
    if (std::string token = getSessionToken(r); !token.empty()) {
        auto c = DB.acquire();
        (void)c->execute("DELETE FROM sessions WHERE id = ?", token);
    }
    Response resp = Response::empty(204);
    resp.addHeader("Set-Cookie", sessionCookie(r, "", dt::DateTime{.unixSec = 0}));
    return resp;
}

Response AuthHandler::Me(Request& r) {
    // Every failure path below answers 200 with JSON null rather than an error status.
    const Response none = Response::json(200, Json(nullptr));
    std::string token = getSessionToken(r);
    if (token.empty()) return none;

    auto user = UserRepo.GetUserBySessionToken(token);
    if (!user || !*user) {
        logx::printf("Error in Me: {}", user ? "no live session" : user.error().message);
        return none;
    }

    // This default, now plus kSessionSeconds, is kept when the row cannot be read or its text does
    // not parse; otherwise the stored expiresAt replaces it.
    dt::DateTime expires = dt::addSeconds(dt::now(), service::kSessionSeconds);
    {
        auto c = DB.acquire();
        if (auto st = c->query("SELECT expiresAt FROM sessions WHERE id = ?", token); st) {
            if (auto row = st->step(); row && *row)
                if (auto t = dt::parse(st->getText(0))) expires = *t;
        }
    }
    const models::User& u = **user;
    return Response::json(
        200,
        JsonObj{
            {"user", JsonObj{{"id", u.ID}, {"name", u.Name}, {"email", u.Email}, {"role", u.Role}}},
            {"expires", dt::rfc3339(expires)}});
}

Response AuthHandler::UnlockPIN(Request& r) {
    auto req = decodeBody<models::UnlockPINRequest>(r);
    if (!req) return Response::error(400, "Format data tidak valid");

    // The screen's owner: named by the client, else the session still on the terminal.
    std::optional<long long> lockOwner;
    // A currentUserId of zero or less counts as absent, and the session token is tried instead. If
    // neither source yields a user, UnlockByPIN receives no owner.
    if (req->currentUserId && *req->currentUserId > 0) {
        lockOwner = req->currentUserId;
    } else if (std::string token = getSessionToken(r); !token.empty()) {
        if (auto u = UserRepo.GetUserBySessionToken(token); u && *u) lockOwner = (*u)->ID;
    }

    auto session = UserService.UnlockByPIN(req->pin, lockOwner);
    // Every service failure, whatever its cause, answers 401 with the service's message.
    if (!session) return Response::error(401, session.error().message);
    Response resp = Response::json(200, models::loginResponse(session->user, session->token));
    resp.addHeader("Set-Cookie", sessionCookie(r, session->token, session->expiresAt));
    return resp;
}

namespace {

// The caller of a credential change, read from its own token exactly as sent.
std::variant<models::User, Response> sessionUser(repository::UserRepository& repo,
                                                 const Request& r) {
    // The token is used exactly as sent, without trimming, so surrounding white space makes the
    // lookup miss.
    std::string token = getSessionToken(r);
    if (token.empty()) return Response::error(401, "Unauthorized");
    auto user = repo.GetUserBySessionToken(token);
    if (!user || !*user) return Response::error(401, "Sesi tidak valid atau telah berakhir");
    return std::move(**user);
}

}  // namespace

Response AuthHandler::ChangePIN(Request& r) {
    auto caller = sessionUser(UserRepo, r);
    // The session is checked before the body is decoded, so a request with no session and a
    // malformed body gets 401, not 400.
    if (auto* refused = std::get_if<Response>(&caller)) return std::move(*refused);
    auto req = decodeBody<models::ChangePINRequest>(r);
    if (!req) return Response::error(400, "Format data tidak valid");

    // The user id comes from the session, never from the body, so a caller can change only its own
    // PIN.
    auto changed =
        UserService.ChangePIN(std::get<models::User>(caller).ID, req->oldPin, req->newPin);
    if (!changed) return Response::error(400, changed.error().message);
    return Response::json(200, JsonObj{{"message", "PIN berhasil diperbarui"}});
}

Response AuthHandler::ChangePassword(Request& r) {
    auto caller = sessionUser(UserRepo, r);
    if (auto* refused = std::get_if<Response>(&caller)) return std::move(*refused);
    auto req = decodeBody<models::ChangePasswordRequest>(r);
    if (!req) return Response::error(400, "Format data tidak valid");

    // As with the PIN, the caller's own id is taken from the session, not from the request body.
    auto changed = UserService.ChangePassword(std::get<models::User>(caller).ID, req->oldPassword,
                                              req->newPassword);
    if (!changed) return Response::error(400, changed.error().message);
    return Response::json(200, JsonObj{{"message", "Password berhasil diperbarui"}});
}

}  // namespace api
