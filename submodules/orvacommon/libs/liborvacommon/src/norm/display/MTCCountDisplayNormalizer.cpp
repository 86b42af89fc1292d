/*
 * Shows a signed frame count as hours, minutes, seconds and frames at a fixed 30 frames per
 * second, and turns such text back into a count. Parsing is shared with MTCDisplayNormalizer.
 */
#include "norm/display/MTCCountDisplayNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"
#include "norm/display/MTCDisplayNormalizer.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::uint32;

namespace {

const char* const kNotAvailableText = "N/A";
constexpr uint32 kFramesPerSecond = 30;

}  // namespace

ControlPointValue MTCCountDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  if (raw.GetType() != CPV_TYPE_INT32) return ControlPointValue(kNotAvailableText);
  const int32 n = raw.GetInt32();
  // The magnitude in unsigned arithmetic, so that the most negative count has one too.
  const uint32 a = (n < 0) ? (0u - static_cast<uint32>(n)) : static_cast<uint32>(n);
  // A count of 111694 leaves 4 frames and 3723 seconds, and so reads "01:02:03.04".
  const uint32 frames = a % kFramesPerSecond;
  const uint32 totalSeconds = a / kFramesPerSecond;
  const uint32 totalMinutes = totalSeconds / 60;
  return FormattedText("%s%02u:%02u:%02u.%02u", (n < 0) ? "-" : "", totalMinutes / 60, totalMinutes % 60,
                       totalSeconds % 60, frames);
}

ControlPointValue MTCCountDisplayNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  (void)flags;
  if (value.GetType() != CPV_TYPE_STRING) return ControlPointValue();
  zorbel::String text = value.GetString();
  const bool negative = text.StartsWith('-');
  // The sign is removed first, since a negative leading field would be clamped to 0 by the parser.
  if (negative) text = text.Substring(1);
  const MTCDisplayNormalizer::ClockFields f = MTCDisplayNormalizer::ParseClockFields(text);
  // The parser's limits keep the count at or below 2591999 (23:59:59.29), so neither the int32 sum
  // nor its negation can overflow.
  const int32 count = ((int32(f.hours) * 60 + f.minutes) * 60 + f.seconds) * int32(kFramesPerSecond) + f.frames;
  return ControlPointValue(negative ? -count : count);
}

}  // namespace orvacommon
