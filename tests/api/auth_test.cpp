// Sign-in against the real server: login, sessions and where their token is read from,
// expiry and restart, the guards, the lock screen, credential changes and the shared
// login/unlock limiter.
#include <gtest/gtest.h>

#include <latch>
#include <regex>
#include <thread>

#include "staff_helpers.hpp"
#include "support/harness.hpp"

namespace {

using namespace testing_support;
using staff::openSession;
using staff::tokenHeader;

// A route behind RequireAuth used as the probe: 200 for a live session, kInvalidSessionBody when a
// token is found but refused, kUnauthorizedBody when no token is found at all.
constexpr const char* kProtected = "/api/admin/users";  // RequireAuth
// The guards' answer for a token naming no usable session: unknown, expired, opened before a
// restart, or belonging to a deactivated user, as the tests below show.
constexpr const char* kInvalidSessionBody =
    "{\"code\":\"INVALID_SESSION\",\"error\":\"Sesi tidak valid atau telah berakhir. Silakan login "
    "kembali.\"}\n";
// The guards' answer when no token source yields a token, for example a lower-case "bearer" scheme
// with nothing else sent.
constexpr const char* kUnauthorizedBody =
    "{\"code\":\"UNAUTHORIZED\",\"error\":\"Autentikasi diperlukan. Silakan login terlebih "
    "dahulu.\"}\n";

std::string loginBody(const std::string& email, const std::string& password) {
    return JsonObj{{"email", email}, {"password", password}}.dump();
}

// Fixture whose helpers send every request to this test's own server port.
class AuthTest : public ::testing::Test {
  protected:
    TestServer server;
    // These look users up through server, so they must stay declared after it, since members are
    // initialised in declaration order.
    long long ownerId = staff::userId(server, kOwnerEmail);
    long long cashierId = staff::userId(server, kCashierEmail);

