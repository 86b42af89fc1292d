// orvacommon::MTCCountDisplayNormalizer: shows an int32 count of frames at 30 frames per second
// as "hh:mm:ss.ff" ("-00:00:01.00" for -30) and reads such text back into a count (type code
// 'norm' + 48).
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_DISPLAY_MTCCOUNTDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_MTCCOUNTDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class MTCCountDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  MTCCountDisplayNormalizer() = default;
  MTCCountDisplayNormalizer(const MTCCountDisplayNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_MTC_COUNT_DISPLAY; }

  /** "%s%02u:%02u:%02u.%02u" of the sign, hours, minutes, seconds and frames; "N/A" for a value
   *  that is not an int32. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The int32 count of a text read as MTCDisplayNormalizer::ParseClockFields reads it, negated
   *  when its first character is "-". Unset for a value that is not a string. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  MTCCountDisplayNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
