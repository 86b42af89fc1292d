// Free functions of the normalizer library: the normalizer of each value category and the getters
// behind it, the range clamp of the value-parsing normalizers, the sample-count conversion used
// for delay limits, and the text of a service-discovery port key.
//
// The category normalizers are shared: each is built and set up once per process, on its first
// request, and then only read (see SharedNormalizers.h). The getters of fixed instances may be
// called from any thread; the integer getters keep their instances in caches with a mutex of their
// own. Callers treat every instance as read-only.
//
//   ConstControlPointValueNormalizerRef n = GetNormalizerForValueCategory(12);   // a level in dB
//   zorbel::uint32 flags = 0;
//   n()->Normalize(ControlPointValue(0.0f), flags);     // about 0.735, the fader's 0 dB
//   n()->Denormalize(ControlPointValue(1.0f), flags);   // 10.0f
//
// The other functions are pure functions of their arguments.
#ifndef ORVACOMMON_NORM_CORENORMALIZERS_H
#define ORVACOMMON_NORM_CORENORMALIZERS_H

#include "controlpoints/ControlPointValue.h"
#include "norm/IControlPointValueNormalizer.h"
#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace orvacommon {

// ---- The normalizer of a value category ------------------------------------------------------

/** The ticket case that makes the coarse level normalizers step by 0.1 dB instead of 1 dB; read
 *  once per level getter and process, at its first request. */
constexpr zorbel::uint32 kCaseFineLevelSteps = 10961;

/** The shared float normalizer of a value category (positions 0 to 1), or null for a category
 *  without one (0 to 2, the gaps of the table, anything above 118). After the first request for a
 *  category nothing is allocated; a fixed instance comes as a non-counting reference, an integer
 *  range (and category 17) as a counting one. Categories 6 and 113 share one instance. */
ConstControlPointValueNormalizerRef GetNormalizerForValueCategory(zorbel::uint32 category);

/** Logarithmic (log scale 80) -90 to 10 dB, key 12, default 0 dB, 3 decimal places. The coarse
 *  instance (fine false) steps by 1 dB, or by 0.1 dB while ticket case kCaseFineLevelSteps was in
 *  force at the first request; the fine one always by 0.1 dB. */
ConstControlPointValueNormalizerRef GetLevelNormalizer(bool fine);
/** As GetLevelNormalizer, -90 to 20 dB and key 111 (the toggle read once for this getter too). */
ConstControlPointValueNormalizerRef GetMatrixRowLevelNormalizer(bool fine);
/** As GetLevelNormalizer, -90 to 50 dB and key 43; the coarse step is always 1 dB. */
ConstControlPointValueNormalizerRef GetMakeupGainNormalizer(bool fine);

/** Linear over int64 nanoseconds from 0 of the keyword's delay: Input (0.5 s, key 79), Output
 *  (2 s, key 24) or MatrixRow (0.5 s, key 78); steps 1 ms (coarse) or 0.1 ms (fine). Any other
 *  keyword token logs "Unsupported category" at the error level and gives null. */
ConstControlPointValueNormalizerRef GetDelayNormalizerForCategory(zorbel::uint16 keyword, bool fine);
/** As GetDelayNormalizerForCategory, over minus to plus the delay's maximum: Input (key 87),
 *  Output (key 88) or MatrixRow (key 114). */
ConstControlPointValueNormalizerRef GetDelayTrimNormalizerForCategory(zorbel::uint16 keyword, bool fine);

/** Linear over int32 minimum to maximum with the category as key, one instance per distinct
 *  triple (the same range under two categories gives two instances). Null, and nothing cached,
 *  after the out-of-memory report when no instance can be allocated. */
ConstControlPointValueNormalizerRef GetIntegerRangeNormalizer(zorbel::uint32 category, zorbel::int32 minimum,
                                                              zorbel::int32 maximum);
/** Linear over int32 0 to maximum (999990 when maximum is negative) stepping by step, key 17, one
 *  instance per distinct pair. Null, nothing cached and nothing logged when memory ran out. */
ConstControlPointValueNormalizerRef GetIntegerStepNormalizer(zorbel::int32 step, zorbel::int32 maximum);

/** Exponential over the frequency band (0: 20 to 2500 Hz, 1: 40 to 5000, 2: 80 to 10000, 3: 160
 *  to 20000; other bands are clamped to 0..3), key 7, step 10 Hz, default 2000 Hz. */
ConstControlPointValueNormalizerRef GetFrequencyBandNormalizer(zorbel::int32 band);

// ---- Value helpers -----------------------------------------------------------------------------

/** The value kept inside minimum .. maximum, or with flags bit 0 (a relative value) inside
 *  (minimum - maximum) .. (maximum - minimum): the lower end when the value is below it, else the
 *  upper end when above, else the value (ControlPointValue ordering: by type, then payload). */
ControlPointValue ClampValueToRange(const ControlPointValue& value, const ControlPointValue& minimum,
                                    const ControlPointValue& maximum, const zorbel::uint32& flags);

/** Nanoseconds of a sample count at 96 kHz, rounded half up; a negative count gives the negated
 *  result of its magnitude. INT64_MAX (no limit) stays INT64_MAX; a result beyond 64 bits
 *  saturates at INT64_MAX (INT64_MIN for negative counts, INT64_MIN itself included). */
zorbel::int64 SamplesToNanoseconds(zorbel::int64 samples);

/** "b3/b2/b0" of the key's bytes (b3 the most significant), or "255/255/b0" when b0 is not 0;
 *  byte b1 is never shown. */
zorbel::String PortKeyToString(zorbel::uint32 portKey);

}  // namespace orvacommon

#endif
