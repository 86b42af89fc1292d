/*
 * Converts a control point value to editable text and back, where a boolean false stands for an
 * indeterminate value. Both directions settle that case and the unusable inputs here, then leave
 * formatting and parsing of the number to StringControlPointValueNormalizer.
 */
#include "norm/valueparse/NormFloatStringControlPointValueNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::uint32;

namespace {

const char* const kIndeterminateText = "indeterminate";

}  // namespace

ControlPointValue NormFloatStringControlPointValueNormalizer::Normalize(const ControlPointValue& raw,
                                                                        const uint32& flags) const {
  if (raw.GetType() == CPV_TYPE_BOOL)
    return raw.GetBool() ? ControlPointValue() : ControlPointValue(kIndeterminateText);
  if (raw.GetType() != CPV_TYPE_FLOAT) return ControlPointValue();
  return StringControlPointValueNormalizer::Normalize(raw, flags);
}

ControlPointValue NormFloatStringControlPointValueNormalizer::Denormalize(const ControlPointValue& value,
                                                                          const uint32& flags) const {
  const zorbel::String text = TextOf(value).Trimmed();
  if (text.IsEmpty()) return ControlPointValue();
  // The first letter decides, so "Ind" and "i" both give false, the value that Normalize shows as
  // "indeterminate".
  if (text.StartsWith('i') || text.StartsWith('I')) return ControlPointValue(false);
  return StringControlPointValueNormalizer::Denormalize(ControlPointValue(text), flags);
}

}  // namespace orvacommon
