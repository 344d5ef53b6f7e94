#pragma once
// Rules of the lock screen, credential changes and user administration. Error texts
// are shown to staff as they are.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/datetime.hpp"
#include "models/user.hpp"
#include "repository/user_repository.hpp"
#include "util/error.hpp"

namespace service {

// Sessions last a fixed day from creation; use does not extend them.
constexpr long long kSessionSeconds = 24 * 60 * 60;

struct NewSession {
    models::User user;
    std::string token;
    dt::DateTime expiresAt;
};

// A fresh session of `user`: a random token stored with its expiry.
Result<NewSession> openSession(repository::UserRepository& repo, const models::User& user);

class UserService {
  public:
    virtual ~UserService() = default;

    // Signs in the active user owning `pin`. With a lock owner, only that user or an
    // owner or manager may open the screen.
    virtual Result<NewSession> UnlockByPIN(std::string_view pin,
                                           std::optional<long long> lockOwnerId) = 0;
    virtual Result<void> ChangePIN(long long userId, std::string_view oldPin,
                                   std::string_view newPin) = 0;
    // Ends every session of the user, the caller's own included.
    virtual Result<void> ChangePassword(long long userId, std::string_view oldPassword,
                                        std::string_view newPassword) = 0;

    virtual Result<std::vector<models::User>> GetAllUsers(const std::string& role) = 0;
    virtual Result<models::User> GetUserByID(long long id) = 0;
    virtual Result<models::User> CreateUser(const models::CreateUserRequest& req) = 0;
    virtual Result<models::User> UpdateUser(long long id, const models::UpdateUserRequest& req) = 0;
    // Deactivates: rows that point to the user stay valid.
    virtual Result<void> DeleteUser(long long id) = 0;
};

class userService : public UserService {
  public:
    explicit userService(repository::UserRepository& repo) : userRepo(repo) {}

    Result<NewSession> UnlockByPIN(std::string_view pin,
                                   std::optional<long long> lockOwnerId) override;
    Result<void> ChangePIN(long long userId, std::string_view oldPin,
                           std::string_view newPin) override;
    Result<void> ChangePassword(long long userId, std::string_view oldPassword,
                                std::string_view newPassword) override;
    Result<std::vector<models::User>> GetAllUsers(const std::string& role) override;
    Result<models::User> GetUserByID(long long id) override;
    Result<models::User> CreateUser(const models::CreateUserRequest& req) override;
    Result<models::User> UpdateUser(long long id, const models::UpdateUserRequest& req) override;
    Result<void> DeleteUser(long long id) override;

  private:
    repository::UserRepository& userRepo;
};

}  // namespace service
