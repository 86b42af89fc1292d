/*
 * Reads typed text as a whole-number gain, holds it between 10 and 65 and returns it as a float,
 * or returns a default-constructed value when NamesNoValue accepts the text.
 */
#include "norm/display/PreampGainDisplayNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int64;
using zorbel::status_t;
using zorbel::uint32;

namespace {

constexpr int64 kMinimumGain = 10;
constexpr int64 kMaximumGain = 65;

}  // namespace

ControlPointValue PreampGainDisplayNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  (void)flags;
  const zorbel::String& text = TextOf(value);
  if (NamesNoValue(text)) return ControlPointValue();
  int64 gain = ReadDecimalInteger(text.Trimmed().GetChars());
  // Out-of-range numbers are pulled to the nearest limit: "5" gives 10.0 and "80" gives 65.0.
  if (gain < kMinimumGain) gain = kMinimumGain;
  if (gain > kMaximumGain) gain = kMaximumGain;
  return ControlPointValue(static_cast<float>(gain));
}

status_t PreampGainDisplayNormalizer::HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const {
  (void)editText;
  return (typedKey == ".") ? zorbel::kOK : zorbel::kUnimplemented;
}

}  // namespace orvacommon
