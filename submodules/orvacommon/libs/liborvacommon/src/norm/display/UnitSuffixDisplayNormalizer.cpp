/*
 * Shows a float as a rounded whole number followed by mSuffix, or "N/A" for other types, and
 * recognizes texts that stand for no value.
 */
#include "norm/display/UnitSuffixDisplayNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::uint32;

namespace {

const char* const kNotAvailableText = "N/A";

}  // namespace

ControlPointValue UnitSuffixDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  if (raw.GetType() != CPV_TYPE_FLOAT) return ControlPointValue(kNotAvailableText);
  return FormattedText("%.0f%s", static_cast<double>(raw.GetFloat()), mSuffix.GetChars());
}

bool UnitSuffixDisplayNormalizer::NamesNoValue(const zorbel::String& text) {
  // The first letter decides, so "N/A" and "none" both match; leading blanks are not skipped.
  return text.StartsWith('n') || text.StartsWith('N');
}

}  // namespace orvacommon
