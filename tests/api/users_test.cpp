// Staff administration against the real server: creating, listing, changing and
// deactivating accounts, who may do it, and the PIN uniqueness of concurrent creations.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "repository/user_repository.hpp"
#include "staff_helpers.hpp"
#include "support/harness.hpp"

namespace {

using namespace testing_support;
using staff::openSession;
using staff::tokenHeader;

// Members are initialised in declaration order, so `server` must come first: the ids and the
// owner's session token are read from it. The session is made by SQL instead of a login.
class UsersTest : public ::testing::Test {
  protected:
    TestServer server;
    long long ownerId = staff::userId(server, kOwnerEmail);
    long long cashierId = staff::userId(server, kCashierEmail);
    HeaderList owner = tokenHeader(openSession(server, ownerId));

    // With no headers given, the owner's session is sent. An explicit empty HeaderList sends no
    // session at all.
    HttpResponse send(const std::string& method, const std::string& target,
                      const std::string& body = {}, const std::optional<HeaderList>& h = {}) {
        return request(server.port(), method, target, body, h.value_or(owner));
    }
    HttpResponse create(const JsonObj& body) {
        return send("POST", "/api/admin/users", body.dump());
    }
    HttpResponse update(long long id, const JsonObj& body) {
        return send("PUT", "/api/admin/users/" + std::to_string(id), body.dump());
    }
    JsonObj fetch(long long id) {
        auto r = send("GET", "/api/admin/users/" + std::to_string(id));
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json();
    }
    // Returns -1 when creation fails, so the parse of "userId" runs only on a 201.
    long long created(const JsonObj& body) {
        auto r = create(body);
        EXPECT_EQ(r.status, 201) << r.body;
        return r.status == 201 ? r.json().at("userId").get<long long>() : -1;
    }
    std::string storedPassword(long long id) {
        return staff::text(server, "SELECT password FROM User WHERE id = ?", id).value_or("");
    }
};

JsonObj error(const std::string& text) {
    return JsonObj{{"error", text}};
}

// Name and role are trimmed, the role is upper-cased, the email is trimmed and lower-cased, and
// the PIN is trimmed before it is hashed.
TEST_F(UsersTest, CreateNormalisesAndNeverShowsCredentials) {
    auto r = create({{"name", "  Rina  "},
                     {"email", "  Rina.Kasir@Shop.COM "},
                     {"password", "secret1"},
                     {"role", " cashier "},
                     {"pin", " 13579 "}});
    ASSERT_EQ(r.status, 201) << r.body;
    const long long id = r.json()["userId"];
    // The body is compared whole, so no other member may appear.
    EXPECT_EQ(r.body, "{\"success\":true,\"userId\":" + std::to_string(id) + "}\n");

    auto got = send("GET", "/api/admin/users/" + std::to_string(id));
    // Keys are read in document order, which fixes the member order of the account record. Neither
    // password nor pin may be among them.
    Json user = Json::parse(got.body);
    std::vector<std::string> keys;
    for (auto it = user.begin(); it != user.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "email", "role", "hasPin", "isActive",
                                              "createdAt", "updatedAt"}));
    EXPECT_EQ(user["name"], "Rina");
    EXPECT_EQ(user["email"], "rina.kasir@shop.com");
    EXPECT_EQ(user["role"], "CASHIER");
    EXPECT_EQ(user["hasPin"], true);
    EXPECT_EQ(user["isActive"], true);
    // Timestamps are written with an offset of +07:00.
    EXPECT_TRUE(user["createdAt"].get<std::string>().ends_with("+07:00")) << user["createdAt"];

    EXPECT_TRUE(crypto::bcryptVerify("secret1", storedPassword(id)));
    auto pin = staff::text(server, "SELECT pin FROM User WHERE id = ?", id);
    ASSERT_TRUE(pin);
    EXPECT_TRUE(crypto::bcryptVerify("13579", *pin));

    // The email clash is found regardless of letter case.
    EXPECT_EQ(create({{"name", "Rina 2"},
                      {"email", "RINA.KASIR@shop.com"},
                      {"password", "secret1"},
                      {"role", "CASHIER"}})
                  .json(),
              error("email already exists"));

    // No PIN, an empty PIN, created inactive.
    const long long noPin = created({{"name", "A"},
                                     {"email", "a@shop.com"},
                                     {"password", "secret1"},
                                     {"role", "KITCHEN"},
                                     {"pin", nullptr}});
    const long long emptyPin = created({{"name", "B"},
                                        {"email", "b@shop.com"},
                                        {"password", "secret1"},
                                        {"role", "MANAGER"},
                                        {"pin", ""},
                                        {"isActive", false}});
    EXPECT_EQ(fetch(noPin)["hasPin"], false);
    EXPECT_EQ(fetch(emptyPin)["hasPin"], false);
    EXPECT_EQ(fetch(emptyPin)["isActive"], false);
}

