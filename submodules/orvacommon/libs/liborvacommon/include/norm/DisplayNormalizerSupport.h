// Helpers that the display and value-parse normalizers share: reading numbers out of typed text
// the way an operator expects (leading blanks skipped, the first number read, no number giving 0,
// out-of-range numbers saturated rather than undefined), building a display text with a printf
// format, and appending preset lists.
//
// Pure functions of their arguments; any thread may call them.
#ifndef ORVACOMMON_NORM_DISPLAYNORMALIZERSUPPORT_H
#define ORVACOMMON_NORM_DISPLAYNORMALIZERSUPPORT_H

#include "controlpoints/ControlPointValue.h"
#include "support/ZorbelSupport.h"
#include "util/Queue.h"
#include "util/String.h"

namespace orvacommon {

/** "Read as a decimal integer": white space skipped, an optional sign, then decimal digits up to the
 *  first other character; 0 without digits (or for a null text). Saturates at the int64 limits. */
zorbel::int64 ReadDecimalInteger(const char* text);

/** ReadDecimalInteger saturated at the int32 limits (atoi's reading without its undefined cases). */
zorbel::int32 ReadDecimalInt32(const char* text);

/** "Read as a decimal number": as ReadDecimalInteger for a floating-point number (a fraction and an
 *  exponent allowed). "nan" and texts without a number read as 0.0. */
double ReadDecimalNumber(const char* text);

/** The first decimal digit of the text, or its terminator when it has none. */
const char* SkipToFirstDigit(const char* text);

/** The value truncated toward zero, saturated at the int64 limits; NaN gives 0. */
zorbel::int64 TruncateToInt64(double value);

/** The value rounded half away from zero, saturated at the int64 limits; NaN gives 0. */
zorbel::int64 RoundToInt64(double value);

/** The entry of the table nearest to value; of two as near, the earlier. count must be 1 or more. */
zorbel::int32 NearestOf(zorbel::int64 value, const zorbel::int32* table, zorbel::uint32 count);

/** A string value of the printf-formatted text, built in a zeroed 256-byte buffer (longer texts are
 *  cut there; no display text comes near it). */
ControlPointValue FormattedText(const char* format, ...) __attribute__((format(printf, 1, 2)));

/** The string payload of a value, or the empty text for a value that holds no string. */
const zorbel::String& TextOf(const ControlPointValue& value);

/** The display text of an enumeration: for an int32 from 0 to count - 1 its name, for another
 *  int32 "???", for another value unset. */
ControlPointValue NameOfIndex(const ControlPointValue& raw, const char* const* names, zorbel::uint32 count);

/** The typing filter of the decimal fields: appends a typed "." to a text that holds none and
 *  answers true; false (text unchanged) for any other key or a second ".". */
bool AppendFirstDecimalPoint(zorbel::String& editText, const zorbel::String& typedKey);

/** Appends the first count values (int32 or float items); an append that fails stops the list with
 *  "Out of Memory". */
zorbel::status_t AppendPresetValues(zorbel::Queue<ControlPointValue>& values, const zorbel::int32* items,
                                    zorbel::uint32 count);
zorbel::status_t AppendPresetValues(zorbel::Queue<ControlPointValue>& values, const float* items, zorbel::uint32 count);

/** Appends the int32 values 0 to count - 1, stopping with "Out of Memory" at a failed append. */
zorbel::status_t AppendIndexPresetValues(zorbel::Queue<ControlPointValue>& values, zorbel::uint32 count);

/** How many of available presets fit before the list holds limit values (0 when it already does):
 *  the rule of the lists that stop "as soon as the list holds as many values as the limit". */
zorbel::uint32 PresetRoomBelowLimit(const zorbel::Queue<ControlPointValue>& values, zorbel::uint32 limit,
                                    zorbel::uint32 available);

}  // namespace orvacommon

#endif
