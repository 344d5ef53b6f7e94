/*
 * Implements the request accessors and response builders that handlers use, plus middleware
 * chaining. Query strings are split on '&' by forEachQuery, and each key and value is
 * percent-decoded with '+' as space. Header lookups scan the list in order and compare names
 * case-insensitively, so the first match wins. The response factories set Content-Type through
 * setHeader, which replaces an existing name instead of adding a second one. withPresetHeaders
 * puts the headers that middleware preset ahead of the response's own, and chain nests middleware
 * so that the first one listed runs outermost.
 */
#include "http/message.hpp"

#include "util/strings.hpp"

namespace http {

namespace {
// Returns -1 for a non-hex character so that percentDecode can leave a malformed escape as literal
// text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Calls f(key, value) for each '&'-separated pair, both decoded, and stops as soon as f returns
// true. A pair without '=' gets an empty value, and empty pairs as in "a&&b" are skipped: "a=1&b"
// yields ("a","1") and then ("b","").
template <class F>
void forEachQuery(std::string_view q, F&& f) {
    while (!q.empty()) {
        auto amp = q.find('&');
        std::string_view pair = q.substr(0, amp);
        q = amp == std::string_view::npos ? std::string_view{} : q.substr(amp + 1);
        if (pair.empty()) continue;
        auto eq = pair.find('=');
        std::string key = percentDecode(pair.substr(0, eq), true);
        std::string value =
            eq == std::string_view::npos ? std::string{} : percentDecode(pair.substr(eq + 1), true);
        if (f(key, value)) return;
    }
}
}  // namespace

std::string percentDecode(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // An escape needs two characters after '%' that are both hex digits; "%4g" or a trailing
        // "%4" is copied through unchanged.
        if (s[i] == '%' && i + 2 < s.size()) {
            int h = hexValue(s[i + 1]), l = hexValue(s[i + 2]);
            if (h >= 0 && l >= 0) {
                out += static_cast<char>(h * 16 + l);
                i += 2;
                continue;
            }
        }
        // Only literal '+' becomes a space; a decoded "%2B" took the branch above, so it stays
        // '+'.
        out += (plusIsSpace && s[i] == '+') ? ' ' : s[i];
    }
    return out;
}

std::string_view Request::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (str::iequals(k, name)) return v;
    return {};
}

bool Request::hasHeader(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (str::iequals(k, name)) return true;
    return false;
}

// The callback returns true on the first key match, which ends the scan: "a=1&a=2" gives "1". An
// absent key and an empty value both return "".
std::string Request::query(std::string_view name) const {
    std::string found;
    forEachQuery(rawQuery, [&](const std::string& k, const std::string& v) {
        if (k != name) return false;
        found = v;
        return true;
    });
    return found;
}

bool Request::hasQuery(std::string_view name) const {
    bool found = false;
    forEachQuery(rawQuery, [&](const std::string& k, const std::string&) {
        // The assignment's result stops the scan at the first match, so found stays true; with no
        // match it ends false after the last pair.
        return found = (k == name);
    });
    return found;
}

std::string Request::param(std::string_view name) const {
    auto it = params.find(std::string(name));
    return it == params.end() ? std::string{} : it->second;
}

// Searches every Cookie header, splitting on ';' and trimming names and values. Parts without '='
// are skipped. Names compare exactly (case-sensitive), unlike header names. One pair of
// surrounding double quotes is removed, so `a="x"` yields x.
std::optional<std::string> Request::cookie(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (!str::iequals(k, "Cookie")) continue;
        std::string_view rest = v;
        while (!rest.empty()) {
            auto semi = rest.find(';');
            std::string_view part = str::trimView(rest.substr(0, semi));
            rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
            auto eq = part.find('=');
            if (eq == std::string_view::npos) continue;
            if (str::trimView(part.substr(0, eq)) != name) continue;
            std::string_view value = str::trimView(part.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return std::string(value);
        }
    }
    return std::nullopt;
}

std::string Request::clientIP() const {
    std::string_view a = remoteAddr;
    if (!a.empty() && a.front() == '[') {
        auto close = a.find(']');
        if (close != std::string_view::npos && close + 1 < a.size() && a[close + 1] == ':')
            return std::string(a.substr(1, close - 1));
        return std::string(a);
    }
    auto colon = a.rfind(':');
    if (colon == std::string_view::npos || a.find(':') != colon) return std::string(a);
    return std::string(a.substr(0, colon));
}

// Only the first header with the same name (case-insensitive) is replaced; any later duplicates
// added through addHeader remain.
void Response::setHeader(std::string_view name, std::string value) {
    for (auto& [k, v] : headers) {
        if (str::iequals(k, name)) {
            v = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::string(name), std::move(value));
}

void Response::addHeader(std::string_view name, std::string value) {
    headers.emplace_back(std::string(name), std::move(value));
}

std::string_view Response::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (str::iequals(k, name)) return v;
    return {};
}

Response Response::json(int status, const Json& value) {
    return rawJson(status, jsonw::write(value) + "\n");
}

Response Response::json(int status, const JsonObj& value) {
    return rawJson(status, jsonw::write(value) + "\n");
}

Response Response::rawJson(int status, std::string body) {
    Response r;
    r.status = status;
    r.setHeader("Content-Type", "application/json");
    r.body = std::move(body);
    return r;
}

Response Response::error(int status, std::string_view message) {
    return json(status, JsonObj{{"error", message}});
}

Response Response::errorCode(int status, std::string_view message, std::string_view code) {
    return json(status, JsonObj{{"error", message}, {"code", code}});
}

Response Response::text(int status, std::string_view message) {
    Response r;
    r.status = status;
    r.setHeader("Content-Type", "text/plain; charset=utf-8");
    r.setHeader("X-Content-Type-Options", "nosniff");
    r.body = std::string(message) + "\n";
    return r;
}

Response Response::empty(int status) {
    Response r;
    r.status = status;
    return r;
}

// Preset headers go first, then the response's own. A preset is dropped when the response already
// carries that name. Because header() returns empty both for an absent name and for an empty
// value, a response header with an empty value does not suppress the preset one.
Response withPresetHeaders(const Request& r, Response resp) {
    Headers merged;
    for (const auto& [k, v] : r.presetHeaders)
        if (resp.header(k).empty()) merged.emplace_back(k, v);
    merged.insert(merged.end(), std::make_move_iterator(resp.headers.begin()),
                  std::make_move_iterator(resp.headers.end()));
    resp.headers = std::move(merged);
    return resp;
}

// Walking the list backwards wraps each middleware around the handler built so far, so for [A, B]
// the call order is A, B, h. Each closure holds its own copy of the middleware and takes ownership
// of the inner handler.
Handler chain(const std::vector<Middleware>& mws, Handler h) {
    for (auto it = mws.rbegin(); it != mws.rend(); ++it) {
        h = [mw = *it, next = std::move(h)](Request& r) { return mw(r, next); };
    }
    return h;
}

}  // namespace http