// Each case holds more than one fault, so its answer shows which check comes first: name before
// role, email before password, password before role, role before PIN, and PIN clash before email
// clash. The final count of 2, the seeded accounts, shows that no refused request wrote a row.
TEST_F(UsersTest, CreateRefusalsInOrderAndWithoutWriting) {
    const JsonObj good{
        {"name", "Dewi"}, {"email", "dewi@shop.com"}, {"password", "secret1"}, {"role", "CASHIER"}};
    auto with = [&](JsonObj changes) {
        JsonObj body = good;
        // Overwrites or adds the given members on a copy of the good body.
        for (auto& [k, v] : changes.items()) body[k] = v;
        return body;
    };
    struct Case {
        JsonObj body;
        const char* answer;
    } cases[] = {
        {with({{"name", "   "}, {"role", "ADMIN"}}), "name is required"},
        {with({{"email", "  "}, {"password", "1"}}), "email is required"},
        {with({{"password", "12345"}, {"role", "ADMIN"}}),
         "password must be at least 6 characters"},
        {with({{"role", "ADMIN"}}), "invalid role"},
        {with({{"role", ""}}), "invalid role"},
        {with({{"pin", "123"}}), "PIN must be 4-6 digits"},
        {with({{"pin", "12a45"}}), "PIN must be 4-6 digits"},
        {with({{"pin", "   "}}), "PIN must be 4-6 digits"},
        {with({{"pin", kCashierPin}, {"email", kOwnerEmail}}),
         "PIN sudah digunakan oleh staf lain"},
        {with({{"email", std::string(" ") + kOwnerEmail}}), "email already exists"},
    };
    for (const auto& c : cases) {
        auto r = create(c.body);
        EXPECT_EQ(r.status, 400) << c.body.dump();
        EXPECT_EQ(r.json(), error(c.answer)) << c.body.dump();
    }
    // A missing role is refused the same way as an empty one.
    JsonObj noRole = good;
    noRole.erase("role");
    EXPECT_EQ(create(noRole).json(), error("invalid role"));
    // A non-object body, text that is not JSON, or a member of the wrong type is refused as a
    // whole before any field check.
    for (const char* body : {"[1]", "nope", R"({"name": 5})", R"({"isActive": "yes"})"})
        EXPECT_EQ(send("POST", "/api/admin/users", body).json(), error("Invalid request body"))
            << body;
    EXPECT_EQ(staff::scalar(server, "SELECT COUNT(*) FROM User"), 2);
}

