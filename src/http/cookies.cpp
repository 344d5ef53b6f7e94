/*
 * Builds a Set-Cookie header value from a Cookie, appending each attribute only when its field is
 * set.
 */
#include "http/cookies.hpp"

namespace http {

std::string setCookieValue(const Cookie& c) {
    std::string out = c.name + "=" + c.value;
    if (!c.path.empty()) out += "; Path=" + c.path;
    if (c.expires) out += "; Expires=" + dt::httpDate(*c.expires);
    if (c.httpOnly) out += "; HttpOnly";
    if (c.secure) out += "; Secure";
    if (!c.sameSite.empty()) out += "; SameSite=" + c.sameSite;
    return out;
}

}  // namespace http
