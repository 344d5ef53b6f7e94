/*
 * Turns nlohmann values and streamed Writer output into compact JSON text, sharing one escaping
 * routine and one double format, and decodes request bodies strictly. write walks the tree
 * recursively through writeValue. Writer appends straight to its string and keeps a stack of
 * per-container flags to place commas. For reading, parse returns none on malformed text, and
 * Reader pulls typed members. A wrong type makes the Reader invalid and it stays so, and
 * decodeObject checks that once at the end.
 */
#include "json/json.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace jsonw {
namespace {

const char kHex[] = "0123456789abcdef";

// The inner loop copies a run of ASCII bytes that need no escape in one append. Anything else is
// handled one character or UTF-8 sequence at a time.
void escapeString(std::string& out, std::string_view s) {
    out += '"';
    size_t i = 0;
    while (i < s.size()) {
        // Copy a run of characters that need no escaping in one go.
        size_t run = i;
        while (run < s.size()) {
            unsigned char r = static_cast<unsigned char>(s[run]);
            if (r < 0x20 || r >= 0x80 || r == '"' || r == '\\' || r == '<' || r == '>' || r == '&') break;
            ++run;
        }
        if (run > i) {
            out.append(s.data() + i, run - i);
            i = run;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '<': out += "\\u003c"; break;
                case '>': out += "\\u003e"; break;
                case '&': out += "\\u0026"; break;
                default:
                    if (c < 0x20) {
                        out += "\\u00";
                        out += kHex[c >> 4];
                        out += kHex[c & 0xF];
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        // Multi-byte sequence: validate, copy, or replace with U+FFFD.
        int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        bool valid = len > 0 && i + len <= s.size();
        unsigned cp = 0;
        if (valid) {
            // The mask keeps the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for
            // 4.
            cp = c & (0xFF >> (len + 1));
            for (int k = 1; k < len; ++k) {
                unsigned char cc = static_cast<unsigned char>(s[i + k]);
                if ((cc & 0xC0) != 0x80) {
                    valid = false;
                    break;
                }
                cp = (cp << 6) | (cc & 0x3F);
            }
        }
        if (valid) {
            // Rejects overlong encodings, values above U+10FFFF and UTF-16 surrogates. For
            // example, C0 AF decodes to 0x2F, below the 0x80 minimum for two bytes.
            static const unsigned minimum[] = {0, 0, 0x80, 0x800, 0x10000};
            if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                valid = false;
        }
        // Only the lead byte is replaced and scanning resumes at the next byte, so C0 AF yields
        // two U+FFFD, because AF alone has length 0.
        if (!valid) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        // Valid in JSON but a line break in JavaScript source, so both are escaped.
        if (cp == 0x2028 || cp == 0x2029) {
            out += cp == 0x2028 ? "\\u2028" : "\\u2029";
        } else {
            out.append(s.substr(i, static_cast<size_t>(len)));
        }
        i += static_cast<size_t>(len);
    }
    out += '"';
}

// Serves both ordered_json and json, writing members in the container's iteration order: insertion
// order for the former, sorted keys for the latter.
template <class J>
void writeValue(std::string& out, const J& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: out += "null"; break;
        case nlohmann::json::value_t::boolean: out += v.template get<bool>() ? "true" : "false"; break;
        case nlohmann::json::value_t::number_integer:
            out += std::to_string(v.template get<long long>());
            break;
        case nlohmann::json::value_t::number_unsigned:
            out += std::to_string(v.template get<unsigned long long>());
            break;
        // NaN and infinities come out as null through formatDouble.
        case nlohmann::json::value_t::number_float: out += formatDouble(v.template get<double>()); break;
        case nlohmann::json::value_t::string:
            escapeString(out, v.template get_ref<const std::string&>());
            break;
        case nlohmann::json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& e : v) {
                if (!first) out += ',';
                first = false;
                writeValue(out, e);
            }
            out += ']';
            break;
        }
        case nlohmann::json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += ',';
                first = false;
                escapeString(out, it.key());
                out += ':';
                writeValue(out, it.value());
            }
            out += '}';
            break;
        }
        // Other kinds, such as binary or discarded values, are written as null.
        default: out += "null";
    }
}

}  // namespace

// to_chars without a precision gives the shortest round-trip digits. Fixed form is used for 1e-6
// <= |d| < 1e21: 0.025 gives "0.025" and 18000 gives "18000". Outside that range it uses exponent
// form: 1e21 gives "1e+21".
std::string formatDouble(double d) {
    if (std::isnan(d) || std::isinf(d)) return "null";
    // Zero keeps its sign: -0.0 gives "-0".
    if (d == 0) return std::signbit(d) ? "-0" : "0";
    char buf[64];
    double a = std::fabs(d);
    if (a >= 1e-6 && a < 1e21) {
        auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
        return std::string(buf, r.ptr);
    }
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    // "1e-07" is written "1e-7"; positive exponents keep at least two digits.
    auto e = s.find('e');
    // Trace for "1e-07": e = 1, size 5 == e + 4, s[2] is '-' and s[3] is '0', so index 3 is
    // erased, giving "1e-7". Three-digit exponents and positive ones are left as written.
    if (e != std::string::npos && e + 3 < s.size() + 1 && s[e + 1] == '-' && s[e + 2] == '0' &&
        s.size() == e + 4)
        s.erase(e + 2, 1);
    return s;
}

