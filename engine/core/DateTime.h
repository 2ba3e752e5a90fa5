#pragma once
// A point in time as 100-ns ticks from 0001-01-01T00:00:00, with a kind: universal, local
// (wall-clock time of the machine's time zone) or unspecified.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class DateTimeKind { Unspecified, Utc, Local };

class DateTime {
public:
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerDay = TicksPerSecond * 86'400;
    // 9999-12-31T23:59:59.9999999
    static constexpr std::int64_t MaxTicks = 3'652'059 * TicksPerDay - 1;
    // Ticks of 1970-01-01T00:00:00.
    static constexpr std::int64_t UnixEpochTicks = 719'162 * TicksPerDay;

    // The minimum date-time: 0001-01-01T00:00:00, unspecified.
    constexpr DateTime() = default;
    // Ticks are clamped to [0, MaxTicks].
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // From calendar fields; throws std::invalid_argument for fields out of range.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             std::int64_t subSecondTicks = 0, DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime MinValue() { return DateTime(); }
    static DateTime MaxValue() { return DateTime(MaxTicks); }
    static DateTime Now();     // local
    static DateTime UtcNow();  // universal
    static DateTime FromUnixSeconds(std::int64_t seconds, DateTimeKind kind = DateTimeKind::Utc);

    std::int64_t Ticks() const { return _ticks; }
    DateTimeKind Kind() const { return _kind; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return int(_ticks / (TicksPerSecond * 3600) % 24); }
    int Minute() const { return int(_ticks / (TicksPerSecond * 60) % 60); }
    int Second() const { return int(_ticks / TicksPerSecond % 60); }
    int Millisecond() const { return int(_ticks / 10'000 % 1000); }
    std::int64_t SubSecondTicks() const { return _ticks % TicksPerSecond; }

    // Offset of this time from universal time in minutes: the machine's zone at that instant
    // for a local time, 0 otherwise.
    int OffsetMinutes() const;

    DateTime ToUniversalTime() const;  // unspecified counts as local, as for a wall clock
    DateTime ToLocalTime() const;      // unspecified counts as universal
    // Seconds since 1970-01-01T00:00:00 UTC.
    std::int64_t ToUnixSeconds() const;

    DateTime AddTicks(std::int64_t ticks) const { return DateTime(_ticks + ticks, _kind); }
    DateTime AddSeconds(double seconds) const;

    // yyyy-MM-ddTHH:mm:ss, then "." and up to seven fraction digits without trailing zeros
    // when there is a fraction, then "Z", the local offset "+hh:mm", or nothing, by kind.
    std::string ToIsoString() const;
    // Writes the same text to `out` (at most 33 characters) and returns the length.
    std::size_t WriteIso(char* out) const;
    // The general date-and-time form of the game's culture: M/d/yyyy h:mm:ss AM|PM.
    std::string ToGeneralString() const;

    // ISO 8601 text as ToIsoString writes it ("T" or " " between date and time, seconds and
    // fraction optional, any number of fraction digits). "Z" gives a universal time, an offset a
    // local time converted to the machine's zone, no zone an unspecified time. Parse throws
    // std::invalid_argument for other text.
    static std::optional<DateTime> TryParseIso(std::string_view text);
    static DateTime ParseIso(std::string_view text);

    // Same ticks and same kind.
    friend bool operator==(const DateTime& a, const DateTime& b) {
        return a._ticks == b._ticks && a._kind == b._kind;
    }
    friend bool operator<(const DateTime& a, const DateTime& b) { return a._ticks < b._ticks; }
    // Difference in ticks.
    friend std::int64_t operator-(const DateTime& a, const DateTime& b) {
        return a._ticks - b._ticks;
    }

private:
    static DateTime LocalFromUnixTicks(std::int64_t unixTicks);

    std::int64_t _ticks = 0;
    DateTimeKind _kind = DateTimeKind::Unspecified;
    // For local times made from an instant: the zone's offset in seconds then, so that writing
    // needs no look-up. INT32_MIN when not known.
    std::int32_t _offsetSeconds = INT32_MIN;
};

}  // namespace engine
