/*
 * Hands out references to the normalizers that turn raw values into display text. Getters with few
 * possible arguments return non-counting references to static instances built on first use. A
 * preamp or analog-scale suffix without a fixed instance gets a new counted heap object on each
 * call, while delay and AVB path instances come from caches keyed by arguments.
 * FormatNanosecondsAsTimeCode runs such a normalizer itself and returns the text. Callers have to
 * allow for a null reference wherever the heap is involved.
 */
#include "norm/CoreDisplayNormalizers.h"

#include <cstring>
#include <new>

#include "norm/CoreNormalizers.h"
#include "norm/SharedNormalizers.h"
#include "norm/StringControlPointValueNormalizer.h"
#include "norm/display/AESClockSourceDisplayNormalizer.h"
#include "norm/display/ANZ5LocationDisplayNormalizer.h"
#include "norm/display/AVBPathNameDisplayNormalizer.h"
#include "norm/display/AnalogScaleDisplayNormalizer.h"
#include "norm/display/CueListEntryIDChordDisplayNormalizer.h"
#include "norm/display/DelayDisplayNormalizer.h"
#include "norm/display/EQGainDisplayNormalizer.h"
#include "norm/display/EQTypeDisplayNormalizer.h"
#include "norm/display/IndexDisplayNormalizer.h"
#include "norm/display/MTCCountDisplayNormalizer.h"
#include "norm/display/MTCDisplayNormalizer.h"
#include "norm/display/NanosecondSMPTEDisplayNormalizer.h"
#include "norm/display/PanDisplayNormalizer.h"
#include "norm/display/PreampGainDisplayNormalizer.h"
#include "norm/display/QREVERDelayDisplayNormalizer.h"
#include "norm/display/SampleRateDisplayNormalizer.h"
#include "norm/display/UDPOutputRateDisplayNormalizer.h"
#include "norm/display/WaitFadeDisplayNormalizer.h"
#include "util/TimeCodeUtilityFunctions.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::uint32;
using zorbel::uint64;

namespace {

typedef ConstControlPointValueNormalizerRef NormalizerRef;

// The keys of the shared instances that carry one.
constexpr int32 kMTCKey = 40;
// Both keys equal the category numbers, 40 and 69, for which the display category table returns
// these instances.
constexpr int32 kMTCCountKey = 69;

// The delay getter's range: 192000 samples at 96 kHz either side of 0.
constexpr int64 kDelayRangeSamples = 192000;
// The fixed delay normalizer in seconds: 0.2 s to 10 s.
constexpr int64 kDefaultDelayMinimum = 200000000;
// Needs 64 bits, since 10000000000 is beyond the range of a 32-bit integer.
constexpr int64 kDefaultDelayMaximum = 10000000000;

constexpr uint32 kLargestIndex = 31;
constexpr float kThreeDecimalLimit = 1000.0f;

// Serves both as the text to compare with a caller's suffix and as the suffix of the fixed
// instance. The category table passes the same text as a literal for category 26, and that call
// reaches the fixed instance only while the two agree.
const char* const kPreampGainUnit = "dBu";
const char* const kAnalogScaleUnit = "dB";

// The false makes the reference non-counting, so the instance has to outlive it. Pass static
// objects here and never a local.
template <class T>
NormalizerRef Shared(const T& instance) {
  return NormalizerRef(&instance, false);
}

// A counting reference to a new instance for a suffix that has no fixed one, or null after the
// out-of-memory report.
template <class T>
NormalizerRef MadeForSuffix(const char* suffix) {
  T* made = new (std::nothrow) T(suffix);
  // A failed allocation is still wrapped below, which gives the caller a null reference instead of
  // an exception.
  if (made == nullptr) ZWARN_OUT_OF_MEMORY;
  return NormalizerRef(made, true);
}

// The null test has to come first, because the second test reads through the pointer.
bool IsEmptySuffix(const char* suffix) { return (suffix == nullptr) || (*suffix == '\0'); }

// The cache key is maxEntries alone, so each value of maxParts needs a cache of its own. With a
// common cache, a two-part request could be answered with a three-part instance made earlier for
// the same maxEntries.
NormalizerRef AVBPathNameNormalizer(uint32 maxEntries, uint32 maxParts, NormalizerCache<uint32>& cache) {
  // Out of memory is not reported here: the caller sees the null reference.
  return cache.GetOrMake(maxEntries,
                         [&] { return new (std::nothrow) AVBPathNameDisplayNormalizer(maxEntries, maxParts); });
}

}  // namespace

// ---- Fixed instances --------------------------------------------------------------------------

NormalizerRef GetLeftRightPanDisplayNormalizer() {
  return SharedNormalizer([] { return PanDisplayNormalizer(true); });
}