// A value right after a key follows the colon with no comma. Otherwise a comma goes before every
// item but the first in the open container, and nothing at top level. For beginObject, key "a",
// value 1, key "b", the output is {"a":1,"b".
void Writer::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasItems_.empty()) {
        if (hasItems_.back()) out_ += ',';
        hasItems_.back() = true;
    }
}

Writer& Writer::beginObject() {
    separate();
    out_ += '{';
    hasItems_.push_back(false);
    return *this;
}

// Does not call separate: the closing brace directly follows the last item, and the pop needs a
// matching beginObject.
Writer& Writer::endObject() {
    out_ += '}';
    hasItems_.pop_back();
    return *this;
}

Writer& Writer::beginArray() {
    separate();
    out_ += '[';
    hasItems_.push_back(false);
    return *this;
}

Writer& Writer::endArray() {
    out_ += ']';
    hasItems_.pop_back();
    return *this;
}

Writer& Writer::key(std::string_view k) {
    separate();
    escapeString(out_, k);
    out_ += ':';
    // Consumed by the next value or begin call.
    afterKey_ = true;
    return *this;
}

Writer& Writer::value(std::string_view v) {
    separate();
    escapeString(out_, v);
    return *this;
}

Writer& Writer::value(long long v) {
    separate();
    out_ += std::to_string(v);
    return *this;
}

Writer& Writer::value(double v) {
    separate();
    out_ += formatDouble(v);
    return *this;
}

Writer& Writer::value(bool v) {
    separate();
    out_ += v ? "true" : "false";
    return *this;
}

Writer& Writer::value(std::nullptr_t) {
    separate();
    out_ += "null";
    return *this;
}

std::string write(const Json& v) {
    std::string out;
    out.reserve(256);
    writeValue(out, v);
    return out;
}

std::string write(const JsonObj& v) {
    std::string out;
    writeValue(out, v);
    return out;
}

}  // namespace jsonw

namespace jsonr {

// With exceptions off, a syntax error or trailing text gives a discarded value instead of
// throwing.
std::optional<JsonObj> parse(std::string_view text) {
    JsonObj v = JsonObj::parse(text.begin(), text.end(), nullptr, false);
    if (v.is_discarded()) return std::nullopt;
    return v;
}

// A null document counts as an empty object: find returns null, so every get leaves its target
// unchanged and ok stays true.
Reader::Reader(const JsonObj& v) : v_(v) { ok_ = v.is_object() || v.is_null(); }

const JsonObj* Reader::find(const char* key) const {
    if (!ok_ || !v_.is_object()) return nullptr;
    auto it = v_.find(key);
    // A null member is treated exactly like an absent one.
    if (it == v_.end() || it->is_null()) return nullptr;
    return &*it;
}

const JsonObj* Reader::member(const char* key) const { return find(key); }

bool asString(const JsonObj& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
}

// nlohmann counts unsigned numbers as integers too, hence the exclusion. Unsigned values above
// LLONG_MAX fail, and floats such as 3.0 are rejected.
bool asInt(const JsonObj& v, long long& out) {
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        out = v.get<long long>();
        return true;
    }
    if (v.is_number_unsigned()) {
        auto u = v.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return false;
        out = static_cast<long long>(u);
        return true;
    }
    return false;
}

// Integer members are accepted and converted to double.
bool asDouble(const JsonObj& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return true;
}

bool asBool(const JsonObj& v, bool& out) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
}

Reader& Reader::get(const char* key, std::string& out) {
    if (auto* m = find(key); m && !asString(*m, out)) ok_ = false;
    return *this;
}
Reader& Reader::get(const char* key, long long& out) {
    if (auto* m = find(key); m && !asInt(*m, out)) ok_ = false;
    return *this;
}
// An integer outside int range, e.g. 3000000000, makes the reader invalid and leaves `out`
// unchanged.
Reader& Reader::get(const char* key, int& out) {
    long long v;
    if (auto* m = find(key); m) {
        if (!asInt(*m, v) || v < std::numeric_limits<int>::min() ||
            v > std::numeric_limits<int>::max())
            ok_ = false;
        else
            out = static_cast<int>(v);
    }
    return *this;
}
Reader& Reader::get(const char* key, double& out) {
    if (auto* m = find(key); m && !asDouble(*m, out)) ok_ = false;
    return *this;
}
Reader& Reader::get(const char* key, bool& out) {
    if (auto* m = find(key); m && !asBool(*m, out)) ok_ = false;
    return *this;
}

namespace {
// Absent or null members leave the optional as it is. Otherwise the value is read into a temporary
// and assigned only if the reader is still ok, which also reflects failures on earlier members.
template <class T>
void getOpt(Reader& r, const char* key, std::optional<T>& out) {
    if (!r.member(key)) return;
    T v{};
    r.get(key, v);
    if (r.ok()) out = v;
}
}  // namespace

Reader& Reader::get(const char* key, std::optional<std::string>& out) {
    getOpt(*this, key, out);
    return *this;
}
Reader& Reader::get(const char* key, std::optional<long long>& out) {
    getOpt(*this, key, out);
    return *this;
}
Reader& Reader::get(const char* key, std::optional<int>& out) {
    getOpt(*this, key, out);
    return *this;
}
Reader& Reader::get(const char* key, std::optional<double>& out) {
    getOpt(*this, key, out);
    return *this;
}
Reader& Reader::get(const char* key, std::optional<bool>& out) {
    getOpt(*this, key, out);
    return *this;
}

}  // namespace jsonr
