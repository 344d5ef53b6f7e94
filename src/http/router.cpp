/*
 * Compiles routes into segment lists, orders them by literal score and dispatches by path, then by
 * method. The guards of each route are chained around its handler once, at construction. dispatch
 * runs the first route matching both path and method. When only the path matches, it answers 405
 * with Allow; otherwise it calls notFound.
 */
#include "http/router.hpp"

#include <algorithm>

namespace http {

// One leading slash is dropped and empty segments are kept: "/a//b/" gives "a", "", "b", "". Both
// "" and "/" give a single empty segment.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> out;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t start = 0;
    for (;;) {
        auto slash = path.find('/', start);
        out.push_back(path.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

Router::Router(std::vector<Route> routes, Handler notFound) : notFound_(std::move(notFound)) {
    for (auto& r : routes) {
        Compiled c;
        c.methods = r.methods;
        for (auto s : splitPath(r.pattern)) c.segments.emplace_back(s);
        // A literal at index i adds 2^(16-i), with i capped at 16. "/x/reorder" scores 65536+32768
        // and "/x/{id}" scores 65536. stable_sort keeps declaration order among equal scores.
        c.literalScore = 0;
        // Earlier literal segments weigh more, so /x/reorder beats /x/{id}.
        for (size_t i = 0; i < c.segments.size(); ++i)
            if (!c.segments[i].starts_with('{')) c.literalScore += 1 << (16 - std::min<size_t>(i, 16));
        c.run = chain(r.guards, std::move(r.handler));
        routes_.push_back(std::move(c));
    }
    std::stable_sort(routes_.begin(), routes_.end(),
                     [](const Compiled& a, const Compiled& b) { return a.literalScore > b.literalScore; });
}

bool Router::match(const Compiled& c, const std::vector<std::string_view>& segs, Request* fill) const {
    if (c.segments.size() != segs.size()) return false;
    for (size_t i = 0; i < segs.size(); ++i) {
        const std::string& p = c.segments[i];
        // "{}" is too short to be a parameter and is compared as a literal. An empty segment never
        // fills a parameter.
        if (p.size() > 2 && p.front() == '{' && p.back() == '}') {
            if (segs[i].empty()) return false;
            if (fill) fill->params[p.substr(1, p.size() - 2)] = std::string(segs[i]);
        } else if (p != segs[i]) {
            return false;
        }
    }
    return true;
}

Response Router::dispatch(Request& r) const {
    auto segs = splitPath(r.path);
    const Compiled* pathOnly = nullptr;
    std::vector<std::string> allowed;
    for (const auto& c : routes_) {
        // The first match passes null, so only the chosen route writes params; routes that match
        // the path alone leave no entries.
        if (!match(c, segs, nullptr)) continue;
        if (std::find(c.methods.begin(), c.methods.end(), r.method) != c.methods.end()) {
            match(c, segs, &r);
            return c.run(r);
        }
        pathOnly = &c;
        for (const auto& m : c.methods)
            if (std::find(allowed.begin(), allowed.end(), m) == allowed.end()) allowed.push_back(m);
    }
    if (pathOnly) {
        Response resp = Response::empty(405);
        std::string list;
        // Allow lists the methods of every route that matched the path, without duplicates and in
        // route order, e.g. "GET, POST".
        for (const auto& m : allowed) list += (list.empty() ? "" : ", ") + m;
        resp.setHeader("Allow", list);
        return resp;
    }
    return notFound_(r);
}

}  // namespace http
