/*
 * Turns a staff User into its JSON answer and decodes each request body into its record. Decoding
 * is a chain of named member reads handed to jsonr::decodeObject, with one lambda per request
 * type.
 */
#include "models/user.hpp"

namespace models {

Json toJson(const User& u) {
    // Password and the PIN hash are left out. hasPin comes from the flag the repository sets on
    // every read, so a client learns only whether a PIN exists.
    return Json{{"id", u.ID},
                {"name", u.Name},
                {"email", u.Email},
                {"role", u.Role},
                {"hasPin", u.HasPIN},
                {"isActive", u.IsActive},
                {"createdAt", jsonw::time(u.CreatedAt)},
                {"updatedAt", jsonw::time(u.UpdatedAt)}};
}

Json loginResponse(const User& u, const std::string& token) {
    return Json{{"user", toJson(u)}, {"token", token}, {"session", token}};
}

// Exact, case-sensitive match: callers trim and upper-case the text first, so "cashier" passes
// only after that step.
bool isAssignableRole(std::string_view r) {
    return r == "OWNER" || r == "MANAGER" || r == "CASHIER" || r == "KITCHEN";
}

// No trimming happens here, so " 1234" fails. "1234" and "123456" pass, while "123", "1234567" and
// "12a4" fail.
bool isValidPIN(std::string_view pin) {
    if (pin.size() < 4 || pin.size() > 6) return false;
    for (char c : pin)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<LoginRequest> LoginRequest::decode(std::string_view body) {
    return jsonr::decodeObject<LoginRequest>(body, [](jsonr::Reader& r, LoginRequest& o) {
        r.get("email", o.email).get("password", o.password);
    });
}

std::optional<UnlockPINRequest> UnlockPINRequest::decode(std::string_view body) {
    return jsonr::decodeObject<UnlockPINRequest>(body, [](jsonr::Reader& r, UnlockPINRequest& o) {
        r.get("pin", o.pin).get("currentUserId", o.currentUserId);
    });
}

std::optional<ChangePINRequest> ChangePINRequest::decode(std::string_view body) {
    return jsonr::decodeObject<ChangePINRequest>(body, [](jsonr::Reader& r, ChangePINRequest& o) {
        r.get("oldPin", o.oldPin).get("newPin", o.newPin);
    });
}

std::optional<ChangePasswordRequest> ChangePasswordRequest::decode(std::string_view body) {
    return jsonr::decodeObject<ChangePasswordRequest>(body, [](jsonr::Reader& r, ChangePasswordRequest& o) {
        r.get("oldPassword", o.oldPassword).get("newPassword", o.newPassword);
    });
}

std::optional<CreateUserRequest> CreateUserRequest::decode(std::string_view body) {
    return jsonr::decodeObject<CreateUserRequest>(body, [](jsonr::Reader& r, CreateUserRequest& o) {
        r.get("name", o.name)
            .get("email", o.email)
            .get("password", o.password)
            .get("role", o.role)
            .get("pin", o.pin)
            .get("isActive", o.isActive);
    });
}

// Same keys as CreateUserRequest, but every member is optional, so an absent key stays distinct
// from an empty string.
std::optional<UpdateUserRequest> UpdateUserRequest::decode(std::string_view body) {
    return jsonr::decodeObject<UpdateUserRequest>(body, [](jsonr::Reader& r, UpdateUserRequest& o) {
        r.get("name", o.name)
            .get("email", o.email)
            .get("password", o.password)
            .get("role", o.role)
            .get("pin", o.pin)
            .get("isActive", o.isActive);
    });
}

}  // namespace models
