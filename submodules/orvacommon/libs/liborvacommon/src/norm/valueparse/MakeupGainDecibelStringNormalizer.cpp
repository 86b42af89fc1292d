/*
 * Formats and reads makeup gain in decibels through the base class, with "-inf" as the text for
 * the lowest gain. A typed absolute number without a plus sign is taken as a cut and held between
 * -90 and 50, while a relative one is returned as the base class read it.
 */
#include "norm/valueparse/MakeupGainDecibelStringNormalizer.h"

#include "norm/CoreNormalizers.h"
#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::uint32;

namespace {

const char* const kDecibelFormat = "%+.01fdB";
const char* const kMinusInfinityText = "-inf";

// The base class gets this wider range; the limits of the gain itself are applied in Denormalize.
constexpr float kFormatMinimum = -100.0f;
constexpr float kFormatMaximum = 100.0f;
constexpr float kLowestGain = -90.0f;
constexpr float kHighestGain = 50.0f;

}  // namespace

MakeupGainDecibelStringNormalizer::MakeupGainDecibelStringNormalizer()
    : StringControlPointValueNormalizer(kDecibelFormat, ControlPointValue(kFormatMinimum),
                                        ControlPointValue(kFormatMaximum)) {}

ControlPointValue MakeupGainDecibelStringNormalizer::Normalize(const ControlPointValue& raw,
                                                               const uint32& flags) const {
  if (raw.GetFloat() <= kLowestGain) return ControlPointValue(kMinusInfinityText);
  return StringControlPointValueNormalizer::Normalize(raw, flags);
}

ControlPointValue MakeupGainDecibelStringNormalizer::Denormalize(const ControlPointValue& value,
                                                                 const uint32& flags) const {
  const zorbel::String& text = TextOf(value);
  if (text.IndexOfIgnoreCase('i') >= 0) return ControlPointValue(kLowestGain);
  float gain = StringControlPointValueNormalizer::Denormalize(value, flags).GetFloat();
  // Returns before the sign rule, so a relative "3" remains a raise of 3.
  if (flags & kRelativeValueFlag) return ControlPointValue(gain);
  // "6" becomes -6 and "+6" stays 6; a number that is already negative is not flipped.
  if ((gain > 0.0f) && (text.IndexOf('+') < 0)) gain = -gain;
  return ClampValueToRange(ControlPointValue(gain), ControlPointValue(kLowestGain), ControlPointValue(kHighestGain),
                           flags);
}

}  // namespace orvacommon
