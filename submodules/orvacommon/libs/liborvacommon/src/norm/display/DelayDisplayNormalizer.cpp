/*
 * Shows an int64 delay in nanoseconds as text in a configured unit, and reads typed text in that
 * unit back into nanoseconds. The unit, sign and suffix settings steer the formatting, while the
 * minimum and maximum limit typed values. The same settings are archived sparsely: a value equal
 * to its default is left out on saving and filled in again on loading.
 */
#include "norm/display/DelayDisplayNormalizer.h"

#include "norm/CoreNormalizers.h"
#include "norm/DisplayNormalizerSupport.h"
#include "support/HashFunctions.h"
#include "util/MiscUtilityFunctions.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint64;

namespace {

const char* const kMaximumField = "dd_max";
const char* const kMinimumField = "dd_min";
const char* const kAllowNegativeField = "dd_trm";
const char* const kUnitsField = "dd_u";
const char* const kShowUnitsField = "dd_s";

// These defaults are implied by archives that lack the field, so changing one changes how such an
// archive loads.
constexpr uint32 kDefaultUnits = DelayDisplayNormalizer::kUnitsMilliseconds;
constexpr bool kDefaultShowUnits = true;
constexpr bool kDefaultAllowNegative = false;

// Metres and feet that sound travels in one nanosecond at 343.4 m/s.
constexpr double kMetresPerNanosecond = 3.434e-7;
// This is the metre figure divided by 0.3048, the length of a foot in metres.
constexpr double kFeetPerNanosecond = 1.12664042166e-6;

// Indexed by mUnits, so the order must follow the unit constants. Milliseconds and tenths of
// milliseconds share the suffix "mS".
const char* const kSuffixes[DelayDisplayNormalizer::kNumUnits] = {"S", "mS", "uS", "nS", "m", "f", "mS"};

// The nanoseconds of a typed number of units (not for nanoseconds, which are read as a whole
// number).
double NanosecondsOf(double typed, uint32 units) {
  // Tenths of milliseconds differ from milliseconds just in how many decimals Normalize prints, so
  // typed numbers scale alike: "1.5" is 1500000 ns in both. An unknown unit gives 0.
  switch (units) {
    case DelayDisplayNormalizer::kUnitsSeconds:
      return typed * 1000000000.0;
    case DelayDisplayNormalizer::kUnitsMilliseconds:
    case DelayDisplayNormalizer::kUnitsTenthMilliseconds:
      return typed * 1000000.0;
    case DelayDisplayNormalizer::kUnitsMicroseconds:
      return typed * 1000.0;
    // Distances are divided by the speed to get a time: 10 m becomes about 29120559 ns.
    case DelayDisplayNormalizer::kUnitsMetres:
      return typed / kMetresPerNanosecond;
    case DelayDisplayNormalizer::kUnitsFeet:
      return typed / kFeetPerNanosecond;
    default:
      return 0.0;
  }
}

typedef unsigned long long ULL;

}  // namespace

DelayDisplayNormalizer::DelayDisplayNormalizer()
    : DelayDisplayNormalizer(kDefaultUnits, kDefaultShowUnits, kDefaultAllowNegative, kDefaultMinimum,
                             kDefaultMaximum) {}

DelayDisplayNormalizer::DelayDisplayNormalizer(uint32 units, bool showUnits, bool allowNegative, int64 minimum,
                                               int64 maximum)
    : mUnits(units), mShowUnits(showUnits), mAllowNegative(allowNegative), mMinimum(minimum), mMaximum(maximum) {}

// Attempts to add every non-default field and the base part before looking at any status, so one
// failed add does not stop the others.
status_t DelayDisplayNormalizer::SaveToArchive(zorbel::Message& archive) const {
  const status_t maximum = (mMaximum != kDefaultMaximum) ? archive.AddInt64(kMaximumField, mMaximum) : zorbel::kOK;
  const status_t minimum = (mMinimum != kDefaultMinimum) ? archive.AddInt64(kMinimumField, mMinimum) : zorbel::kOK;
  const status_t negative =
      (mAllowNegative != kDefaultAllowNegative) ? archive.AddBool(kAllowNegativeField, mAllowNegative) : zorbel::kOK;
  const status_t units = (mUnits != kDefaultUnits) ? archive.AddInt32(kUnitsField, int32(mUnits)) : zorbel::kOK;
  const status_t show = (mShowUnits != kDefaultShowUnits) ? archive.AddBool(kShowUnitsField, mShowUnits) : zorbel::kOK;
  const status_t base = IControlPointValueNormalizer::SaveToArchive(archive);
  // The order of this list decides which error is returned when several adds failed: the base
  // class comes first, the maximum last.
  for (const status_t* s : {&base, &show, &units, &negative, &minimum, &maximum}) {
    if (s->IsError()) return *s;
  }
  return zorbel::kOK;
}

