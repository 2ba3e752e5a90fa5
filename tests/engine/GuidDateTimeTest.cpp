/*
 * Checks identifiers and date-times through their written forms: texts are parsed, printed and
 * compared with literal tables, and the calendar is walked day by day against an independent
 * count. The Guid tests and the plain DateTime tests need no setup. Tests that depend on the local
 * zone use a fixture, which resets the engine's static state first and restores the zone
 * afterwards; they must call UseZone before making or reading local times.
 */
#include <gtest/gtest.h>

#include <compare>
#include <iterator>
#include <set>
#include <stdexcept>

#include "Harness.h"
#include "Zone.h"
#include "engine/core/DateTime.h"
#include "engine/core/Guid.h"

using engine::DateTime;
using engine::DateTimeKind;
using engine::Guid;

namespace {
// Sets the machine's zone for one test (ctest runs each test in its own process).
class DateTimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::ResetStaticState(); }
    // May be called several times in one test, as the offset test does to move between zones.
    void UseZone(const char* tz) { _zone.Use(tz); }
    void TearDown() override { _zone.Restore(); }

private:
    testing_support::ZoneOverride _zone;
};
}  // namespace

TEST(GuidTest, RandomAndEmptyForms) {
    EXPECT_EQ(Guid::Empty().ToString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(Guid().IsEmpty());
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        std::string s = Guid::NewGuid().ToString();
        ASSERT_EQ(s.size(), 36u);
        // Index 14 is the first digit of the third group (8 + 1 + 4 + 1), and index 19 below is
        // the first of the fourth.
        EXPECT_EQ(s[14], '4') << s;                                          // version 4
        EXPECT_NE(std::string("89ab").find(s[19]), std::string::npos) << s;  // RFC variant
        EXPECT_EQ(s.find_first_not_of("0123456789abcdef-"), std::string::npos) << s;
        seen.insert(s);
    }
    // The set drops duplicates, so a size of 64 means that no two identifiers were equal.
    EXPECT_EQ(seen.size(), 64u);
}

TEST(GuidTest, ParseForms) {
    const std::string text = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // Upper case, missing hyphens and a matching pair of braces or parentheses are accepted, and
    // each form prints as the plain lower-case text.
    const char* same[] = {
        "0f8fad5b-d9cb-469f-a165-70867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950E",
        "0f8fad5bd9cb469fa16570867728950e", "{0f8fad5b-d9cb-469f-a165-70867728950e}",
        "(0f8fad5b-d9cb-469f-a165-70867728950e)"};
    for (const char* s : same) EXPECT_EQ(Guid::Parse(s).ToString(), text) << s;
    // In order: empty, a digit short, a wrong separator, a non-hex digit, brackets that do not
    // match, and a digit too many.
    const char* bad[] = {"",
                         "0f8fad5b-d9cb-469f-a165-70867728950",
                         "0f8fad5b+d9cb-469f-a165-70867728950e",
                         "0g8fad5b-d9cb-469f-a165-70867728950e",
                         "{0f8fad5b-d9cb-469f-a165-70867728950e)",
                         "0f8fad5b-d9cb-469f-a165-70867728950e0"};
    for (const char* s : bad) EXPECT_THROW(Guid::Parse(s), std::invalid_argument) << s;
}

// The order is the bytes' from the first, so sorting identifiers sorts their written forms.
TEST(GuidTest, OrderFollowsTheWrittenForm) {
    // Keep this list strictly ascending, since the positions serve as the expected order. The pair
    // 00ffffff and 01000000 would swap if the first group were compared with its last byte first.
    const char* ascending[] = {
        "00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000001",
        "00000000-0000-0000-0000-0000000000ff", "00000000-0000-0000-0000-000000000100",
        "00ffffff-ffff-ffff-ffff-ffffffffffff", "01000000-0000-0000-0000-000000000000",
        "0f8fad5b-d9cb-469f-a165-70867728950e", "ffffffff-ffff-ffff-ffff-ffffffffffff"};
    const std::size_t n = std::size(ascending);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            Guid a = Guid::Parse(ascending[i]), b = Guid::Parse(ascending[j]);
            EXPECT_EQ(a <=> b, i <=> j) << ascending[i] << " ~ " << ascending[j];
            EXPECT_EQ(a == b, i == j);
            EXPECT_EQ(a < b, i < j);
        }
}

