// orvacommon::ChannelTestStatusStringNormalizer: shows the int32 state of a channel test
// (0 "Stop", 1 "Pause", 2 "Start", 3 "Loop") and reads a typed state back ("Playing" starts it)
// (type code 'norm' + 44).
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_CHANNELTESTSTATUSSTRINGNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_CHANNELTESTSTATUSSTRINGNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class ChannelTestStatusStringNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  ChannelTestStatusStringNormalizer() = default;
  ChannelTestStatusStringNormalizer(const ChannelTestStatusStringNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_CHANNEL_TEST_STATUS_STRING; }

  /** The state's name, "???" for another int32, unset for another value. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The first of "stop", "paus", "play", "start", "loop" that the text holds (any case); else
   *  unset. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** The int32 states 0 to min(maxCount, 4) - 1. */
  zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const override;

  ChannelTestStatusStringNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