    HttpResponse get(const std::string& target, const HeaderList& h = {}) {
        return request(server.port(), "GET", target, "", h);
    }
    HttpResponse post(const std::string& target, const std::string& body,
                      const HeaderList& h = {}) {
        return request(server.port(), "POST", target, body, h);
    }
    HttpResponse unlock(const JsonObj& body, const HeaderList& h = {}) {
        return post("/api/auth/unlock", body.dump(), h);
    }
    // The user id the session query reports for these headers; 0 when it answers null.
    long long sessionUser(const HeaderList& h) {
        // The query answers 200 with or without a session; a body of exactly null plus newline is
        // how it reports none.
        auto r = get("/api/auth/session", h);
        EXPECT_EQ(r.status, 200);
        if (r.body == "null\n") return 0;
        return r.json().at("user").at("id").get<long long>();
    }
};

// Keys in the order the Json type iterates them, so comparing with a vector checks both which
// fields appear and their order.
std::vector<std::string> keys(const Json& obj) {
    std::vector<std::string> out;
    for (auto it = obj.begin(); it != obj.end(); ++it) out.push_back(it.key());
    return out;
}

TEST_F(AuthTest, LoginAnswersUserAndTokenAndSetsTheSessionCookie) {
    auto res = post("/api/auth/login", loginBody(kOwnerEmail, kPassword));
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_EQ(res.header("Content-Type"), "application/json");
    Json body = Json::parse(res.body);
    EXPECT_EQ(keys(body), (std::vector<std::string>{"user", "token", "session"}));
    const Json& user = body["user"];
    EXPECT_EQ(keys(user), (std::vector<std::string>{"id", "name", "email", "role", "hasPin",
                                                    "isActive", "createdAt", "updatedAt"}));
    EXPECT_EQ(user["id"], ownerId);
    EXPECT_EQ(user["name"], "Owner Coffee Shop");
    EXPECT_EQ(user["role"], "OWNER");
    EXPECT_EQ(user["hasPin"], true);
    EXPECT_EQ(user["isActive"], true);

    const std::string token = body["token"];
    EXPECT_EQ(body["session"], token);
    // The token has the shape uuidV4 produces: lower-case hex, version digit 4, variant digit 8,
    // 9, a or b.
    EXPECT_TRUE(std::regex_match(
        token, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));

    // The cookie expires with the stored session, a day from now.
    std::smatch m;
    const std::string cookie = res.header("Set-Cookie");
    ASSERT_TRUE(std::regex_match(
        cookie, m,
        std::regex("session_token=" + token + "; Path=/; Expires=(.+); HttpOnly; SameSite=Lax")))
        << cookie;
    // The cookie date must equal the stored expiry in HTTP-date form, and that expiry must lie
    // within five seconds of 86400 seconds (one day) after now.
    auto stored = staff::text(server, "SELECT expiresAt FROM sessions WHERE id = ?", token);
    ASSERT_TRUE(stored);
    auto expires = dt::parse(*stored);
    ASSERT_TRUE(expires);
    EXPECT_EQ(m[1], dt::httpDate(*expires));
    EXPECT_NEAR(static_cast<double>(expires->unixSec - dt::now().unixSec), 86400.0, 5.0);

    EXPECT_EQ(get(kProtected, tokenHeader(token)).status, 200);
}

TEST_F(AuthTest, TwoLoginsGiveTwoSessionsAndLogoutEndsOnlyItsOwn) {
    // Both login paths behave alike; only the second carries X-Forwarded-Proto https, which is
    // what the two cookie checks below tell apart by the Secure flag.
    auto first = post("/api/login", loginBody(kCashierEmail, kPassword));
    auto second = post("/api/auth/login", loginBody(kCashierEmail, kPassword),
                       {{"X-Forwarded-Proto", "https"}});
    ASSERT_EQ(first.status, 200);
    ASSERT_EQ(second.status, 200);
    const std::string a = first.json()["token"], b = second.json()["token"];
    EXPECT_NE(a, b);
    EXPECT_TRUE(second.header("Set-Cookie").ends_with("; HttpOnly; Secure; SameSite=Lax"));
    EXPECT_EQ(first.header("Set-Cookie").find("Secure"), std::string::npos);

    auto out = post("/api/auth/logout", "", tokenHeader(a));
    EXPECT_EQ(out.status, 204);
    EXPECT_EQ(out.body, "");
    // Logout answers 204 with an empty body and overwrites the cookie with an empty value dated at
    // the Unix epoch, so the browser drops it.
    EXPECT_EQ(
        out.header("Set-Cookie"),
        "session_token=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT; HttpOnly; SameSite=Lax");
    // Only token a is ended; b, from the same user, still opens the protected route.
    EXPECT_EQ(get(kProtected, tokenHeader(a)).body, kInvalidSessionBody);
    EXPECT_EQ(get(kProtected, tokenHeader(b)).status, 200);
    // Logging out without a session still clears the cookie.
    EXPECT_EQ(post("/api/auth/logout", "").status, 204);
}

TEST_F(AuthTest, LoginRefusalsDoNotTellCausesApart) {
    // The cashier is deactivated first, so a correct password for an inactive account is checked
    // against the same answer as a wrong one.
    staff::exec(server, "UPDATE User SET isActive = 0 WHERE id = ?", cashierId);
    struct Case {
        std::string body;
        int status;
        const char* text;
    } cases[] = {
        {loginBody(kOwnerEmail, "wrong-password"), 401, "Invalid credentials\n"},
        {loginBody("nobody@test.local", kPassword), 401, "Invalid credentials\n"},
        {loginBody("OWNER@test.local", kPassword), 401, "Invalid credentials\n"},
        {loginBody(std::string(" ") + kOwnerEmail, kPassword), 401, "Invalid credentials\n"},
        {loginBody(kCashierEmail, kPassword), 401, "Invalid credentials\n"},  // deactivated
        {"not json", 400, "Invalid request\n"},
        {"", 400, "Invalid request\n"},
        {R"({"email": 5, "password": "x"})", 400, "Invalid request\n"},
        {loginBody(kOwnerEmail, kPassword) + " {}", 400, "Invalid request\n"},
    };
    // Each refusal shares one plain-text answer per kind: 401 for credentials, including an
    // upper-case or blank-prefixed email and the deactivated cashier, and 400 for bodies that are
    // not exactly one JSON object of strings, such as trailing data after it.
    for (const auto& c : cases) {
        auto r = post("/api/login", c.body);
        EXPECT_EQ(r.status, c.status) << c.body;
        EXPECT_EQ(r.body, c.text) << c.body;
        EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8") << c.body;
        EXPECT_FALSE(r.hasHeader("Set-Cookie")) << c.body;
    }
    // No refusal may leave a session row behind.
    EXPECT_EQ(staff::scalar(server, "SELECT COUNT(*) FROM sessions"), 0);
}

// Sources are tried in order: Authorization with the exact "Bearer " scheme, then X-Session-Token,
// then the first session_token cookie; an absent or empty source passes to the next, while a
// present one wins even when its session is refused.
TEST_F(AuthTest, TokenIsReadFromBearerHeaderThenHeaderThenCookie) {
    const std::string tok = openSession(server, ownerId);
    struct Case {
        const char* name;
        HeaderList headers;
        int guardStatus;          // RequireAuth, which trims the token
        long long sessionUserId;  // the session query, which does not
    } cases[] = {
        {"bearer", {{"Authorization", "Bearer " + tok}}, 200, ownerId},
        {"session header", {{"X-Session-Token", tok}}, 200, ownerId},
        {"cookie", {{"Cookie", "theme=dark; session_token=" + tok}}, 200, ownerId},
        {"first cookie of the name",
         {{"Cookie", "session_token=" + tok + "; session_token=x"}},
         200,
         ownerId},
        {"empty header falls to cookie",
         {{"X-Session-Token", ""}, {"Cookie", "session_token=" + tok}},
         200,
         ownerId},
        // The parser drops trailing blanks of a header value, so "Bearer " arrives as
        // "Bearer": no bearer header, and the next source is read.
        {"empty bearer arrives trimmed",
         {{"Authorization", "Bearer "}, {"X-Session-Token", tok}},
         200,
         ownerId},
        {"lower-case bearer is no bearer", {{"Authorization", "bearer " + tok}}, 401, 0},
        {"lower-case bearer, then header",
         {{"Authorization", "bearer x"}, {"X-Session-Token", tok}},
         200,
         ownerId},
        {"two blanks: trimmed by the guard only", {{"Authorization", "Bearer  " + tok}}, 200, 0},
        {"bearer wins over header and cookie",
         {{"Authorization", "Bearer nope"},
          {"X-Session-Token", tok},
          {"Cookie", "session_token=" + tok}},
         401,
         0},
        {"none", {}, 401, 0},
    };
    // With "Bearer  " plus token the read token starts with a blank: the guard trims it and finds
    // the session (200), the session query does not and answers null (0).
    for (const auto& c : cases) {
        auto r = get(kProtected, c.headers);
        EXPECT_EQ(r.status, c.guardStatus) << c.name;
        EXPECT_EQ(sessionUser(c.headers), c.sessionUserId) << c.name;
    }
    // A lower-case scheme counts as no token at all, while the proper scheme with an unknown token
    // counts as a refused session; the two bodies tell these apart.
    EXPECT_EQ(get(kProtected, {{"Authorization", "bearer " + tok}}).body, kUnauthorizedBody);
    EXPECT_EQ(get(kProtected, {{"Authorization", "Bearer nope"}}).body, kInvalidSessionBody);

    // Logout reads the token untrimmed too: two blanks end nothing.
    EXPECT_EQ(post("/api/auth/logout", "", {{"Authorization", "Bearer  " + tok}}).status, 204);
    // The session survives the logout above, so logout looked up the untrimmed token, ended
    // nothing, and still answered 204.
    EXPECT_EQ(get(kProtected, tokenHeader(tok)).status, 200);
}

TEST_F(AuthTest, SessionQueryAnswersUserAndExpiryOrNull) {
    // Without a token the query is not refused: it answers 200 with a JSON null.
    auto none = get("/api/auth/session");
    EXPECT_EQ(none.status, 200);
    EXPECT_EQ(none.header("Content-Type"), "application/json");
    EXPECT_EQ(none.body, "null\n");

    const std::string tok = openSession(server, cashierId);
    auto stored =
        dt::parse(*staff::text(server, "SELECT expiresAt FROM sessions WHERE id = ?", tok));
    ASSERT_TRUE(stored);
    auto r = get("/api/auth/session", tokenHeader(tok));
    EXPECT_EQ(r.status, 200);
    // The expiry is the stored value rendered as RFC 3339, and the user object holds exactly
    // email, id, name and role, in that order.
    EXPECT_EQ(r.body, "{\"expires\":\"" + dt::rfc3339(*stored) + "\",\"user\":{\"email\":\"" +
                          kCashierEmail + "\",\"id\":" + std::to_string(cashierId) +
                          ",\"name\":\"Sarvik\",\"role\":\"CASHIER\"}}\n");
    // The rendered expiry carries a +07:00 offset.
    EXPECT_TRUE(dt::rfc3339(*stored).ends_with("+07:00"));
}

TEST_F(AuthTest, ExpiredSessionsAndSessionsFromBeforeARestartAreRefused) {
    const std::string expired = openSession(server, ownerId);
    const std::string live = openSession(server, ownerId);
    // Moving expiresAt one second into the past makes both the guard and the session query refuse
    // that token while the other stays valid.
    staff::exec(server, "UPDATE sessions SET expiresAt = ? WHERE id = ?",
                dt::dbText(dt::addSeconds(dt::now(), -1)), expired);
    EXPECT_EQ(get(kProtected, tokenHeader(expired)).body, kInvalidSessionBody);
    EXPECT_EQ(sessionUser(tokenHeader(expired)), 0);
    EXPECT_EQ(get(kProtected, tokenHeader(live)).status, 200);

    // After a restart even the session whose expiry is still ahead is refused by both.
    server.restart();
    EXPECT_EQ(get(kProtected, tokenHeader(live)).body, kInvalidSessionBody);
    EXPECT_EQ(sessionUser(tokenHeader(live)), 0);
}

TEST_F(AuthTest, DeactivatedUserIsRefusedByGuardsButStillReportedBySessionQuery) {
    const std::string tok = openSession(server, ownerId);
    // Once the owner is deactivated, each guard kind refuses the unexpired session with the
    // invalid-session answer, while the session query below keeps reporting the owner.
    staff::exec(server, "UPDATE User SET isActive = 0 WHERE id = ?", ownerId);
    const HeaderList h = tokenHeader(tok);
    EXPECT_EQ(get(kProtected, h).body, kInvalidSessionBody);                     // RequireAuth
    EXPECT_EQ(get("/api/admin/users/1", h).body, kInvalidSessionBody);           // RequireRole
    EXPECT_EQ(post("/api/auth/change-pin", "{}", h).body, kInvalidSessionBody);  // RequireAuth
    EXPECT_EQ(sessionUser(h), ownerId);
}

TEST_F(AuthTest, LoginAndUnlockShareOneLimitPerAddress) {
    // Ten malformed logins (400), then five unlocks with a too-short PIN (401), all from the same
    // address; the unlocks are still answered normally after the ten logins.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(post("/api/login", "{").status, 400);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(unlock({{"pin", "12"}}).status, 401);

    const std::string loginMsg =
        "{\"error\":\"Terlalu banyak percobaan login. Coba lagi dalam 1 menit.\"}\n";
    const std::string pinMsg =
        "{\"error\":\"Terlalu banyak percobaan PIN. Coba lagi dalam 1 menit.\"}\n";
    struct Case {
        const char* path;
        std::string body;
        const std::string& answer;
    } cases[] = {{"/api/login", loginBody(kOwnerEmail, kPassword), loginMsg},
                 {"/api/auth/login", loginBody(kOwnerEmail, kPassword), loginMsg},
                 {"/api/auth/unlock", JsonObj{{"pin", kOwnerPin}}.dump(), pinMsg}};
    // After those fifteen failures, login on both paths and unlock with the owner's correct PIN
    // are each refused with 429, Retry-After 60 and a JSON error, so attempts on both endpoints
    // feed one limit.
    for (const auto& c : cases) {
        auto r = post(c.path, c.body);
        EXPECT_EQ(r.status, 429) << c.path;
        EXPECT_EQ(r.body, c.answer) << c.path;
        EXPECT_EQ(r.header("Retry-After"), "60") << c.path;
        EXPECT_EQ(r.header("Content-Type"), "application/json") << c.path;
    }
    // Even the valid credentials among the refused requests opened no session.
    EXPECT_EQ(staff::scalar(server, "SELECT COUNT(*) FROM sessions"), 0);
}

TEST_F(AuthTest, UnlockFindsTheUserByPinAndHonoursTheLockOwner) {
    // An extra cashier with PIN 2468 and an open session; the cases below use it as the owner of
    // the screen lock.
    const long long budi =
        staff::addUser(server, "Budi Santoso", "budi@test.local", "CASHIER", "2468");
    const std::string budiSession = openSession(server, budi);
    const std::string lockedByBudi =
        "layar kasir ini dikunci oleh Budi Santoso. Hanya Budi Santoso atau Owner/Manager yang "
        "dapat "
        "membuka kunci";
    const std::string format = "format PIN harus 4-6 digit angka";
    const std::string wrong = "PIN salah atau akun kasir tidak aktif";
    // Cases run in order on one server: the PIN alone picks the user and must be 4 to 6 digits
    // after trimming, currentUserId names who locked the screen, 0 falls back to the user of the
    // session sent with the request, and an id with no user gives a generic lock message.
    struct Case {
        const char* name;
        JsonObj body;
        HeaderList headers;
        long long opensAs;  // 0: refused with `error`
        std::string error;
    } cases[] = {
        {"three digits", {{"pin", "123"}}, {}, 0, format},
        {"seven digits", {{"pin", "1234567"}}, {}, 0, format},
        {"a letter", {{"pin", "12a4"}}, {}, 0, format},
        {"unknown PIN", {{"pin", "9999"}}, {}, 0, wrong},
        {"no lock owner, blanks trimmed",
         {{"pin", std::string(" ") + kCashierPin + " "}},
         {},
         cashierId,
         ""},
        {"own lock", {{"pin", kCashierPin}, {"currentUserId", cashierId}}, {}, cashierId, ""},
        {"another cashier's lock",
         {{"pin", kCashierPin}, {"currentUserId", budi}},
         {},
         0,
         lockedByBudi},
        {"lock owner from the terminal's session",
         {{"pin", kCashierPin}, {"currentUserId", 0}},
         tokenHeader(budiSession),
         0,
         lockedByBudi},
        {"unknown lock owner",
         {{"pin", kCashierPin}, {"currentUserId", 9999}},
         {},
         0,
         "layar kasir ini dikunci oleh kasir sebelumnya. Hanya kasir sebelumnya atau Owner/Manager "
         "yang dapat membuka kunci"},
        {"owner opens any lock",
         {{"pin", kOwnerPin}, {"currentUserId", budi}},
         {{"X-Forwarded-Proto", "https"}},
         ownerId,
         ""},
    };
    for (const auto& c : cases) {
        auto r = unlock(c.body, c.headers);
        EXPECT_EQ(r.header("Content-Type"), "application/json") << c.name;
        // Refusals are 401 with a JSON error and no cookie; the loop moves on before the success
        // checks.
        if (c.opensAs == 0) {
            EXPECT_EQ(r.status, 401) << c.name;
            EXPECT_EQ(r.json(), (JsonObj{{"error", c.error}})) << c.name;
            EXPECT_FALSE(r.hasHeader("Set-Cookie")) << c.name;
            continue;
        }
        ASSERT_EQ(r.status, 200) << c.name << ": " << r.body;
        auto body = r.json();
        EXPECT_EQ(body["user"]["id"], c.opensAs) << c.name;
        EXPECT_EQ(body["user"]["hasPin"], true) << c.name;
        const std::string tok = body["token"];
        EXPECT_EQ(body["session"], tok);
        // Among the succeeding cases only the owner's carries headers, and those ask for https, so
        // a non-empty list stands for a Secure cookie here.
        const std::string secure = c.headers.empty() ? "" : "; Secure";
        EXPECT_TRUE(std::regex_match(
            r.header("Set-Cookie"),
            std::regex("session_token=" + tok + "; Path=/; Expires=[^;]+ GMT; HttpOnly" + secure +
                       "; SameSite=Lax")))
            << c.name << ": " << r.header("Set-Cookie");
        // The new token must open a session for the user the PIN belongs to, not for the lock
        // owner.
        EXPECT_EQ(sessionUser(tokenHeader(tok)), c.opensAs) << c.name;
    }
    // The lock owner's session is untouched by someone else opening the screen.
    EXPECT_EQ(sessionUser(tokenHeader(budiSession)), budi);

    // A PIN sent as a number rather than a string is a malformed body, not a wrong PIN.
    EXPECT_EQ(unlock({{"pin", 1234}}).json(), (JsonObj{{"error", "Format data tidak valid"}}));
    staff::exec(server, "UPDATE User SET isActive = 0 WHERE id = ?", budi);
    // A deactivated cashier's PIN gets the same answer as an unknown PIN.
    EXPECT_EQ(unlock({{"pin", "2468"}}).json(), (JsonObj{{"error", wrong}}));
}

TEST_F(AuthTest, ChangePinChecksOldPinAndUniqueness) {
    // A second cashier with no PIN yet, for the first-PIN case below.
    const long long budi =
        staff::addUser(server, "Budi Santoso", "budi@test.local", "CASHIER", std::nullopt);
    const HeaderList cashier = tokenHeader(openSession(server, cashierId));
    auto change = [&](const HeaderList& h, const std::string& oldPin, const std::string& newPin) {
        return post("/api/auth/change-pin", JsonObj{{"oldPin", oldPin}, {"newPin", newPin}}.dump(),
                    h);
    };
    // Cases run in order on the cashier's session, and the last re-sets the current PIN, so it is
    // still kCashierPin for the trimmed change below; conflicts count only with other staff, and a
    // wrong or empty old PIN is refused while the cashier has a PIN.
    struct Case {
        std::string oldPin, newPin;
        int status;
        std::string answer;
    } cases[] = {
        {kCashierPin, "12", 400, "PIN baru harus berupa 4-6 digit angka"},
        {kCashierPin, "12345a", 400, "PIN baru harus berupa 4-6 digit angka"},
        {"0000", "8642", 400, "PIN lama tidak sesuai"},
        {"", "8642", 400, "PIN lama tidak sesuai"},
        {kCashierPin, kOwnerPin, 400,
         "PIN ini sudah digunakan oleh staf lain. Silakan pilih PIN lain."},
        {kCashierPin, kCashierPin, 200, ""},  // one's own current PIN is no conflict
    };
    for (const auto& c : cases) {
        auto r = change(cashier, c.oldPin, c.newPin);
        EXPECT_EQ(r.status, c.status) << c.oldPin << " -> " << c.newPin;
        if (c.status == 400) {
            EXPECT_EQ(r.json(), (JsonObj{{"error", c.answer}})) << c.newPin;
        }
    }
    // Old and new PIN are both trimmed: " 8642 " is stored as a bcrypt hash of 8642, and the
    // session used stays valid.
    auto ok = change(cashier, std::string(" ") + kCashierPin, " 8642 ");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "{\"message\":\"PIN berhasil diperbarui\"}\n");
    const std::string stored = *staff::text(server, "SELECT pin FROM User WHERE id = ?", cashierId);
    EXPECT_TRUE(crypto::isBcryptHash(stored));
    EXPECT_TRUE(crypto::bcryptVerify("8642", stored));
    EXPECT_EQ(get(kProtected, cashier).status, 200);  // sessions stay

