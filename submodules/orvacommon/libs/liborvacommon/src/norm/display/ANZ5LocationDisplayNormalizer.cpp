/*
 * Shows a location index as its name and finds the index again from typed text. Denormalize
 * accepts part of a name, ignoring case and spaces, and takes the first name in table order that
 * contains it. Blank text gives an unset value, while text that matches no name gives -1.
 */
#include "norm/display/ANZ5LocationDisplayNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::status_t;
using zorbel::uint32;

namespace {

// The position in this table is the raw value, so reordering the names changes the meaning of
// stored values.
const char* const kLocationNames[] = {
    "Input Post Source Select", "Input Post Processing", "Output Post Matrix",
    "Output Pre Delay",         "Output Post EQ",        "Output Post Processing",
};
constexpr int32 kNumLocations = sizeof(kLocationNames) / sizeof(kLocationNames[0]);

// Index 3 is not offered as a preset, though Normalize and Denormalize still handle it.
const int32 kPresets[] = {0, 1, 2, 4, 5};

// The form in which typed text and names are compared.
zorbel::String Folded(const zorbel::String& text) { return text.Trimmed().ToLowerCase().WithReplacements(" ", ""); }

}  // namespace

ControlPointValue ANZ5LocationDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  return NameOfIndex(raw, kLocationNames, kNumLocations);
}

ControlPointValue ANZ5LocationDisplayNormalizer::Denormalize(const ControlPointValue& value,
                                                             const uint32& flags) const {
  (void)flags;
  const zorbel::String probe = Folded(TextOf(value));
  if (probe.IsEmpty()) return ControlPointValue();
  for (int32 location = 0; location < kNumLocations; location++) {
    // Table order settles ambiguous text: "Input Post" folds to "inputpost" and matches index 0
    // before index 1, while "EQ" is found only in "outputposteq", index 4.
    if (Folded(kLocationNames[location]).IndexOf(probe) >= 0) return ControlPointValue(location);
  }
  // Lies outside the table's 0 to 5, so callers can tell unknown text from a location and from
  // blank input.
  return ControlPointValue(int32(-1));
}

status_t ANZ5LocationDisplayNormalizer::GetPresetValues(uint32 maxCount,
                                                        zorbel::Queue<ControlPointValue>& values) const {
  const uint32 available = sizeof(kPresets) / sizeof(kPresets[0]);
  return AppendPresetValues(values, kPresets, PresetRoomBelowLimit(values, maxCount, available));
}

}  // namespace orvacommon
