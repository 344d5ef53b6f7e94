#pragma once
// The JSON writer used for every answer, and strict decoding helpers for bodies.
//
// Records keep their declared member order (Json = ordered_json); free-form objects
// (errors, {"success": true, ...}) use JsonObj, whose keys are written sorted.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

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

// Typed conversions of single values, used for arrays of scalars and nested objects.
bool asString(const JsonObj& v, std::string& out);
bool asInt(const JsonObj& v, long long& out);
bool asDouble(const JsonObj& v, double& out);
bool asBool(const JsonObj& v, bool& out);

}  // namespace jsonr
