// The server core against a real in-process server: fixed answers, routing errors,
// CORS, security headers, body limit, time-out, failure recovery and the limiter.
#include <gtest/gtest.h>

#include <thread>

#include "support/harness.hpp"

namespace {

using namespace testing_support;
using http::Request;
using http::Response;

// Written by the timeout test's thread and read by the slow handler on a server thread, hence
// atomic.
std::atomic<bool> g_releaseSlow{false};

// Routes that only tests add: a slow one, a failing one, a body reader, and a
// stand-in for the upload path (which has its own, larger limit).
void addTestRoutes(app::App& a) {
    a.addRoute({{"GET"}, "/api/test/slow", {}, [](Request&) {
                    // Holds until the test has its answer (or ten seconds pass).
                    for (int i = 0; i < 1000 && !g_releaseSlow; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    return Response::json(200, JsonObj{{"late", true}});
                }});
    // The explicit return type is needed because the lambda never returns.
    a.addRoute({{"GET"}, "/api/test/throw", {}, [](Request&) -> Response {
                    throw std::runtime_error("boom");
                }});
    // A body marked bodyTooLarge gets the same 400 as one that is not JSON, so the client cannot
    // tell the two apart. A good body is answered with its byte count.
    auto echo = [](Request& r) {
        auto v = r.bodyTooLarge ? std::nullopt : jsonr::parse(r.body);
        if (!v) return Response::error(400, "Invalid request");
        return Response::json(200, JsonObj{{"bytes", r.body.size()}});
    };
    a.addRoute({{"POST"}, "/api/test/echo", {}, echo});
    // The upload route shares the echo handler, so only the size limit the server applies to this
    // path differs.
    a.addRoute({{"POST"}, "/api/upload", {}, echo});
    // The limiter's middleware takes the message that later shows as the 429 error body.
    a.addRoute({{"POST"}, "/api/test/limited", {a.limiter().middleware("Tunggu")}, echo});
}

// One server serves the whole suite, so state such as the limiter's count per address carries from
// test to test.
class ServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ServerOptions o;
        o.beforeOpen = addTestRoutes;
        server = new TestServer(o);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static TestServer* server;
    HttpResponse get(const std::string& path, HeaderList h = {}) {
        return request(server->port(), "GET", path, "", h);
    }
};
TestServer* ServerTest::server = nullptr;

// Bodies are compared byte for byte: the first two fixed answers have no trailing newline, and the
// third has one.
TEST_F(ServerTest, FixedAnswersAreExactBytes) {
    struct Case {
        const char* path;
        const char* body;
    } cases[] = {{"/api/auth/csrf", R"({"csrfToken":""})"},
                 {"/api/auth/providers", "{}"},
                 {"/api/shifts/check", "{\"activeShift\":null}\n"}};
    for (const auto& c : cases) {
        auto r = get(c.path);
        EXPECT_EQ(r.status, 200) << c.path;
        EXPECT_EQ(r.header("Content-Type"), "application/json") << c.path;
        EXPECT_EQ(r.body, c.body) << c.path;
    }
}

TEST_F(ServerTest, UnknownApiPathIs404EmptyArrayAndOtherMethodIs405) {
    // A bare prefix, an extra segment after a real route and an unknown subpath all fall to the
    // same 404 with the body "[]".
    for (const char* path : {"/api/nope", "/api", "/api/auth/csrf/extra", "/api/products/1"}) {
        auto r = get(path);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.header("Content-Type"), "application/json") << path;
        EXPECT_EQ(r.body, "[]") << path;
    }
    // A known path with a method it lacks gives 405 with an empty body, not the 404 array.
    auto r = request(server->port(), "DELETE", "/api/auth/csrf");
    EXPECT_EQ(r.status, 405);
    EXPECT_EQ(r.body, "");
}

// With no Origin the reply allows any origin without credentials. An allowed http origin is echoed
// with credentials. An https origin gets no allow-origin or credentials header, but the request is
// still served and the other CORS headers are still sent.
TEST_F(ServerTest, CorsHeaders) {
    auto none = get("/api/auth/csrf");
    EXPECT_EQ(none.header("Access-Control-Allow-Origin"), "*");
    EXPECT_FALSE(none.hasHeader("Access-Control-Allow-Credentials"));
    EXPECT_EQ(none.header("Access-Control-Allow-Methods"), "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    EXPECT_EQ(none.header("Access-Control-Allow-Headers"),
              "Accept, Authorization, Content-Type, X-CSRF-Token, Cookie, X-Session-Token, "
              "Access-Control-Request-Private-Network, Pragma, Cache-Control");
    EXPECT_EQ(none.header("Access-Control-Max-Age"), "300");
    EXPECT_EQ(none.header("Access-Control-Allow-Private-Network"), "true");

    auto lan = get("/api/auth/csrf", {{"Origin", "http://192.168.1.10:3000"}});
    EXPECT_EQ(lan.header("Access-Control-Allow-Origin"), "http://192.168.1.10:3000");
    EXPECT_EQ(lan.header("Access-Control-Allow-Credentials"), "true");

    auto https = get("/api/auth/csrf", {{"Origin", "https://192.168.1.10:3000"}});
    EXPECT_EQ(https.status, 200);  // still served
    EXPECT_FALSE(https.hasHeader("Access-Control-Allow-Origin"));
    EXPECT_FALSE(https.hasHeader("Access-Control-Allow-Credentials"));
    EXPECT_EQ(https.header("Access-Control-Max-Age"), "300");
}

