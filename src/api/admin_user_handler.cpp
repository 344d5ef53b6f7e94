/*
 * Turns back-office staff-account requests into UserService calls and JSON answers. Each method
 * first reads the {id} path parameter or decodes the body and answers 400 before the service is
 * reached. A service error then maps to a status that depends on the method: 500 for the listing,
 * 404 for a single lookup, and 400 for create, update and delete. Successful creation answers 201
 * with the new userId; updates and deletions answer only a success flag.
 */
#include "api/admin_user_handler.hpp"

#include "api/request_input.hpp"
#include "models/user.hpp"

namespace api {

using http::Request;
using http::Response;

namespace {

// The handlers share these two messages, so a bad id and a bad body read the same on every route.
const char* const kInvalidId = "Invalid user ID";
const char* const kInvalidBody = "Invalid request body";

}  // namespace

Response AdminUserHandler::GetAll(Request& r) {
    // The role query value goes to the service as read; this handler applies no filter of its own.
    auto users = UserService.GetAllUsers(r.query("role"));
    if (!users) return Response::error(500, users.error().message);
    Json list = Json::array();
    for (const auto& u : *users) list.push_back(models::toJson(u));
    return Response::json(200, list);
}

Response AdminUserHandler::GetByID(Request& r) {
    auto id = idParam(r);
    if (!id) return Response::error(400, kInvalidId);
    auto user = UserService.GetUserByID(*id);
    if (!user) return Response::error(404, user.error().message);
    return Response::json(200, models::toJson(*user));
}

Response AdminUserHandler::Create(Request& r) {
    auto req = decodeBody<models::CreateUserRequest>(r);
    if (!req) return Response::error(400, kInvalidBody);
    auto user = UserService.CreateUser(*req);
    if (!user) return Response::error(400, user.error().message);
    return Response::json(201, JsonObj{{"success", true}, {"userId", user->ID}});
}

Response AdminUserHandler::Update(Request& r) {
    auto id = idParam(r);
    if (!id) return Response::error(400, kInvalidId);
    auto req = decodeBody<models::UpdateUserRequest>(r);
    if (!req) return Response::error(400, kInvalidBody);
    auto user = UserService.UpdateUser(*id, *req);
    if (!user) return Response::error(400, user.error().message);
    return Response::json(200, JsonObj{{"success", true}});
}

Response AdminUserHandler::Delete(Request& r) {
    auto id = idParam(r);
    if (!id) return Response::error(400, kInvalidId);
    if (auto done = UserService.DeleteUser(*id); !done)
        return Response::error(400, done.error().message);
    return Response::json(200, JsonObj{{"success", true}});
}

}  // namespace api
