/*
 * Maps a raw float range onto positions logarithmically, so that equal steps in position are equal
 * ratios in the raw value. UpdateCurve derives the curve from the range held by the base class,
 * and Normalize and Denormalize read only that result, so it must run again whenever the range
 * changes.
 */
#include "norm/ExponentialFloatControlPointValueNormalizer.h"

#include <cmath>

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

ExponentialFloatControlPointValueNormalizer::ExponentialFloatControlPointValueNormalizer(
    const ControlPointValue& minimum, const ControlPointValue& maximum, float lowEnd, float highEnd)
    : FloatControlPointValueNormalizer(minimum, maximum, lowEnd, highEnd), mBase(0.0), mOffset(0.0), mLogOfBase(0.0) {
  UpdateCurve();
}

// Needs positive raw ends that differ and position ends that differ; otherwise a logarithm or
// division is not finite. For 20 to 20000 over 0 to 1 the base is 1000 and the offset about
// -0.434, so 200 lands at about 0.333.
void ExponentialFloatControlPointValueNormalizer::UpdateCurve() {
  // The ratio and the width are single-precision results widened, so that archived and rebuilt
  // instances agree bit for bit with the ones built from the same floats.
  const double ratio = static_cast<double>(GetMaximumAsFloat() / GetMinimumAsFloat());
  const double width = static_cast<double>(GetHighEnd() - GetLowEnd());
  mBase = std::exp(std::log(ratio) / width);
  mLogOfBase = std::log(mBase);
  // Chosen so that the raw minimum lands exactly on the low end.
  mOffset = static_cast<double>(GetLowEnd()) - std::log(static_cast<double>(GetMinimumAsFloat())) / mLogOfBase;
}

status_t ExponentialFloatControlPointValueNormalizer::SetFromArchive(const zorbel::Message& archive) {
  ZRETURN_ON_ERROR(FloatControlPointValueNormalizer::SetFromArchive(archive));
  UpdateCurve();
  return zorbel::kOK;
}

ControlPointValue ExponentialFloatControlPointValueNormalizer::Normalize(const ControlPointValue& raw,
                                                                         const uint32& flags) const {
  (void)flags;
  if (raw.GetType() != CPV_TYPE_FLOAT) return ControlPointValue();
  const float x = raw.GetFloat();
  // The logarithm needs a positive number; NaN fails this test too.
  if (!(x > 0.0f)) return ControlPointValue(0.0f);
  // Not clamped: a raw value outside the range gets a position beyond the ends.
  return ControlPointValue(static_cast<float>(std::log(static_cast<double>(x)) / mLogOfBase + mOffset));
}

ControlPointValue ExponentialFloatControlPointValueNormalizer::Denormalize(const ControlPointValue& value,
                                                                           const uint32& flags) const {
  (void)flags;
  if (value.GetType() != CPV_TYPE_FLOAT) return ControlPointValue();
  const float v = static_cast<float>(std::pow(mBase, static_cast<double>(value.GetFloat()) - mOffset));
  // Unlike Normalize, this direction clamps to the raw range.
  if (GetMinimumAsFloat() > v) return ControlPointValue(GetMinimumAsFloat());
  return ControlPointValue((GetMaximumAsFloat() < v) ? GetMaximumAsFloat() : v);
}

}  // namespace orvacommon
