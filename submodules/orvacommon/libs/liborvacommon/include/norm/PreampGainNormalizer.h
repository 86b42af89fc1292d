// orvacommon::PreampGainNormalizer: the linear float normalizer of the preamp gain of an input
// (value category 26, float 10 to 65 dB). It converts exactly like
// LinearFloatControlPointValueNormalizer and exists to give the category a type code of its own,
// which the display normalizer of the same category shares (so each reads the other's archive).
//
// Fixed once set up and shared read-only, like every float normalizer.
#ifndef ORVACOMMON_NORM_PREAMPGAINNORMALIZER_H
#define ORVACOMMON_NORM_PREAMPGAINNORMALIZER_H

#include "norm/LinearFloatControlPointValueNormalizer.h"

namespace orvacommon {

class PreampGainNormalizer : public LinearFloatControlPointValueNormalizer {
 public:
  PreampGainNormalizer(const ControlPointValue& minimum, const ControlPointValue& maximum, float lowEnd = 0.0f,
                       float highEnd = 1.0f)
      : LinearFloatControlPointValueNormalizer(minimum, maximum, lowEnd, highEnd) {}
  PreampGainNormalizer(const PreampGainNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_PREAMP_GAIN; }
  PreampGainNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
