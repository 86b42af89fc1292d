// orvacommon::UDPOutputRateDisplayNormalizer: shows the int32 output rate of a UDP stream in bytes
// per second, read as unsigned, in the largest whole unit ("3 MB/sec", "2 kB/sec",
// "1500 bytes/sec"; 0xFFFFFFFF "Unlimited") and reads typed rates back (type code 'norm' + 47,
// shared with UDPOutputRateNormalizer so that each reads the other's archive).
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_DISPLAY_UDPOUTPUTRATEDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_UDPOUTPUTRATEDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class UDPOutputRateDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  UDPOutputRateDisplayNormalizer() = default;
  UDPOutputRateDisplayNormalizer(const UDPOutputRateDisplayNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_UDP_OUTPUT_RATE; }

  /** The rate in MB (2^20 bytes), kB (2^10) or bytes per second, whichever divides it; the empty
   *  text for a value that is not an int32. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** On the untrimmed text, any case: a "u" gives -1 (unlimited); else the number at its start
   *  times 2^20 with an "M", times 2^10 with a "k", or as it is; modulo 2^32, as an int32. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  UDPOutputRateDisplayNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
