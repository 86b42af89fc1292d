/*
 * Formats and reads decibel levels on top of the base class, adding "-inf" for the minimum and
 * letter shortcuts for typed text. The shortcuts and the sign rule apply to absolute levels only;
 * with kRelativeValueFlag set, the value goes to the base class without them.
 */
#include "norm/valueparse/DecibelStringNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kDecibelFormat = "%+.01fdB";
const char* const kMinusInfinityText = "-inf";

// Sorted from loudest to quietest, so a small maxCount drops the quiet end.
const float kPresets[] = {20.0f,  15.0f,  10.0f,  5.0f,   0.0f,   -5.0f,  -10.0f, -15.0f,
                          -20.0f, -25.0f, -30.0f, -35.0f, -45.0f, -60.0f, -90.0f};
constexpr uint32 kNumPresets = sizeof(kPresets) / sizeof(kPresets[0]);

}  // namespace

DecibelStringNormalizer::DecibelStringNormalizer(float minimum, float maximum)
    : StringControlPointValueNormalizer(kDecibelFormat, ControlPointValue(minimum), ControlPointValue(maximum)) {}

ControlPointValue DecibelStringNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  // A relative change at or below the minimum is still a number to show, not silence.
  if (!(flags & kRelativeValueFlag) && (GetMinimum().GetFloat() >= raw.GetFloat()))
    return ControlPointValue(kMinusInfinityText);
  return StringControlPointValueNormalizer::Normalize(raw, flags);
}

ControlPointValue DecibelStringNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  // Trimmed first, since the sign test below looks at the very first character: " +3" must stay a
  // raise.
  zorbel::String text = TextOf(value).Trimmed();
  if (!(flags & kRelativeValueFlag)) {
    // Catches "-inf" and "min"; "max" has neither letter and gets through to the test for "x".
    if ((text.IndexOfIgnoreCase('i') >= 0) || (text.IndexOfIgnoreCase('n') >= 0)) return GetMinimum();
    if (text.IndexOfIgnoreCase('z') >= 0) return ControlPointValue(0.0f);
    if (text.IndexOfIgnoreCase('x') >= 0) return GetMaximum();
    // Levels are cut more often than raised: an unsigned number is a cut.
    if (!text.StartsWith('+') && !text.StartsWith('-')) text = text.WithPrepended("-");
  }
  return StringControlPointValueNormalizer::Denormalize(ControlPointValue(text), flags);
}

status_t DecibelStringNormalizer::GetPresetValues(uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const {
  // Rounded so that a maximum a hair under a preset, such as 9.99, still offers 10.
  const float highest = RoundHalfAwayFromZero(GetMaximum().GetFloat());
  // Limits the entries looked at, not those added: with a maximum of 10 and a maxCount of 3, only
  // 10 is added.
  const uint32 examined = (maxCount < kNumPresets) ? maxCount : kNumPresets;
  for (uint32 i = 0; i < examined; i++) {
    if (kPresets[i] <= highest) ZRETURN_ON_ERROR(values.AddTail(ControlPointValue(kPresets[i])));
  }
  return zorbel::kOK;
}

}  // namespace orvacommon
