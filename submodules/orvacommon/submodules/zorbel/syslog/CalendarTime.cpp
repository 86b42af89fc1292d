/*
 * Converts between microsecond counts since 1970 and calendar fields, and turns times and
 * intervals into text. CalendarTime counts months and days of the month from zero, while printed
 * dates count both from one, so the code adds or subtracts one at each crossing. FormatTimestamp
 * goes through MicrosToCalendarTime, whereas FormatTimeInterval works on the number alone and
 * calls itself for further clauses. The functions that take a microsecond count test for kNever
 * before doing any arithmetic.
 */
#include "syslog/CalendarTime.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zorbel {

namespace {

constexpr const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};
constexpr const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};

constexpr const char* kNeverTimestamp = "(never)";
constexpr const char* kTimestampFormat = "%02i/%02i/%02i %02i:%02i:%02i";
constexpr const char* kForeverInterval = "forever";
constexpr const char* kIntervalClauseFormat = "%llu %s%s";
constexpr const char* kClauseSeparator = ", ";

int32 Clamp(int32 v, int32 lo, int32 hi) { return (v < lo) ? lo : ((v > hi) ? hi : v); }

String Formatted(const char* format, int32 value) {
  char buf[32];
  snprintf(buf, sizeof(buf), format, value);
  return String(buf);
}

}  // namespace

// ---- Conversions ---------------------------------------------------------------------------------

status_t MicrosToCalendarTime(uint64 micros, CalendarTime& out, uint32 timeType) {
  if (micros == kNever) return kBadArgument;
  const time_t seconds = time_t(micros / 1000000);
  struct tm fields;
  const bool ok = (timeType == kTimeTypeUTC) ? (localtime_r(&seconds, &fields) != nullptr)
                                             : (gmtime_r(&seconds, &fields) != nullptr);
  if (!ok) return OSErrorStatus();
  // tm_mon is zero-based already but tm_mday is not: 5 March 2024 is stored as year 2024, month 2,
  // day 4. The microseconds within the second bypass struct tm, which has no field for them.
  out = CalendarTime(fields.tm_year + 1900, fields.tm_mon, fields.tm_mday - 1, fields.tm_wday, fields.tm_hour,
                     fields.tm_min, fields.tm_sec, int32(micros % 1000000));
  return kOK;
}

status_t CalendarTimeToMicros(const CalendarTime& c, uint64& outMicros, uint32 timeType) {
  // The weekday is left out because mktime and timegm ignore it. They also carry out-of-range
  // fields over, so a zero-based month of 12 becomes January of the next year.
  struct tm fields = {};
  fields.tm_year = c.GetYear() - 1900;
  fields.tm_mon = c.GetMonth();
  fields.tm_mday = c.GetDayOfMonth() + 1;
  fields.tm_hour = c.GetHour();
  fields.tm_min = c.GetMinute();
  fields.tm_sec = c.GetSecond();
  fields.tm_isdst = -1;  // let the time-zone rules decide
  // Cleared so that an error number left by an earlier call is not reported below; if the
  // conversion sets none, EOVERFLOW is used.
  errno = 0;
  const time_t seconds = (timeType == kTimeTypeUTC) ? mktime(&fields) : timegm(&fields);
  if (seconds < 0) {
    // Before 1970 (or unrepresentable): no microsecond count since 1970 can hold it.
    return OSErrorStatus(errno ? errno : EOVERFLOW);
  }
  // The part below a second is cut to whole milliseconds: 123456 microseconds becomes 123000.
  outMicros = uint64(seconds) * 1000000 + uint64(c.GetMicrosecond() / 1000) * 1000;
  return kOK;
}

// ---- Token expansion ------------------------------------------------------------------------------

