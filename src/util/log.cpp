/*
 * Writes timestamped log lines to standard error and plain lines to standard output, adding a
 * final newline when missing; both hold one shared mutex while writing and flushing, so concurrent
 * lines don't interleave.
 */
#include "util/log.hpp"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace logx {
namespace {
std::mutex g_mu;
}

void line(std::string_view message) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
    std::string text = fmt::format("{} {}", stamp, message);
    if (text.empty() || text.back() != '\n') text.push_back('\n');
    std::lock_guard lock(g_mu);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void out(std::string_view text) {
    std::string l(text);
    if (l.empty() || l.back() != '\n') l.push_back('\n');
    std::lock_guard lock(g_mu);
    std::fwrite(l.data(), 1, l.size(), stdout);
    std::fflush(stdout);
}

}  // namespace logx
