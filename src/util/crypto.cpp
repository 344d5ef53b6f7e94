/*
 * Hashes and checks passwords and PINs with bcrypt through libxcrypt, and draws bytes from
 * getrandom for UUIDs, digit strings and letter-and-digit tokens. Verification re-runs crypt with
 * the stored hash as its setting and compares the output with a loop that does not stop at the
 * first differing byte. pinMatches picks bcrypt or plain comparison by the stored value's shape,
 * and the random helpers redraw any byte that would skew the character spread.
 */
#include "util/crypto.hpp"

#include <crypt.h>
#include <sys/random.h>
#include <uuid/uuid.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace crypto {
namespace {

// getrandom may fill fewer bytes than asked, so the loop continues from the offset reached; any
// negative return, an interrupted call included, throws rather than retrying.
void secureRandom(unsigned char* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = getrandom(buf + got, n - got, 0);
        if (r < 0) throw std::runtime_error("secure random source failed");
        got += static_cast<size_t>(r);
    }
}

// Unequal lengths return at once; equal-length inputs are always scanned to the end, ORing every
// byte's XOR into diff.
bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

Result<std::string> bcryptHash(std::string_view plain, int cost) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$2a$", static_cast<unsigned long>(cost), nullptr, 0, setting,
                          sizeof setting))
        return fail("bcrypt: cannot make salt");
    // make_unique value-initialises the struct on the heap, so it starts zeroed; plain is copied
    // into a string because crypt_rn needs NUL-terminated text.
    auto data = std::make_unique<crypt_data>();
    std::string phrase(plain);
    const char* out = crypt_rn(phrase.c_str(), setting, data.get(), sizeof(crypt_data));
    if (!out || out[0] == '*') return fail("bcrypt: hashing failed");
    return std::string(out);
}

bool isBcryptHash(std::string_view s) {
    // A 60-character string with a $2a$, $2b$ or $2y$ prefix passes; the cost digits and remaining
    // characters are not checked.
    if (s.size() != 60 || s[0] != '$' || s[1] != '2' || s[3] != '$') return false;
    return s[2] == 'a' || s[2] == 'b' || s[2] == 'y';
}

bool bcryptVerify(std::string_view plain, std::string_view hash) {
    if (!isBcryptHash(hash)) return false;
    auto data = std::make_unique<crypt_data>();
    std::string phrase(plain), setting(hash);
    const char* out = crypt_rn(phrase.c_str(), setting.c_str(), data.get(), sizeof(crypt_data));
    if (!out || out[0] == '*') return false;
    return constantTimeEquals(out, hash);
}

bool pinMatches(std::string_view givenPin, std::string_view stored) {
    if (isBcryptHash(stored)) return bcryptVerify(givenPin, stored);
    // An empty stored value never matches, not even an empty PIN.
    return !stored.empty() && constantTimeEquals(givenPin, stored);
}

std::string uuidV4() {
    uuid_t u;
    unsigned char raw[16];
    secureRandom(raw, sizeof raw);
    std::memcpy(u, raw, sizeof raw);
    u[6] = static_cast<unsigned char>((u[6] & 0x0F) | 0x40);  // version 4
    u[8] = static_cast<unsigned char>((u[8] & 0x3F) | 0x80);  // RFC 4122 variant
    char text[37];
    uuid_unparse_lower(u, text);
    return text;
}

std::string randomDigits(size_t n) {
    std::string out;
    while (out.size() < n) {
        unsigned char b;
        secureRandom(&b, 1);
        if (b < 250) out.push_back(static_cast<char>('0' + b % 10));  // no modulo bias
    }
    return out;
}

std::string randomToken(size_t n) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    while (out.size() < n) {
        unsigned char b;
        secureRandom(&b, 1);
        // 248 is 4 × 62, so each of the 62 characters owns exactly four byte values; bytes 248 to
        // 255 are redrawn.
        if (b < 248) out.push_back(alphabet[b % 62]);
    }
    return out;
}

}  // namespace crypto
