/*
 * Converts DateTime values between a UTC second count and the text forms used by the database,
 * JSON and cookies. Formatting goes through ymdhms, which adds the wanted offset and lets
 * civilFrom split the seconds into calendar fields, and through fraction for the nanoseconds.
 * Parsing goes the other way through digits and daysFromCivil, then subtracts the offset read from
 * the text. localAt is where the process's time zone comes in: it asks the C library for the
 * offset and abbreviation in force at an instant.
 */
#include "db/datetime.hpp"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace dt {
namespace {

struct Civil {
    int year, month, day, hour, minute, second;
};

std::int64_t daysFromCivil(int y, unsigned m, unsigned d) {
    using namespace std::chrono;
    return sys_days(year{y} / month{m} / day{d}).time_since_epoch().count();
}

Civil civilFrom(std::int64_t localSec) {
    using namespace std::chrono;
    // Floor division, so instants before 1970 land on the previous day: -1 gives days -1 and rem
    // 86399, which is 1969-12-31 23:59:59.
    std::int64_t days = localSec >= 0 ? localSec / 86400 : -((-localSec + 86399) / 86400);
    std::int64_t rem = localSec - days * 86400;
    year_month_day ymd{sys_days{std::chrono::days{days}}};
    return Civil{static_cast<int>(ymd.year()), static_cast<int>(unsigned(ymd.month())),
                 static_cast<int>(unsigned(ymd.day())), static_cast<int>(rem / 3600),
                 static_cast<int>(rem % 3600 / 60), static_cast<int>(rem % 60)};
}

// Prints nine digits and then trims trailing zeros: 500000000 becomes ".5" and 123456789 stays
// whole; zero gives no dot at all.
std::string fraction(std::int32_t nanos) {
    if (nanos == 0) return {};
    std::string f = fmt::format(".{:09d}", nanos);
    while (f.back() == '0') f.pop_back();
    return f;
}

std::string ymdhms(const DateTime& t, std::int32_t offset, char sep) {
    Civil c = civilFrom(t.unixSec + offset);
    return fmt::format("{:04d}-{:02d}-{:02d}{}{:02d}:{:02d}:{:02d}", c.year, c.month, c.day, sep,
                       c.hour, c.minute, c.second);
}

// Reads exactly n ASCII digits starting at pos. out is written only on success, and a field that
// runs past the end fails.
bool digits(std::string_view s, size_t pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

}  // namespace

DateTime localAt(std::int64_t unixSec, std::int32_t nanos) {
    std::time_t tt = static_cast<std::time_t>(unixSec);
    std::tm tm{};
    // tm_gmtoff and tm_zone are platform extensions of struct tm. They give the offset and
    // abbreviation in force at this instant, so a daylight-saving change is followed, and a null
    // tm_zone leaves the zone empty.
    localtime_r(&tt, &tm);
    DateTime t;
    t.unixSec = unixSec;
    t.nanos = nanos;
    t.offsetSec = static_cast<std::int32_t>(tm.tm_gmtoff);
    t.zone = tm.tm_zone ? tm.tm_zone : "";
    return t;
}

DateTime now() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return localAt(ns / 1000000000, static_cast<std::int32_t>(ns % 1000000000));
}

DateTime addSeconds(const DateTime& t, std::int64_t seconds) {
    DateTime r = localAt(t.unixSec + seconds, t.nanos);
    // A value marked UTC stays UTC instead of taking the local zone, so a parsed database time
    // keeps its form. Any other value is re-zoned to the process zone for the new instant.
    if (t.offsetSec == 0 && t.zone == "UTC") {
        r.offsetSec = 0;
        r.zone = "UTC";
    }
    return r;
}

std::string dbText(const DateTime& t) {
    int off = t.offsetSec;
    char sign = off < 0 ? '-' : '+';
    if (off < 0) off = -off;
    // Without an abbreviation, the numeric offset also fills the zone slot: offset -16200 gives
    // sign '-', 04 and 270 % 60 = 30, so the text ends "-0430 -0430".
    std::string zone = t.zone.empty() ? fmt::format("{}{:02d}{:02d}", sign, off / 3600, off / 60 % 60)
                                      : t.zone;
    return fmt::format("{}{} {}{:02d}{:02d} {}", ymdhms(t, t.offsetSec, ' '), fraction(t.nanos),
                       sign, off / 3600, off / 60 % 60, zone);
}

std::string localWallText(const DateTime& t) {
    // Uses the process zone at that instant, not t's own offset.
    DateTime l = localAt(t.unixSec, t.nanos);
    return ymdhms(l, l.offsetSec, ' ');
}

std::string utcText(const DateTime& t) { return ymdhms(t, 0, ' '); }

