// orvacommon::AnalogScaleDisplayNormalizer: shows the float analog scale of an input (16 or 26)
// with its unit ("16dB") and reads a typed scale back as the nearer of the two (type code
// 'norm' + 26, shared with AnalogScaleNormalizer so that each reads the other's archive).
//
// Fixed at construction; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_DISPLAY_ANALOGSCALEDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_ANALOGSCALEDISPLAYNORMALIZER_H

#include "norm/NormalizerTypeCodes.h"
#include "norm/display/UnitSuffixDisplayNormalizer.h"

namespace orvacommon {

class AnalogScaleDisplayNormalizer : public UnitSuffixDisplayNormalizer {
 public:
  /** The suffix is copied. Key -1. */
  explicit AnalogScaleDisplayNormalizer(const char* suffix) : UnitSuffixDisplayNormalizer(suffix) {}
  AnalogScaleDisplayNormalizer(const AnalogScaleDisplayNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_ANALOG_SCALE; }

  /** Unset when the untrimmed text begins with "n" or "N"; otherwise float 16.0 when the trimmed
   *  text read as a whole number is below 20 (the empty text too), else 26.0. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** Success (text unchanged) for "-" and "."; "Unimplemented" for any other key. */
  zorbel::status_t HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const override;

  AnalogScaleDisplayNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