NormalizerRef GetABPanDisplayNormalizer() {
  return SharedNormalizer([] { return PanDisplayNormalizer(false); });
}

NormalizerRef GetEQGainDisplayNormalizer(bool narrow) {
  // Two lambdas are needed because the shared instance belongs to the lambda. One lambda that
  // captured the flag would keep the value of the first call for all later calls.
  return narrow ? SharedNormalizer([] { return EQGainDisplayNormalizer(true); })
                : SharedNormalizer([] { return EQGainDisplayNormalizer(false); });
}

NormalizerRef GetEQTypeDisplayNormalizer(int32 style) {
  // The style is used as the index, so entry i has to be the instance built for style i.
  static const EQTypeDisplayNormalizer sStyles[EQTypeDisplayNormalizer::kNumStyles] = {
      EQTypeDisplayNormalizer(0), EQTypeDisplayNormalizer(1), EQTypeDisplayNormalizer(2), EQTypeDisplayNormalizer(3)};
  const int32 last = EQTypeDisplayNormalizer::kNumStyles - 1;
  // Out-of-range styles are clamped rather than refused: -3 gets entry 0 and a style past the end
  // gets the last entry.
  return Shared(sStyles[(style < 0) ? 0 : ((style > last) ? last : style)]);
}

NormalizerRef GetANZ5LocationDisplayNormalizer() {
  return SharedNormalizer([] { return ANZ5LocationDisplayNormalizer(); });
}

NormalizerRef GetSampleRateDisplayNormalizer(bool decimal) {
  return decimal ? SharedNormalizer([] { return SampleRateDisplayNormalizer(true); })
                 : SharedNormalizer([] { return SampleRateDisplayNormalizer(false); });
}

NormalizerRef GetAESClockSourceDisplayNormalizer() {
  return SharedNormalizer([] { return AESClockSourceDisplayNormalizer(); });
}

NormalizerRef GetUDPOutputRateDisplayNormalizer() {
  return SharedNormalizer([] { return UDPOutputRateDisplayNormalizer(); });
}

NormalizerRef GetDefaultDelayDisplayNormalizer() {
  // These are the same ends, 0.2 s and 10 s, as the numeric normalizer of category 19 has, so a
  // change to one range concerns the other too.
  return SharedNormalizer([] {
    return DelayDisplayNormalizer(DelayDisplayNormalizer::kUnitsSeconds, false, false, kDefaultDelayMinimum,
                                  kDefaultDelayMaximum);
  });
}

NormalizerRef GetQREVERDelayDisplayNormalizer() {
  return SharedNormalizer([] { return QREVERDelayDisplayNormalizer(); });
}

NormalizerRef GetWaitFadeDisplayNormalizer(bool shortForm) {
  return shortForm ? SharedNormalizer([] { return WaitFadeDisplayNormalizer(true); })
                   : SharedNormalizer([] { return WaitFadeDisplayNormalizer(false); });
}

NormalizerRef GetMTCDisplayNormalizer(bool showTime, bool showFormat) {
  // Wrapping the table in a struct lets its constructor set the keys as part of the static's
  // one-time initialization, so no caller can get an instance before its key is in place.
  struct Instances {
    MTCDisplayNormalizer byFlags[2][2] = {{MTCDisplayNormalizer(false, false), MTCDisplayNormalizer(false, true)},
                                          {MTCDisplayNormalizer(true, false), MTCDisplayNormalizer(true, true)}};
    Instances() {
      for (auto& row : byFlags)
        for (MTCDisplayNormalizer& n : row) n.SetKey(kMTCKey);
    }
  };
  static const Instances sInstances;
  return Shared(sInstances.byFlags[showTime ? 1 : 0][showFormat ? 1 : 0]);
}

NormalizerRef GetMTCCountDisplayNormalizer() {
  return SharedNormalizer([] {
    // The key is set while the object is still a mutable local, before it becomes the shared
    // instance.
    MTCCountDisplayNormalizer n;
    n.SetKey(kMTCCountKey);
    return n;
  });
}

NormalizerRef GetIndexDisplayNormalizer() {
  // The limit of 31 is also the upper end of the numeric range for category 70, which is shown
  // through this instance.
  return SharedNormalizer([] { return IndexDisplayNormalizer(zorbel::String(), kLargestIndex); });
}

NormalizerRef GetCueListEntryIDChordDisplayNormalizer() {
  return SharedNormalizer([] { return CueListEntryIDChordDisplayNormalizer(); });
}

NormalizerRef GetThreeDecimalDisplayNormalizer() {
  return SharedNormalizer([] {
    return StringControlPointValueNormalizer("%.03f", ControlPointValue(-kThreeDecimalLimit),
                                             ControlPointValue(kThreeDecimalLimit));
  });
}

