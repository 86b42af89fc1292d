// orvacommon::ChannelTestAudioTypeStringNormalizer: shows the int32 test signal of a channel test
// (0 "Voice", 1 "Voice+Pink", 2 "Pink Noise", 3 "Log Sweep", 4 "Pink Pulse") and reads loosely
// typed names back ("voice pink", "sweep", "pulse") (type code 'norm' + 43).
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_CHANNELTESTAUDIOTYPESTRINGNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_CHANNELTESTAUDIOTYPESTRINGNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class ChannelTestAudioTypeStringNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  ChannelTestAudioTypeStringNormalizer() = default;
  ChannelTestAudioTypeStringNormalizer(const ChannelTestAudioTypeStringNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_CHANNEL_TEST_AUDIO_TYPE_STRING; }

  /** The signal's name, "???" for another int32, unset for another value. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** By the words the text holds, in any case: "+" or "v" with "no" or "p" voice and pink, "log"
   *  or "sw" the sweep, "pu" the pulse, "v" voice, "p" or "8" pink noise; else unset. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** The int32 signals 0 to min(maxCount, 5) - 1. */
  zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const override;

  ChannelTestAudioTypeStringNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