// Reads into locals and assigns the members after the base class has loaded, so a base failure
// leaves this class's settings as they were.
status_t DelayDisplayNormalizer::SetFromArchive(const zorbel::Message& archive) {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SetFromArchive(archive));
  int64 maximum = kDefaultMaximum;
  int64 minimum = kDefaultMinimum;
  bool allowNegative = kDefaultAllowNegative;
  int32 units = int32(kDefaultUnits);
  bool showUnits = kDefaultShowUnits;
  // Setting the default again after a failed find makes the result independent of what the find
  // left in the variable. The fields below follow the same pattern.
  if (archive.FindInt64(kMaximumField, maximum).IsError()) maximum = kDefaultMaximum;
  if (archive.FindInt64(kMinimumField, minimum).IsError()) minimum = kDefaultMinimum;
  if (archive.FindBool(kAllowNegativeField, allowNegative).IsError()) allowNegative = kDefaultAllowNegative;
  if (archive.FindInt32(kUnitsField, units).IsError()) units = int32(kDefaultUnits);
  if (archive.FindBool(kShowUnitsField, showUnits).IsError()) showUnits = kDefaultShowUnits;
  mMaximum = maximum;
  mMinimum = minimum;
  mAllowNegative = allowNegative;
  // A negative archived unit becomes a large unsigned number here, which the range test in
  // Normalize turns into empty text.
  mUnits = uint32(units);
  mShowUnits = showUnits;
  return zorbel::kOK;
}

ControlPointValue DelayDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  // The unit test also guards the kSuffixes lookup below, since an archive can supply any number.
  if ((raw.GetType() != CPV_TYPE_INT64) || (mUnits >= kNumUnits)) return ControlPointValue("");
  const int64 delay = raw.GetInt64();
  if ((delay < 0) && !mAllowNegative) return ControlPointValue("");
  // The sign comes from the delay before rounding, so -1 ns in milliseconds reads "-0.000" plus
  // any suffix.
  const char* sign = (delay < 0) ? "-" : "";
  // The magnitude in unsigned arithmetic, so that the most negative delay has one too (and the
  // rounding below cannot overflow).
  const uint64 ns = (delay < 0) ? (uint64(0) - static_cast<uint64>(delay)) : static_cast<uint64>(delay);
  const char* suffix = mShowUnits ? kSuffixes[mUnits] : "";
  // Adding half a unit before the integer division rounds to the nearest. In milliseconds, 1234567
  // ns gives us = 1235 and so "1.235"; in seconds, 1234567890 ns gives ms = 1235 and also "1.235".
  const uint64 ms = (ns + 500000) / 1000000;
  const uint64 us = (ns + 500) / 1000;
  switch (mUnits) {
    case kUnitsSeconds:
      return FormattedText("%s%llu.%03llu%s", sign, ULL(ms / 1000), ULL(ms % 1000), suffix);
    case kUnitsMilliseconds:
      return FormattedText("%s%llu.%03llu%s", sign, ULL(us / 1000), ULL(us % 1000), suffix);
    case kUnitsMicroseconds:
      return FormattedText("%s%llu%s", sign, ULL(us), suffix);
    case kUnitsNanoseconds:
      return FormattedText("%s%llu%s", sign, ULL(ns), suffix);
    case kUnitsMetres:
      return FormattedText("%s%.02f%s", sign, static_cast<double>(ns) * kMetresPerNanosecond, suffix);
    case kUnitsFeet:
      return FormattedText("%s%.02f%s", sign, static_cast<double>(ns) * kFeetPerNanosecond, suffix);
    default:  // tenths of milliseconds
      // The value is rounded to microseconds but then cut to one decimal: 1960000 ns gives us =
      // 1960 and "1.9", not "2.0".
      return FormattedText("%s%llu.%01llu%s", sign, ULL(us / 1000), ULL((us % 1000) / 100), suffix);
  }
}

ControlPointValue DelayDisplayNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  const char* text = TextOf(value).GetChars();
  int64 delay = 0;
  // Nanoseconds are parsed as a whole number, without a detour through double, which cannot hold
  // every int64 above 2^53.
  if (mUnits == kUnitsNanoseconds) {
    delay = zorbel::ParseInt64(text);
  } else {
    delay = TruncateToInt64(NanosecondsOf(ReadDecimalNumber(text), mUnits));
  }
  // The range is applied to typed values here, whereas Normalize shows a raw delay outside it
  // unchanged.
  return ClampValueToRange(ControlPointValue(delay), ControlPointValue(mMinimum), ControlPointValue(mMaximum), flags);
}

status_t DelayDisplayNormalizer::HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const {
  // In nanoseconds the helper is not called and the edit text stays as it is, because Denormalize
  // reads a whole number there.
  return ((mUnits != kUnitsNanoseconds) && AppendFirstDecimalPoint(editText, typedKey)) ? zorbel::kOK : zorbel::kError;
}

uint32 DelayDisplayNormalizer::CalculateChecksum() const {
  // The flags weigh 1 and 2, so for the same unit and range their four combinations give different
  // sums.
  return IControlPointValueNormalizer::CalculateChecksum() + mUnits + (mShowUnits ? 1 : 0) + (mAllowNegative ? 2 : 0) +
         zorbel::MurmurHash2(&mMinimum, sizeof(mMinimum), 0) + zorbel::MurmurHash2(&mMaximum, sizeof(mMaximum), 0);
}

}  // namespace orvacommon
