#pragma once
// Staff accounts and the request bodies of login, the lock screen, credential changes
// and user administration.
#include <optional>
#include <string>
#include <string_view>

#include "db/datetime.hpp"
#include "json/json.hpp"

namespace models {

struct User {
    long long ID = 0;
    std::string Name;
    std::string Email;
    std::string Password;  // bcrypt hash; never written to JSON
    std::string Role;
    std::optional<std::string> PIN;  // bcrypt hash (or a clear PIN of an old release)
    bool HasPIN = false;             // derived from PIN on every read
    bool IsActive = true;
    dt::DateTime CreatedAt;
    dt::DateTime UpdatedAt;
};

// True when a PIN is stored (present and not empty).
inline bool storedPINPresent(const std::optional<std::string>& pin) {
    return pin.has_value() && !pin->empty();
}

// id, name, email, role, hasPin, isActive, createdAt, updatedAt: never a credential.
Json toJson(const User& u);

// The answer of login and unlock: the user and the session token twice.
Json loginResponse(const User& u, const std::string& token);

// Roles accepted by user administration.
bool isAssignableRole(std::string_view upperRole);

// Four to six ASCII digits and nothing else.
bool isValidPIN(std::string_view pin);

// Decoders: std::nullopt when the body is not exactly one JSON value or a member has
// the wrong type. Unknown members are ignored; absent and null members keep defaults.
struct LoginRequest {
    std::string email;
    std::string password;
    static std::optional<LoginRequest> decode(std::string_view body);
};

struct UnlockPINRequest {
    std::string pin;
    std::optional<long long> currentUserId;  // the user who locked the screen
    static std::optional<UnlockPINRequest> decode(std::string_view body);
};

struct ChangePINRequest {
    std::string oldPin;
    std::string newPin;
    static std::optional<ChangePINRequest> decode(std::string_view body);
};

struct ChangePasswordRequest {
    std::string oldPassword;
    std::string newPassword;
    static std::optional<ChangePasswordRequest> decode(std::string_view body);
};

struct CreateUserRequest {
    std::string name;
    std::string email;
    std::string password;
    std::string role;
    std::optional<std::string> pin;
    std::optional<bool> isActive;
    static std::optional<CreateUserRequest> decode(std::string_view body);
};

// Every member optional: an absent or null member leaves the stored value alone.
struct UpdateUserRequest {
    std::optional<std::string> name;
    std::optional<std::string> email;
    std::optional<std::string> password;
    std::optional<std::string> role;
    std::optional<std::string> pin;
    std::optional<bool> isActive;
    static std::optional<UpdateUserRequest> decode(std::string_view body);
};

}  // namespace models
