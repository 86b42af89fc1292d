/*
 * Reduces an analog scale to two states: raw values are thresholded at 20 to give position 0 or 1,
 * positions are thresholded at 0.5 to give 16 or 26, and a step goes straight to one end.
 */
#include "norm/AnalogScaleNormalizer.h"

namespace orvacommon {

using zorbel::uint32;

namespace {

constexpr float kLowScale = 16.0f;
constexpr float kHighScale = 26.0f;
constexpr float kHighScaleFromRaw = 20.0f;
constexpr float kHighScaleFromPosition = 0.5f;
// What a value that is not a float counts as: below both thresholds.
constexpr float kNotAFloat = -1.0f;

}  // namespace

ControlPointValue AnalogScaleNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  return ControlPointValue((raw.GetFloat(kNotAFloat) >= kHighScaleFromRaw) ? 1.0f : 0.0f);
}

ControlPointValue AnalogScaleNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  (void)flags;
  return ControlPointValue((value.GetFloat(kNotAFloat) >= kHighScaleFromPosition) ? kHighScale : kLowScale);
}

ControlPointValue AnalogScaleNormalizer::StepValue(const ControlPointValue& value, bool up) const {
  (void)value;
  // The current value plays no part, so stepping up from 26 yields 26 again.
  return ControlPointValue(up ? kHighScale : kLowScale);
}

}  // namespace orvacommon
