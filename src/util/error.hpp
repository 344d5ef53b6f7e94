#pragma once
// Failures travel as values: std::expected<T, Error>.
#include <expected>
#include <string>
#include <string_view>

struct Error {
    std::string message;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected<Error>(Error{std::move(message)});
}

// Wraps an inner error into an outer message: "%w" in `format` is replaced by the
// inner text ("gagal membuat kategori: %w"); without "%w" the inner text is appended
// after ": ".
inline Error wrap(std::string_view format, const Error& inner) {
    std::string out(format);
    if (auto pos = out.find("%w"); pos != std::string::npos) {
        out.replace(pos, 2, inner.message);
    } else {
        out += ": ";
        out += inner.message;
    }
    return Error{std::move(out)};
}

inline std::unexpected<Error> failWrap(std::string_view format, const Error& inner) {
    return std::unexpected<Error>(wrap(format, inner));
}
