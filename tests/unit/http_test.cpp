/*
 * Tests the HTTP layer without a socket. It covers Router matching, 405 handling and per-route
 * middleware order, and the IP rate limiter with an injected clock and as middleware. It also
 * covers client-address parsing, the CORS origin rule, token redaction in logged targets, Request
 * accessors, Response error forms, preset headers and error wrapping. make builds a bare Request
 * with a fixed peer, and answer builds a handler that echoes its tag and copies each path
 * parameter into an X-Param- header so tests can see what the router filled in.
 */
#include <gtest/gtest.h>

#include "http/middleware.hpp"
#include "http/rate_limiter.hpp"
#include "http/router.hpp"
#include "util/error.hpp"

namespace {

using http::Request;
using http::Response;

Request make(std::string method, std::string path) {
    Request r;
    r.method = std::move(method);
    r.path = path;
    r.target = path;
    // Every request gets the same peer, and so the same rate-limit key, unless a test overrides
    // remoteAddr.
    r.remoteAddr = "192.168.1.20:50000";
    return r;
}

http::Handler answer(std::string tag) {
    return [tag](Request& r) {
        // Response::text appends a newline, which is why the expected bodies end in \n.
        Response resp = Response::text(200, tag);
        for (auto& [k, v] : r.params) resp.addHeader("X-Param-" + k, v);
        return resp;
    };
}

TEST(Router, MatchesLiteralsBeforeParametersAndFillsThem) {
    // The second constructor argument is the fallback, used when no pattern matches the path; here
    // it answers 404 with a JSON body.
    http::Router router(
        {
            {{"GET", "PUT"}, "/api/admin/categories/{id}", {}, answer("byId")},
            {{"POST"}, "/api/admin/categories/reorder", {}, answer("reorder")},
            {{"GET"}, "/api/admin/products/{id}/modifiers", {}, answer("mods")},
        },
        [](Request&) { return Response::rawJson(404, "[]"); });

    struct Case {
        const char* method;
        const char* path;
        int status;
        const char* body;
    } cases[] = {
        {"POST", "/api/admin/categories/reorder", 200, "reorder\n"},
        {"GET", "/api/admin/categories/7", 200, "byId\n"},
        {"GET", "/api/admin/categories/reorder", 200, "byId\n"},  // GET falls to {id}
        {"DELETE", "/api/admin/categories/7", 405, ""},
        {"GET", "/api/admin/products/3/modifiers", 200, "mods\n"},
        {"GET", "/api/admin/categories/7/", 404, "[]"},
        {"GET", "/api/admin/categories", 404, "[]"},
        {"GET", "/api/admin/categories//x", 404, "[]"},
    };
    // A literal segment wins only for the methods its route accepts, so a GET to reorder falls
    // through to {id}. A path that matches but has no route for the method gets 405 with an empty
    // body. A trailing slash, a missing segment or an empty segment all go to the fallback.
    for (const auto& c : cases) {
        Request r = make(c.method, c.path);
        Response resp = router.dispatch(r);
        EXPECT_EQ(resp.status, c.status) << c.method << " " << c.path;
        EXPECT_EQ(resp.body, c.body) << c.method << " " << c.path;
    }
    Request r = make("GET", "/api/admin/products/42/modifiers");
    EXPECT_EQ(router.dispatch(r).header("X-Param-id"), "42");
    Request d = make("DELETE", "/api/admin/categories/1");
    // Allow lists the methods of the matched pattern in the order the route declares them.
    EXPECT_EQ(router.dispatch(d).header("Allow"), "GET, PUT");
}

TEST(Router, GuardsRunInOrderBeforeTheHandler) {
    std::string trace;
    // Each guard appends its name when it runs. A failing guard answers 403 without calling next,
    // so later guards and the handler never run.
    auto guard = [&trace](std::string name, bool pass) -> http::Middleware {
        return [&trace, name, pass](Request& r, const http::Handler& next) {
            trace += name;
            return pass ? next(r) : Response::error(403, "no");
        };
    };
    http::Router router({{{"GET"}, "/a", {guard("1", true), guard("2", true)}, answer("a")},
                         {{"GET"}, "/b", {guard("1", false), guard("2", true)}, answer("b")}},
                        [](Request&) { return Response::empty(404); });
    Request a = make("GET", "/a");
    EXPECT_EQ(router.dispatch(a).status, 200);
    EXPECT_EQ(trace, "12");
    trace.clear();
    Request b = make("GET", "/b");
    EXPECT_EQ(router.dispatch(b).status, 403);
    EXPECT_EQ(trace, "1");
}

TEST(RateLimiter, SlidingWindowRefusalsNotRecordedAndCleanup) {
    using namespace std::chrono;
    auto t0 = steady_clock::time_point{} + hours(1);
    auto now = t0;
    // The limit is 3 requests per 60 s window for each address, and time comes only from the
    // lambda, so changing now moves the limiter's clock.
    http::IPRateLimiter lim(3, seconds(60), [&now] { return now; });

    // Allowed requests land at t0, t0+10s and t0+20s, and now ends at t0+30s.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(lim.allowAddress("10.0.0.1"));
        now += seconds(10);
    }
    // t0+30s: three in the window.
    EXPECT_FALSE(lim.allowAddress("10.0.0.1"));
    now += seconds(1);
    EXPECT_FALSE(lim.allowAddress("10.0.0.1"));  // a refusal is not counted...
    EXPECT_TRUE(lim.allowAddress("10.0.0.2"));   // ...and other addresses have their own budget
    now = t0 + seconds(60) - milliseconds(1);
    EXPECT_FALSE(lim.allowAddress("10.0.0.1"));  // the first one is still inside the window
    now = t0 + seconds(60);
    // At exactly t0+60s the first request leaves the window, so two remain and this one takes the
    // third slot; the next is refused again.
    EXPECT_TRUE(lim.allowAddress("10.0.0.1"));   // 60 s old: out; refusals did not extend it
    EXPECT_FALSE(lim.allowAddress("10.0.0.1"));

