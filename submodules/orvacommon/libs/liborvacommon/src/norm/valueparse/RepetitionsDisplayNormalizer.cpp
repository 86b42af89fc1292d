/*
 * Converts a repeat count to text and back, with negative counts shown as "Infinite". An "i"
 * anywhere in the entered text means endless; other text goes to
 * StringControlPointValueNormalizer.
 */
#include "norm/valueparse/RepetitionsDisplayNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kInfiniteText = "Infinite";
constexpr float kEndless = -1.0f;

const float kPresets[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 10.0f, 100.0f, kEndless};
constexpr uint32 kNumPresets = sizeof(kPresets) / sizeof(kPresets[0]);

}  // namespace

ControlPointValue RepetitionsDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  // Any negative float reads as "Infinite", so -5 comes back from Denormalize as -1.
  if ((raw.GetType() == CPV_TYPE_FLOAT) && (raw.GetFloat() < 0.0f)) return ControlPointValue(kInfiniteText);
  return StringControlPointValueNormalizer::Normalize(raw, flags);
}

ControlPointValue RepetitionsDisplayNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  if (TextOf(value).IndexOfIgnoreCase('i') >= 0) return ControlPointValue(kEndless);
  return StringControlPointValueNormalizer::Denormalize(value, flags);
}

status_t RepetitionsDisplayNormalizer::HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const {
  // A key text without an "i" leaves editText as it was.
  if (typedKey.IndexOfIgnoreCase('i') < 0) return zorbel::kUnimplemented;
  editText = kInfiniteText;
  return zorbel::kOK;
}

status_t RepetitionsDisplayNormalizer::GetPresetValues(uint32 maxCount,
                                                       zorbel::Queue<ControlPointValue>& values) const {
  // Capped at the array length, so that a large maxCount does not read past the end of kPresets.
  return AppendPresetValues(values, kPresets, (maxCount < kNumPresets) ? maxCount : kNumPresets);
}

}  // namespace orvacommon
