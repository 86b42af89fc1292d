// orvacommon::LinearFloatControlPointValueNormalizer: the float normalizer with a straight line
// between the raw range and the position range (type code 'norm' + 0). The normalizer of most
// value categories: switches, pans, percentages, integer ranges, delays.
//
// Fixed once set up and shared read-only, like every float normalizer.
#ifndef ORVACOMMON_NORM_LINEARFLOATCONTROLPOINTVALUENORMALIZER_H
#define ORVACOMMON_NORM_LINEARFLOATCONTROLPOINTVALUENORMALIZER_H

#include "norm/FloatControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class LinearFloatControlPointValueNormalizer : public FloatControlPointValueNormalizer {
 public:
  LinearFloatControlPointValueNormalizer(const ControlPointValue& minimum, const ControlPointValue& maximum,
                                         float lowEnd = 0.0f, float highEnd = 1.0f)
      : FloatControlPointValueNormalizer(minimum, maximum, lowEnd, highEnd) {}
  LinearFloatControlPointValueNormalizer(const LinearFloatControlPointValueNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_LINEAR_FLOAT; }
  LinearFloatControlPointValueNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
