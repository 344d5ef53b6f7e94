// The listeners a production build opens: the main one, and the web port beside it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/listeners.hpp"
#include "support/harness.hpp"

namespace {

using namespace testing_support;

// A port that is free now (bound and released) or busy (kept bound by the holder).
struct PortHolder {
    int fd = -1;
    std::string port;
    // Binds port 0 on loopback so the kernel picks a free port, read back with getsockname; with
    // keep false the socket closes at once, leaving a port that was free a moment ago, with keep
    // true it stays bound until destruction.
    explicit PortHolder(bool keep) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 1);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = std::to_string(ntohs(a.sin_port));
        if (!keep) release();
    }
    // Closing only while fd is open lets release run twice, as the destructor does after an
    // earlier release.
    void release() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    ~PortHolder() { release(); }
};

class ListenersTest : public ::testing::Test {
protected:
    TestServer backing;  // gives a ready application
    app::Config cfg() {
        app::Config c;
        c.bindHost = "127.0.0.1";
        // The temporary holder is destroyed at the end of this line, so the main port is one the
        // kernel just handed out and released.
        c.port = PortHolder(false).port;
        return c;
    }
    // Opens the listeners and answers what they logged.
    static std::string open(http::Server& server, const app::Config& c, std::string_view env,
                            const std::string& webPort) {
        ::testing::internal::CaptureStderr();
        // Standard error is captured only around openListeners, so the returned text holds what
        // opening logged; a failed open is reported through the expectation.
        auto opened = app::openListeners(server, c, env, webPort);
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
        return log;
    }
};

TEST_F(ListenersTest, ProductionServesTheWebPortToo) {
    PortHolder second(false);
    auto c = cfg();
    http::Server server(backing.app().hooks());
    std::string log = open(server, c, "production", second.port);
    server.start();
    EXPECT_NE(log.find("🚀 Web & API also actively listening on port " + second.port + " (http://127.0.0.1:" +
                       second.port + ")..."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Backend starting on 127.0.0.1:" + c.port + "..."), std::string::npos);
    // The main and the web port must both serve the same application, the providers route
    // answering {}.
    for (const auto& p : {c.port, second.port})
        EXPECT_EQ(request(static_cast<std::uint16_t>(std::stoi(p)), "GET", "/api/auth/providers").body, "{}");
    server.stop();
}

TEST_F(ListenersTest, BusyWebPortIsOnlyNoted) {
    // The web port stays bound by the holder, so the second listener cannot open; opening must
    // still succeed and the main port still serves.
    PortHolder second(true);
    auto c = cfg();
    http::Server server(backing.app().hooks());
    std::string log = open(server, c, "production", second.port);
    server.start();
    EXPECT_NE(log.find("Notice: Port " + second.port + " is busy (e.g. by dev server). Serving on port " + c.port +
                       "."),
              std::string::npos)
        << log;
    EXPECT_EQ(request(static_cast<std::uint16_t>(std::stoi(c.port)), "GET", "/api/auth/providers").status, 200);
    server.stop();
}

TEST_F(ListenersTest, OneListenerOutsideProductionOrOnTheWebPortItself) {
    PortHolder second(false);
    // In development no second listener opens though the web port is free; in production none
    // opens when the main port is the web port itself, and no busy notice is logged either.
    for (std::string env : {"development", "production"}) {
        auto c = cfg();
        if (env == "production") c.port = second.port;  // PORT is the web port: no second listener
        http::Server server(backing.app().hooks());
        std::string log = open(server, c, env, second.port);
        EXPECT_EQ(log.find("Notice"), std::string::npos) << env;
        EXPECT_EQ(log.find("also actively listening"), std::string::npos) << env;
        server.stop();
    }
}

}  // namespace
