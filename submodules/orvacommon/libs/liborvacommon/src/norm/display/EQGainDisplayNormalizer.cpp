/*
 * Shows a float gain with one decimal and an explicit sign, and reads typed gains back within 15
 * or 18 on either side of zero. The printed sign matters to the reading side, which takes an
 * unsigned number as a cut.
 */
#include "norm/display/EQGainDisplayNormalizer.h"

#include "norm/CoreNormalizers.h"
#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

namespace {

constexpr float kWideLimit = 18.0f;
constexpr float kNarrowLimit = 15.0f;

const float kPresets[] = {-15.0f, -10.0f, -5.0f, 0.0f, 5.0f, 10.0f, 15.0f};

}  // namespace

ControlPointValue EQGainDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  if (raw.GetType() != CPV_TYPE_FLOAT) return ControlPointValue("");
  // The "+" flag keeps shown text readable by Denormalize: 3.0f becomes "+3.0", which reads back
  // as 3 rather than -3.
  return FormattedText("%+.01f", static_cast<double>(raw.GetFloat()));
}

ControlPointValue EQGainDisplayNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  const zorbel::String& text = TextOf(value);
  if (text.IsEmpty()) return ControlPointValue();
  // As an absolute value "3" becomes -3 and "+3" stays 3; with the relative flag "3" stays 3 as
  // well.
  float gain = static_cast<float>(ReadDecimalNumber(text.GetChars()));
  // Operators cut more often than they boost: an unsigned number is a cut.
  if (!(flags & kRelativeValueFlag) && (gain > 0.0f) && !text.StartsWith('+')) gain = -gain;
  const float limit = mNarrow ? kNarrowLimit : kWideLimit;
  return ClampValueToRange(ControlPointValue(gain), ControlPointValue(-limit), ControlPointValue(limit), flags);
}

status_t EQGainDisplayNormalizer::GetPresetValues(uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const {
  (void)maxCount;
  return AppendPresetValues(values, kPresets, sizeof(kPresets) / sizeof(kPresets[0]));
}

}  // namespace orvacommon
