/*
 * Maps raw bool, float and integer values linearly onto a range of positions and back, and also
 * supplies steps, range values, a checksum and archiving. Normalize can snap the raw value to a
 * quantum first, and Denormalize can round to decimal places last. Both work on float copies of
 * the raw ends, which must be refreshed after the ends change. The original ends are kept as well,
 * because the type of the minimum decides the type of what Denormalize returns.
 */
#include "norm/FloatControlPointValueNormalizer.h"

#include <cmath>
#include <limits>

#include "controlpoints/sets/ListValueSet.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::uint32;

namespace {

// SaveToArchive and SetFromArchive share these names, so changing one cuts off that field in
// archives already saved.
const char* const kValuesField = "fn_v";
const char* const kPositionRangeField = "fn_f";
const char* const kDecimalPlacesField = "fn_msd";

// The order of the five values in "fn_v".
enum : uint32 { kMinimumItem = 0, kMaximumItem, kIncrementItem, kDefaultItem, kQuantumItem, kNumValueItems };

// Large integers lose precision here: 16777217 becomes 16777216.0f. Types with no numeric reading
// give the fallback.
float ValueAsFloat(const ControlPointValue& v, float otherwise) {
  switch (v.GetType()) {
    case CPV_TYPE_BOOL:
      return v.GetBool() ? 1.0f : 0.0f;
    case CPV_TYPE_FLOAT:
      return v.GetFloat();
    case CPV_TYPE_INT32:
      return static_cast<float>(v.GetInt32());
    case CPV_TYPE_INT64:
      return static_cast<float>(v.GetInt64());
    default:
      return otherwise;
  }
}

// 0..1; NaN counts as below 0, so that a NaN position can never reach an integer conversion.
float ClampFraction(float t) {
  if (!(t > 0.0f)) return 0.0f;
  return (t > 1.0f) ? 1.0f : t;
}

// Rounds half away from zero into the integer type, saturating at its limits: a float range may
// reach past what the integer holds (2147483647 is 2147483648.0f), and that conversion must not
// be undefined.
template <class Int>
Int RoundToInteger(float x) {
  // The half is added in double because a float sum may itself round: 8388609.0f + 0.5f would give
  // 8388610.
  const double r = (x > 0.0f) ? std::trunc(double(x) + 0.5) : std::trunc(double(x) - 0.5);
  if (!(r == r)) return 0;
  // The 64-bit maximum becomes 2^63 as a double, one more than the type holds, so equality has to
  // saturate too.
  if (r >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  if (r <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  return static_cast<Int>(r);
}

// r kept between the two ends of a range, in whichever order they come.
template <class Int>
Int KeepWithin(Int r, Int a, Int b) {
  const Int low = (a < b) ? a : b;
  const Int high = (a < b) ? b : a;
  return (r < low) ? low : ((r > high) ? high : r);
}

}  // namespace

// The float ends and the scale set in the initializer list are only placeholders; the two calls in
// the body replace them.
FloatControlPointValueNormalizer::FloatControlPointValueNormalizer(const ControlPointValue& minimum,
                                                                   const ControlPointValue& maximum, float lowEnd,
                                                                   float highEnd)
    : mMinimum(minimum),
      mMaximum(maximum),
      mMinimumAsFloat(0.0f),
      mMaximumAsFloat(1.0f),
      mLowEnd(lowEnd),
      mHighEnd(highEnd),
      mDecimalPlaces(kNoRounding),
      mRoundingScale(1.0f) {
  SetDecimalPlaces(kNoRounding);
  UpdateDerivedFloats();
}

// Ends without a numeric reading fall back to 0 and 1. Call this after every change to mMinimum or
// mMaximum.
void FloatControlPointValueNormalizer::UpdateDerivedFloats() {
  mMinimumAsFloat = ValueAsFloat(mMinimum, 0.0f);
  mMaximumAsFloat = ValueAsFloat(mMaximum, 1.0f);
}

// kNoRounding is both the upper limit and the mark for "off", so any larger count switches
// rounding off. Two places give a scale of 100.
void FloatControlPointValueNormalizer::SetDecimalPlaces(uint32 decimalPlaces) {
  mDecimalPlaces = (decimalPlaces < kNoRounding) ? decimalPlaces : kNoRounding;
  float scale = 1.0f;
  for (uint32 i = 0; i < mDecimalPlaces; i++) scale *= 10.0f;
  mRoundingScale = scale;
}

// Unlike ValueAsFloat, a bool maps to the ends of the range instead of 0 and 1, so true reaches
// the maximum whatever that is. On false, x is left unset and must not be read.
bool FloatControlPointValueNormalizer::RawAsFloat(const ControlPointValue& raw, float& x) const {
  switch (raw.GetType()) {
    case CPV_TYPE_BOOL:
      x = raw.GetBool() ? mMaximumAsFloat : mMinimumAsFloat;
      return true;
    case CPV_TYPE_FLOAT:
      x = raw.GetFloat();
      return true;
    case CPV_TYPE_INT32:
      x = static_cast<float>(raw.GetInt32());
      return true;
    case CPV_TYPE_INT64:
      x = static_cast<float>(raw.GetInt64());
      return true;
    default:
      return false;
  }
}

ControlPointValue FloatControlPointValueNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  ControlPointValue result;
  const ControlPointValue* value = &raw;
  ControlPointValue quantized;
  // Snaps to the nearest multiple of the quantum: 1.3 with quantum 0.5 gives 2.6, rounded to 3,
  // then 1.5. Only a float quotient is rounded explicitly.
  if (mQuantum.GetType() != CPV_TYPE_UNSET) {
    quantized = raw;
    quantized /= mQuantum;
    if (quantized.GetType() == CPV_TYPE_FLOAT) quantized.SetFloat(RoundHalfAwayFromZero(quantized.GetFloat()));
    quantized *= mQuantum;
    result = quantized;
    value = &quantized;
  }

  float x;
  // A value with no numeric reading leaves early, as the quantized value if there is a quantum and
  // as a default-constructed one if not.
  if (!RawAsFloat(*value, x)) return result;

  float t;
  // A descending range works as well, since both differences change sign: 4 in 10 to 0 gives -6 /
  // -10 = 0.6. Equal ends would divide by zero, so a raw value below them counts as 0 and any
  // other as 1.
  if (mMinimumAsFloat != mMaximumAsFloat)
    t = ClampFraction((x - mMinimumAsFloat) / (mMaximumAsFloat - mMinimumAsFloat));
  else
    t = (mMinimumAsFloat > x) ? 0.0f : 1.0f;
  return ControlPointValue(mLowEnd + (mHighEnd - mLowEnd) * FractionToPosition(t));
}

// Runs Normalize backwards, from position to fraction to raw number, but does not apply the
// quantum.
ControlPointValue FloatControlPointValueNormalizer::Denormalize(const ControlPointValue& value,
                                                                const uint32& flags) const {
  (void)flags;
  if (value.GetType() != CPV_TYPE_FLOAT) return ControlPointValue();
  const float p = value.GetFloat();

  float x;
  if (p <= 0.0f) {
    x = mMinimumAsFloat;
  } else if (p >= 1.0f) {
    x = mMaximumAsFloat;
  } else {
    float t;
    // Equal position ends would divide by zero, so they act as a threshold: positions below give
    // the minimum, others the maximum.
    if (mLowEnd == mHighEnd)
      t = (mLowEnd > p) ? 0.0f : 1.0f;
    else
      t = ClampFraction((p - mLowEnd) / (mHighEnd - mLowEnd));
    x = mMinimumAsFloat + (mMaximumAsFloat - mMinimumAsFloat) * PositionToFraction(t);
  }

  // With two places 3.14159 is scaled to 314.159, rounded to 314 and divided back to 3.14. This
  // comes before the type switch, so integer and bool results are built from the rounded number.
  if (mDecimalPlaces < kNoRounding) x = RoundHalfAwayFromZero(mRoundingScale * x) / mRoundingScale;

  switch (mMinimum.GetType()) {
    case CPV_TYPE_BOOL:
      // Exactly 0.5 is false.
      return ControlPointValue(x > 0.5f);
    case CPV_TYPE_FLOAT:
      return ControlPointValue(x);
    // A float holds integers exactly only up to 2^24, so the float arithmetic may take an end of
    // an integer range a little beyond it (682656250 comes back as 682656256): the result is kept
    // within the raw range whenever the maximum is of the minimum's type.
    case CPV_TYPE_INT32: {
      const int32 r = RoundToInteger<int32>(x);
      return ControlPointValue(
          (mMaximum.GetType() == CPV_TYPE_INT32) ? KeepWithin(r, mMinimum.GetInt32(), mMaximum.GetInt32()) : r);
    }
    case CPV_TYPE_INT64: {
      const int64 r = RoundToInteger<int64>(x);
      return ControlPointValue(
          (mMaximum.GetType() == CPV_TYPE_INT64) ? KeepWithin(r, mMinimum.GetInt64(), mMaximum.GetInt64()) : r);
    }
    default:
      return ControlPointValue();
  }
}

// An explicit increment wins. Otherwise a float range steps by a hundredth of its width, 0.05 for
// 0 to 5, and an integer range by one towards the maximum, or by 0 when the ends are equal. The
// maximum is read as the minimum's type, so the two should match.
ControlPointValue FloatControlPointValueNormalizer::GetEffectiveIncrement() const {
  if (mIncrement.GetType() != CPV_TYPE_UNSET) return mIncrement;
  switch (mMinimum.GetType()) {
    case CPV_TYPE_FLOAT:
      return ControlPointValue((mMaximum.GetFloat() - mMinimum.GetFloat()) / 100.0f);
    case CPV_TYPE_INT32: {
      const int32 lo = mMinimum.GetInt32();
      const int32 hi = mMaximum.GetInt32();
      return ControlPointValue(int32((lo < hi) ? 1 : ((lo > hi) ? -1 : 0)));
    }
    case CPV_TYPE_INT64: {
      const int64 lo = mMinimum.GetInt64();
      const int64 hi = mMaximum.GetInt64();
      return ControlPointValue(int64((lo < hi) ? 1 : ((lo > hi) ? -1 : 0)));
    }
    default:
      return ControlPointValue();
  }
}

// The step is taken first and limited afterwards, so from 98 in 0 to 100 an increment of 5 gives
// 100, not 103.
ControlPointValue FloatControlPointValueNormalizer::StepValue(const ControlPointValue& value, bool up) const {
  ControlPointValue v(value);
  if (up)
    v += GetEffectiveIncrement();
  else
    v -= GetEffectiveIncrement();
  if (v < mMinimum) return mMinimum;
  if (v > mMaximum) return mMaximum;
  return v;
}

// -1 selects the minimum and 1 the maximum. Any other number gives the default or, when that is
// unset, the raw value at the middle position, 0.5 for ends 0 and 1.
ControlPointValue FloatControlPointValueNormalizer::GetRangeValue(int32 which) const {
  if (which == -1) return mMinimum;
  if (which == 1) return mMaximum;
  if (mDefault.GetType() != CPV_TYPE_UNSET) return mDefault;
  const uint32 noFlags = 0;
  return Denormalize(ControlPointValue((mLowEnd + mHighEnd) * 0.5f), noFlags);
}

// The float copies and the rounding scale are left out because they follow from the members summed
// here.
uint32 FloatControlPointValueNormalizer::CalculateChecksum() const {
  return IControlPointValueNormalizer::CalculateChecksum() + ChecksumOfFloat(mLowEnd) + ChecksumOfFloat(mHighEnd) +
         mMinimum.CalculateChecksum() + mMaximum.CalculateChecksum() + mIncrement.CalculateChecksum() +
         mDefault.CalculateChecksum() + mQuantum.CalculateChecksum() + mDecimalPlaces;
}

status_t FloatControlPointValueNormalizer::SaveToArchive(zorbel::Message& archive) const {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SaveToArchive(archive));

