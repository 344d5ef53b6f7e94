#pragma once
// Sliding-window request counter per client address, guarding the login and unlock
// routes with one shared budget.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "http/message.hpp"

namespace http {

class IPRateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // Starts the cleanup task, which every two minutes drops timestamps outside the
    // window and forgets addresses left with none.
    IPRateLimiter(int limit, std::chrono::milliseconds window, Now now = Clock::now);
    ~IPRateLimiter();
    IPRateLimiter(const IPRateLimiter&) = delete;
    IPRateLimiter& operator=(const IPRateLimiter&) = delete;

    // Records the request and says whether it may proceed. Refused requests are not
    // recorded, so retrying does not prolong the block.
    bool Allow(const Request& r);
    bool allowAddress(const std::string& address);

    // 429 with Retry-After: 60 and {"error": message} when refused.
    Middleware middleware(std::string message);

    void cleanup();
    size_t addressCount();

    static constexpr const char* kDefaultMessage =
        "Terlalu banyak permintaan. Silakan tunggu sebentar.";

private:
    struct ipRateEntry {
        std::deque<Clock::time_point> timestamps;
    };
    std::mutex mu;
    std::unordered_map<std::string, ipRateEntry> entries;
    int limit;
    std::chrono::milliseconds window;
    std::chrono::minutes cleanupTick{2};
    Now now_;

    std::mutex stopMu_;
    std::condition_variable stopCv_;
    bool stopping_ = false;
    std::thread cleaner_;
};

}  // namespace http
