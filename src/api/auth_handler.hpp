/*
 * Declares the handler for sign-in, session and credential endpoints. It keeps references to the
 * database, user service and user repository without owning them, so all three must outlive it.
 */
#pragma once
// Login, logout, the session query, the PIN lock screen and credential changes.
#include "db/sqlite.hpp"
#include "http/message.hpp"
#include "repository/user_repository.hpp"
#include "service/user_service.hpp"

namespace api {

class AuthHandler {
  public:
    AuthHandler(db::Database& db, service::UserService& users, repository::UserRepository& repo)
        : DB(db), UserService(users), UserRepo(repo) {}

    http::Response Login(http::Request& r);
    http::Response Logout(http::Request& r);
    http::Response Me(http::Request& r);
    http::Response UnlockPIN(http::Request& r);
    http::Response ChangePIN(http::Request& r);
    http::Response ChangePassword(http::Request& r);

  private:
    db::Database& DB;
    service::UserService& UserService;
    repository::UserRepository& UserRepo;
};

}  // namespace api
