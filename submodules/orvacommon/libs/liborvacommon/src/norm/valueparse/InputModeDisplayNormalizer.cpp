/*
 * Translates input mode numbers to names and back, through free functions that take a port group
 * and a normalizer that uses them for group 0. Only that group has selectable modes; the others
 * have a single mode, named "(default)". The mode number is the index into kModeNames.
 */
#include "norm/valueparse/InputModeDisplayNormalizer.h"

#include <strings.h>

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::status_t;
using zorbel::uint32;

namespace {

// The selectable modes and, last, the name of any other mode.
const char* const kModeNames[] = {"None", "Analog", "AES3L", "AES3R", "AVB", "???"};
constexpr uint32 kNumNames = sizeof(kModeNames) / sizeof(kModeNames[0]);
constexpr uint32 kNumSelectableModes = kNumNames - 1;
const char* const kDefaultPortName = "(default)";
constexpr int32 kSelectableGroup = 0;

}  // namespace

zorbel::String GetInputModeName(int32 group, uint32 mode) {
  if (group != kSelectableGroup) return kDefaultPortName;
  return kModeNames[(mode < kNumSelectableModes) ? mode : kNumSelectableModes];
}

uint32 ParseInputModeName(int32 group, const zorbel::String& text) {
  if (group != kSelectableGroup) return 0;
  const zorbel::String t = text.Trimmed();
  for (uint32 mode = 0; mode < kNumNames; mode++) {
    if (strncasecmp(kModeNames[mode], t.GetChars(), t.Length()) == 0) return mode;
  }
  return 0;
}

uint32 GetNumInputModes(int32 group) { return (group == kSelectableGroup) ? kNumSelectableModes : 1; }

ControlPointValue InputModeDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  if (raw.GetType() != CPV_TYPE_INT32) return ControlPointValue();
  return ControlPointValue(GetInputModeName(kSelectableGroup, static_cast<uint32>(raw.GetInt32())));
}

ControlPointValue InputModeDisplayNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  (void)flags;
  const zorbel::String& text = TextOf(value);
  // An empty text would match the first name, since comparing zero characters succeeds, and would
  // select "None".
  if (text.IsEmpty()) return ControlPointValue();
  return ControlPointValue(static_cast<int32>(ParseInputModeName(kSelectableGroup, text)));
}

status_t InputModeDisplayNormalizer::GetPresetValues(uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const {
  const uint32 modes = GetNumInputModes(kSelectableGroup);
  const uint32 count = (maxCount < modes) ? maxCount : modes;
  (void)values.EnsureSize(values.GetNumItems() + count);
  (void)AppendIndexPresetValues(values, count);  // a list that cannot grow just stays short
  return zorbel::kOK;
}

}  // namespace orvacommon
