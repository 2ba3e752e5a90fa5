/*
 * Converts between tick counts, calendar fields, Unix seconds, zone offsets and text. A time is
 * one tick count; the calendar parts are worked out from its day number by CivilFromDays, and
 * DaysFromCivil goes the other way. Local times made from an instant pass through
 * LocalFromUnixTicks, which asks ZoneOffsetAt and stores the offset in the value; those without a
 * stored offset go through ZoneOffsetForWallClock. Parsing builds ticks first and converts to the
 * machine's zone only when the text carries an offset.
 */
#include "engine/core/DateTime.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/core/Log.h"

namespace engine {
namespace {
constexpr std::int64_t kTicksPerMinute = DateTime::TicksPerSecond * 60;

// Days since 0001-01-01 of a proleptic Gregorian date (civil-calendar arithmetic on eras).
std::int64_t DaysFromCivil(int y, int m, int d) {
    // The year is counted from March, so the leap day comes last and needs no special case:
    // January and February belong to the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Days before the month, from March: the 153/5 slope gives the 31, 30, 31, 30, 31 pattern.
    // April is index 1, and (153 + 2) / 5 = 31.
    const unsigned doy = (153 * unsigned(m + (m > 2 ? -3 : 9)) + 2) / 5 + unsigned(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days. For 2000-03-01 era is 5 and doe is 0, so 730485 - 719468
    // + 719162 = 730179.
    return era * 146097 + std::int64_t(doe) - 719468 + 719162;  // from 1970-01-01, then year 1
}

struct Civil {
    int year, month, day;
};

// The date of a day count since 0001-01-01 (0 to MaxTicks' day): Neri and Schneider's
// calendar arithmetic on the year from March, in 32 bits with no division by a variable.
Civil CivilFromDays(std::int64_t days) {
    // Day 0 gives n = 306, which comes out as month 13, day 1 of the year 0 counted from March;
    // the return turns that into 0001-01-01.
    const std::uint32_t n = std::uint32_t(days) + 306;  // days since 0000-03-01
    const std::uint32_t n1 = 4 * n + 3;
    const std::uint32_t century = n1 / 146097;
    const std::uint32_t n2 = (n1 % 146097) / 4 * 4 + 3;
    const std::uint64_t p2 = std::uint64_t(2939745) * n2;
    const std::uint32_t yearOfCentury = std::uint32_t(p2 >> 32);
    const std::uint32_t dayOfYear = std::uint32_t(p2) / 2939745 / 4;
    const std::uint32_t n3 = 2141 * dayOfYear + 197913;
    const std::uint32_t month = n3 >> 16, day = (n3 & 0xFFFF) / 2141 + 1;
    // Day 306 of a year from March is 1 January: March to December have 306 days.
    const bool janFeb = dayOfYear >= 306;
    return {int(100 * century + yearOfCentury + janFeb), int(janFeb ? month - 12 : month),
            int(day)};
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Offset of the machine's zone from universal time at a universal instant, in seconds. The
// answer for the last instant asked on a thread is kept: records read again and again name the
// same instants (a player's start time in every answer), and the look-up costs as much as reading
// the rest of a record. The zone's names and offsets, as tzset left them, tell a kept answer from
// a zone that has changed since.
long ZoneOffsetAt(std::int64_t unixSeconds) {
    struct Kept {
        std::int64_t seconds = 0;
        long offset = 0;
        const char* names[2] = {nullptr, nullptr};
        long standard = 0;
        int summer = 0;
        bool valid = false;
    };
    thread_local Kept kept;
    if (kept.valid && kept.seconds == unixSeconds && kept.names[0] == tzname[0] &&
        kept.names[1] == tzname[1] && kept.standard == timezone && kept.summer == daylight)
        return kept.offset;
    time_t t = time_t(unixSeconds);
    struct tm tm {};
    // A failed look-up counts as universal time and is not kept, so the next call tries again.
    if (!localtime_r(&t, &tm)) return 0;
    // Read after the look-up, which loads the zone the first time.
    kept = {unixSeconds, tm.tm_gmtoff, {tzname[0], tzname[1]}, timezone, daylight, true};
    return tm.tm_gmtoff;
}

// Offset of the machine's zone for a local wall-clock time, in seconds.
long ZoneOffsetForWallClock(std::int64_t localTicks) {
    const std::int64_t wallSeconds =
        (localTicks - DateTime::UnixEpochTicks) / DateTime::TicksPerSecond;
    // First guess from the offset at the same numbers read as universal, then correct once, which
    // settles every zone except inside a transition gap.
    long offset = ZoneOffsetAt(wallSeconds);
    // At a steady +01:00, 12:00 on the wall is first looked up as 12:00 universal, then as 11:00,
    // the true instant.
    offset = ZoneOffsetAt(wallSeconds - offset);
    return offset;
}

// "00" to "99".
constexpr std::array<char, 200> TWO_DIGITS = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i)
        t[std::size_t(2 * i)] = char('0' + i / 10), t[std::size_t(2 * i + 1)] = char('0' + i % 10);
    return t;
}();

// Two digits of 0 to 99.
inline void Put2(char*& p, unsigned v) {
    // No range test here: v above 99 would read past the table, so callers reduce their values
    // first.
    std::memcpy(p, &TWO_DIGITS[2 * v], 2);
    p += 2;
}

// Reads exactly `n` digits.
inline bool Digits(std::string_view s, std::size_t& pos, int n, int& out) {
    if (pos + std::size_t(n) > s.size()) return false;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        char c = s[pos + std::size_t(i)];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    pos += std::size_t(n);
    out = v;
    return true;
}
}  // namespace

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind)
    : _ticks(std::clamp<std::int64_t>(ticks, 0, MaxTicks)), _kind(kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second,
                   std::int64_t subSecondTicks, DateTimeKind kind)
    : _kind(kind) {
    // Tested in this order because DaysInMonth indexes a table by month; a second of 60 is
    // refused.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || subSecondTicks < 0 || subSecondTicks >= TicksPerSecond)
        throw std::invalid_argument("date or time out of range");
    _ticks = DaysFromCivil(year, month, day) * TicksPerDay +
             (std::int64_t(hour) * 3600 + minute * 60 + second) * TicksPerSecond + subSecondTicks;
}