// The list is ordered newest first, so the account created last comes first. The role filter is
// exact: "cashier" matches nothing, though the role given as "cashier" at creation was stored as
// CASHIER.
TEST_F(UsersTest, ListFiltersByExactRoleNewestFirst) {
    const long long second = created({{"name", "Kasir Dua"},
                                      {"email", "k2@shop.com"},
                                      {"password", "secret1"},
                                      {"role", "cashier"},
                                      {"pin", "97531"}});
    const long long cook = created({{"name", "Koki"},
                                    {"email", "koki@shop.com"},
                                    {"password", "secret1"},
                                    {"role", "KITCHEN"}});
    auto ids = [](const HttpResponse& r) {
        std::vector<long long> out;
        for (const auto& u : r.json()) out.push_back(u["id"]);
        return out;
    };
    auto all = send("GET", "/api/admin/users");
    ASSERT_EQ(all.status, 200);
    ASSERT_EQ(ids(all).size(), 4u);
    EXPECT_EQ(ids(all)[0], cook);
    EXPECT_EQ(ids(all)[1], second);
    for (const auto& u : all.json()) {
        EXPECT_FALSE(u.contains("password"));
        EXPECT_FALSE(u.contains("pin"));
        // Only the kitchen account, created without a PIN, has hasPin false.
        EXPECT_EQ(u["hasPin"], u["id"] != cook) << u.dump();  // seeded staff have PINs
    }

    // Any signed-in user may list.
    auto cashiers = send("GET", "/api/admin/users?role=CASHIER", {},
                         tokenHeader(openSession(server, cashierId)));
    ASSERT_EQ(cashiers.status, 200);
    EXPECT_EQ(ids(cashiers), (std::vector<long long>{second, cashierId}));
    auto lower = send("GET", "/api/admin/users?role=cashier");
    EXPECT_EQ(lower.status, 200);
    EXPECT_EQ(lower.body, "[]\n");
}

TEST_F(UsersTest, GetByIdErrors) {
    // The seeded cashier's name, as read back through the API.
    EXPECT_EQ(fetch(cashierId)["name"], "Sarvik");
    struct Case {
        const char* id;
        int status;
        const char* answer;
    } cases[] = {{"abc", 400, "Invalid user ID"},
                 {"1.5", 400, "Invalid user ID"},
                 {"9999", 404, "user not found"}};
    for (const auto& c : cases) {
        auto r = send("GET", std::string("/api/admin/users/") + c.id);
        EXPECT_EQ(r.status, c.status) << c.id;
        EXPECT_EQ(r.json(), error(c.answer)) << c.id;
    }
}

// The cases run in order on one account, and refused updates change nothing. A blank password and
// a null email mean "leave as it is". The account's own email in other letters, and its own PIN
// with blanks around it, are not clashes.
TEST_F(UsersTest, UpdateChangesOnlyWhatIsSent) {
    const long long id = created({{"name", "Tono"},
                                  {"email", "tono@shop.com"},
                                  {"password", "secret1"},
                                  {"role", "CASHIER"},
                                  {"pin", "24680"}});
    const std::string password = storedPassword(id);
    struct Case {
        JsonObj body;
        const char* error;  // nullptr: success
    } cases[] = {
        {{{"name", "  Tono Baru "}, {"password", "   "}, {"email", nullptr}}, nullptr},
        {{{"email", "  TONO@Shop.com"}}, nullptr},  // its own address in other letters
        {{{"email", "Tono.Baru@Shop.com"}, {"role", "kitchen"}}, nullptr},
        {{{"email", "OWNER@test.local"}}, "email already exists"},
        {{{"name", "Never"}, {"role", "admin"}}, "invalid role"},
        {{{"password", "12345"}}, "password must be at least 6 characters"},
        {{{"pin", "12"}}, "PIN must be 4-6 digits"},
        {{{"pin", kOwnerPin}}, "PIN sudah digunakan oleh staf lain"},
        {{{"pin", " 24680 "}}, nullptr},  // its own PIN
    };
    for (const auto& c : cases) {
        auto r = update(id, c.body);
        if (c.error) {
            EXPECT_EQ(r.status, 400) << c.body.dump();
            EXPECT_EQ(r.json(), error(c.error)) << c.body.dump();
        } else {
            EXPECT_EQ(r.status, 200) << c.body.dump() << r.body;
            EXPECT_EQ(r.body, "{\"success\":true}\n");
        }
    }
    JsonObj u = fetch(id);
    EXPECT_EQ(u["name"], "Tono Baru");
    EXPECT_EQ(u["email"], "tono.baru@shop.com");
    EXPECT_EQ(u["role"], "KITCHEN");
    EXPECT_EQ(u["hasPin"], true);
    // The stored password hash is unchanged, because the blank password was skipped.
    EXPECT_EQ(storedPassword(id), password);

    // An empty PIN clears it, and the count query shows it is stored as NULL rather than as an
    // empty string.
    EXPECT_EQ(update(id, {{"password", "another1"}, {"pin", ""}, {"isActive", false}}).status, 200);
    u = fetch(id);
    EXPECT_EQ(u["hasPin"], false);
    EXPECT_EQ(u["isActive"], false);
    EXPECT_TRUE(crypto::bcryptVerify("another1", storedPassword(id)));
    EXPECT_EQ(staff::scalar(server, "SELECT COUNT(*) FROM User WHERE id = ? AND pin IS NULL", id),
              1);

    EXPECT_EQ(update(9999, {{"name", "x"}}).json(), error("user not found"));
    EXPECT_EQ(send("PUT", "/api/admin/users/abc", "{}").json(), error("Invalid user ID"));
    EXPECT_EQ(send("PUT", "/api/admin/users/" + std::to_string(id), "nope").json(),
              error("Invalid request body"));
}