    // A first PIN needs no old one.
    EXPECT_EQ(change(tokenHeader(openSession(server, budi)), "", "1357").status, 200);
    // Unlock then finds the second cashier by the new PIN alone.
    EXPECT_EQ(unlock({{"pin", "1357"}}).json()["user"]["id"], budi);

    // A body that is a JSON array is refused as malformed.
    EXPECT_EQ(post("/api/auth/change-pin", "[1]", cashier).json(),
              (JsonObj{{"error", "Format data tidak valid"}}));
    // Without a token the guard answers before the handler runs.
    EXPECT_EQ(change({}, kCashierPin, "1111").body, kUnauthorizedBody);
    // The guard trims the token, the handler reads its own token as sent.
    const std::string tok = openSession(server, cashierId);
    // With two blanks after "Bearer" the guard trims and lets the request through, but the
    // handler's own lookup fails and answers with its own JSON error rather than the guard's body.
    EXPECT_EQ(change({{"Authorization", "Bearer  " + tok}}, "8642", "1111").json(),
              (JsonObj{{"error", "Sesi tidak valid atau telah berakhir"}}));
}

TEST_F(AuthTest, ChangePasswordStoresTrimmedPasswordAndEndsEverySession) {
    const std::string first = openSession(server, cashierId);
    const std::string second = openSession(server, cashierId);
    const std::string owner = openSession(server, ownerId);
    auto change = [&](const std::string& oldPw, const std::string& newPw) {
        return post("/api/auth/change-password",
                    JsonObj{{"oldPassword", oldPw}, {"newPassword", newPw}}.dump(),
                    tokenHeader(first));
    };
    // The new password needs at least six characters after trimming ("  12345  " has five), and
    // the old one is compared untrimmed, so a leading blank fails.
    struct Case {
        std::string oldPw, newPw, error;
    } cases[] = {
        {kPassword, "12345", "password baru minimal 6 karakter"},
        {kPassword, "  12345  ", "password baru minimal 6 karakter"},
        {"wrong-one", "new-secret", "password lama tidak sesuai"},
        {std::string(" ") + kPassword, "new-secret", "password lama tidak sesuai"},
    };
    for (const auto& c : cases) {
        auto r = change(c.oldPw, c.newPw);
        EXPECT_EQ(r.status, 400) << c.error;
        EXPECT_EQ(r.json(), (JsonObj{{"error", c.error}}));
    }
    EXPECT_EQ(get(kProtected, tokenHeader(first)).status, 200);  // refusals end nothing

    // A success stores the trimmed new password and ends every session of that user, including the
    // one used for the request, while the owner's session is kept.
    auto ok = change(kPassword, "  new-secret  ");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "{\"message\":\"Password berhasil diperbarui\"}\n");
    EXPECT_EQ(get(kProtected, tokenHeader(first)).body, kInvalidSessionBody);
    EXPECT_EQ(get(kProtected, tokenHeader(second)).body, kInvalidSessionBody);
    EXPECT_EQ(get(kProtected, tokenHeader(owner)).status, 200);

    // Login does not trim: only the exact trimmed password opens a session.
    EXPECT_EQ(post("/api/login", loginBody(kCashierEmail, kPassword)).status, 401);
    EXPECT_EQ(post("/api/login", loginBody(kCashierEmail, "  new-secret  ")).status, 401);
    EXPECT_EQ(post("/api/login", loginBody(kCashierEmail, "new-secret")).status, 200);
}

