/*
 * Converts a delay between int64 nanoseconds and text in milliseconds with five decimals. Typed
 * text is scaled back to nanoseconds and then limited to the range from 0 to kMaximumDelay.
 */
#include "norm/display/QREVERDelayDisplayNormalizer.h"

#include "norm/CoreNormalizers.h"
#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int64;
using zorbel::status_t;
using zorbel::uint32;

namespace {

constexpr double kNanosecondsPerMillisecond = 1000000.0;
// Nanoseconds, shown as "682.65625": the limit needs all five decimals of the format.
constexpr int64 kMaximumDelay = 682656250;

}  // namespace

ControlPointValue QREVERDelayDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  if (raw.GetType() != CPV_TYPE_INT64) return ControlPointValue("");
  return FormattedText("%.05f", static_cast<double>(raw.GetInt64()) / kNanosecondsPerMillisecond);
}

ControlPointValue QREVERDelayDisplayNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  const zorbel::String& text = TextOf(value);
  if (text.IsEmpty()) return ControlPointValue();
  // The product loses its part below one nanosecond before the range check: "2.5" becomes 2500000.
  const int64 delay = TruncateToInt64(ReadDecimalNumber(text.GetChars()) * kNanosecondsPerMillisecond);
  return ClampValueToRange(ControlPointValue(delay), ControlPointValue(int64(0)), ControlPointValue(kMaximumDelay),
                           flags);
}

status_t QREVERDelayDisplayNormalizer::HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const {
  // A refused key is reported as kError; a second decimal point must not get into the number.
  return AppendFirstDecimalPoint(editText, typedKey) ? zorbel::kOK : zorbel::kError;
}

}  // namespace orvacommon
