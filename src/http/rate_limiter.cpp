/*
 * Keeps a deque of accepted request times per address, guarded by mu. allowAddress drops times at
 * or before now minus window and admits the request while fewer than limit remain. A background
 * thread is started in the constructor and stopped by the destructor through stopping_ and the
 * condition variable; on each tick it calls cleanup so that idle addresses are forgotten.
 */
#include "http/rate_limiter.hpp"

namespace http {

IPRateLimiter::IPRateLimiter(int limit, std::chrono::milliseconds window, Now now)
    : limit(limit), window(window), now_(std::move(now)) {
    cleaner_ = std::thread([this] {
        std::unique_lock lock(stopMu_);
        // wait_for returns true once stopping_ is set, which ends the loop. The stop lock is
        // released during cleanup so the destructor is not blocked behind it.
        while (!stopCv_.wait_for(lock, cleanupTick, [this] { return stopping_; })) {
            lock.unlock();
            cleanup();
            lock.lock();
        }
    });
}

IPRateLimiter::~IPRateLimiter() {
    {
        std::lock_guard lock(stopMu_);
        stopping_ = true;
    }
    stopCv_.notify_all();
    if (cleaner_.joinable()) cleaner_.join();
}

bool IPRateLimiter::Allow(const Request& r) { return allowAddress(r.clientIP()); }

bool IPRateLimiter::allowAddress(const std::string& address) {
    auto t = now_();
    auto cutoff = t - window;
    std::lock_guard lock(mu);
    auto it = entries.find(address);
    // The first request from an unknown address is admitted without comparing against limit.
    if (it == entries.end()) {
        entries[address].timestamps.push_back(t);
        return true;
    }
    auto& ts = it->second.timestamps;
    while (!ts.empty() && ts.front() <= cutoff) ts.pop_front();
    // With limit 5 and a 60 s window, five requests in the window are recorded. A sixth is refused
    // until the oldest of them is 60 s old.
    if (static_cast<int>(ts.size()) >= limit) return false;
    ts.push_back(t);
    return true;
}

Middleware IPRateLimiter::middleware(std::string message) {
    if (message.empty()) message = kDefaultMessage;
    return [this, message](Request& r, const Handler& next) {
        if (Allow(r)) return next(r);
        Response resp = Response::error(429, message);
        resp.setHeader("Retry-After", "60");
        return resp;
    };
}

void IPRateLimiter::cleanup() {
    auto cutoff = now_() - window;
    std::lock_guard lock(mu);
    for (auto it = entries.begin(); it != entries.end();) {
        auto& ts = it->second.timestamps;
        while (!ts.empty() && ts.front() <= cutoff) ts.pop_front();
        it = ts.empty() ? entries.erase(it) : std::next(it);
    }
}

size_t IPRateLimiter::addressCount() {
    std::lock_guard lock(mu);
    return entries.size();
}

}  // namespace http