// Deleting only deactivates. The cashier's open session is then refused with INVALID_SESSION, and
// reactivating makes the same token work again, so the session row was not removed.
TEST_F(UsersTest, DeleteDeactivatesAndUpdateBringsTheAccountBack) {
    const HeaderList cashier = tokenHeader(openSession(server, cashierId));
    EXPECT_EQ(send("GET", "/api/admin/users", {}, cashier).status, 200);

    auto r = send("DELETE", "/api/admin/users/" + std::to_string(cashierId));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"success\":true}\n");
    EXPECT_EQ(fetch(cashierId)["isActive"], false);
    EXPECT_EQ(send("GET", "/api/admin/users", {}, cashier).json()["code"], "INVALID_SESSION");

    EXPECT_EQ(update(cashierId, {{"isActive", true}}).status, 200);
    EXPECT_EQ(send("GET", "/api/admin/users", {}, cashier).status, 200);

    // An unknown id on DELETE gives 400, not the 404 that GET gives.
    EXPECT_EQ(send("DELETE", "/api/admin/users/9999").json(), error("user not found"));
    EXPECT_EQ(send("DELETE", "/api/admin/users/9999").status, 400);
    EXPECT_EQ(send("DELETE", "/api/admin/users/x").json(), error("Invalid user ID"));
}

TEST_F(UsersTest, OnlyOwnersAndManagersChangeAccounts) {
    // Accounts are made by SQL with the owner's password hash, and the manager's role is stored
    // untrimmed and in lower case.
    const long long cook =
        staff::addUser(server, "Koki", "koki@test.local", "KITCHEN", std::nullopt);
    const long long boss =
        staff::addUser(server, "Manajer", "mgr@test.local", "  manager ", std::nullopt);
    const std::string forbidden =
        "{\"code\":\"FORBIDDEN\",\"error\":\"Akses ditolak: otorisasi peran tidak memadai.\"}\n";
    struct Route {
        const char* method;
        const char* target;
        const char* body;
    } routes[] = {{"POST", "/api/admin/users", "{}"},
                  {"GET", "/api/admin/users/1", ""},
                  {"PUT", "/api/admin/users/1", "{}"},
                  {"DELETE", "/api/admin/users/9999", ""},
                  {"GET", "/api/accounting/reports/ledger", ""}};
    const HeaderList refused[] = {tokenHeader(openSession(server, cashierId)),
                                  tokenHeader(openSession(server, cook))};
    const HeaderList manager = tokenHeader(openSession(server, boss));
    for (const auto& route : routes) {
        for (const auto& h : refused) {
            auto r = send(route.method, route.target, route.body, h);
            EXPECT_EQ(r.status, 403) << route.method << " " << route.target;
            EXPECT_EQ(r.body, forbidden) << route.method << " " << route.target;
        }
        // With no session at all, the answer is 401 UNAUTHORIZED rather than 403.
        auto anonymous = send(route.method, route.target, route.body, HeaderList{});
        EXPECT_EQ(anonymous.status, 401) << route.target;
        EXPECT_EQ(anonymous.json()["code"], "UNAUTHORIZED") << route.target;
        // A role stored in lower case with blanks still counts as MANAGER.
        EXPECT_NE(send(route.method, route.target, route.body, manager).status, 403)
            << route.target;
    }
}

