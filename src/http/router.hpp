#pragma once
// Routes are data: method(s), path pattern, guards and handler, kept in one table.
#include <string>
#include <vector>

#include "http/message.hpp"

namespace http {

struct Route {
    std::vector<std::string> methods;  // "GET", "POST", ...
    std::string pattern;               // "/api/admin/users/{id}"
    std::vector<Middleware> guards;    // route-specific middleware, outermost first
    Handler handler;
};

class Router {
public:
    Router(std::vector<Route> routes, Handler notFound);

    // Runs the route matching method and path, with {name} parameters filled into
    // the request. A path known only for other methods answers 405 with an empty
    // body; an unknown path goes to the not-found handler.
    Response dispatch(Request& r) const;

private:
    struct Compiled {
        std::vector<std::string> methods;
        std::vector<std::string> segments;  // "{id}" marks a parameter
        Handler run;                        // guards and handler, chained once
        int literalScore;                   // literal segments win over parameters
    };
    bool match(const Compiled& c, const std::vector<std::string_view>& segs, Request* fill) const;

    std::vector<Compiled> routes_;
    Handler notFound_;
};

std::vector<std::string_view> splitPath(std::string_view path);

}  // namespace http