DateTime DateTime::LocalFromUnixTicks(std::int64_t unixTicks) {
    // Rounds down, also before 1970: -1 tick divides to 0 with a negative remainder, giving second
    // -1.
    std::int64_t seconds = unixTicks / TicksPerSecond - (unixTicks % TicksPerSecond < 0);
    long offset = ZoneOffsetAt(seconds);
    DateTime d(unixTicks + UnixEpochTicks + std::int64_t(offset) * TicksPerSecond,
               DateTimeKind::Local);
    // The constructor leaves INT32_MIN here. With the exact offset stored, a local time in an hour
    // that the clock repeats still converts back to its own instant.
    d._offsetSeconds = std::int32_t(offset);
    return d;
}

DateTime DateTime::Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return LocalFromUnixTicks(std::int64_t(ts.tv_sec) * TicksPerSecond + ts.tv_nsec / 100);
}

DateTime DateTime::UtcNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return DateTime(UnixEpochTicks + std::int64_t(ts.tv_sec) * TicksPerSecond + ts.tv_nsec / 100,
                    DateTimeKind::Utc);
}

DateTime DateTime::FromUnixSeconds(std::int64_t seconds, DateTimeKind kind) {
    if (kind == DateTimeKind::Local) return LocalFromUnixTicks(seconds * TicksPerSecond);
    return DateTime(UnixEpochTicks + seconds * TicksPerSecond, kind);
}

// Year, Month and Day each repeat the full conversion; code that needs all three does better to
// call CivilFromDays once, as WriteIso does.
int DateTime::Year() const {
    return CivilFromDays(_ticks / TicksPerDay).year;
}
int DateTime::Month() const {
    return CivilFromDays(_ticks / TicksPerDay).month;
}
int DateTime::Day() const {
    return CivilFromDays(_ticks / TicksPerDay).day;
}

int DateTime::OffsetMinutes() const {
    // An unspecified time reports 0 here, though ToUniversalTime treats it as local.
    if (_kind != DateTimeKind::Local) return 0;
    long seconds = _offsetSeconds != INT32_MIN ? _offsetSeconds : ZoneOffsetForWallClock(_ticks);
    return int(seconds / 60);
}

