/*
 * Implements the three global middleware and their helpers. They cooperate through
 * Request::presetHeaders: the CORS and security-header middleware append to it before calling
 * next. recoverMiddleware, running outermost, merges those headers into whatever answer comes
 * back, including the 500 it produces when the handler throws. originAllowed decides whether CORS
 * echoes the Origin and allows credentials. redactTarget hides token values in logged targets.
 */
#include "http/middleware.hpp"

#include <array>

#include "util/log.hpp"

namespace http {
namespace {

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "1.2" or "1.2:3000" after a private-range prefix: the rest of a dotted IPv4 address
// and an optional port. A DNS name such as "10.example.com" is not a LAN address.
bool restIsIPv4(std::string_view rest, int octetsLeft) {
    // A port after the first colon must be all digits. Each dot-separated octet must be 1 to 3
    // digits and at most 255, and the octet count must equal octetsLeft. "1.2:3000" with 2 left
    // passes. "1.2:" fails on its empty port, and "example" fails as an octet. The digit check
    // runs before stoi, so stoi only ever sees up to three digits.
    auto colon = rest.find(':');
    std::string_view host = rest.substr(0, colon);
    if (colon != std::string_view::npos && !allDigits(rest.substr(colon + 1))) return false;
    int count = 0;
    while (true) {
        auto dot = host.find('.');
        std::string_view octet = host.substr(0, dot);
        if (!allDigits(octet) || octet.size() > 3 || std::stoi(std::string(octet)) > 255)
            return false;
        ++count;
        if (dot == std::string_view::npos) break;
        host = host.substr(dot + 1);
    }
    return count == octetsLeft;
}

}  // namespace

bool originAllowed(std::string_view origin) {
    static constexpr std::array<std::string_view, 3> exact = {
        "tauri://localhost", "http://tauri.localhost", "https://tauri.localhost"};
    for (auto e : exact)
        if (origin == e) return true;
    static constexpr std::array<std::string_view, 4> local = {
        "http://localhost:", "https://localhost:", "http://127.0.0.1:", "https://127.0.0.1:"};
    for (auto p : local)
        if (origin.starts_with(p)) return allDigits(origin.substr(p.size()));
    // Each substr offset equals the prefix length, leaving only the remaining octets. https
    // origins on these ranges fall through to false.
    if (origin.starts_with("http://192.168.")) return restIsIPv4(origin.substr(15), 2);
    if (origin.starts_with("http://10.")) return restIsIPv4(origin.substr(10), 3);
    if (origin.starts_with("http://172.")) return restIsIPv4(origin.substr(11), 3);
    return false;
}

// Exceptions of any type are caught. The log line carries the redacted target and the request id,
// and every exit path passes through withPresetHeaders.
Response recoverMiddleware(Request& r, const Handler& next) {
    try {
        return withPresetHeaders(r, next(r));
    } catch (const std::exception& e) {
        logx::printf("panic: {} {} [{}]: {}", r.method, redactTarget(r.target), r.requestId, e.what());
    } catch (...) {
        logx::printf("panic: {} {} [{}]: unknown failure", r.method, redactTarget(r.target),
                     r.requestId);
    }
    return withPresetHeaders(r, Response::empty(500));
}

Response corsMiddleware(Request& r, const Handler& next) {
    std::string_view origin = r.header("Origin");
    Headers& cors = r.presetHeaders;
    // With no Origin the wildcard is sent. An allowed origin is echoed together with credentials.
    // A refused origin gets no Allow-Origin at all, though the remaining CORS headers are still
    // added.
    if (origin.empty()) {
        cors.emplace_back("Access-Control-Allow-Origin", "*");
    } else if (originAllowed(origin)) {
        cors.emplace_back("Access-Control-Allow-Origin", std::string(origin));
        cors.emplace_back("Access-Control-Allow-Credentials", "true");
    }
    cors.emplace_back("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    cors.emplace_back("Access-Control-Allow-Headers",
                      "Accept, Authorization, Content-Type, X-CSRF-Token, Cookie, "
                      "X-Session-Token, Access-Control-Request-Private-Network, Pragma, "
                      "Cache-Control");
    cors.emplace_back("Access-Control-Max-Age", "300");
    cors.emplace_back("Access-Control-Allow-Private-Network", "true");
    // When recoverMiddleware merges again, nothing is duplicated, since withPresetHeaders skips
    // names the answer already has.
    if (r.method == "OPTIONS") return withPresetHeaders(r, Response::empty(204));
    return next(r);
}

bool isSecureRequest(const Request& r) {
    // The comparison is exact, so "HTTPS" or "https, http" does not count as secure.
    return r.tls || r.header("X-Forwarded-Proto") == "https";
}

Response securityHeadersMiddleware(Request& r, const Handler& next) {
    Headers& h = r.presetHeaders;
    h.emplace_back("X-Content-Type-Options", "nosniff");
    h.emplace_back("X-Frame-Options", "SAMEORIGIN");
    h.emplace_back("Referrer-Policy", "strict-origin-when-cross-origin");
    h.emplace_back("X-XSS-Protection", "1; mode=block");
    if (isSecureRequest(r))
        h.emplace_back("Strict-Transport-Security", "max-age=31536000; includeSubDomains");
    return next(r);
}

// Each '&'-separated pair is copied verbatim unless its decoded key is "token" and it has '='. In
// that case the raw key is kept and the value is replaced: "/a?x=1&token=abc" becomes
// "/a?x=1&token=REDACTED", and "%74oken=abc" is redacted as well. Empty pairs are preserved, so
// the layout of the target is unchanged.
std::string redactTarget(std::string_view target) {
    auto q = target.find('?');
    if (q == std::string_view::npos) return std::string(target);
    std::string out(target.substr(0, q + 1));
    std::string_view query = target.substr(q + 1);
    bool first = true;
    while (true) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        if (!first) out += '&';
        first = false;
        auto eq = pair.find('=');
        std::string_view key = pair.substr(0, eq);
        if (eq != std::string_view::npos && percentDecode(key, true) == "token") {
            out += key;
            out += "=REDACTED";
        } else {
            out += pair;
        }
        if (amp == std::string_view::npos) break;
        query = query.substr(amp + 1);
    }
    return out;
}

}  // namespace http
