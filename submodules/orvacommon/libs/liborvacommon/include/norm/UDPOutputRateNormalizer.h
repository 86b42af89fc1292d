// orvacommon::UDPOutputRateNormalizer: the linear float normalizer of the UDP output rate (value
// category 68, int32 0 to 134217728). It converts exactly like
// LinearFloatControlPointValueNormalizer and exists to give the category a type code of its own,
// which the display normalizer of the same category shares (so each reads the other's archive).
//
// Fixed once set up and shared read-only, like every float normalizer.
#ifndef ORVACOMMON_NORM_UDPOUTPUTRATENORMALIZER_H
#define ORVACOMMON_NORM_UDPOUTPUTRATENORMALIZER_H

#include "norm/LinearFloatControlPointValueNormalizer.h"

namespace orvacommon {

class UDPOutputRateNormalizer : public LinearFloatControlPointValueNormalizer {
 public:
  UDPOutputRateNormalizer(const ControlPointValue& minimum, const ControlPointValue& maximum, float lowEnd = 0.0f,
                          float highEnd = 1.0f)
      : LinearFloatControlPointValueNormalizer(minimum, maximum, lowEnd, highEnd) {}
  UDPOutputRateNormalizer(const UDPOutputRateNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_UDP_OUTPUT_RATE; }
  UDPOutputRateNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
