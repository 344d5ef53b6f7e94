#pragma once
// Every repository, service and handler, created once at start-up and kept for the
// life of the process. Handlers hold their collaborators by reference.
#include <memory>

#include "api/admin_user_handler.hpp"
#include "api/auth_handler.hpp"
#include "api/product_handler.hpp"
#include "db/sqlite.hpp"
#include "repository/user_repository.hpp"
#include "service/user_service.hpp"

namespace app {

struct Wiring {
    explicit Wiring(db::Database& db);
    ~Wiring();

    db::Database& db;

    api::ProductHandler productHandler;

    repository::SQLUserRepository userRepo;
    service::userService userService;
    api::AuthHandler authHandler;
    api::AdminUserHandler adminUserHandler;
};

}  // namespace app
