/*
 * ASCII-only text helpers: trimming strips the six C whitespace characters from both ends, and
 * case mapping and case-insensitive comparison touch only 'A' to 'Z' and 'a' to 'z', so every
 * other byte, UTF-8 sequences included, passes through unchanged.
 */
#pragma once
#include <string>
#include <string_view>

namespace str {

inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The result is a narrowed view into the caller's text, so it must not outlive that text;
// all-blank input gives an empty view.
inline std::string_view trimView(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

inline std::string trim(std::string_view s) { return std::string(trimView(s)); }

inline std::string toUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

inline std::string toLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Sizes are compared first: "ABC" and "abc" match, while "ABC" and "abcd" fail before the loop
// starts.
inline bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Parses a decimal integer that fills the whole text (an optional leading '-').
bool parseInt64(std::string_view s, long long& out);

}  // namespace str
