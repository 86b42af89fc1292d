// orvacommon::AESClockSourceDisplayNormalizer: shows the int32 clock source of a system's AES
// outputs (0 to 11 the AES input pairs 1 to 12, 12 the internal 96 kHz clock, 13 the external
// local clock) and reads a typed pair number or word back (type code 'norm' + 51, key 40).
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_DISPLAY_AESCLOCKSOURCEDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_AESCLOCKSOURCEDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class AESClockSourceDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** The key of every instance. */
  static constexpr zorbel::int32 kClockSourceKey = 40;

  /** Key 40. */
  AESClockSourceDisplayNormalizer() { SetKey(kClockSourceKey); }
  AESClockSourceDisplayNormalizer(const AESClockSourceDisplayNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_AES_CLOCK_SOURCE_DISPLAY; }

  /** "AES Input Pair 1" .. "AES Input Pair 12", "Internal 96kHz", "External (local)"; unset for
   *  another value. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** A number in the trimmed text picks pair 1 to 12, or 96 the internal clock (any other number:
   *  unset); without a number, an "i" picks the internal clock ("int", "Internal") and else an "e"
   *  the external one ("ext"). Unset for the empty text. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** The int32 sources 0 to 13, until the list holds maxCount values. */
  zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const override;

  AESClockSourceDisplayNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
