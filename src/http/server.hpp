#pragma once
// The HTTP/1.1 server: listeners, keep-alive sessions, a worker pool for handlers
// (they block on SQLite), the body limit and the request time-out.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http/message.hpp"
#include "util/error.hpp"

namespace http {

struct ServerHooks {
    // The whole application: global middleware and routing.
    Handler handler;
    // Largest body accepted for a request; a larger one is not read and the request
    // reaches the handler with bodyTooLarge set.
    std::function<std::uint64_t(std::string_view method, std::string_view path)> bodyLimit;
    // Paths whose handlers must answer within `timeout`, else the client gets
    // onTimeout's answer and the late one is dropped.
    std::function<bool(std::string_view path)> hasDeadline;
    std::chrono::milliseconds timeout{60000};
    std::function<Response(Request&)> onTimeout;
    // Writes the access-log line of a finished request.
    std::function<void(const std::string& line)> accessLog;
};

class Server {
public:
    explicit Server(ServerHooks hooks, int ioThreads = 2, int workerThreads = 8);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens a listener; port "0" picks a free port. Returns the bound port.
    Result<std::uint16_t> listen(const std::string& host, const std::string& port);
    // Serves until stop(); blocks the calling thread.
    void run();
    // Serves on background threads.
    void start();
    void stop();

    struct Impl;  // the network side, kept out of this header

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace http
