// Free functions of the display normalizers: the display normalizer of each value category (the
// text an operator reads and types for a raw value), the getters of the shared instances behind
// it, and the time-code text of a nanosecond count.
//
// Every instance a getter hands out is shared and read-only. A fixed instance is built once per
// process, on its getter's first call, and comes as a non-counting reference; later calls build
// and allocate nothing. An instance whose parameters come from the arguments is kept in a cache
// per distinct argument and comes as a counting reference; a repeated request finds it with one
// lookup and allocates nothing. The getters may be called from any thread (first-use builds are
// guarded, the caches keep a mutex of their own); the category maps are filled under the same
// guard.
//
//   ConstControlPointValueNormalizerRef n = GetDisplayNormalizerForValueCategory(12, 7);
//   zorbel::uint32 flags = 0;
//   n()->Normalize(ControlPointValue(-6.0f), flags);            // "-6.0dB"
//   n()->Denormalize(ControlPointValue("6"), flags);            // -6.0f (a cut)
//   FormatNanosecondsAsTimeCode(1500000000, TIME_CODE_FORMAT_30FPS);   // "00:00:01:15.00"
#ifndef ORVACOMMON_NORM_COREDISPLAYNORMALIZERS_H
#define ORVACOMMON_NORM_COREDISPLAYNORMALIZERS_H

#include "norm/IControlPointValueNormalizer.h"
#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace orvacommon {

// ---- The display normalizer of a value category -----------------------------------------------

/** The shared display normalizer of a value category (0 to 118), or null for a category without
 *  one (0, 2, 29, 32, 39, 42, 45, 46, 56, 59, 65 to 67, 77, 112, anything above 118). The time-code
 *  format (0 to 8, above 8 taken as 8) matters only for category 30. Categories that share a row
 *  share an instance: 6 and 113; 7 and 83 to 86; 13 and 116; 24, 78 and 79; 48 and 49; 87, 88
 *  and 114. The delay and AVB path-name categories (24, 71, 72, 78, 79, 87, 88, 114) come as
 *  counting references to their getters' cached instances, all others as non-counting ones. */
ConstControlPointValueNormalizerRef GetDisplayNormalizerForValueCategory(zorbel::uint32 category,
                                                                         zorbel::uint32 timeCodeFormat);

/** The number of rows of the loudspeaker preset table (category 103; row 0 the all-pass entry)
 *  and of the loudspeaker model list (category 110). */
constexpr zorbel::uint32 kNumLoudspeakerPresets = 150;
constexpr zorbel::uint32 kNumLoudspeakerModels = 9;

// ---- Fixed instances --------------------------------------------------------------------------

/** Pan positions with the labels "L", "R" and "C". */
ConstControlPointValueNormalizerRef GetLeftRightPanDisplayNormalizer();
/** Crossfade positions with the labels "A", "B" and "C". */
ConstControlPointValueNormalizerRef GetABPanDisplayNormalizer();
/** EQ gain over -15..15 dB (narrow) or -18..18 dB. */
ConstControlPointValueNormalizerRef GetEQGainDisplayNormalizer(bool narrow);
/** EQ band types in a name style, clamped to 0..3. */
ConstControlPointValueNormalizerRef GetEQTypeDisplayNormalizer(zorbel::int32 style);
/** The ANZ5 measurement tap locations. */
ConstControlPointValueNormalizerRef GetANZ5LocationDisplayNormalizer();
/** Sample rates in the decimal form or in rounded kilohertz; key 73. */
ConstControlPointValueNormalizerRef GetSampleRateDisplayNormalizer(bool decimal);
/** AES clock sources; key 40. */
ConstControlPointValueNormalizerRef GetAESClockSourceDisplayNormalizer();
/** UDP stream output rates. */
ConstControlPointValueNormalizerRef GetUDPOutputRateDisplayNormalizer();
/** Delays in seconds without the unit, 0.2 s to 10 s. */
ConstControlPointValueNormalizerRef GetDefaultDelayDisplayNormalizer();
/** Delays of the room-acoustics processor. */
ConstControlPointValueNormalizerRef GetQREVERDelayDisplayNormalizer();
/** Wait and fade times, in the short form or not. */
ConstControlPointValueNormalizerRef GetWaitFadeDisplayNormalizer(bool shortForm);
/** Packed time codes with or without the time and the format name; key 40. */
ConstControlPointValueNormalizerRef GetMTCDisplayNormalizer(bool showTime, bool showFormat);
/** Frame counts at 30 frames per second; key 69. */
ConstControlPointValueNormalizerRef GetMTCCountDisplayNormalizer();
/** Zero-based indices shown one-based without prefix, largest index 31. */
ConstControlPointValueNormalizerRef GetIndexDisplayNormalizer();
/** Cue list and entry numbers; key 75. */
ConstControlPointValueNormalizerRef GetCueListEntryIDChordDisplayNormalizer();
/** "%.03f" over floats -1000..1000 (range enforced). */
ConstControlPointValueNormalizerRef GetThreeDecimalDisplayNormalizer();
/** Nanosecond times as time codes of a format (0 to 8; a larger one is the caller's mistake and
 *  gives format 8's instance); key 30. The nine instances are built together. */
ConstControlPointValueNormalizerRef GetNanosecondSMPTEDisplayNormalizer(zorbel::uint32 format);

// ---- Instances by argument --------------------------------------------------------------------

/** Preamp gains with a unit suffix: the fixed instances for "" (or null) and "dBu"; for any other
 *  suffix a new instance per call (counting reference) holding its own copy of the text, or null
 *  after the out-of-memory report. */
ConstControlPointValueNormalizerRef GetPreampGainDisplayNormalizer(const char* suffix);
/** Analog scales with a unit suffix: the fixed instances for "" (or null) and "dB", otherwise as
 *  GetPreampGainDisplayNormalizer. */
ConstControlPointValueNormalizerRef GetAnalogScaleDisplayNormalizer(const char* suffix);

/** Delays in units (DelayDisplayNormalizer) with or without the unit, from 0 (or -2 s when negative
 *  delays are allowed) to 2 s; cached per argument triple. Null after the out-of-memory report. */
ConstControlPointValueNormalizerRef GetDelayDisplayNormalizer(zorbel::uint32 units, bool showUnits, bool allowNegative);
/** AVB path names of at most maxEntries entries of two or three parts; cached per entry limit, one
 *  cache per part count. Null when memory ran out (not logged). */
ConstControlPointValueNormalizerRef GetTwoPartAVBPathNameDisplayNormalizer(zorbel::uint32 maxEntries);
ConstControlPointValueNormalizerRef GetThreePartAVBPathNameDisplayNormalizer(zorbel::uint32 maxEntries);

// ---- Texts ------------------------------------------------------------------------------------

/** The time-code text of a nanosecond time in a format (above 8 taken as 0), as the shared
 *  nanosecond display normalizer shows it; empty for INT64_MAX (no time). */
zorbel::String FormatNanosecondsAsTimeCode(zorbel::int64 nanoseconds, zorbel::uint32 format);

}  // namespace orvacommon

#endif