DateTime DateTime::ToUniversalTime() const {
    if (_kind == DateTimeKind::Utc) return *this;
    long offset = _kind == DateTimeKind::Local && _offsetSeconds != INT32_MIN
                      ? _offsetSeconds
                      : ZoneOffsetForWallClock(_ticks);
    // The constructor clamps, so a time at either end of the range may stop at the limit rather
    // than leave it.
    return DateTime(_ticks - std::int64_t(offset) * TicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
    if (_kind == DateTimeKind::Local) return *this;
    return LocalFromUnixTicks(_ticks - UnixEpochTicks);
}

std::int64_t DateTime::ToUnixSeconds() const {
    std::int64_t t = ToUniversalTime()._ticks - UnixEpochTicks;
    return t / TicksPerSecond - (t % TicksPerSecond < 0);
}

DateTime DateTime::AddSeconds(double seconds) const {
    double ticks = std::round(seconds * double(TicksPerSecond));
    // Clamped while still a double, since converting a value beyond the int64 range is undefined.
    // The sum below cannot overflow, as twice MaxTicks still fits.
    ticks = std::clamp(ticks, -double(MaxTicks), double(MaxTicks));
    DateTime d(_ticks + std::int64_t(ticks), _kind);
    return d;  // a local time's offset is looked up again for the new instant
}

std::size_t DateTime::WriteIso(char* out) const {
    char* p = out;
    const Civil c = CivilFromDays(_ticks / TicksPerDay);
    const auto inDay = std::uint64_t(_ticks % TicksPerDay);
    const auto seconds = std::uint32_t(inDay / TicksPerSecond);
    const auto fraction = std::uint32_t(inDay % TicksPerSecond);
    Put2(p, unsigned(c.year) / 100);
    Put2(p, unsigned(c.year) % 100);
    *p++ = '-';
    Put2(p, unsigned(c.month));
    *p++ = '-';
    Put2(p, unsigned(c.day));
    *p++ = 'T';
    Put2(p, seconds / 3600);
    *p++ = ':';
    Put2(p, seconds / 60 % 60);
    *p++ = ':';
    Put2(p, seconds % 60);
    if (fraction) {
        // Seven digits, then the trailing zeros dropped.
        *p++ = '.';
        // A fraction of 1234567 goes out as 12, 34, 56 and 7; 2500000 is written in full and then
        // cut to 25. A non-zero digit is certain here, so the cutting stops before the point.
        Put2(p, fraction / 100'000);
        Put2(p, fraction / 1'000 % 100);
        Put2(p, fraction / 10 % 100);
        *p++ = char('0' + fraction % 10);
        while (p[-1] == '0') --p;
    }
    if (_kind == DateTimeKind::Utc) {
        *p++ = 'Z';
    } else if (_kind == DateTimeKind::Local) {
        int offset = OffsetMinutes();
        *p++ = offset < 0 ? '-' : '+';
        offset = offset < 0 ? -offset : offset;
        Put2(p, unsigned(offset / 60 % 100));
        *p++ = ':';
        Put2(p, unsigned(offset % 60));
    }
    return std::size_t(p - out);
}

std::string DateTime::ToIsoString() const {
    char buf[40];
    return std::string(buf, WriteIso(buf));
}

std::string DateTime::ToGeneralString() const {
    Civil c = CivilFromDays(_ticks / TicksPerDay);
    // Hours 0 and 12 both show as 12: 00:05:00 is 12:05:00 AM, 13:05:00 is 1:05:00 PM.
    int h = Hour() % 12;
    if (h == 0) h = 12;
    char buf[48];
    int n = std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d %s", c.month, c.day, c.year, h,
                          Minute(), Second(), Hour() < 12 ? "AM" : "PM");
    return std::string(buf, std::size_t(n));
}

std::optional<DateTime> DateTime::TryParseIso(std::string_view s) {
    std::size_t pos = 0;
    int year, month, day, hour, minute, second = 0;
    std::int64_t fraction = 0;
    // Other lengths and shapes go to the second branch, such as 2024-05-01T10:20+02:00, which has
    // no seconds and a sign at index 16.
    if (s.size() >= 19 && s[4] == '-' && s[7] == '-' && (s[10] == 'T' || s[10] == ' ') &&
        s[13] == ':' && s[16] == ':') {
        // The form every writer gives, yyyy-MM-ddTHH:mm:ss: its digits read at their places.
        unsigned d[14], bad = 0;
        static constexpr std::uint8_t at[14] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
        for (int i = 0; i < 14; ++i) {
            // Unsigned subtraction sends characters below '0' to huge values, so one test against
            // 9 catches both sides.
            d[i] = unsigned(std::uint8_t(s[at[i]])) - '0';
            bad |= unsigned(d[i] > 9);
        }
        if (bad) return std::nullopt;
        year = int(d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3]);
        month = int(d[4] * 10 + d[5]), day = int(d[6] * 10 + d[7]);
        hour = int(d[8] * 10 + d[9]), minute = int(d[10] * 10 + d[11]);
        second = int(d[12] * 10 + d[13]);
        pos = 19;
    } else {
        if (!Digits(s, pos, 4, year) || pos >= s.size() || s[pos++] != '-' ||
            !Digits(s, pos, 2, month) || pos >= s.size() || s[pos++] != '-' ||
            !Digits(s, pos, 2, day))
            return std::nullopt;
        if (pos >= s.size() || (s[pos] != 'T' && s[pos] != ' ')) return std::nullopt;
        ++pos;
        if (!Digits(s, pos, 2, hour) || pos >= s.size() || s[pos++] != ':' ||
            !Digits(s, pos, 2, minute))
            return std::nullopt;
        // second and fraction keep their zeros. A fraction straight after the minutes is refused
        // below, as it is neither a zone nor the end of the text.
        if (pos >= s.size() || s[pos] != ':') goto zone;  // no seconds, so no fraction
        ++pos;
        if (!Digits(s, pos, 2, second)) return std::nullopt;
    }
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        // Seven digits make ticks; digits past the seventh are dropped.
        static constexpr std::int64_t scale[8] = {10'000'000, 1'000'000, 100'000, 10'000,
                                                  1'000,      100,       10,      1};
        std::size_t start = pos, digits = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            if (digits < 7) fraction = fraction * 10 + (s[pos] - '0'), ++digits;
            ++pos;
        }
        if (pos == start) return std::nullopt;
        // ".25" gives fraction 25 and digits 2; times scale[2], 100000, that is 2500000 ticks.
        fraction *= scale[digits];
    }
zone:
    DateTimeKind kind = DateTimeKind::Unspecified;
    std::optional<int> offsetMinutes;
    if (pos < s.size() && s[pos] == 'Z') {
        ++pos;
        kind = DateTimeKind::Utc;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        int sign = s[pos++] == '-' ? -1 : 1;
        int oh, om = 0;
        if (!Digits(s, pos, 2, oh)) return std::nullopt;
        // The minutes may follow with or without a colon, or be left out: +02:30, +0230 and +02
        // all pass.
        if (pos < s.size() && s[pos] == ':') ++pos;
        if (pos < s.size() && !Digits(s, pos, 2, om)) return std::nullopt;
        if (oh > 14 || om > 59) return std::nullopt;
        // The sign covers the minutes too: -03:30 is -210, not -150.
        offsetMinutes = sign * (oh * 60 + om);
        kind = DateTimeKind::Local;
    }
    if (pos != s.size()) return std::nullopt;
    // Four digits cannot exceed 9999 and no field can be negative, so only these bounds remain to
    // be tested.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::int64_t ticks = DaysFromCivil(year, month, day) * TicksPerDay +
                         (std::int64_t(hour) * 3600 + minute * 60 + second) * TicksPerSecond +
                         fraction;
    if (!offsetMinutes) return DateTime(ticks, kind);
    // An offset names an instant; it is shown on the machine's wall clock.
    std::int64_t utc = ticks - std::int64_t(*offsetMinutes) * kTicksPerMinute;
    // The DateTime constructor would clamp such an instant to another one without notice:
    // 0001-01-01T00:00:00+01:00 lies an hour before tick 0.
    if (utc < 0 || utc > MaxTicks) return std::nullopt;
    DateTime local = LocalFromUnixTicks(utc - UnixEpochTicks);
    // The same test for the shifted value: a valid instant can still fall outside the range on the
    // local wall clock.
    std::int64_t unclamped = utc + std::int64_t(local._offsetSeconds) * TicksPerSecond;
    if (unclamped < 0 || unclamped > MaxTicks) return std::nullopt;
    return local;
}

DateTime DateTime::ParseIso(std::string_view text) {
    if (auto d = TryParseIso(text)) return *d;
    // Shortened to 64 bytes, so a long text cannot flood the message.
    throw std::invalid_argument("'" + Escaped(text.substr(0, 64)) + "' is not a date-time");
}

}  // namespace engine
