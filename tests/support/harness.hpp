#pragma once
// The real server in process on a free port with a temporary database file, and
// small HTTP and WebSocket clients for API tests.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/config.hpp"
#include "json/json.hpp"
#include "support/temp_dir.hpp"

namespace testing_support {

// Demo credentials the test server seeds with.
inline constexpr const char* kOwnerEmail = "owner@test.local";
inline constexpr const char* kCashierEmail = "cashier@test.local";
inline constexpr const char* kPassword = "rahasia-123";
inline constexpr const char* kOwnerPin = "654321";
inline constexpr const char* kCashierPin = "1234";

struct ServerOptions {
    std::optional<std::string> databasePath;  // default: a file in a new temp dir
    std::chrono::milliseconds apiTimeout{60000};
    std::function<void(app::App&)> beforeOpen;  // e.g. add test routes
    bool demoCredentials = true;
};

class TestServer {
public:
    explicit TestServer(ServerOptions opts = {});
    ~TestServer();
    std::uint16_t port() const { return port_; }
    app::App& app() { return *app_; }
    const std::string& databasePath() const { return dbPath_; }
    // Stops serving and starts again on the same file (a restart of the shop).
    void restart();

private:
    void startServing();
    ServerOptions opts_;
    std::unique_ptr<TempDir> dir_;
    std::string dbPath_;
    std::unique_ptr<app::App> app_;
    std::unique_ptr<http::Server> server_;
    std::uint16_t port_ = 0;
};

struct HttpResponse {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string header(std::string_view name) const;  // first, case-insensitive; "" if absent
    bool hasHeader(std::string_view name) const;
    std::vector<std::string> headerValues(std::string_view name) const;
    JsonObj json() const;  // throws when the body is not JSON
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request per connection, like a browser tab that does not reuse sockets.
HttpResponse request(std::uint16_t port, const std::string& method, const std::string& target,
                     const std::string& body = {}, const HeaderList& headers = {});

class Client {
public:
    explicit Client(std::uint16_t port) : port_(port) {}
    HttpResponse get(const std::string& target, HeaderList h = {});
    HttpResponse post(const std::string& target, const std::string& body, HeaderList h = {});
    HttpResponse post(const std::string& target, const JsonObj& body, HeaderList h = {});
    HttpResponse put(const std::string& target, const JsonObj& body, HeaderList h = {});
    HttpResponse patch(const std::string& target, const JsonObj& body, HeaderList h = {});
    HttpResponse del(const std::string& target, HeaderList h = {});
    HttpResponse send(const std::string& method, const std::string& target, const std::string& body,
                      HeaderList h);
    // Logs in and keeps the token for later requests (X-Session-Token).
    std::string login(const std::string& email, const std::string& password);
    void setToken(std::string t) { token_ = std::move(t); }
    const std::string& token() const { return token_; }

private:
    std::uint16_t port_;
    std::string token_;
};

// A WebSocket client: connects, sends and receives text messages.
class WsClient {
public:
    WsClient(std::uint16_t port, const std::string& target, HeaderList headers = {});
    ~WsClient();
    bool connected() const;
    int handshakeStatus() const;  // HTTP status of a refused upgrade, 101 on success
    void send(const std::string& text);
    // The next text message, or nullopt when none arrives in time or the peer closed.
    std::optional<std::string> receive(std::chrono::milliseconds timeout = std::chrono::seconds(2));
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testing_support
