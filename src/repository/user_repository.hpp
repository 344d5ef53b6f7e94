#pragma once
// Staff accounts and login sessions in SQL. A lookup that finds no row answers an
// empty optional, not an error; database errors are returned unchanged.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/datetime.hpp"
#include "db/sqlite.hpp"
#include "models/user.hpp"
#include "util/error.hpp"

namespace repository {

// What a guarded write found. Nothing is written unless the answer is Written.
enum class GuardedWrite { Written, PinTaken, EmailTaken };

struct GuardedCreate {
    GuardedWrite outcome = GuardedWrite::Written;
    long long id = 0;  // the new row's id when written
};

class UserRepository {
  public:
    virtual ~UserRepository() = default;

    // Newest first; `role` filters by exact text when not empty. The password is not read.
    virtual Result<std::vector<models::User>> GetAll(const std::string& role) = 0;
    virtual Result<std::optional<models::User>> GetByID(long long id) = 0;
    // Exact text: callers normalise the address first if they need to.
    virtual Result<std::optional<models::User>> GetByEmail(const std::string& email) = 0;
    virtual Result<long long> Create(const models::User& u) = 0;
    // Writes the whole row back (every column but the creation time).
    virtual Result<void> Update(const models::User& u) = 0;
    // As Update but leaves the stored PIN alone, so that a change of name or password
    // made from an older read cannot undo a PIN change committed meanwhile.
    virtual Result<void> UpdateKeepingPIN(const models::User& u) = 0;
    virtual Result<void> SoftDelete(long long id) = 0;
    // The user of a session that has not expired, active or not.
    virtual Result<std::optional<models::User>> GetUserBySessionToken(const std::string& token) = 0;
    // The active user with the lowest id whose stored PIN matches.
    virtual Result<std::optional<models::User>> GetByPIN(const std::string& pin) = 0;
    virtual Result<void> CreateSession(const std::string& token, long long userId,
                                       const dt::DateTime& expiresAt) = 0;
    virtual Result<void> DeleteSessionsByUserID(long long userId) = 0;

    // Update, unless an active user other than `u` holds the PIN `plainPin` (PinTaken).
    // The check and the write commit together under BEGIN IMMEDIATE, so two staff
    // racing to the same PIN cannot both get it. `u.PIN` already holds the new hash.
    virtual Result<GuardedWrite> UpdateWithUniquePIN(const models::User& u,
                                                     std::string_view plainPin) = 0;
    // Create, unless an active user holds `plainPin` (when not empty: PinTaken) or any
    // user has the e-mail (EmailTaken), checked in that order in the same transaction.
    virtual Result<GuardedCreate> CreateUnique(const models::User& u,
                                               std::string_view plainPin) = 0;
};

class SQLUserRepository : public UserRepository {
  public:
    explicit SQLUserRepository(db::Database& db) : DB(db) {}

    Result<std::vector<models::User>> GetAll(const std::string& role) override;
    Result<std::optional<models::User>> GetByID(long long id) override;
    Result<std::optional<models::User>> GetByEmail(const std::string& email) override;
    Result<long long> Create(const models::User& u) override;
    Result<void> Update(const models::User& u) override;
    Result<void> UpdateKeepingPIN(const models::User& u) override;
    Result<void> SoftDelete(long long id) override;
    Result<std::optional<models::User>> GetUserBySessionToken(const std::string& token) override;
    Result<std::optional<models::User>> GetByPIN(const std::string& pin) override;
    Result<void> CreateSession(const std::string& token, long long userId,
                               const dt::DateTime& expiresAt) override;
    Result<void> DeleteSessionsByUserID(long long userId) override;
    Result<GuardedWrite> UpdateWithUniquePIN(const models::User& u,
                                             std::string_view plainPin) override;
    Result<GuardedCreate> CreateUnique(const models::User& u, std::string_view plainPin) override;

  private:
    db::Database& DB;
};

}  // namespace repository
