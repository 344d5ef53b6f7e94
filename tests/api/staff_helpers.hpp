#pragma once
// Direct database set-up for the sign-in and staff tests: sessions and accounts made
// by SQL cost neither a login (rate-limited) nor a password hash.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "db/datetime.hpp"
#include "support/harness.hpp"
#include "util/crypto.hpp"

namespace staff {

template <class... A>
long long scalar(testing_support::TestServer& s, std::string_view sql, A&&... args) {
    auto c = s.app().database().acquire();
    auto r = c->scalarInt(sql, std::forward<A>(args)...);
    if (!r || !*r) {
        ADD_FAILURE() << sql << ": " << (r ? "no row" : r.error().message);
        return -1;
    }
    return **r;
}

template <class... A>
std::optional<std::string> text(testing_support::TestServer& s, std::string_view sql, A&&... args) {
    auto c = s.app().database().acquire();
    auto st = c->query(sql, std::forward<A>(args)...);
    if (!st) {
        ADD_FAILURE() << sql << ": " << st.error().message;
        return std::nullopt;
    }
    auto row = st->step();
    if (!row || !*row) return std::nullopt;
    return st->getOptText(0);
}

template <class... A>
void exec(testing_support::TestServer& s, std::string_view sql, A&&... args) {
    auto c = s.app().database().acquire();
    auto r = c->execute(sql, std::forward<A>(args)...);
    ASSERT_TRUE(r) << sql << ": " << r.error().message;
}

inline long long userId(testing_support::TestServer& s, const std::string& email) {
    return scalar(s, "SELECT id FROM User WHERE email = ?", email);
}

// A live session of the user, valid for an hour, without going through login.
inline std::string openSession(testing_support::TestServer& s, long long userId) {
    std::string token = crypto::uuidV4();
    exec(s, "INSERT INTO sessions (id, userId, expiresAt) VALUES (?, ?, ?)", token, userId,
         dt::dbText(dt::addSeconds(dt::now(), 3600)));
    return token;
}

// An account with the demo password (copied from the seeded owner) and an optional PIN.
inline long long addUser(testing_support::TestServer& s, const std::string& name,
                         const std::string& email, const std::string& role,
                         const std::optional<std::string>& pin) {
    std::optional<std::string> pinHash;
    if (pin) pinHash = crypto::bcryptHash(*pin).value();
    exec(s,
         "INSERT INTO User (name, email, password, role, pin) "
         "SELECT ?, ?, password, ?, ? FROM User WHERE email = ?",
         name, email, role, pinHash, testing_support::kOwnerEmail);
    return userId(s, email);
}

inline testing_support::HeaderList tokenHeader(const std::string& token) {
    return {{"X-Session-Token", token}};
}

}  // namespace staff
