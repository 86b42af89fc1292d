/*
 * Expands patterns from a calendar time, converts microsecond counts to calendar fields and back,
 * and prints timestamps and intervals, mostly from tables of cases. Where a zone could change the
 * result, the test sets TZ itself, so the host's own zone does not matter. The conversions start
 * from one known instant late in the evening, where a shift of two hours also changes the day and
 * the weekday.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "support/ScopedEnvironment.h"
#include "syslog/CalendarTime.h"

using namespace zorbel;

namespace {

constexpr uint64 kKnownMicros = 1772667423123456ull;  // Wednesday 2026-03-04 23:37:03.123456 UTC

}  // namespace

TEST(CalendarTime, TokenExpansion) {
  // Month and day of month count from 0, and the weekday counts from Sunday as 0, so 2, 4, 4 means
  // March, the 5th, Thursday.
  const CalendarTime t(2026, 2, 4, 4, 9, 5, 7, 42);  // Thursday 5 March 2026, 09:05:07.000042
  struct Case {
    CalendarTime time;
    const char* pattern;
    const char* expected;
  };
  // In the last two rows month and weekday are out of range and are held to the nearest valid
  // name: 14 gives December, 9 Saturday, -3 January and -1 Sunday.
  const Case cases[] = {
      {t, "%Y-%M-%D", "2026-03-05"},
      {t, "%%", "%"},
      {t, "%%Y", "2026"},  // the doubled sign goes first, then the year
      {t, "%f.log", "2026-03-05_09h05m07.log"},
      {t, "%t", "2026/03/05 09:05:07"},
      {t, "%T", "March 05 2026 09:05:07"},
      {t, "%d %W %w %q %x", "05 05 05 Thursday 000042"},
      {t, "no tokens at all", "no tokens at all"},
      {CalendarTime(2026, 14, 0, 9, 0, 0, 0, 0), "%Q %q", "December Saturday"},
      {CalendarTime(2026, -3, 0, -1, 0, 0, 0, 0), "%Q %q", "January Sunday"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.time.ExpandTokens(c.pattern).GetChars(), c.expected) << c.pattern;

  const String random = t.ExpandTokens("%r/%r");
  const std::string r = random.GetChars();
  const size_t slash = r.find('/');
  // Has to end the test on failure: with npos, both substr calls below would return the whole text
  // and compare equal.
  ASSERT_NE(slash, std::string::npos);
  EXPECT_EQ(r.substr(0, slash), r.substr(slash + 1));  // one number for the whole pattern
  EXPECT_EQ(r.substr(0, slash).find_first_not_of("0123456789"), std::string::npos) << r;
}

TEST(CalendarTime, MicrosToFieldsAndBack) {
  struct Case {
    const char* zone;
    uint32 timeType;
    CalendarTime expected;
  };
  // POSIX TZ offsets count westward, so the minus in ZZZ-2 puts the zone ahead of UTC: 23:37 on
  // the 4th becomes 01:37 on the 5th.
  const Case cases[] = {
      {"UTC", kTimeTypeLocal, CalendarTime(2026, 2, 3, 3, 23, 37, 3, 123456)},
      {"UTC", kTimeTypeUTC, CalendarTime(2026, 2, 3, 3, 23, 37, 3, 123456)},
      {"ZZZ-2", kTimeTypeUTC, CalendarTime(2026, 2, 4, 4, 1, 37, 3, 123456)},  // two hours east: Thursday
      {"ZZZ-2", kTimeTypeLocal, CalendarTime(2026, 2, 3, 3, 23, 37, 3, 123456)},  // no conversion
  };
  for (const Case& c : cases) {
    testsupport::ScopedEnvironment zone;
    zone.Set("TZ", c.zone);
    CalendarTime got;
    ASSERT_EQ(MicrosToCalendarTime(kKnownMicros, got, c.timeType), kOK);
    EXPECT_TRUE(got == c.expected) << c.zone << " " << c.timeType << ": " << got.GetYear() << "/" << got.GetMonth()
                                   << "/" << got.GetDayOfMonth() << " " << got.GetHour();
    uint64 back = 0;
    ASSERT_EQ(CalendarTimeToMicros(got, back, c.timeType), kOK);
    EXPECT_EQ(back, kKnownMicros - 456) << c.zone;  // cut to whole milliseconds
  }
  CalendarTime unused;
  EXPECT_EQ(MicrosToCalendarTime(kNever, unused), kBadArgument);

  uint64 firstSecond = 0;
  ASSERT_EQ(CalendarTimeToMicros(CalendarTime(1970, 0, 0, 4, 0, 0, 0, 999999), firstSecond, kTimeTypeLocal), kOK);
  // The fraction is cut, not rounded: rounding 999999 to milliseconds would give 1000000.
  EXPECT_EQ(firstSecond, 999000u);
  // 31 December 1969 lies before the epoch, which an unsigned count cannot express, so an error is
  // expected.
  EXPECT_TRUE(CalendarTimeToMicros(CalendarTime(1969, 11, 30, 0, 0, 0, 0, 0), firstSecond, kTimeTypeLocal).IsError());
}

TEST(CalendarTime, Timestamps) {
  testsupport::ScopedEnvironment zone;
  zone.Set("TZ", "UTC");
  EXPECT_STREQ(FormatTimestamp(kKnownMicros).GetChars(), "2026/03/04 23:37:03");
  EXPECT_STREQ(FormatTimestamp(0, kTimeTypeLocal).GetChars(), "1970/01/01 00:00:00");
  EXPECT_STREQ(FormatTimestamp(kNever).GetChars(), "(never)");
}

TEST(CalendarTime, TimeIntervals) {
  constexpr uint64 kSecond = 1000000, kMinute = 60 * kSecond, kHour = 60 * kMinute, kDay = 24 * kHour;
  struct Case {
    uint64 micros;
    uint32 maxClauses;
    uint64 precision;
    bool roundUp;
    const char* expected;
    bool accurate;
  };
  // Units have fixed lengths, a year of 365 days and a month of 30, so 396 days read as 1 year, 1
  // month, 1 day. Rounding up takes a leftover of at least half the last unit: 1.5 hours become 2
  // hours, and one microsecond less stays at 1 hour.
  const Case cases[] = {
      {kHour + 2 * kMinute + 3 * kSecond, 0xFFFFFFFF, 0, false, "1 hour, 2 minutes, 3 seconds", true},
      {kHour + kHour / 2, 1, 0, true, "2 hours", false},
      {kHour + kHour / 2, 1, 0, false, "1 hour", false},
      {kHour + kHour / 2 - 1, 1, 0, true, "1 hour", false},
      {0, 0xFFFFFFFF, 0, false, "0 microseconds", true},
      {1, 0xFFFFFFFF, 0, true, "1 microsecond", true},
      {1500, 0xFFFFFFFF, 500, false, "1 millisecond", false},  // a leftover within the precision ends it
      {1501, 0xFFFFFFFF, 500, false, "1 millisecond, 501 microseconds", true},
      {8 * kDay, 0xFFFFFFFF, 0, false, "1 week, 1 day", true},
      {365 * kDay + 31 * kDay, 0xFFFFFFFF, 0, false, "1 year, 1 month, 1 day", true},
      {2 * kMinute + 40 * kSecond, 2, 0, true, "2 minutes, 40 seconds", true},
      {kNever, 1, 0, false, "forever", true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a call that leaves the flag unwritten fails
    // the check.
    bool accurate = !c.accurate;
    EXPECT_STREQ(FormatTimeInterval(c.micros, c.maxClauses, c.precision, &accurate, c.roundUp).GetChars(), c.expected)
        << c.micros;
    if (c.micros != kNever) {
      EXPECT_EQ(accurate, c.accurate) << c.micros;
    }
  }
}
