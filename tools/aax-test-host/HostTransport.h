// aaxhost::HostTransport: the test host's transport of one instance, with values a test or script
// sets. Optional facts (meter, selection, time code) answer a failure until they are set.
// Thread-safe.
#ifndef AAXHOST_HOSTTRANSPORT_H
#define AAXHOST_HOSTTRANSPORT_H

#include <cstdint>
#include <mutex>

#include "aax/sdk/AAX_ITransport.h"

namespace aaxhost {

struct TransportState {
  double tempo = 120.0;
  bool hasMeter = false;
  int32_t meterNumerator = 4;
  int32_t meterDenominator = 4;
  bool playing = false;
  int64_t sampleLocation = 0;
  bool hasSelection = false;
  int64_t selectionStart = 0;
  int64_t tickPosition = 0;
  bool looping = false;
  int64_t loopStartTicks = 0;
  int64_t loopEndTicks = 0;
  bool hasTimeCode = false;
  int32_t timeCodeRate = 0;
  int64_t timeCodeOrigin = 0;
};

class HostTransport : public AAX_ITransport {
 public:
  void SetState(const TransportState& state);
  TransportState State() const;

  AAX_Result GetCurrentTempo(double* outBpm) const override;
  AAX_Result GetCurrentMeter(int32_t* outNumerator, int32_t* outDenominator) const override;
  AAX_Result IsTransportPlaying(bool* outIsPlaying) const override;
  AAX_Result GetCurrentNativeSampleLocation(int64_t* outSamples) const override;
  AAX_Result GetTimelineSelectionStartPosition(int64_t* outSamples) const override;
  AAX_Result GetCurrentTickPosition(int64_t* outTicks) const override;
  AAX_Result GetCurrentLoopPosition(bool* outLooping, int64_t* outStartTicks, int64_t* outEndTicks) const override;
  AAX_Result GetTimeCodeInfo(int32_t* outRate, int64_t* outOriginSamples) const override;

 private:
  mutable std::mutex mLock;
  TransportState mState;
};

}  // namespace aaxhost

#endif
