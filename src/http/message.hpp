#pragma once
// The request and response that handlers see. No network library types here.
#include <any>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/json.hpp"

namespace http {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method;      // "GET"
    std::string target;      // as received: path and query
    std::string path;        // percent-decoded path
    std::string rawQuery;    // text after '?'
    std::string version = "HTTP/1.1";
    Headers headers;
    std::string body;
    bool bodyTooLarge = false;  // the body passed its limit and was not read
    std::string remoteAddr;     // "host:port" of the TCP peer
    bool tls = false;

    std::unordered_map<std::string, std::string> params;   // {id} path parameters
    std::unordered_map<std::string, std::any> context;     // values set by middleware
    std::string requestId;
    // Headers that middleware set before the handler runs; they go out with whatever
    // answer the request ends with, a failure's 500 included.
    Headers presetHeaders;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();

    // First header of that name (case-insensitive), empty when absent.
    std::string_view header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    // First value of a query parameter, decoded; empty when absent.
    std::string query(std::string_view name) const;
    bool hasQuery(std::string_view name) const;
    std::string param(std::string_view name) const;
    // Value of the first cookie of that name.
    std::optional<std::string> cookie(std::string_view name) const;
    // Host part of the peer address (the whole text when it has no port).
    std::string clientIP() const;
    bool deadlinePassed() const { return std::chrono::steady_clock::now() > deadline; }
};

struct Response {
    int status = 200;
    Headers headers;
    std::string body;

    void setHeader(std::string_view name, std::string value);
    void addHeader(std::string_view name, std::string value);
    std::string_view header(std::string_view name) const;

    // A JSON answer written by the project's writer, ending with a newline.
    static Response json(int status, const Json& value);
    static Response json(int status, const JsonObj& value);
    // Bytes written exactly as given, with Content-Type application/json.
    static Response rawJson(int status, std::string body);
    // {"error": message}
    static Response error(int status, std::string_view message);
    // {"code": code, "error": message}
    static Response errorCode(int status, std::string_view message, std::string_view code);
    // Plain-text error: the message and a newline, with nosniff.
    static Response text(int status, std::string_view message);
    static Response empty(int status);
};

using Handler = std::function<Response(Request&)>;
using Middleware = std::function<Response(Request&, const Handler& next)>;

// Adds the request's preset headers that the answer does not set itself.
Response withPresetHeaders(const Request& r, Response resp);

// Wraps `h` in the middleware, the first of the list outermost.
Handler chain(const std::vector<Middleware>& mws, Handler h);

std::string percentDecode(std::string_view s, bool plusIsSpace);

}  // namespace http
