/*
 * Checks the dt helpers against one fixed instant. It covers the three text forms a DateTime is
 * stored in, how every accepted text form parses back to a single instant and prints as RFC 3339,
 * the zero value and the HTTP date, and that stored text sorts in time order. Every test is
 * skipped unless TZ names the Jakarta zone, because the expected strings contain its +0700 offset
 * and WIB abbreviation.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "db/datetime.hpp"

namespace {

// The test run uses TZ=Asia/Jakarta (UTC+7, "WIB") so that local and UTC dates differ.
class DateTimeTest : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp keeps the test body from running, so a wrong or unset TZ shows up as a
    // skipped test rather than a failure.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        if (!tz || std::string(tz) != "Asia/Jakarta") GTEST_SKIP() << "needs TZ=Asia/Jakarta";
    }
};

TEST_F(DateTimeTest, WritesTheThreeDatabaseForms) {
    // 2025-01-31 07:05:09.123456789 UTC
    auto t = dt::localAt(1738307109, 123456789);
    // dbText writes local wall time with the numeric offset and the zone name, so 07:05:09 UTC
    // becomes 14:05:09 and all nine nanosecond digits are kept.
    EXPECT_EQ(dt::dbText(t), "2025-01-31 14:05:09.123456789 +0700 WIB");
    EXPECT_EQ(dt::localWallText(t), "2025-01-31 14:05:09");
    EXPECT_EQ(dt::utcText(t), "2025-01-31 07:05:09");
    // Trailing zeros are trimmed from the fraction, so 500000000 ns prints as .5; with no
    // nanoseconds the next line drops both the fraction and its dot.
    EXPECT_EQ(dt::dbText(dt::localAt(1738307109, 500000000)), "2025-01-31 14:05:09.5 +0700 WIB");
    EXPECT_EQ(dt::dbText(dt::localAt(1738307109)), "2025-01-31 14:05:09 +0700 WIB");
}

TEST_F(DateTimeTest, ReadsEveryFormToRfc3339) {
    // Text without an offset is read as UTC, zoned text keeps its own offset in the output
    // (including the half-hour -0330), a trailing m= reading is ignored, and a bare date becomes
    // midnight UTC.
    struct Case {
        const char* in;
        const char* rfc;
    } cases[] = {
        {"2025-01-31 07:05:09", "2025-01-31T07:05:09Z"},  // column default: UTC
        {"2025-01-31 14:05:09.123456789 +0700 WIB", "2025-01-31T14:05:09.123456789+07:00"},
        {"2025-01-31 14:05:09.1234 +0700 WIB m=+12.345678901", "2025-01-31T14:05:09.1234+07:00"},
        {"2025-01-31 14:05:09 -0330 NST", "2025-01-31T14:05:09-03:30"},
        {"2025-01-31T07:05:09Z", "2025-01-31T07:05:09Z"},
        {"2025-01-31T14:05:09+07:00", "2025-01-31T14:05:09+07:00"},
        {"2025-01-31", "2025-01-31T00:00:00Z"},
    };
    for (const auto& c : cases) {
        auto t = dt::parse(c.in);
        ASSERT_TRUE(t) << c.in;
        EXPECT_EQ(dt::rfc3339(*t), c.rfc) << c.in;
    }
    // The same instant whatever the form it was read from.
    EXPECT_EQ(dt::parse("2025-01-31 14:05:09 +0700 WIB")->unixSec, dt::parse("2025-01-31 07:05:09")->unixSec);
    // An out-of-range month or hour, missing seconds and non-date words all give an empty result;
    // none of them is clamped or partly read.
    for (const char* bad : {"", "yesterday", "2025-13-01", "2025-01-31 25:00:00", "2025-01-31 14:05"})
        EXPECT_FALSE(dt::parse(bad)) << bad;
}

TEST_F(DateTimeTest, ZeroTimeAndHttpDate) {
    dt::DateTime zero;
    EXPECT_TRUE(zero.isZero());
    EXPECT_EQ(dt::rfc3339(zero), "0001-01-01T00:00:00Z");
    EXPECT_EQ(dt::rfc3339(dt::parseOrZero("garbage")), "0001-01-01T00:00:00Z");
    EXPECT_EQ(dt::httpDate(dt::localAt(0)), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(dt::httpDate(dt::localAt(1738307109)), "Fri, 31 Jan 2025 07:05:09 GMT");
}

TEST_F(DateTimeTest, BoundTextOrdersLikeTime) {
    // Session expiry is compared as text, so text order must follow time order.
    auto a = dt::localAt(1738307109, 900000000);
    // addSeconds keeps the .9 fraction, so b's text differs from a's only in the seconds, and c's
    // only in the day field.
    auto b = dt::addSeconds(a, 1);
    auto c = dt::addSeconds(a, 86400);
    EXPECT_LT(dt::dbText(a), dt::dbText(b));
    EXPECT_LT(dt::dbText(b), dt::dbText(c));
}

}  // namespace