std::optional<DateTime> parse(std::string_view s) {
    // Cut a trailing monotonic clock reading (" m=+1.234").
    if (auto m = s.find(" m="); m != std::string_view::npos) s = s.substr(0, m);
    int Y, M, D, h = 0, mi = 0, se = 0;
    if (!digits(s, 0, 4, Y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, M) ||
        s[7] != '-' || !digits(s, 8, 2, D))
        return std::nullopt;
    // The day is checked only against 31. sys_days rolls an over-long day forward, so 2025-02-30
    // reads as 2025-03-02.
    if (M < 1 || M > 12 || D < 1 || D > 31) return std::nullopt;
    DateTime t;
    t.zone = "UTC";
    size_t pos = 10;
    std::int32_t nanos = 0;
    if (s.size() > 10) {
        if ((s[10] != ' ' && s[10] != 'T') || !digits(s, 11, 2, h) || s.size() < 19 ||
            s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, se))
            return std::nullopt;
        pos = 19;
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            int n = 0;
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
                // Only the first nine digits count, and any more are skipped. Fewer digits are
                // scaled up: ".5" gives n=1 and nanos 5, then 500000000.
                if (n < 9) nanos = nanos * 10 + (s[pos] - '0');
                ++n;
                ++pos;
            }
            if (n == 0) return std::nullopt;
            for (int i = n; i < 9; ++i) nanos *= 10;
        }
    }
    // Seconds of 60 pass this check; the sum below carries 23:59:60 into 00:00:00 of the next day.
    if (h > 23 || mi > 59 || se > 60) return std::nullopt;
    std::int32_t offset = 0;
    std::string zone = "UTC";
    std::string_view rest = s.substr(pos);
    if (!rest.empty()) {
        if (rest == "Z") {
        } else if (rest.size() >= 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':') {
            int oh, om;  // RFC 3339 offset "+07:00"
            if (!digits(rest, 1, 2, oh) || !digits(rest, 4, 2, om) || rest.size() != 6)
                return std::nullopt;
            offset = (oh * 3600 + om * 60) * (rest[0] == '-' ? -1 : 1);
            // An RFC 3339 offset carries no abbreviation, so the zone is left empty, and dbText
            // later prints the numeric offset in its place.
            zone.clear();
        } else if (rest.size() >= 6 && rest[0] == ' ' && (rest[1] == '+' || rest[1] == '-')) {
            int oh, om;  // " +0700 WIB"
            if (!digits(rest, 2, 2, oh) || !digits(rest, 4, 2, om)) return std::nullopt;
            offset = (oh * 3600 + om * 60) * (rest[1] == '-' ? -1 : 1);
            zone.clear();
            // " +0700" alone leaves the zone empty. Anything after the offset needs a separating
            // space and is taken whole as the abbreviation.
            if (rest.size() > 6) {
                if (rest[6] != ' ') return std::nullopt;
                zone = std::string(rest.substr(7));
            }
        } else {
            return std::nullopt;
        }
    }
    // Civil time minus the offset gives UTC: "2025-01-31 14:05:09 +0700" becomes 07:05:09 UTC.
    t.unixSec = daysFromCivil(Y, static_cast<unsigned>(M), static_cast<unsigned>(D)) * 86400 +
                h * 3600 + mi * 60 + se - offset;
    t.nanos = nanos;
    t.offsetSec = offset;
    t.zone = zone;
    return t;
}

DateTime parseOrZero(std::string_view text) {
    auto t = parse(text);
    return t ? *t : DateTime{};
}

std::string rfc3339(const DateTime& t) {
    std::string base = ymdhms(t, t.offsetSec, 'T') + fraction(t.nanos);
    // Any zero offset prints as Z, whatever the zone name.
    if (t.offsetSec == 0) return base + "Z";
    int off = t.offsetSec < 0 ? -t.offsetSec : t.offsetSec;
    return fmt::format("{}{}{:02d}:{:02d}", base, t.offsetSec < 0 ? '-' : '+', off / 3600,
                       off / 60 % 60);
}

std::string httpDate(const DateTime& t) {
    static const char* days[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The instant is printed in UTC whatever t's offset is; the day count below uses the same
    // floor division as civilFrom.
    Civil c = civilFrom(t.unixSec);
    std::int64_t d = t.unixSec >= 0 ? t.unixSec / 86400 : -((-t.unixSec + 86399) / 86400);
    // Index 0 is Thursday because 1970-01-01 fell on a Thursday. The double modulo keeps negative
    // day counts in range: d = -1 gives 6, a Wednesday.
    int wd = static_cast<int>(((d % 7) + 7) % 7);
    return fmt::format("{}, {:02d} {} {:04d} {:02d}:{:02d}:{:02d} GMT", days[wd], c.day,
                       months[c.month - 1], c.year, c.hour, c.minute, c.second);
}

}  // namespace dt
