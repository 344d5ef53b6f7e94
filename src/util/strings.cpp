/*
 * Parses signed decimal text, refusing empty text, a leading '+', trailing characters or
 * out-of-range values.
 */
#include "util/strings.hpp"

#include <charconv>

namespace str {

bool parseInt64(std::string_view s, long long& out) {
    if (s.empty()) return false;
    if (s.front() == '+') return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

}  // namespace str
