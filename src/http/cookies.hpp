#pragma once
// Set-Cookie header values.
#include <optional>
#include <string>

#include "db/datetime.hpp"

namespace http {

struct Cookie {
    std::string name;
    std::string value;
    std::string path;                     // omitted when empty
    std::optional<dt::DateTime> expires;  // written as an HTTP date
    bool httpOnly = false;
    bool secure = false;
    std::string sameSite;  // "Lax", "Strict", "None"; omitted when empty
};

// "name=value; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT; HttpOnly; Secure; SameSite=Lax",
// attributes in that order, each only when set.
std::string setCookieValue(const Cookie& c);

}  // namespace http