// Two new accounts given the same PIN at the same moment: only one is created.
TEST_F(UsersTest, ConcurrentCreationsWithTheSamePinCreateOnlyOne) {
    HttpResponse answers[2];
    // The latch releases both threads together, so the two creations overlap.
    std::latch start(2);
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            JsonObj body{{"name", "Staf " + std::to_string(i)},
                         {"email", "staf" + std::to_string(i) + "@shop.com"},
                         {"password", "secret1"},
                         {"role", "CASHIER"},
                         {"pin", "3141"}};
            start.arrive_and_wait();
            answers[i] = create(body);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ((answers[0].status == 201) + (answers[1].status == 201), 1)
        << answers[0].body << " / " << answers[1].body;
    // If neither request succeeded, the first answer is taken as the loser and the checks below
    // still report it.
    const auto& loser = answers[0].status == 201 ? answers[1] : answers[0];
    EXPECT_EQ(loser.status, 400);
    EXPECT_EQ(loser.json(), error("PIN sudah digunakan oleh staf lain"));
    EXPECT_EQ(staff::scalar(server, "SELECT COUNT(*) FROM User WHERE email LIKE 'staf%'"), 1);
}

}  // namespace

namespace {

// A change of name or password written from an older read of the account must not
// put back the PIN it had then: the PIN changed meanwhile stands.
TEST_F(UsersTest, WritesWithoutAPinKeepThePinChangedMeanwhile) {
    // The account is read before the PIN change, so `stale` holds the old PIN hash.
    // UpdateKeepingPIN then writes the new name from this older record without touching the PIN
    // column.
    repository::SQLUserRepository repo(server.app().database());
    auto stale = repo.GetByID(cashierId);
    ASSERT_TRUE(stale && *stale);

    const HeaderList cashier = tokenHeader(openSession(server, cashierId));
    auto changed = send("POST", "/api/auth/change-pin",
                        JsonObj{{"oldPin", kCashierPin}, {"newPin", "8080"}}.dump(), cashier);
    ASSERT_EQ(changed.status, 200) << changed.body;

    models::User older = **stale;
    older.Name = "Sarvik Baru";
    ASSERT_TRUE(repo.UpdateKeepingPIN(older));
    auto now = repo.GetByID(cashierId);
    ASSERT_TRUE(now && *now);
    EXPECT_EQ((*now)->Name, "Sarvik Baru");
    // Dereferencing assumes the account still has a PIN after the write.
    EXPECT_TRUE(crypto::pinMatches("8080", *(*now)->PIN));

    // Through the API: an update without `pin` and a password change leave it too.
    EXPECT_EQ(update(cashierId, {{"name", "Sarvik"}, {"password", "baru-123456"}}).status, 200);
    EXPECT_TRUE(crypto::pinMatches("8080", *staff::text(server, "SELECT pin FROM User WHERE id = ?", cashierId)));
}

}  // namespace
