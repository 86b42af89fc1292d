// Shared arithmetic and text pieces of the multitrack deck model: the fader law through which
// envelope levels are interpolated, the play duration of an entry, and the checksum and text
// pieces that the deck, its entries and their envelopes have in common.
//
// Deck times are int64 nanoseconds, INT64_MAX meaning never or infinite; levels are float dB.
//
// Pure functions; any thread may call them.
#ifndef ORVACOMMON_DB_FREEREELSUTILITYFUNCTIONS_H
#define ORVACOMMON_DB_FREEREELSUTILITYFUNCTIONS_H

#include <cstddef>
#include <cstdint>

#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace orvacommon {

// ---- Time arithmetic ----------------------------------------------------------------------------
// Deck times meet INT64_MAX ("never") and values straight from archives, so sums, differences and
// products of them saturate at the int64 range instead of wrapping.

inline zorbel::int64 SaturatingAdd(zorbel::int64 a, zorbel::int64 b) {
  zorbel::int64 sum;
  if (__builtin_add_overflow(a, b, &sum)) return (b > 0) ? INT64_MAX : INT64_MIN;
  return sum;
}

inline zorbel::int64 SaturatingSubtract(zorbel::int64 a, zorbel::int64 b) {
  zorbel::int64 difference;
  if (__builtin_sub_overflow(a, b, &difference)) return (b < 0) ? INT64_MAX : INT64_MIN;
  return difference;
}

inline zorbel::int64 SaturatingMultiply(zorbel::int64 a, zorbel::int64 b) {
  zorbel::int64 product;
  if (__builtin_mul_overflow(a, b, &product)) return ((a > 0) == (b > 0)) ? INT64_MAX : INT64_MIN;
  return product;
}

// ---- Fader law ----------------------------------------------------------------------------------

/** The fader position (0 at the bottom to 1000 at +10 dB) of a level in dB, piecewise linear:
 *  steeper travel per dB near unity gain, -100 dB and below at the bottom. Single-precision, as
 *  the system computes it, so interpolated levels match the system's. */
float LevelToFaderPosition(float levelDB);

/** The inverse of LevelToFaderPosition, limited to -100 .. +10 dB. */
float FaderPositionToLevel(float position);

// ---- Play duration ------------------------------------------------------------------------------

/** The time an entry plays: the part before the loop, loopCount passes of loopLength (each pass
 *  after the first overlapping the one before by the crossfade, at most half a pass), and the part
 *  after the loop. A negative loopCount loops forever (INT64_MAX when there is a loop to repeat);
 *  0 plays no pass and crossfades the two parts into each other. Integer division truncates toward
 *  zero; sums that pass the int64 range give INT64_MAX. */
zorbel::int64 GetFreeReelsEntryPlayDuration(zorbel::int64 loopStart, zorbel::int64 crossfade, zorbel::int64 loopCount,
                                            zorbel::int64 loopLength, zorbel::int64 afterLoopLength);

// ---- Checksum pieces ----------------------------------------------------------------------------

/** MurmurHash2 (seed 0) of the value's 8 little-endian bytes. */
zorbel::uint32 ChecksumOfInt64(zorbel::int64 value);
/** MurmurHash2 (seed 0) of the value's 4 little-endian bytes, -0.0 counted as 0.0 so that equal
 *  levels give equal sums. */
zorbel::uint32 ChecksumOfFloat(float value);
/** MurmurHash2 (seed 0) of the text's bytes, terminator excluded. */
zorbel::uint32 ChecksumOfText(const zorbel::String& text);

// ---- Text pieces --------------------------------------------------------------------------------

/** The printf-style format filled in; for the bounded one-line pieces of the deck texts (longer
 *  results are cut at 255 characters). */
zorbel::String FormatFreeReelsText(const char* format, ...) __attribute__((format(printf, 1, 2)));

/** What the texts show for a numbered choice without a name. */
inline constexpr char kFreeReelsUnknownChoiceText[] = "???";

/** The name of a numbered choice: names[index], or kFreeReelsUnknownChoiceText for a number
 *  without a name (outside the table, or a null entry). */
template <size_t N>
const char* FreeReelsChoiceName(const char* const (&names)[N], zorbel::int64 index) {
  return ((index >= 0) && (index < zorbel::int64(N)) && names[index]) ? names[index] : kFreeReelsUnknownChoiceText;
}

/** A level as "+1.5dB" / "-6.0dB", or "-inf" at -90 dB and below. */
zorbel::String FreeReelsLevelText(float levelDB);

/** The time as time-code text ("00:00:01.48000"; "-" before a negative time, empty for INT64_MAX)
 *  in a time-code format without frames (0 to 2); the deck texts use format 2 (96 kHz samples),
 *  FREE_REELS_TEXT_TIME_CODE_FORMAT. */
zorbel::String FreeReelsTimeText(zorbel::int64 nanos, zorbel::uint32 timeCodeFormat);

/** The time-code format of the times in the deck, entry and envelope texts. */
constexpr zorbel::uint32 FREE_REELS_TEXT_TIME_CODE_FORMAT = 2;

}  // namespace orvacommon

#endif
