// zorbel::CalendarTime: a moment as calendar fields, and the conversions and time texts built on it.
//
// The time-type argument says how a microsecond count relates to the calendar fields:
// kTimeTypeUTC (0): the count is universal time and the fields are the machine's local time (the
// current time-zone rules apply); kTimeTypeLocal (1): no time-zone conversion at all.
// Plain values and pure functions (apart from the time-zone rules and "%r"); any thread may use them.
#ifndef ZORBEL_SYSLOG_CALENDARTIME_H
#define ZORBEL_SYSLOG_CALENDARTIME_H

#include "support/ZorbelSupport.h"
#include "system/TimeUtilityFunctions.h"
#include "util/String.h"

namespace zorbel {

class CalendarTime {
 public:
  /** All fields 0. */
  CalendarTime() : CalendarTime(0, 0, 0, 0, 0, 0, 0, 0) {}
  CalendarTime(int32 year, int32 month, int32 dayOfMonth, int32 dayOfWeek, int32 hour, int32 minute, int32 second,
               int32 microsecond)
      : mYear(year), mMonth(month), mDayOfMonth(dayOfMonth), mDayOfWeek(dayOfWeek), mHour(hour), mMinute(minute),
        mSecond(second), mMicrosecond(microsecond) {}

  /** For example 2026. */
  int32 GetYear() const { return mYear; }
  /** 0 = January. */
  int32 GetMonth() const { return mMonth; }
  /** 0 = the first of the month. */
  int32 GetDayOfMonth() const { return mDayOfMonth; }
  /** 0 = Sunday. */
  int32 GetDayOfWeek() const { return mDayOfWeek; }
  int32 GetHour() const { return mHour; }
  int32 GetMinute() const { return mMinute; }
  int32 GetSecond() const { return mSecond; }
  /** 0 to 999999. */
  int32 GetMicrosecond() const { return mMicrosecond; }

  bool operator==(const CalendarTime& o) const {
    return mYear == o.mYear && mMonth == o.mMonth && mDayOfMonth == o.mDayOfMonth && mDayOfWeek == o.mDayOfWeek &&
           mHour == o.mHour && mMinute == o.mMinute && mSecond == o.mSecond && mMicrosecond == o.mMicrosecond;
  }
  bool operator!=(const CalendarTime& o) const { return !(*this == o); }

  /** The pattern with its tokens replaced by this time's values: %% % (first), %T, %t and %f (each
   *  a combination of the following), %Y year, %M month (01-12), %Q month name, %D and %d day of the
   *  month (01-31), %W and %w day of the week (01-07), %q day name, %h hour, %m minute, %s second,
   *  %x microsecond (6 digits), %r a random 64-bit number (the same one for every %r). A pattern
   *  without "%" comes back unchanged. */
  String ExpandTokens(const String& pattern) const;

 private:
  int32 mYear;
  int32 mMonth;
  int32 mDayOfMonth;
  int32 mDayOfWeek;
  int32 mHour;
  int32 mMinute;
  int32 mSecond;
  int32 mMicrosecond;
};

/** Splits microseconds since 1970 into calendar fields. kNever answers kBadArgument; a failed
 *  conversion the operating-system status. */
status_t MicrosToCalendarTime(uint64 micros, CalendarTime& out, uint32 timeType = kTimeTypeUTC);

/** The reverse; the microsecond field is cut to whole milliseconds (the result is a multiple of
 *  1000). The day-of-week field is ignored. */
status_t CalendarTimeToMicros(const CalendarTime& fields, uint64& outMicros, uint32 timeType = kTimeTypeUTC);

/** "YYYY/MM/DD hh:mm:ss" (for example 2026/12/13 23:17:03); "(never)" for kNever; empty when the
 *  conversion fails. */
String FormatTimestamp(uint64 micros, uint32 timeType = kTimeTypeUTC);

/** An interval in words, largest unit first: "1 hour, 2 minutes, 3 seconds". At most maxClauses
 *  clauses; a leftover of at most minPrecisionMicros ends the text. With roundUp a dropped leftover
 *  of half the last unit or more counts one more of it. optIsAccurate (when not null) is set true
 *  when nothing was dropped. kNever gives "forever". */
String FormatTimeInterval(uint64 micros, uint32 maxClauses = 0xFFFFFFFF, uint64 minPrecisionMicros = 0,
                          bool* optIsAccurate = nullptr, bool roundUp = false);

}  // namespace zorbel

#endif
