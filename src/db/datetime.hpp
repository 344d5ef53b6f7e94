#pragma once
// Date-time values and every text form they take.
//
// In the database:
//   1. column defaults (CURRENT_TIMESTAMP): UTC "YYYY-MM-DD HH:MM:SS";
//   2. local wall-clock text "YYYY-MM-DD HH:MM:SS" written by sales;
//   3. values bound by the program: "YYYY-MM-DD HH:MM:SS[.fraction] +hhmm ZONE"
//      (readers also accept and ignore a trailing " m=+1.234").
// Forms 1 and 2 read back as UTC. In JSON: RFC 3339 with the fewest fraction digits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dt {

struct DateTime {
    std::int64_t unixSec = kZeroUnix;  // seconds since the Unix epoch (UTC)
    std::int32_t nanos = 0;            // 0..999999999
    std::int32_t offsetSec = 0;        // zone offset east of UTC
    std::string zone = "UTC";          // abbreviation, e.g. "WIB"

    // 0001-01-01T00:00:00Z, the value of a time that was never set.
    static constexpr std::int64_t kZeroUnix = -62135596800LL;
    bool isZero() const { return unixSec == kZeroUnix && nanos == 0; }
    bool operator<(const DateTime& o) const {
        return unixSec < o.unixSec || (unixSec == o.unixSec && nanos < o.nanos);
    }
};

// The current time in the process's local zone.
DateTime now();
// The given instant in the local zone.
DateTime localAt(std::int64_t unixSec, std::int32_t nanos = 0);
DateTime addSeconds(const DateTime& t, std::int64_t seconds);

// Form 3: "2025-01-31 14:05:09.123456789 +0700 WIB".
std::string dbText(const DateTime& t);
// Form 2: local wall clock "2025-01-31 14:05:09".
std::string localWallText(const DateTime& t);
// Form 1: UTC "2025-01-31 07:05:09".
std::string utcText(const DateTime& t);

// Reads any of the three database forms (also "YYYY-MM-DD", and RFC 3339).
std::optional<DateTime> parse(std::string_view text);
// Like parse, giving the zero time for empty or unreadable text.
DateTime parseOrZero(std::string_view text);

// RFC 3339, e.g. "2025-01-31T07:05:09Z" or "2025-01-31T14:05:09.5+07:00".
std::string rfc3339(const DateTime& t);
// HTTP cookie date, e.g. "Fri, 31 Jan 2025 07:05:09 GMT".
std::string httpDate(const DateTime& t);

}  // namespace dt
