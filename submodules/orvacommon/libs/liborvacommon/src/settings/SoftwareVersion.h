// The library's software version as one comparable 64-bit number, its parser and the build stamp.
//
// Ticket toggles compare the local version against a threshold, so the packing puts the most
// significant part of a version in the top bits (bit 0 is the least significant):
//   bits  0..15  build day (days since 1970-01-01 of the build date)
//   bits 16..31  the number after " pv" in the version text
//   bit  32      1 unless the text contains "beta"
//   bits 33..40  fourth number, 41..48 third, 49..56 second (each its low 8 bits)
//   bits 57..63  first number (its low 7 bits)
//
//   ParseSoftwareVersionString("3.1.4 pv2 built 10/14/2021")   // 3, 1, 4, 0, pv 2, build day 18914
//
// Pure functions apart from the cached local version (one atomic word); any thread may call them.
#ifndef ORVACOMMON_SETTINGS_SOFTWAREVERSION_H
#define ORVACOMMON_SETTINGS_SOFTWAREVERSION_H

#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace orvacommon {

/** The library's version text. */
constexpr char kLibraryVersionString[] = "2.4.2";

/** Microseconds in one day: the unit of the build-day field. */
constexpr zorbel::int64 kMicrosPerDay = 86400000000LL;

/** The packed version of kLibraryVersionString, computed once: its four numbers, 3 in the pv field,
 *  bit 32 clear, and the build day of the build stamp (GetBuildTimeMicros) when the text names none. */
zorbel::uint64 GetLocalSoftwareVersion();

/** Packs a version text (case does not matter): up to four numbers separated by single dots,
 *  starting at the first digit (none: all four 0); after them " pv" and a number, "built " and a date
 *  month/day/year (taken at 00:00 local time; a date before 1970-01-01 or one that cannot be
 *  converted gives build day 0), and "beta". */
zorbel::uint64 ParseSoftwareVersionString(const zorbel::String& text);

/** Microseconds since 1970 of this library's build date and time stamps (local time); 0 when they
 *  cannot be read. */
zorbel::int64 GetBuildTimeMicros();

/** The same for given stamps in the compiler's form: a date "Mmm dd yyyy" (month word, day and year
 *  separated by blanks, for example "Oct 14 2021") and a time "hh:mm:ss". 0 when either has fewer
 *  than three parts, the month word names no month, or day, year or the conversion fail. */
zorbel::int64 ParseBuildTimeStamps(const char* dateStamp, const char* timeStamp);

}  // namespace orvacommon

#endif