TEST_F(ServerTest, OptionsIsAnsweredBeforeRoutingAndGuards) {
    // These paths cover a guarded route, an unknown API path, a non-API path and a throwing
    // handler. Each gives 204, so OPTIONS never reaches routing, guards or handlers.
    for (const char* path : {"/api/admin/users", "/api/nope", "/anything", "/api/test/throw"}) {
        auto r = request(server->port(), "OPTIONS", path, "", {{"Origin", "http://localhost:3000"}});
        EXPECT_EQ(r.status, 204) << path;
        EXPECT_EQ(r.body, "") << path;
        EXPECT_EQ(r.header("Access-Control-Allow-Origin"), "http://localhost:3000") << path;
        EXPECT_EQ(r.header("Access-Control-Allow-Credentials"), "true") << path;
    }
}

TEST_F(ServerTest, SecurityHeaders) {
    auto r = get("/api/nope");
    EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(r.header("X-Frame-Options"), "SAMEORIGIN");
    EXPECT_EQ(r.header("Referrer-Policy"), "strict-origin-when-cross-origin");
    EXPECT_EQ(r.header("X-XSS-Protection"), "1; mode=block");
    EXPECT_FALSE(r.hasHeader("Strict-Transport-Security"));
    // HSTS is sent only when X-Forwarded-Proto is exactly "https". The upper-case value shows the
    // comparison is case-sensitive.
    EXPECT_EQ(get("/api/nope", {{"X-Forwarded-Proto", "https"}}).header("Strict-Transport-Security"),
              "max-age=31536000; includeSubDomains");
    EXPECT_FALSE(get("/api/nope", {{"X-Forwarded-Proto", "HTTPS"}}).hasHeader("Strict-Transport-Security"));
}

TEST_F(ServerTest, BodyLimitTwoMebibytesExceptUploads) {
    // Builds a JSON object of exactly n bytes: a 6-byte prefix, n - 8 letters and a 2-byte suffix.
    // n must be at least 8.
    auto body = [](size_t n) {
        std::string s = "{\"x\":\"";
        s.append(n - s.size() - 2, 'a');
        return s + "\"}";
    };
    // Exactly 2 MiB is accepted, so the limit includes its own size.
    auto ok = request(server->port(), "POST", "/api/test/echo", body(2 * 1024 * 1024));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.json()["bytes"], 2 * 1024 * 1024);

    auto big = request(server->port(), "POST", "/api/test/echo", body(3 * 1024 * 1024));
    // The oversize answer is the echo handler's own "Invalid request", which shows the handler
    // still runs with bodyTooLarge set.
    EXPECT_EQ(big.status, 400);
    EXPECT_EQ(big.body, "{\"error\":\"Invalid request\"}\n");

    auto upload = request(server->port(), "POST", "/api/upload", body(3 * 1024 * 1024));
    EXPECT_EQ(upload.status, 200);
    EXPECT_EQ(upload.json()["bytes"], 3 * 1024 * 1024);

    // A chunked body (no length given up front) is cut off just the same.
    auto chunkedServer = server->port();
    // With chunked encoding no length is known up front, so the limit has to be applied while the
    // body is read.
    auto chunked = request(chunkedServer, "POST", "/api/test/echo", body(3 * 1024 * 1024),
                           {{"Transfer-Encoding", "chunked"}});
    EXPECT_EQ(chunked.status, 400);
    // The server is still serving afterwards.
    EXPECT_EQ(get("/api/auth/providers").status, 200);
}

// A throwing handler gives 500 with an empty body. The security headers are still added, and the
// shared server keeps answering.
TEST_F(ServerTest, HandlerFailureIs500AndServingGoesOn) {
    auto r = get("/api/test/throw");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(get("/api/auth/csrf").status, 200);
}

TEST_F(ServerTest, LimiterCountsTheConnectionAddressNotForwardedHeaders) {
    // Other tests of this suite may not use the limited route: the budget is per address.
    int accepted = 0;
    // Sixteen requests each carry different forwarded-address headers. Exactly 15 pass, so the
    // limiter keys on the socket's peer address, with a budget of 15 and a Retry-After of 60
    // seconds.
    for (int i = 0; i < 16; ++i) {
        HeaderList h = {{"X-Forwarded-For", "203.0.113." + std::to_string(i)},
                        {"X-Real-IP", "198.51.100." + std::to_string(i)}};
        auto r = request(server->port(), "POST", "/api/test/limited", "{}", h);
        if (r.status == 200) {
            ++accepted;
        } else {
            EXPECT_EQ(r.status, 429);
            EXPECT_EQ(r.header("Retry-After"), "60");
            EXPECT_EQ(r.body, "{\"error\":\"Tunggu\"}\n");
        }
    }
    EXPECT_EQ(accepted, 15);
}

TEST_F(ServerTest, ConcurrentRequestsAllSucceed) {
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    // Four threads each send 25 requests to the shared server, 100 in all. The counter is atomic
    // because the threads increment it at the same time.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i)
                if (get("/api/auth/csrf").status == 200) ++good;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 100);
}

// A server of its own: the short time-out would cut other tests' slower requests.
TEST(ServerTimeout, SlowHandlerGets504WithHeaders) {
    ServerOptions o;
    o.apiTimeout = std::chrono::milliseconds(200);
    o.beforeOpen = addTestRoutes;
    TestServer server(o);
    // Reset before the request, so the handler holds until the answer has come back.
    g_releaseSlow = false;
    auto r = request(server.port(), "GET", "/api/test/slow", "", {{"Origin", "http://localhost:3000"}});
    // Releasing the handler lets it return, so the server's destructor need not wait out the ten
    // seconds.
    g_releaseSlow = true;  // the handler was still holding when the 504 came
    EXPECT_EQ(r.status, 504);
    EXPECT_EQ(r.body, "");
    // The 504 still carries the CORS and security headers.
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), "http://localhost:3000");
    EXPECT_EQ(r.header("X-Frame-Options"), "SAMEORIGIN");
}

}  // namespace
