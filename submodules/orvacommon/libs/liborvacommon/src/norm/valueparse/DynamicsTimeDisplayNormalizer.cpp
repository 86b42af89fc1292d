/*
 * Converts times between int64 nanoseconds and text in milliseconds with three decimals, rounding
 * to a grid of mResolution in both directions. Typed times are also limited to the range from
 * mMinimum to kMaximumTime. The minimum is saved to the archive and counted in the checksum.
 */
#include "norm/valueparse/DynamicsTimeDisplayNormalizer.h"

#include <climits>

#include "norm/CoreNormalizers.h"
#include "norm/DisplayNormalizerSupport.h"
#include "support/HashFunctions.h"

namespace orvacommon {

using zorbel::int64;
using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint64;

namespace {

const char* const kMinimumField = "mv";
constexpr double kNanosecondsPerMillisecond = 1000000.0;

}  // namespace

DynamicsTimeDisplayNormalizer::DynamicsTimeDisplayNormalizer(int64 resolution, int64 minimum)
    : mResolution((resolution > 0) ? resolution : 1), mMinimum(minimum) {}

status_t DynamicsTimeDisplayNormalizer::SaveToArchive(zorbel::Message& archive) const {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SaveToArchive(archive));
  // Zero is left out of the archive; SetFromArchive reads a missing field as zero.
  return (mMinimum != 0) ? archive.AddInt64(kMinimumField, mMinimum) : zorbel::kOK;
}

status_t DynamicsTimeDisplayNormalizer::SetFromArchive(const zorbel::Message& archive) {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SetFromArchive(archive));
  int64 minimum = 0;
  // Resets the minimum too, so that one set earlier does not survive an archive without the field.
  if (archive.FindInt64(kMinimumField, minimum).IsError()) minimum = 0;
  mMinimum = minimum;
  return zorbel::kOK;
}

ControlPointValue DynamicsTimeDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  const int64 v = raw.GetInt64(-1);
  if ((raw.GetType() != CPV_TYPE_INT64) || (v < 0)) return ControlPointValue("");
  // Unsigned, so that rounding the largest times cannot overflow.
  const uint64 q = static_cast<uint64>(mResolution);
  const uint64 halfUp = static_cast<uint64>(v) + q / 2;
  // The 500 rounds the grid time to the microsecond that is printed. With a resolution of 20833,
  // 1250000 goes to grid time 1249980 and shows as "1.250ms"; without it the text would be
  // "1.249ms".
  const uint64 r = halfUp - (halfUp % q) + 500;
  return FormattedText("%llu.%03llums", static_cast<unsigned long long>(r / 1000000),
                       static_cast<unsigned long long>((r % 1000000) / 1000));
}

ControlPointValue DynamicsTimeDisplayNormalizer::Denormalize(const ControlPointValue& value,
                                                             const uint32& flags) const {
  const int64 n = TruncateToInt64(ReadDecimalNumber(TextOf(value).GetChars()) * kNanosecondsPerMillisecond);
  // To the nearest grid time, halves away from zero: a negative (relative) time is rounded like
  // its magnitude, not toward zero. The shifted time saturates so that the largest texts cannot
  // overflow it.
  const int64 q = mResolution;
  // Half a step is added in the direction of the sign, and the later division truncates toward
  // zero. With a resolution of 1000, 1500 shifts to 2000 and stays there, -1500 gives -2000, and
  // 1499 shifts to 1999 and gives 1000.
  const int64 half = q / 2;
  int64 shifted;
  if (n >= 0) {
    shifted = (n > INT64_MAX - half) ? INT64_MAX : n + half;
  } else {
    shifted = (n < INT64_MIN + half) ? INT64_MIN : n - half;
  }
  const int64 onGrid = q * (shifted / q);
  // The limits come after the rounding because they need not be multiples of the resolution.
  return ClampValueToRange(ControlPointValue(onGrid), ControlPointValue(mMinimum), ControlPointValue(kMaximumTime),
                           flags);
}

status_t DynamicsTimeDisplayNormalizer::HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const {
  // The point is accepted through the shared helper; every refusal gives kBadArgument.
  return AppendFirstDecimalPoint(editText, typedKey) ? zorbel::kOK : zorbel::kBadArgument;
}

uint32 DynamicsTimeDisplayNormalizer::CalculateChecksum() const {
  // Normalizers that differ only in their minimum should not compare as equal by checksum.
  return IControlPointValueNormalizer::CalculateChecksum() + zorbel::MurmurHash2(&mMinimum, sizeof(mMinimum), 0);
}

}  // namespace orvacommon