    // Both addresses are tracked. After 61 more seconds, the newest stamp (t0+60s) is older than
    // the window, so cleanup drops both entries.
    EXPECT_EQ(lim.addressCount(), 2u);
    now += seconds(61);
    lim.cleanup();
    EXPECT_EQ(lim.addressCount(), 0u);
}

TEST(RateLimiter, MiddlewareAnswers429AndCountsByConnectionAddress) {
    http::IPRateLimiter lim(1, std::chrono::seconds(60));
    // chain wraps answer in the limiter's middleware, and the string passed in becomes the
    // refusal's error message.
    auto h = http::chain({lim.middleware("Pelan-pelan")}, answer("ok"));
    Request a = make("POST", "/x");
    EXPECT_EQ(h(a).status, 200);
    // The forwarding headers are ignored. b is counted under the same peer as a and is refused
    // because the budget of 1 is used up.
    Request b = make("POST", "/x");
    b.headers.emplace_back("X-Forwarded-For", "8.8.8.8");
    b.headers.emplace_back("X-Real-IP", "8.8.4.4");
    Response refused = h(b);
    EXPECT_EQ(refused.status, 429);
    // Retry-After carries the window length in whole seconds.
    EXPECT_EQ(refused.header("Retry-After"), "60");
    EXPECT_EQ(refused.header("Content-Type"), "application/json");
    EXPECT_EQ(refused.body, "{\"error\":\"Pelan-pelan\"}\n");
    Request c = make("POST", "/x");
    // An IPv6 peer is a separate key with its own budget.
    c.remoteAddr = "[::1]:4000";
    EXPECT_EQ(h(c).status, 200);

    http::IPRateLimiter dflt(1, std::chrono::seconds(60));
    // An empty message makes the middleware use its built-in text; the first call passes and the
    // second, from the same peer, is refused with that text.
    auto hd = http::chain({dflt.middleware("")}, answer("ok"));
    Request d = make("POST", "/x");
    EXPECT_EQ(hd(d).status, 200);
    EXPECT_EQ(hd(d).body,
              "{\"error\":\"Terlalu banyak permintaan. Silakan tunggu sebentar.\"}\n");
}

TEST(ClientAddress, HostPartOfThePeer) {
    struct Case {
        const char* remote;
        const char* ip;
    } cases[] = {{"192.168.1.5:5000", "192.168.1.5"}, {"[::1]:80", "::1"}, {"[fe80::1%eth0]:1", "fe80::1%eth0"},
                 {"localhost", "localhost"}, {"::1", "::1"}};
    for (const auto& c : cases) {
        Request r;
        r.remoteAddr = c.remote;
        EXPECT_EQ(r.clientIP(), c.ip) << c.remote;
    }
}

TEST(Cors, OriginTable) {
    struct Case {
        const char* origin;
        bool allowed;
    } cases[] = {
        {"tauri://localhost", true},
        {"http://tauri.localhost", true},
        {"https://tauri.localhost", true},
        {"http://localhost:3000", true},
        {"https://localhost:8443", true},
        {"http://127.0.0.1:3001", true},
        {"https://127.0.0.1:3001", true},
        {"http://192.168.1.10:3000", true},
        {"http://192.168.1.10", true},
        {"http://10.0.0.7:3000", true},
        {"http://172.16.0.2:3000", true},
        {"http://172.99.1.1:3000", true},  // every address beginning with 172
        {"https://192.168.1.10:3000", false},  // private ranges: http only
        {"https://10.0.0.7", false},
        {"http://localhost", false},
        {"http://localhost:3000.evil.example", false},
        {"http://10.evil.example", false},  // a DNS name, not a LAN address
        {"http://192.168.evil.example:80", false},
        {"http://172.16.0.2.evil.example", false},
        {"http://example.com", false},
        {"null", false},
        {"http://192.168.1.300", false},
    };
    for (const auto& c : cases) EXPECT_EQ(http::originAllowed(c.origin), c.allowed) << c.origin;
}

