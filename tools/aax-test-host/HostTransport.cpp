/*
 * Answers the plug-in's transport questions from one TransportState behind a mutex. SetState swaps
 * the whole state, and each getter checks its pointers, takes a copy through State() and answers
 * from that copy, so a change on another thread cannot mix old and new values within one answer.
 */
#include "HostTransport.h"

namespace aaxhost {

// Replaces every fact at once: a fresh TransportState with only tempo set to 90 also clears
// hasMeter and the selection. To change one fact, start from State().
void HostTransport::SetState(const TransportState& state) {
  std::lock_guard<std::mutex> lock(mLock);
  mState = state;
}

// Takes mLock itself, and std::mutex is not recursive, so a getter must not hold the lock when it
// calls this.
TransportState HostTransport::State() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mState;
}

AAX_Result HostTransport::GetCurrentTempo(double* outBpm) const {
  if (outBpm == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outBpm = State().tempo;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentMeter(int32_t* outNumerator, int32_t* outDenominator) const {
  if ((outNumerator == nullptr) || (outDenominator == nullptr)) return AAX_ERROR_NULL_ARGUMENT;
  const TransportState state = State();
  // The 4/4 defaults are not reported until hasMeter is set; on this failure the caller's
  // variables stay untouched.
  if (!state.hasMeter) return AAX_ERROR_UNIMPLEMENTED;
  *outNumerator = state.meterNumerator;
  *outDenominator = state.meterDenominator;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::IsTransportPlaying(bool* outIsPlaying) const {
  if (outIsPlaying == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outIsPlaying = State().playing;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentNativeSampleLocation(int64_t* outSamples) const {
  if (outSamples == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outSamples = State().sampleLocation;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetTimelineSelectionStartPosition(int64_t* outSamples) const {
  if (outSamples == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  const TransportState state = State();
  if (!state.hasSelection) return AAX_ERROR_UNIMPLEMENTED;
  *outSamples = state.selectionStart;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentTickPosition(int64_t* outTicks) const {
  if (outTicks == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outTicks = State().tickPosition;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentLoopPosition(bool* outLooping, int64_t* outStartTicks,
                                                 int64_t* outEndTicks) const {
  if ((outLooping == nullptr) || (outStartTicks == nullptr) || (outEndTicks == nullptr)) return AAX_ERROR_NULL_ARGUMENT;
  // The loop bounds are written even when looping is false, so a caller reads outLooping before
  // relying on them.
  const TransportState state = State();
  *outLooping = state.looping;
  *outStartTicks = state.loopStartTicks;
  *outEndTicks = state.loopEndTicks;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetTimeCodeInfo(int32_t* outRate, int64_t* outOriginSamples) const {
  if ((outRate == nullptr) || (outOriginSamples == nullptr)) return AAX_ERROR_NULL_ARGUMENT;
  const TransportState state = State();
  if (!state.hasTimeCode) return AAX_ERROR_UNIMPLEMENTED;
  *outRate = state.timeCodeRate;
  *outOriginSamples = state.timeCodeOrigin;
  return AAX_SUCCESS;
}

}  // namespace aaxhost
