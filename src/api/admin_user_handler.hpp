#pragma once
// Staff accounts in the back office: list, open, create, change, deactivate.
#include "http/message.hpp"
#include "service/user_service.hpp"

namespace api {

class AdminUserHandler {
  public:
    explicit AdminUserHandler(service::UserService& users) : UserService(users) {}

    http::Response GetAll(http::Request& r);
    http::Response GetByID(http::Request& r);
    http::Response Create(http::Request& r);
    http::Response Update(http::Request& r);
    http::Response Delete(http::Request& r);

  private:
    service::UserService& UserService;
};

}  // namespace api
