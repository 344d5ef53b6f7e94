#pragma once
// The process-wide logger: one line per message on standard error, each starting
// with the local date and time ("2025/01/31 14:05:09 message").
#include <fmt/format.h>

#include <string_view>

namespace logx {

void line(std::string_view message);

template <class... Args>
void printf(fmt::format_string<Args...> format, Args&&... args) {
    line(fmt::format(format, std::forward<Args>(args)...));
}

// Standard output, used by the access log.
void out(std::string_view line);

}  // namespace logx
