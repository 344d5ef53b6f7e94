#pragma once
// Reading a handler's input: the JSON body as a request record, and {id} parameters.
#include <optional>
#include <string_view>

#include "http/message.hpp"
#include "util/strings.hpp"

namespace api {

// The body decoded by the record's own strict decoder; none when the body is not
// valid JSON of the right shape or passed the size limit unread.
template <class T>
std::optional<T> decodeBody(const http::Request& r) {
    if (r.bodyTooLarge) return std::nullopt;
    return T::decode(r.body);
}

// A decimal path parameter such as {id}; none when it is not a whole number.
inline std::optional<long long> idParam(const http::Request& r, std::string_view name = "id") {
    long long id = 0;
    if (!str::parseInt64(r.param(name), id)) return std::nullopt;
    return id;
}

}  // namespace api
