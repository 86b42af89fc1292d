/*
 * Converts between a taper index and its name, and offers the indices as presets. The position in
 * kTaperNames is the stored value, so the numbers written out in Denormalize must follow any
 * change of that order.
 */
#include "norm/valueparse/TaperTypeStringNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kTaperNames[] = {"Default", "Alternate"};
constexpr uint32 kNumTapers = sizeof(kTaperNames) / sizeof(kTaperNames[0]);

}  // namespace

ControlPointValue TaperTypeStringNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  return NameOfIndex(raw, kTaperNames, kNumTapers);
}

ControlPointValue TaperTypeStringNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  (void)flags;
  const zorbel::String& text = TextOf(value);
  // Part of the word is enough in any letter case. "Alt" is looked for first and wins when both
  // occur.
  if (text.IndexOfIgnoreCase("Alt") >= 0) return ControlPointValue(int32(1));
  if (text.IndexOfIgnoreCase("Def") >= 0) return ControlPointValue(int32(0));
  return ControlPointValue();
}

status_t TaperTypeStringNormalizer::GetPresetValues(uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const {
  (void)maxCount;
  (void)AppendIndexPresetValues(values, kNumTapers);  // a list that cannot grow just stays short
  return zorbel::kOK;
}

}  // namespace orvacommon