NormalizerRef GetNanosecondSMPTEDisplayNormalizer(uint32 format) {
  // Entry i is built for format i, as the format is the index below.
  static const NanosecondSMPTEDisplayNormalizer sFormats[NUM_TIME_CODE_FORMATS] = {
      NanosecondSMPTEDisplayNormalizer(0), NanosecondSMPTEDisplayNormalizer(1), NanosecondSMPTEDisplayNormalizer(2),
      NanosecondSMPTEDisplayNormalizer(3), NanosecondSMPTEDisplayNormalizer(4), NanosecondSMPTEDisplayNormalizer(5),
      NanosecondSMPTEDisplayNormalizer(6), NanosecondSMPTEDisplayNormalizer(7), NanosecondSMPTEDisplayNormalizer(8)};
  // An unknown format falls back to the last entry here, whereas FormatNanosecondsAsTimeCode
  // replaces it with 0 before calling.
  return Shared(sFormats[(format < NUM_TIME_CODE_FORMATS) ? format : NUM_TIME_CODE_FORMATS - 1]);
}

// ---- Instances by argument --------------------------------------------------------------------

NormalizerRef GetPreampGainDisplayNormalizer(const char* suffix) {
  // Null and empty are handled before strcmp, which must not be given a null pointer. Both lead to
  // the same instance.
  if (IsEmptySuffix(suffix)) return SharedNormalizer([] { return PreampGainDisplayNormalizer(""); });
  // The comparison is case-sensitive, so "dBU" does not match and gets a new instance of its own
  // on each call.
  if (strcmp(suffix, kPreampGainUnit) == 0)
    return SharedNormalizer([] { return PreampGainDisplayNormalizer(kPreampGainUnit); });
  return MadeForSuffix<PreampGainDisplayNormalizer>(suffix);
}

NormalizerRef GetAnalogScaleDisplayNormalizer(const char* suffix) {
  if (IsEmptySuffix(suffix)) return SharedNormalizer([] { return AnalogScaleDisplayNormalizer(""); });
  if (strcmp(suffix, kAnalogScaleUnit) == 0)
    return SharedNormalizer([] { return AnalogScaleDisplayNormalizer(kAnalogScaleUnit); });
  return MadeForSuffix<AnalogScaleDisplayNormalizer>(suffix);
}

// Instances are cached per triple. The units sit above bit 15 of the key and the flags in bits 1
// and 0, so units 1 with showUnits and without allowNegative gives 65536 + 2 = 65538. Shifting in
// 64 bits keeps the high bits of large units.
NormalizerRef GetDelayDisplayNormalizer(uint32 units, bool showUnits, bool allowNegative) {
  static NormalizerCache<uint64> sCache;
  // All of the units take part in the key, so that no two triples share an instance.
  const uint64 key = (uint64(units) << 16) | (uint64(showUnits) << 1) | uint64(allowNegative);
  return sCache.GetOrMake(key, [&]() -> IControlPointValueNormalizer* {
    // 192000 samples come out as 2000000000 ns, so the range is 0 to 2 s, or -2 s to 2 s when
    // negative delays are allowed.
    const int64 maximum = SamplesToNanoseconds(kDelayRangeSamples);
    DelayDisplayNormalizer* made = new (std::nothrow)
        DelayDisplayNormalizer(units, showUnits, allowNegative, allowNegative ? -maximum : 0, maximum);
    if (made == nullptr) ZWARN_OUT_OF_MEMORY;
    return made;
  });
}

NormalizerRef GetTwoPartAVBPathNameDisplayNormalizer(uint32 maxEntries) {
  // This cache must stay separate from the one in the three-part getter, because the part count is
  // not in the key.
  static NormalizerCache<uint32> sCache;
  return AVBPathNameNormalizer(maxEntries, 2, sCache);
}

NormalizerRef GetThreePartAVBPathNameDisplayNormalizer(uint32 maxEntries) {
  static NormalizerCache<uint32> sCache;
  return AVBPathNameNormalizer(maxEntries, 3, sCache);
}

// ---- Texts ------------------------------------------------------------------------------------

zorbel::String FormatNanosecondsAsTimeCode(int64 nanoseconds, uint32 format) {
  // The replacement by 0 has to happen before the call, since the getter would otherwise choose
  // its last format.
  const NormalizerRef n = GetNanosecondSMPTEDisplayNormalizer((format < NUM_TIME_CODE_FORMATS) ? format : 0);
  const uint32 flags = 0;
  const ControlPointValue text = n()->Normalize(ControlPointValue(nanoseconds), flags);
  // A result of another type than string is answered with an empty text, so GetString is called
  // just for strings.
  return (text.GetType() == CPV_TYPE_STRING) ? text.GetString() : zorbel::String();
}

}  // namespace orvacommon