TEST(AccessLog, TokenQueryValueIsRedacted) {
    // Only the value of a parameter named exactly token is replaced, even when the name is
    // percent-encoded; tokens is left alone and the other parameters keep their place.
    EXPECT_EQ(http::redactTarget("/ws?token=secret&x=1"), "/ws?token=REDACTED&x=1");
    EXPECT_EQ(http::redactTarget("/ws?a=1&token=secret"), "/ws?a=1&token=REDACTED");
    EXPECT_EQ(http::redactTarget("/ws?%74oken=secret"), "/ws?%74oken=REDACTED");
    EXPECT_EQ(http::redactTarget("/api/x?tokens=1"), "/api/x?tokens=1");
    EXPECT_EQ(http::redactTarget("/api/x"), "/api/x");
}

TEST(Request, QueryCookiesAndHeaders) {
    Request r;
    // For a repeated key the first value wins, + and %20 both decode to spaces, and a key with an
    // empty value still counts as present.
    r.rawQuery = "role=CASHIER&q=es+kopi%20susu&empty=&role=OWNER";
    r.headers = {{"cookie", "a=1; session_token=abc; session_token=def"}, {"X-Thing", "v"}};
    EXPECT_EQ(r.query("role"), "CASHIER");
    EXPECT_EQ(r.query("q"), "es kopi susu");
    EXPECT_TRUE(r.hasQuery("empty"));
    EXPECT_FALSE(r.hasQuery("missing"));
    // The first of two session_token cookies wins; header lookup ignores the case of the name.
    EXPECT_EQ(r.cookie("session_token"), "abc");
    EXPECT_FALSE(r.cookie("other"));
    EXPECT_EQ(r.header("x-thing"), "v");
}

}  // namespace

namespace {

TEST(Response, TheThreeErrorForms) {
    auto plain = Response::error(400, "Format data tidak valid");
    EXPECT_EQ(plain.status, 400);
    EXPECT_EQ(plain.header("Content-Type"), "application/json");
    EXPECT_EQ(plain.body, "{\"error\":\"Format data tidak valid\"}\n");

    auto coded = Response::errorCode(403, "Akses ditolak: <peran>", "FORBIDDEN");
    EXPECT_EQ(coded.header("Content-Type"), "application/json");
    EXPECT_EQ(coded.body, "{\"code\":\"FORBIDDEN\",\"error\":\"Akses ditolak: \\u003cperan\\u003e\"}\n");

    auto text = Response::text(401, "Invalid credentials");
    EXPECT_EQ(text.header("Content-Type"), "text/plain; charset=utf-8");
    // Plain-text answers also carry nosniff.
    EXPECT_EQ(text.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(text.body, "Invalid credentials\n");
}

TEST(Response, PresetHeadersGoOutUnlessTheAnswerSetsThem) {
    Request r = make("GET", "/x");
    // Preset headers are added only for names the answer has not set, so the answer's own
    // Content-Type wins and exactly two headers result.
    r.presetHeaders = {{"X-Frame-Options", "SAMEORIGIN"}, {"Content-Type", "text/html"}};
    auto out = http::withPresetHeaders(r, Response::rawJson(200, "[]"));
    EXPECT_EQ(out.header("X-Frame-Options"), "SAMEORIGIN");
    EXPECT_EQ(out.header("Content-Type"), "application/json");
    EXPECT_EQ(out.headers.size(), 2u);
}

}  // namespace

namespace {

TEST(Errors, WrappingPutsTheInnerTextWhereTheFormatSays) {
    Error inner{"UNIQUE constraint failed: Category.name"};
    // %w marks where the inner message goes; without it the inner message is appended after ": ".
    // failWrap returns the same wrapped error as a failed Result.
    EXPECT_EQ(wrap("gagal membuat kategori: %w", inner).message,
              "gagal membuat kategori: UNIQUE constraint failed: Category.name");
    EXPECT_EQ(wrap("%w (saat menyimpan)", inner).message, "UNIQUE constraint failed: Category.name (saat menyimpan)");
    EXPECT_EQ(wrap("gagal", inner).message, "gagal: UNIQUE constraint failed: Category.name");
    Result<int> r = failWrap("luar: %w", Error{"dalam"});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "luar: dalam");
}

}  // namespace
