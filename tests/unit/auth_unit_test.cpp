// Pieces of sign-in with logic of their own: Set-Cookie values, the two token readers
// (including header values no HTTP parser delivers, such as a trailing blank) and the
// strict request decoders.
#include <gtest/gtest.h>

#include "api/auth_guard.hpp"
#include "http/cookies.hpp"
#include "models/user.hpp"

namespace {

// Attributes must come in the order Path, Expires, HttpOnly, Secure, SameSite, each left out when
// unset; an empty value with a 1970 Expires is the shape used to clear a cookie.
TEST(SetCookie, AttributesInFixedOrderEachOnlyWhenSet) {
    dt::DateTime epoch{.unixSec = 0};
    EXPECT_EQ(http::setCookieValue({.name = "session_token",
                                    .value = "",
                                    .path = "/",
                                    .expires = epoch,
                                    .httpOnly = true,
                                    .secure = true,
                                    .sameSite = "Lax"}),
              "session_token=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT; HttpOnly; Secure; "
              "SameSite=Lax");
    // An instant east of UTC is still written in GMT.
    auto t = dt::parse("2025-01-31 14:05:09.5 +0700 WIB");
    // The +0700 offset is subtracted, so 14:05:09 local becomes 07:05:09 GMT, and the half second
    // is dropped.
    ASSERT_TRUE(t);
    EXPECT_EQ(http::setCookieValue(
                  {.name = "a", .value = "b", .path = "/", .expires = *t, .httpOnly = true}),
              "a=b; Path=/; Expires=Fri, 31 Jan 2025 07:05:09 GMT; HttpOnly");
    // With only name and value set, no attribute and no separator follow the pair.
    EXPECT_EQ(http::setCookieValue({.name = "a", .value = "b"}), "a=b");
}

// Sources are checked in order: Authorization with an exact "Bearer " prefix, then a non-empty
// X-Session-Token, then the first session_token cookie. An empty Bearer value ends the search with
// no token. Only ExtractSessionToken trims, so "Bearer  abc " gives " abc " raw and "abc" trimmed.
TEST(SessionToken, SourcesInOrderAndTrimming) {
    struct Case {
        const char* name;
        http::Headers headers;
        std::string raw;      // getSessionToken
        std::string trimmed;  // ExtractSessionToken
    } cases[] = {
        {"none", {}, "", ""},
        {"bearer", {{"Authorization", "Bearer abc"}}, "abc", "abc"},
        {"empty bearer stops the search",
         {{"Authorization", "Bearer "}, {"X-Session-Token", "hdr"}, {"Cookie", "session_token=ck"}},
         "",
         ""},
        {"two blanks", {{"Authorization", "Bearer  abc "}}, " abc ", "abc"},
        {"lower-case bearer is skipped",
         {{"Authorization", "bearer abc"}, {"X-Session-Token", "hdr"}},
         "hdr",
         "hdr"},
        {"other scheme is skipped",
         {{"Authorization", "Basic abc"}, {"Cookie", "session_token=ck"}},
         "ck",
         "ck"},
        {"header before cookie",
         {{"X-Session-Token", "hdr"}, {"Cookie", "session_token=ck"}},
         "hdr",
         "hdr"},
        {"empty header is skipped",
         {{"X-Session-Token", ""}, {"Cookie", "session_token=ck"}},
         "ck",
         "ck"},
        {"first cookie of the name",
         {{"Cookie", "x=1; session_token=ck; session_token=two"}},
         "ck",
         "ck"},
    };
    for (const auto& c : cases) {
        http::Request r;
        r.headers = c.headers;
        // The case name is streamed into the failure message to show which row failed.
        EXPECT_EQ(api::getSessionToken(r), c.raw) << c.name;
        EXPECT_EQ(api::ExtractSessionToken(r), c.trimmed) << c.name;
    }
}

// Decoders reject wrong JSON types, trailing text and a non-object top level, yet ignore unknown
// fields such as "extra".
TEST(UserRequests, DecodersAreStrictAboutTypesAndLenientAboutTheRest) {
    auto login = models::LoginRequest::decode(R"({"email":"a@b.c","password":"pw","extra":[1]})");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->email, "a@b.c");
    EXPECT_EQ(login->password, "pw");
    EXPECT_FALSE(models::LoginRequest::decode(R"({"email":"a","password":123})"));
    EXPECT_FALSE(models::LoginRequest::decode(R"({"email":"a"} x)"));
    EXPECT_FALSE(models::LoginRequest::decode(R"(["a"])"));
    // A bare null decodes successfully, unlike an array.
    EXPECT_TRUE(models::LoginRequest::decode("null"));

    auto unlock = models::UnlockPINRequest::decode(R"({"pin":"1234","currentUserId":7})");
    ASSERT_TRUE(unlock);
    EXPECT_EQ(unlock->currentUserId, 7);
    // A missing currentUserId leaves the optional empty, while a fractional one fails the whole
    // decode.
    EXPECT_FALSE(models::UnlockPINRequest::decode(R"({"pin":"1234"})")->currentUserId);
    EXPECT_FALSE(models::UnlockPINRequest::decode(R"({"pin":"1234","currentUserId":1.5})"));
    EXPECT_FALSE(models::UnlockPINRequest::decode(R"({"pin":1234})"));

    auto create = models::CreateUserRequest::decode(R"({"name":"A","pin":null,"isActive":false})");
    ASSERT_TRUE(create);
    // A null pin counts as absent, while isActive false is kept as a real value.
    EXPECT_FALSE(create->pin);
    EXPECT_EQ(create->isActive, false);
    EXPECT_FALSE(models::CreateUserRequest::decode(R"({"isActive":"yes"})"));

    // Each update field has three states: absent and null both mean keep, and any present string,
    // even an empty one, is applied.
    auto update = models::UpdateUserRequest::decode(R"({"pin":"","name":null})");
    ASSERT_TRUE(update);
    EXPECT_EQ(update->pin, "");  // present and empty: remove the PIN
    EXPECT_FALSE(update->name);  // null: keep
    EXPECT_FALSE(update->email);
    EXPECT_FALSE(models::UpdateUserRequest::decode(R"({"role":["OWNER"]})"));
}

// PINs must be four to six ASCII digits, so blanks, letters and other digit scripts fail; roles
// match only in exact upper case.
TEST(UserRules, PinFormAndRoles) {
    for (const char* ok : {"1234", "12345", "123456"}) EXPECT_TRUE(models::isValidPIN(ok)) << ok;
    for (const char* bad : {"", "123", "1234567", "12a4", " 1234", "١٢٣٤"})
        EXPECT_FALSE(models::isValidPIN(bad)) << bad;
    for (const char* ok : {"OWNER", "MANAGER", "CASHIER", "KITCHEN"})
        EXPECT_TRUE(models::isAssignableRole(ok));
    for (const char* bad : {"ADMIN", "", "cashier"}) EXPECT_FALSE(models::isAssignableRole(bad));
}

}  // namespace
