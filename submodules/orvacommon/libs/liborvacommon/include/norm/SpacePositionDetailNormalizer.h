// orvacommon::SpacePositionDetailNormalizer: the linear float normalizer of a space position
// coordinate (value category 76, float -1000 to 1000). It converts exactly like
// LinearFloatControlPointValueNormalizer and exists to give the category a type code of its own.
//
// Fixed once set up and shared read-only, like every float normalizer.
#ifndef ORVACOMMON_NORM_SPACEPOSITIONDETAILNORMALIZER_H
#define ORVACOMMON_NORM_SPACEPOSITIONDETAILNORMALIZER_H

#include "norm/LinearFloatControlPointValueNormalizer.h"

namespace orvacommon {

class SpacePositionDetailNormalizer : public LinearFloatControlPointValueNormalizer {
 public:
  SpacePositionDetailNormalizer(const ControlPointValue& minimum, const ControlPointValue& maximum, float lowEnd = 0.0f,
                                float highEnd = 1.0f)
      : LinearFloatControlPointValueNormalizer(minimum, maximum, lowEnd, highEnd) {}
  SpacePositionDetailNormalizer(const SpacePositionDetailNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_SPACE_POSITION_DETAIL; }
  SpacePositionDetailNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
