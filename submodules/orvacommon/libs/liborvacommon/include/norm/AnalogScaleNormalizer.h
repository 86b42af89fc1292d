// orvacommon::AnalogScaleNormalizer: the two-position switch between the analog scales 16 and 26
// (value category 27, float 16 to 26; type code 'norm' + 26, shared with its display
// normalizer). Raw values from 20.0 up sit at position 1.0, all others at 0.0; positions from 0.5
// up mean 26.0, all others 16.0; stepping up gives 26.0 and down 16.0. Values that are not floats
// count as -1.0, and a NaN as below every threshold. Archive, checksum and range values are the
// float normalizer's.
//
// Fixed once set up and shared read-only, like every float normalizer.
#ifndef ORVACOMMON_NORM_ANALOGSCALENORMALIZER_H
#define ORVACOMMON_NORM_ANALOGSCALENORMALIZER_H

#include "norm/FloatControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class AnalogScaleNormalizer : public FloatControlPointValueNormalizer {
 public:
  AnalogScaleNormalizer(const ControlPointValue& minimum, const ControlPointValue& maximum, float lowEnd = 0.0f,
                        float highEnd = 1.0f)
      : FloatControlPointValueNormalizer(minimum, maximum, lowEnd, highEnd) {}
  AnalogScaleNormalizer(const AnalogScaleNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_ANALOG_SCALE; }
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;
  ControlPointValue StepValue(const ControlPointValue& value, bool up) const override;
  AnalogScaleNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