  ListValueSet values;
  zorbel::Queue<ControlPointValue>& list = values.GetValueList();
  ZRETURN_ON_ERROR(list.EnsureSize(kNumValueItems));
  // Must keep the order of the item constants, because SetFromArchive picks the values out by
  // index. Unset values are added too, so that later ones keep their places.
  for (const ControlPointValue* v : {&mMinimum, &mMaximum, &mIncrement, &mDefault, &mQuantum})
    ZRETURN_ON_ERROR(list.AddTail(*v));
  ZRETURN_ON_ERROR(AddValueList(archive, kValuesField, values));

  // Both ends go under one name; the order of these two calls makes the low end item 0 and the
  // high end item 1.
  ZRETURN_ON_ERROR(archive.AddFloat(kPositionRangeField, mLowEnd));
  ZRETURN_ON_ERROR(archive.AddFloat(kPositionRangeField, mHighEnd));
  // Left out when rounding is off; SetFromArchive reads the missing field as exactly that.
  if (mDecimalPlaces != kNoRounding)
    ZRETURN_ON_ERROR(archive.AddInt32(kDecimalPlacesField, static_cast<int32>(mDecimalPlaces)));
  return zorbel::kOK;
}

// Only a failure in the base class is returned as an error. Missing fields of this class are
// tolerated, and each position end has its own fallback, 0 or 1.
status_t FloatControlPointValueNormalizer::SetFromArchive(const zorbel::Message& archive) {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SetFromArchive(archive));

  ListValueSet values;
  (void)FindValueList(archive, kValuesField, 0, values);
  mMinimum = ValueListItem(values, kMinimumItem);
  mMaximum = ValueListItem(values, kMaximumItem);
  mIncrement = ValueListItem(values, kIncrementItem);
  mDefault = ValueListItem(values, kDefaultItem);
  mQuantum = ValueListItem(values, kQuantumItem);

  if (archive.FindFloat(kPositionRangeField, 0, mLowEnd).IsError()) mLowEnd = 0.0f;
  if (archive.FindFloat(kPositionRangeField, 1, mHighEnd).IsError()) mHighEnd = 1.0f;
  // Has to follow the assignments to mMinimum and mMaximum above, or Normalize and Denormalize
  // would go on using the previous range.
  UpdateDerivedFloats();

  int32 decimalPlaces = kNoRounding;
  if (archive.FindInt32(kDecimalPlacesField, decimalPlaces).IsError()) decimalPlaces = kNoRounding;
  // A negative count read as unsigned is above the limit, and so means no rounding too.
  SetDecimalPlaces(static_cast<uint32>(decimalPlaces));
  return zorbel::kOK;
}

}  // namespace orvacommon
