/*
 * Turns typed text into one of two float scales, 16 or 26, and answers the "-" and "." keys with
 * success without changing the edit text.
 */
#include "norm/display/AnalogScaleDisplayNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

namespace {

constexpr float kLowScale = 16.0f;
constexpr float kHighScale = 26.0f;
constexpr zorbel::int64 kHighScaleThreshold = 20;

}  // namespace

ControlPointValue AnalogScaleDisplayNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  (void)flags;
  const zorbel::String& text = TextOf(value);
  if (NamesNoValue(text)) return ControlPointValue();
  // The number picks a scale and is not kept itself: "26" and "20" give 26.0f, while "19" gives
  // 16.0f.
  const bool high = ReadDecimalInteger(text.Trimmed().GetChars()) >= kHighScaleThreshold;
  return ControlPointValue(high ? kHighScale : kLowScale);
}

status_t AnalogScaleDisplayNormalizer::HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const {
  (void)editText;
  return ((typedKey == "-") || (typedKey == ".")) ? zorbel::kOK : zorbel::kUnimplemented;
}

}  // namespace orvacommon
