/*
 * Stores staff accounts and sessions in SQL, taking a pooled connection on each call. Every user
 * read goes through readUser, which depends on the column order of kUserColumns or its
 * password-free twin in GetAll, and single-row lookups share queryOne. PINs are stored as salted
 * bcrypt hashes, so equal PINs do not give equal column values. For that reason withUniquePIN
 * compares the plain PIN against every active holder's hash, first outside and then inside a BEGIN
 * IMMEDIATE transaction that also holds the write. UpdateWithUniquePIN and CreateUnique are the
 * two writes run under that guard.
 */
#include "repository/user_repository.hpp"

#include <algorithm>
#include <functional>

#include "util/crypto.hpp"

namespace repository {

using models::User;

namespace {

// readUser reads by position, so this order and the reads there must change together. The INSERT
// and UPDATE texts list columns by name and need their own edit.
constexpr std::string_view kUserColumns =
    "id, name, email, password, role, pin, isActive, createdAt, updatedAt";

// Reads the columns of kUserColumns, optionally without the password.
User readUser(const db::Stmt& s, bool withPassword) {
    // With withPassword false the password column must be absent from the row, and every later
    // index shifts down by one.
    int i = 0;
    User u;
    u.ID = s.getInt(i++);
    u.Name = s.getText(i++);
    u.Email = s.getText(i++);
    if (withPassword) u.Password = s.getText(i++);
    u.Role = s.getText(i++);
    u.PIN = s.getOptText(i++);
    // Only a present, non-empty PIN counts, so NULL and empty text both read as no PIN.
    u.HasPIN = models::storedPINPresent(u.PIN);
    u.IsActive = s.getBool(i++);
    u.CreatedAt = dt::parseOrZero(s.getText(i++));
    u.UpdatedAt = dt::parseOrZero(s.getText(i++));
    return u;
}

// Only the first row is read. The statement must list every column of kUserColumns in that order,
// password included, because readUser is called with the password.
Result<std::optional<User>> queryOne(db::Conn& c, std::string_view sql, auto&&... args) {
    auto st = c.query(sql, std::forward<decltype(args)>(args)...);
    if (!st) return std::unexpected(st.error());
    auto row = st->step();
    if (!row) return std::unexpected(row.error());
    // No row gives an empty optional, not an error.
    if (!*row) return std::optional<User>{};
    return std::optional<User>{readUser(*st, true)};
}

std::string selectUsers(std::string_view where) {
    return "SELECT " + std::string(kUserColumns) + " FROM User " + std::string(where);
}

Result<long long> insertUser(db::Conn& c, const User& u) {
    // One timestamp fills both columns, so a new row starts with createdAt equal to updatedAt.
    const std::string now = dt::dbText(dt::now());
    auto r = c.execute(
        "INSERT INTO User (name, email, password, role, pin, isActive, createdAt, updatedAt) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        u.Name, u.Email, u.Password, u.Role, u.PIN, u.IsActive, now, now);
    if (!r) return std::unexpected(r.error());
    return c.lastInsertId();
}

Result<void> updateUser(db::Conn& c, const User& u) {
    return c.execute(
        "UPDATE User SET name = ?, email = ?, password = ?, role = ?, pin = ?, isActive = ?, "
        "updatedAt = ? WHERE id = ?",
        u.Name, u.Email, u.Password, u.Role, u.PIN, u.IsActive, dt::dbText(dt::now()), u.ID);
}

// The stored PIN of every active user that has one, in id order.
struct PinHolder {
    long long id;
    std::string pin;
    // Equality over id and stored hash lets the second pass in withUniquePIN tell an unchanged
    // holder from one whose PIN was set or replaced meanwhile.
    bool operator==(const PinHolder&) const = default;
};

Result<std::vector<PinHolder>> pinHolders(db::Conn& c) {
    std::vector<PinHolder> out;
    auto st = c.query(
        "SELECT id, pin FROM User WHERE isActive = 1 AND pin IS NOT NULL AND pin != '' "
        "ORDER BY id ASC");
    if (!st) return std::unexpected(st.error());
    auto r = st->forEach([&](const db::Stmt& s) { out.push_back({s.getInt(0), s.getText(1)}); });
    if (!r) return std::unexpected(r.error());
    return out;
}

// Runs `write` in one BEGIN IMMEDIATE transaction unless an active user other than
// `self` holds `pin` (an empty pin skips the check). Each bcrypt comparison costs tens
// of milliseconds, so they run before the write lock is taken; under the lock the
// holders are read again and only entries that changed meanwhile are compared, which
// keeps the lock short while still committing the check and the write together.
Result<GuardedWrite> withUniquePIN(db::Conn& c, std::string_view pin, long long self,
                                   const std::function<Result<GuardedWrite>()>& write) {
    // Holders already compared outside the transaction; stays empty when the pin is empty.
    std::vector<PinHolder> seen;
    if (!pin.empty()) {
        auto holders = pinHolders(c);
        if (!holders) return std::unexpected(holders.error());
        // A holder whose id equals self is skipped, so keeping one's own PIN is not a conflict.
        // Returning here takes no lock and writes nothing.
        for (const auto& h : *holders)
            if (h.id != self && crypto::pinMatches(pin, h.pin)) return GuardedWrite::PinTaken;
        seen = std::move(*holders);
    }
    // BEGIN IMMEDIATE takes the write lock at once, so no other writer can set a PIN between the
    // second read and the commit.
    auto tx = c.beginImmediate();
    if (!tx) return std::unexpected(tx.error());
    if (!pin.empty()) {
        auto current = pinHolders(c);
        if (!current) return std::unexpected(current.error());
        for (const auto& h : *current) {
            // Example: the first pass saw {2,h2} and {5,h5}, and now the table holds {2,h2},
            // {5,h5'} and {9,h9}. Only 5 and 9 are compared, since 2 already failed to match.
            if (h.id == self || std::find(seen.begin(), seen.end(), h) != seen.end()) continue;
            if (crypto::pinMatches(pin, h.pin)) return GuardedWrite::PinTaken;
        }
    }
    auto w = write();
    // A failed or refused write returns before commit and leaves the transaction uncommitted, as
    // does PinTaken from the second check.
    if (!w || *w != GuardedWrite::Written) return w;
    if (auto r = tx->commit(); !r) return std::unexpected(r.error());
    return GuardedWrite::Written;
}

}  // namespace

// The password column is not selected, so readUser runs without it. The role is bound only when a
// filter is given, hence the two query calls.
Result<std::vector<User>> SQLUserRepository::GetAll(const std::string& role) {
    auto c = DB.acquire();
    constexpr std::string_view cols = "id, name, email, role, pin, isActive, createdAt, updatedAt";
    std::string sql = "SELECT " + std::string(cols) + " FROM User";
    if (!role.empty()) sql += " WHERE role = ?";
    sql += " ORDER BY createdAt DESC";
    auto st = role.empty() ? c->query(sql) : c->query(sql, role);
    if (!st) return std::unexpected(st.error());
    std::vector<User> out;
    auto r = st->forEach([&](const db::Stmt& s) { out.push_back(readUser(s, false)); });
    if (!r) return std::unexpected(r.error());
    return out;
}

Result<std::optional<User>> SQLUserRepository::GetByID(long long id) {
    auto c = DB.acquire();
    return queryOne(*c, selectUsers("WHERE id = ?"), id);
}

Result<std::optional<User>> SQLUserRepository::GetByEmail(const std::string& email) {
    auto c = DB.acquire();
    return queryOne(*c, selectUsers("WHERE email = ?"), email);
}

Result<long long> SQLUserRepository::Create(const User& u) {
    auto c = DB.acquire();
    return insertUser(*c, u);
}

Result<void> SQLUserRepository::Update(const User& u) {
    auto c = DB.acquire();
    return updateUser(*c, u);
}

Result<void> SQLUserRepository::UpdateKeepingPIN(const User& u) {
    auto c = DB.acquire();
    return c->execute(
        "UPDATE User SET name = ?, email = ?, password = ?, role = ?, isActive = ?, updatedAt = ? "
        "WHERE id = ?",
        u.Name, u.Email, u.Password, u.Role, u.IsActive, dt::dbText(dt::now()), u.ID);
}

// Only the flag and updatedAt change. The user's sessions stay in their table, and
// GetUserBySessionToken still finds them.
Result<void> SQLUserRepository::SoftDelete(long long id) {
    auto c = DB.acquire();
    return c->execute("UPDATE User SET isActive = 0, updatedAt = ? WHERE id = ?",
                      dt::dbText(dt::now()), id);
}

Result<std::optional<User>> SQLUserRepository::GetUserBySessionToken(const std::string& token) {
    auto c = DB.acquire();
    // Expiry and now are both in the bound text form, so text order is time order.
    return queryOne(*c,
                    "SELECT u.id, u.name, u.email, u.password, u.role, u.pin, u.isActive, "
                    "u.createdAt, u.updatedAt FROM User u JOIN sessions s ON u.id = s.userId "
                    "WHERE s.id = ? AND s.expiresAt > ?",
                    token, dt::dbText(dt::now()));
}

// Each candidate costs one bcrypt comparison, in id order, so the first match is the lowest-id
// active holder. The WHERE clause ensures every candidate's PIN is present before it is
// dereferenced.
Result<std::optional<User>> SQLUserRepository::GetByPIN(const std::string& pin) {
    auto c = DB.acquire();
    auto st = c->query(
        selectUsers("WHERE isActive = 1 AND pin IS NOT NULL AND pin != '' ORDER BY id ASC"));
    if (!st) return std::unexpected(st.error());
    std::vector<User> candidates;
    auto r = st->forEach([&](const db::Stmt& s) { candidates.push_back(readUser(s, true)); });
    if (!r) return std::unexpected(r.error());
    for (auto& u : candidates)
        if (crypto::pinMatches(pin, *u.PIN)) return std::optional<User>{std::move(u)};
    return std::optional<User>{};
}

Result<void> SQLUserRepository::CreateSession(const std::string& token, long long userId,
                                              const dt::DateTime& expiresAt) {
    auto c = DB.acquire();
    return c->execute("INSERT INTO sessions (id, userId, expiresAt) VALUES (?, ?, ?)", token,
                      userId, dt::dbText(expiresAt));
}

Result<void> SQLUserRepository::DeleteSessionsByUserID(long long userId) {
    auto c = DB.acquire();
    return c->execute("DELETE FROM sessions WHERE userId = ?", userId);
}

// The user's own id is passed as self, so rewriting the same PIN does not count as taken.
Result<GuardedWrite> SQLUserRepository::UpdateWithUniquePIN(const User& u,
                                                            std::string_view plainPin) {
    auto c = DB.acquire();
    return withUniquePIN(*c, plainPin, u.ID, [&]() -> Result<GuardedWrite> {
        if (auto r = updateUser(*c, u); !r) return std::unexpected(r.error());
        return GuardedWrite::Written;
    });
}

// Self is 0, so only a row with id 0 would be skipped in the PIN check. The e-mail test runs
// inside the transaction after the PIN checks, and id stays 0 unless the insert ran.
Result<GuardedCreate> SQLUserRepository::CreateUnique(const User& u, std::string_view plainPin) {
    auto c = DB.acquire();
    long long id = 0;
    auto outcome = withUniquePIN(*c, plainPin, 0, [&]() -> Result<GuardedWrite> {
        auto taken = c->scalarInt("SELECT 1 FROM User WHERE email = ?", u.Email);
        if (!taken) return std::unexpected(taken.error());
        if (*taken) return GuardedWrite::EmailTaken;
        auto inserted = insertUser(*c, u);
        if (!inserted) return std::unexpected(inserted.error());
        id = *inserted;
        return GuardedWrite::Written;
    });
    if (!outcome) return std::unexpected(outcome.error());
    return GuardedCreate{*outcome, id};
}

}  // namespace repository