// Two staff choosing the same new PIN at the same moment: exactly one gets it.
TEST_F(AuthTest, ConcurrentChangesToTheSamePinLetOnlyOneWin) {
    const long long budi =
        staff::addUser(server, "Budi Santoso", "budi@test.local", "CASHIER", "2468");
    // One session each for the original cashier and a second cashier with PIN 2468.
    const HeaderList sessions[] = {tokenHeader(openSession(server, cashierId)),
                                   tokenHeader(openSession(server, budi))};
    std::string oldPins[] = {kCashierPin, "2468"};
    // In each round both staff try to take the same new PIN.
    const char* rounds[] = {"5555", "7777", "9999"};
    for (const char* pin : rounds) {
        HttpResponse answers[2];
        // The latch holds both threads until each is ready, so the two requests go out together;
        // each thread writes only its own slot of answers, read after join.
        std::latch start(2);
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                answers[i] =
                    post("/api/auth/change-pin",
                         JsonObj{{"oldPin", oldPins[i]}, {"newPin", pin}}.dump(), sessions[i]);
            });
        }
        for (auto& t : threads) t.join();
        const int winners = (answers[0].status == 200) + (answers[1].status == 200);
        ASSERT_EQ(winners, 1) << pin << ": " << answers[0].body << " / " << answers[1].body;
        // The loser must get the PIN-taken message.
        const int loser = answers[0].status == 200 ? 1 : 0;
        EXPECT_EQ(answers[loser].status, 400);
        EXPECT_EQ(answers[loser].json(),
                  (JsonObj{{"error",
                            "PIN ini sudah digunakan oleh staf lain. Silakan pilih PIN lain."}}));
        // Only the winner's PIN changed, so only its old PIN advances for the next round.
        oldPins[1 - loser] = pin;
    }
}

}  // namespace