String CalendarTime::ExpandTokens(const String& pattern) const {
  if (pattern.IndexOf('%') < 0) return pattern;

  String s = pattern;
  // "%%" goes first, so that a doubled percent sign followed by Y still ends as the year.
  s.Replace("%%", "%");
  // These three expand into other tokens, so they must come before the single-field replacements.
  // For 5 March 2024 at 14:05:09, %f ends as 2024-03-05_14h05m09.
  s.Replace("%T", "%Q %D %Y %h:%m:%s");
  s.Replace("%t", "%Y/%M/%D %h:%m:%s");
  s.Replace("%f", "%Y-%M-%D_%hh%mm%s");
  s.Replace("%Y", Formatted("%i", mYear));
  s.Replace("%M", Formatted("%02i", mMonth + 1));
  // Clamped because the month indexes a fixed table: 12 gives December instead of a read past the
  // end.
  s.Replace("%Q", kMonthNames[Clamp(mMonth, 0, 11)]);
  s.Replace("%D", Formatted("%02i", mDayOfMonth + 1));
  s.Replace("%d", Formatted("%02i", mDayOfMonth + 1));
  s.Replace("%W", Formatted("%02i", mDayOfWeek + 1));
  s.Replace("%w", Formatted("%02i", mDayOfWeek + 1));
  s.Replace("%q", kDayNames[Clamp(mDayOfWeek, 0, 6)]);
  s.Replace("%h", Formatted("%02i", mHour));
  s.Replace("%m", Formatted("%02i", mMinute));
  s.Replace("%s", Formatted("%02i", mSecond));
  s.Replace("%x", Formatted("%06i", mMicrosecond));
  // Checked first so that rand() is called only for patterns that need it.
  if (s.IndexOf("%r") >= 0) {
    const uint64 r = (uint64(uint32(rand())) << 32) | uint64(uint32(rand()));
    char buf[32];
    snprintf(buf, sizeof(buf), "%llu", static_cast<unsigned long long>(r));
    s.Replace("%r", buf);
  }
  return s;
}

// ---- Time texts ------------------------------------------------------------------------------------

String FormatTimestamp(uint64 micros, uint32 timeType) {
  if (micros == kNever) return String(kNeverTimestamp);
  CalendarTime c;
  // A time that cannot be converted gives an empty text.
  if (MicrosToCalendarTime(micros, c, timeType).IsError()) return String();
  char buf[128];
  snprintf(buf, sizeof(buf), kTimestampFormat, c.GetYear(), c.GetMonth() + 1, c.GetDayOfMonth() + 1, c.GetHour(),
           c.GetMinute(), c.GetSecond());
  return String(buf);
}

// Takes the largest unit that fits and hands the leftover to a recursive call with one clause
// fewer. With maxClauses 2 and a precision of 0, 3661000000 gives "1 hour, 1 minute", and
// *optIsAccurate is false because one second was dropped. A maxClauses of 0 still yields one
// clause.
String FormatTimeInterval(uint64 micros, uint32 maxClauses, uint64 minPrecisionMicros, bool* optIsAccurate,
                          bool roundUp) {
  if (micros == kNever) return String(kForeverInterval);

  struct Unit {
    uint64 mMicros;
    const char* mName;
  };
  static constexpr uint64 kDay = 86400000000ull;
  // Must stay in ascending order, because the search below keeps the last unit that fits. Months
  // are a flat 30 days and years 365, so 360 days reads as "12 months".
  static constexpr Unit kUnits[] = {
      {1, "microsecond"}, {1000, "millisecond"}, {1000000, "second"}, {60000000, "minute"}, {3600000000ull, "hour"},
      {kDay, "day"},      {7 * kDay, "week"},    {30 * kDay, "month"}, {365 * kDay, "year"},
  };

  size_t u = 0;  // the largest unit not above the interval; microseconds for 0 and 1
  for (size_t i = 0; i < sizeof(kUnits) / sizeof(kUnits[0]); i++)
    if (kUnits[i].mMicros <= micros) u = i;
  const Unit& unit = kUnits[u];
  uint64 quotient = micros / unit.mMicros;
  const uint64 leftover = micros % unit.mMicros;

  const bool moreClauses = (leftover > minPrecisionMicros) && (maxClauses > 1);
  if (!moreClauses) {
    // Half a unit or more rounds up, so 90 seconds in one clause reads "2 minutes". The leftover >
    // 0 test matters for microseconds, where half a unit is 0 in integer division and every count
    // would otherwise gain one.
    if (roundUp && leftover >= unit.mMicros / 2 && leftover > 0) quotient++;
    if (optIsAccurate) *optIsAccurate = (leftover == 0);
  }

  char buf[128];
  snprintf(buf, sizeof(buf), kIntervalClauseFormat, static_cast<unsigned long long>(quotient), unit.mName,
           (quotient == 1) ? "" : "s");
  String ret(buf);
  if (moreClauses) {
    ret += kClauseSeparator;
    // Rounding is switched off for the later clauses, so a text of several clauses is cut short,
    // not rounded. The last clause sets *optIsAccurate.
    ret += FormatTimeInterval(leftover, maxClauses - 1, minPrecisionMicros, optIsAccurate, false);
  }
  return ret;
}

}  // namespace zorbel