TEST(DateTimeTest, FieldsTicksAndText) {
    struct Case {
        DateTime value;
        const char* text;
    };
    // The seventh argument counts ticks of 100 ns, so 5'000'000 is half a second. Zeros at the end
    // of the fraction are dropped, and a whole second has no fraction at all. UTC values end in Z;
    // those given no kind have no suffix.
    const Case cases[] = {
        {DateTime(), "0001-01-01T00:00:00"},
        {DateTime(2026, 12, 22, 23, 5, 9), "2026-12-22T23:05:09"},
        {DateTime(2024, 2, 29, 0, 0, 0, 5'000'000, DateTimeKind::Utc), "2024-02-29T00:00:00.5Z"},
        {DateTime(2000, 1, 1, 12, 0, 0, 1, DateTimeKind::Utc), "2000-01-01T12:00:00.0000001Z"},
        {DateTime(1999, 12, 31, 23, 59, 59, 1'234'500), "1999-12-31T23:59:59.12345"},
        {DateTime::MaxValue(), "9999-12-31T23:59:59.9999999"},
        {DateTime::FromUnixSeconds(0), "1970-01-01T00:00:00Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.ToIsoString(), c.text);
        EXPECT_EQ(DateTime::ParseIso(c.text), c.value) << c.text;
    }
    DateTime d(2026, 3, 4, 5, 6, 7, 8'900'000);
    EXPECT_EQ(d.Year(), 2026);
    EXPECT_EQ(d.Month(), 3);
    EXPECT_EQ(d.Day(), 4);
    EXPECT_EQ(d.Hour(), 5);
    EXPECT_EQ(d.Minute(), 6);
    EXPECT_EQ(d.Second(), 7);
    // 8'900'000 ticks are 0.89 s, hence 890.
    EXPECT_EQ(d.Millisecond(), 890);
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
    // Hour 13 becomes 1 PM, and hour 0 below becomes 12 AM. Month, day and hour are not padded;
    // minutes and seconds are.
    EXPECT_EQ(DateTime(2026, 12, 22, 13, 5, 0).ToGeneralString(), "12/22/2026 1:05:00 PM");
    EXPECT_EQ(DateTime(2026, 1, 2, 0, 7, 0).ToGeneralString(), "1/2/2026 12:07:00 AM");
}

// Every day from 0001-01-01 to 9999-12-31: its fields make the same day again, and they count on
// one day at a time (month and year ends, leap days, century rules).
TEST(DateTimeTest, EveryDayOfTheCalendarRoundTrips) {
    // Dividing the last tick gives the index of the last day, counted from zero; one more gives
    // the number of days.
    const std::int64_t days = DateTime::MaxTicks / DateTime::TicksPerDay + 1;
    int y = 1, m = 1, d = 1;
    for (std::int64_t n = 0; n < days; ++n) {
        // The last tick of day n, where a conversion that rounds up would already show the next
        // day.
        const DateTime at(n * DateTime::TicksPerDay + DateTime::TicksPerDay - 1);
        if (at.Year() != y || at.Month() != m || at.Day() != d) {
            ADD_FAILURE() << "day " << n << ": " << at.ToIsoString() << ", expected " << y << "-"
                          << m << "-" << d;
            // Stops at the first wrong day, as one error would otherwise repeat over millions of
            // days.
            return;
        }
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        const int monthDays[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // Past the month's end the day returns to 1 and the month moves on; after December the
        // inner comma expression also advances the year and yields month 1.
        if (++d > monthDays[m - 1]) d = 1, m = m == 12 ? (++y, 1) : m + 1;
    }
    // The count has stepped once past 9999-12-31, which shows that the loop covered the whole
    // calendar.
    EXPECT_EQ(y, 10000);
    EXPECT_EQ(DateTime(1600, 2, 29, 23, 59, 59, 10).ToIsoString(), "1600-02-29T23:59:59.000001");
    EXPECT_EQ(DateTime(1900, 3, 1).ToIsoString(), "1900-03-01T00:00:00");
}

TEST(DateTimeTest, RejectsBadFieldsAndText) {
    EXPECT_THROW(DateTime(2023, 2, 29), std::invalid_argument);
    EXPECT_THROW(DateTime(0, 1, 1), std::invalid_argument);
    EXPECT_THROW(DateTime(2023, 1, 1, 24), std::invalid_argument);
    // The less obvious cases are a date without a time, an offset with only one digit, and the
    // last second of 9999 at -01:00, whose instant in UTC falls in the year 10000.
    const char* bad[] = {"",
                         "2026",
                         "2026-12-22",
                         "2026-12-22T",
                         "2026-13-01T00:00:00",
                         "2026-02-30T00:00:00",
                         "2026-12-22T25:00:00",
                         "2026-12-22T10:00:00X",
                         "2026-12-22T10:00:00.",
                         "2026-12-22T10:00:00+2",
                         "0000-01-01T00:00:00",
                         "9999-12-31T23:59:59-01:00",
                         "not a date"};
    for (const char* s : bad) EXPECT_THROW(DateTime::ParseIso(s), std::invalid_argument) << s;
}

TEST_F(DateTimeZoneTest, LocalTimesCarryTheZoneOffsetAtTheirInstant) {
    // POSIX zone texts count hours west of Greenwich as positive, so EST5 is -05:00 and IST-5:30
    // further down is +05:30. Daylight time here runs from the second Sunday of March to the first
    // of November.
    UseZone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(DateTime(2026, 1, 15, 12, 0, 0, 0, DateTimeKind::Local).ToIsoString(),
              "2026-01-15T12:00:00-05:00");
    EXPECT_EQ(DateTime(2026, 7, 15, 12, 0, 0, 0, DateTimeKind::Local).ToIsoString(),
              "2026-07-15T12:00:00-04:00");
    // An offset in the text names an instant, shown on this machine's wall clock.
    DateTime read = DateTime::ParseIso("2026-07-15T18:30:00+02:00");
    EXPECT_EQ(read.Kind(), DateTimeKind::Local);
    // 18:30 at +02:00 is 16:30 UTC, which is 12:30 in New York's summer time.
    EXPECT_EQ(read.ToIsoString(), "2026-07-15T12:30:00-04:00");
    EXPECT_EQ(read.ToUniversalTime().ToIsoString(), "2026-07-15T16:30:00Z");

    UseZone("IST-5:30");
    DateTime utc(2026, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(utc.ToLocalTime().ToIsoString(), "2026-01-01T05:30:00+05:30");
    EXPECT_EQ(utc.ToLocalTime().ToUniversalTime(), utc);

    // The same instant read again after the zone changed: the new zone's offset, not the one
    // kept from the read before.
    EXPECT_EQ(DateTime::ParseIso("2026-07-15T18:30:00+02:00").ToIsoString(),
              "2026-07-15T22:00:00+05:30");
    UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(DateTime::ParseIso("2026-07-15T18:30:00+02:00").ToIsoString(),
              "2026-07-15T18:30:00+02:00");
    // Going back to the first zone must bring back its offset as well.
    UseZone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(DateTime::ParseIso("2026-07-15T18:30:00+02:00").ToIsoString(),
              "2026-07-15T12:30:00-04:00");
}

TEST_F(DateTimeZoneTest, NowIsLocalWithTheMachineOffset) {
    // An offset that is negative and not a whole hour, so both the sign and the minutes of the
    // printed suffix are tested.
    UseZone("NST3:30NDT,M3.2.0,M11.1.0");
    // The two UTC readings enclose the local one, so the checks below need no tolerance for
    // elapsed time.
    DateTime before = DateTime::UtcNow();
    DateTime now = DateTime::Now();
    DateTime after = DateTime::UtcNow();
    EXPECT_EQ(now.Kind(), DateTimeKind::Local);
    time_t t = time(nullptr);
    struct tm tm {};
    localtime_r(&t, &tm);
    // The C library gives seconds east of UTC. Whether daylight time applies depends on the day
    // the test runs, so the expected suffix below is chosen from tm_isdst.
    EXPECT_EQ(now.OffsetMinutes(), tm.tm_gmtoff / 60);
    EXPECT_LE(before.Ticks(), now.ToUniversalTime().Ticks());
    EXPECT_LE(now.ToUniversalTime().Ticks(), after.Ticks());
    std::string text = now.ToIsoString();
    EXPECT_EQ(text.substr(text.size() - 6), tm.tm_isdst ? "-02:30" : "-03:30") << text;
}
