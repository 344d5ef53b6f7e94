/*
 * Applies the staff-facing rules on top of the user repository. Input is trimmed and validated,
 * passwords and PINs are bcrypt-hashed here, and each change goes to the repository write that
 * matches what changed. Lookups by id go through requireUser, which turns a missing row into an
 * error carrying the caller's text. A successful unlock ends in openSession, which stores a new
 * random token for one day. Database errors pass through unchanged, while rule failures come back
 * as the messages staff see.
 */
#include "service/user_service.hpp"

#include <fmt/format.h>

#include "util/crypto.hpp"
#include "util/strings.hpp"

namespace service {

using models::User;
using repository::GuardedWrite;

namespace {

// Counted in bytes: of the trimmed new password in ChangePassword, and of the untrimmed one in
// CreateUser and UpdateUser.
constexpr size_t kMinPasswordBytes = 6;

// Case-insensitive. These roles may open a screen locked by someone else.
bool mayOpenOthersLock(std::string_view role) {
    std::string r = str::toUpper(role);
    return r == "OWNER" || r == "MANAGER" || r == "ADMIN";
}

// Absent, null and whitespace-only values all count as blank, so UpdateUser leaves those fields
// unchanged.
bool blank(const std::optional<std::string>& s) {
    return !s || str::trimView(*s).empty();
}

Result<User> requireUser(repository::UserRepository& repo, long long id, const char* missing) {
    auto found = repo.GetByID(id);
    if (!found) return std::unexpected(found.error());
    if (!*found) return fail(missing);
    return std::move(**found);
}

}  // namespace

Result<NewSession> openSession(repository::UserRepository& repo, const User& user) {
    // Example: a session created at 08:00 expires at 08:00 the next day.
    NewSession s{user, crypto::uuidV4(), dt::addSeconds(dt::now(), kSessionSeconds)};
    if (auto r = repo.CreateSession(s.token, user.ID, s.expiresAt); !r)
        return std::unexpected(r.error());
    return s;
}

Result<NewSession> userService::UnlockByPIN(std::string_view pinText,
                                            std::optional<long long> lockOwnerId) {
    const std::string pin = str::trim(pinText);
    // The format is checked before any lookup, so a malformed PIN costs no bcrypt comparisons.
    if (!models::isValidPIN(pin)) return fail("format PIN harus 4-6 digit angka");
    auto found = userRepo.GetByPIN(pin);
    if (!found) return std::unexpected(found.error());
    if (!*found) return fail("PIN salah atau akun kasir tidak aktif");
    const User& user = **found;

    // Example: the lock owner is 7 and the PIN belongs to user 3 with role CASHIER, so the unlock
    // is refused. The same PIN held by a MANAGER, or by user 7, opens the screen. Without a lock
    // owner, any active PIN holder gets in.
    if (lockOwnerId && *lockOwnerId != user.ID && !mayOpenOthersLock(user.Role)) {
        std::string owner = "kasir sebelumnya";
        // A failed or empty lookup keeps the generic owner text rather than changing the refusal.
        if (auto o = userRepo.GetByID(*lockOwnerId); o && *o && !(*o)->Name.empty())
            owner = (*o)->Name;
        return fail(
            fmt::format("layar kasir ini dikunci oleh {0}. Hanya {0} atau Owner/Manager yang dapat "
                        "membuka kunci",
                        owner));
    }

    auto session = openSession(userRepo, user);
    // The database error is replaced by a fixed message.
    if (!session) return fail("gagal membuat sesi baru");
    return session;
}

Result<void> userService::ChangePIN(long long userId, std::string_view oldPin,
                                    std::string_view newPinText) {
    const std::string newPin = str::trim(newPinText);
    if (!models::isValidPIN(newPin)) return fail("PIN baru harus berupa 4-6 digit angka");
    auto user = requireUser(userRepo, userId, "user tidak ditemukan");
    if (!user) return std::unexpected(user.error());

    // A user with no stored PIN, or a blank one, sets a first PIN without giving an old one.
    if (user->PIN && !str::trimView(*user->PIN).empty() &&
        !crypto::pinMatches(str::trim(oldPin), *user->PIN))
        return fail("PIN lama tidak sesuai");

    auto hash = crypto::bcryptHash(newPin);
    if (!hash) return std::unexpected(hash.error());
    user->PIN = std::move(*hash);
    // The new hash is already in user->PIN. The plain PIN goes along only for the uniqueness
    // comparison.
    auto written = userRepo.UpdateWithUniquePIN(*user, newPin);
    if (!written) return std::unexpected(written.error());
    if (*written == GuardedWrite::PinTaken)
        return fail("PIN ini sudah digunakan oleh staf lain. Silakan pilih PIN lain.");
    return {};
}

Result<void> userService::ChangePassword(long long userId, std::string_view oldPassword,
                                         std::string_view newPasswordText) {
    const std::string newPassword = str::trim(newPasswordText);
    if (newPassword.size() < kMinPasswordBytes) return fail("password baru minimal 6 karakter");
    auto user = requireUser(userRepo, userId, "user tidak ditemukan");
    if (!user) return std::unexpected(user.error());
    // The old password is checked exactly as typed: it was stored as typed.
    if (!crypto::bcryptVerify(oldPassword, user->Password))
        return fail("password lama tidak sesuai");
    auto hash = crypto::bcryptHash(newPassword);
    if (!hash) return fail("gagal memproses password baru");
    user->Password = std::move(*hash);
    // UpdateKeepingPIN is used so that a PIN change committed since requireUser's read is not
    // overwritten.
    if (auto r = userRepo.UpdateKeepingPIN(*user); !r) return r;
    // Every device signed in with the old password must sign in again.
    (void)userRepo.DeleteSessionsByUserID(userId);
    return {};
}

Result<std::vector<User>> userService::GetAllUsers(const std::string& role) {
    return userRepo.GetAll(role);
}

Result<User> userService::GetUserByID(long long id) {
    return requireUser(userRepo, id, "user not found");
}

Result<User> userService::CreateUser(const models::CreateUserRequest& req) {
    User u;
    u.Name = str::trim(req.name);
    if (u.Name.empty()) return fail("name is required");
    // Stored lower-case, so the e-mail checks in CreateUnique and UpdateUser compare normalised
    // text.
    u.Email = str::toLower(str::trim(req.email));
    if (u.Email.empty()) return fail("email is required");
    if (req.password.size() < kMinPasswordBytes)
        return fail("password must be at least 6 characters");
    u.Role = str::toUpper(str::trim(req.role));
    if (!models::isAssignableRole(u.Role)) return fail("invalid role");
    std::string pin;
    // An empty string counts as no PIN. A whitespace-only one trims to empty and then fails
    // isValidPIN.
    if (req.pin && !req.pin->empty()) {
        pin = str::trim(*req.pin);
        if (!models::isValidPIN(pin)) return fail("PIN must be 4-6 digits");
    }

    auto password = crypto::bcryptHash(req.password);
    if (!password) return fail("failed to hash password");
    u.Password = std::move(*password);
    if (!pin.empty()) {
        auto pinHash = crypto::bcryptHash(pin);
        if (!pinHash) return fail("failed to hash PIN");
        u.PIN = std::move(*pinHash);
    }
    u.HasPIN = models::storedPINPresent(u.PIN);
    u.IsActive = req.isActive.value_or(true);

    // An empty pin skips the PIN check in the repository, leaving only the e-mail test.
    auto created = userRepo.CreateUnique(u, pin);
    if (!created) return std::unexpected(created.error());
    if (created->outcome == GuardedWrite::PinTaken)
        return fail("PIN sudah digunakan oleh staf lain");
    if (created->outcome == GuardedWrite::EmailTaken) return fail("email already exists");
    u.ID = created->id;
    // The timestamps are taken here after the insert, so they can differ slightly from the stored
    // text.
    u.CreatedAt = u.UpdatedAt = dt::now();
    return u;
}

Result<User> userService::UpdateUser(long long id, const models::UpdateUserRequest& req) {
    auto user = requireUser(userRepo, id, "user not found");
    if (!user) return std::unexpected(user.error());
    User& u = *user;

    if (!blank(req.name)) u.Name = str::trim(*req.name);
    if (!blank(req.email)) {
        std::string email = str::toLower(str::trim(*req.email));
        // The lookup runs only when the address changes, and finding the user's own row is not a
        // conflict.
        if (email != u.Email) {
            auto other = userRepo.GetByEmail(email);
            if (!other) return std::unexpected(other.error());
            if (*other && (*other)->ID != u.ID) return fail("email already exists");
        }
        u.Email = std::move(email);
    }
    if (!blank(req.role)) {
        std::string role = str::toUpper(str::trim(*req.role));
        if (!models::isAssignableRole(role)) return fail("invalid role");
        u.Role = std::move(role);
    }
    if (!blank(req.password)) {
        if (req.password->size() < kMinPasswordBytes)
            return fail("password must be at least 6 characters");
        auto hash = crypto::bcryptHash(*req.password);
        if (!hash) return fail("failed to hash password");
        u.Password = std::move(*hash);
    }
    std::string newPin;
    // A present but blank PIN removes the stored one; an absent member leaves it as stored.
    if (req.pin) {
        newPin = str::trim(*req.pin);
        if (newPin.empty()) {
            u.PIN.reset();
        } else {
            if (!models::isValidPIN(newPin)) return fail("PIN must be 4-6 digits");
            auto hash = crypto::bcryptHash(newPin);
            if (!hash) return fail("failed to hash PIN");
            u.PIN = std::move(*hash);
        }
    }
    if (req.isActive) u.IsActive = *req.isActive;
    u.HasPIN = models::storedPINPresent(u.PIN);

    // Three writes follow. No PIN member keeps the stored PIN, a removal writes the whole row with
    // no uniqueness check, and a new PIN goes through the guarded write.
    if (!req.pin) {
        if (auto r = userRepo.UpdateKeepingPIN(u); !r) return std::unexpected(r.error());
        return u;
    }
    if (newPin.empty()) {  // the PIN is removed
        if (auto r = userRepo.Update(u); !r) return std::unexpected(r.error());
        return u;
    }
    auto written = userRepo.UpdateWithUniquePIN(u, newPin);
    if (!written) return std::unexpected(written.error());
    if (*written == GuardedWrite::PinTaken) return fail("PIN sudah digunakan oleh staf lain");
    return u;
}

Result<void> userService::DeleteUser(long long id) {
    auto user = requireUser(userRepo, id, "user not found");
    if (!user) return std::unexpected(user.error());
    // requireUser runs first, so an unknown id answers "user not found" instead of an update that
    // touches no row.
    return userRepo.SoftDelete(id);
}

}  // namespace service
