#pragma once
// Password and PIN hashing (bcrypt, cost 10) and secure random values.
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace crypto {

constexpr int kBcryptCost = 10;

// A new bcrypt hash ("$2a$10$...") of the text.
Result<std::string> bcryptHash(std::string_view plain, int cost = kBcryptCost);
// True when the hash is a bcrypt hash that accepts the text.
bool bcryptVerify(std::string_view plain, std::string_view hash);
// True when the stored text has the form of a bcrypt hash.
bool isBcryptHash(std::string_view stored);
// A given PIN matches a stored value when the value is a bcrypt hash that accepts the
// PIN, or when the value is not a bcrypt hash and equals the PIN exactly (PINs stored
// in the clear by an older release).
bool pinMatches(std::string_view givenPin, std::string_view stored);

// Version-4 UUID, lower-case canonical text, from the kernel's secure random source.
std::string uuidV4();
// Random text from the secure random source.
std::string randomDigits(size_t n);
std::string randomToken(size_t n);  // letters and digits

}  // namespace crypto
