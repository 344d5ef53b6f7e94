#pragma once
// The JSON writer used for every answer, and strict decoding helpers for bodies.
//
// Records keep their declared member order (Json = ordered_json); free-form objects
// (errors, {"success": true, ...}) use JsonObj, whose keys are written sorted.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/datetime.hpp"

using Json = nlohmann::ordered_json;
using JsonObj = nlohmann::json;

namespace jsonw {

// Writes the value compactly: <, >, & and U+2028/U+2029 escaped, invalid UTF-8
// replaced by U+FFFD, doubles in shortest round-trip form (18000, 0.025, 1e+21).
std::string write(const Json& v);
std::string write(const JsonObj& v);

// Shortest round-trip text of a double: plain for 1e-6 <= |x| < 1e21, else exponent.
std::string formatDouble(double d);

// Writes JSON as it goes, for large answers built straight from rows without an
// intermediate tree. Same escaping and number forms as write().
class Writer {
public:
    Writer& beginObject();
    Writer& endObject();
    Writer& beginArray();
    Writer& endArray();
    Writer& key(std::string_view k);
    Writer& value(std::string_view v);
    Writer& value(const std::string& v) { return value(std::string_view(v)); }
    Writer& value(const char* v) { return value(std::string_view(v)); }
    Writer& value(long long v);
    Writer& value(int v) { return value(static_cast<long long>(v)); }
    Writer& value(double v);
    Writer& value(bool v);
    Writer& value(std::nullptr_t);
    template <class T>
    Writer& value(const std::optional<T>& v) {
        return v ? value(*v) : value(nullptr);
    }
    template <class T>
    Writer& field(std::string_view k, const T& v) {
        key(k);
        return value(v);
    }
    std::string& text() { return out_; }

private:
    void separate();
    std::string out_;
    std::vector<bool> hasItems_;  // per open container: a value was written already
    bool afterKey_ = false;
};

// A date-time as JSON: RFC 3339 text.
inline std::string time(const dt::DateTime& t) { return dt::rfc3339(t); }

}  // namespace jsonw

namespace jsonr {

// Parses text that must be exactly one JSON value (surrounding blanks allowed).
std::optional<JsonObj> parse(std::string_view text);

// Reads members of a JSON object with strict types: a member of the wrong type makes
// the reader invalid; absent members and null leave the target unchanged; unknown
// members are ignored. A value that is not an object (null aside) is invalid.
class Reader {
public:
    explicit Reader(const JsonObj& v);
    bool ok() const { return ok_; }

    Reader& get(const char* key, std::string& out);
    Reader& get(const char* key, long long& out);
    Reader& get(const char* key, int& out);
    Reader& get(const char* key, double& out);
    Reader& get(const char* key, bool& out);
    Reader& get(const char* key, std::optional<std::string>& out);
    Reader& get(const char* key, std::optional<long long>& out);
    Reader& get(const char* key, std::optional<int>& out);
    Reader& get(const char* key, std::optional<double>& out);
    Reader& get(const char* key, std::optional<bool>& out);
    // The raw member, or null when absent.
    const JsonObj* member(const char* key) const;
    void invalidate() { ok_ = false; }

private:
    const JsonObj* find(const char* key) const;
    const JsonObj& v_;
    bool ok_ = true;
};

// Decodes text into a record T through `read(reader, record)`: none when the text is
// not one JSON value or a member has the wrong type.
template <class T, class F>
std::optional<T> decodeObject(std::string_view text, F&& read) {
    auto v = parse(text);
    if (!v) return std::nullopt;
    Reader r(*v);
    T out;
    read(r, out);
    if (!r.ok()) return std::nullopt;
    return out;
}

// Typed conversions of single values, used for arrays of scalars and nested objects.
bool asString(const JsonObj& v, std::string& out);
bool asInt(const JsonObj& v, long long& out);
bool asDouble(const JsonObj& v, double& out);
bool asBool(const JsonObj& v, bool& out);

}  // namespace jsonr
