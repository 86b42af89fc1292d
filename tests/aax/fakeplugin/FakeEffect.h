// fakeplugin::FakeEffect: the effect of the fake plug-in library that the host tests load. Small,
// but it uses every road of the layer: host parameters (one that follows another on the message
// thread with a touch and a release around it, a discrete one with orientation flags, the master
// bypass fed to a data port), a latency report, a chunk of its own after the base's, private
// fields, and stem formats that must match.
#ifndef FAKEPLUGIN_FAKEEFFECT_H
#define FAKEPLUGIN_FAKEEFFECT_H

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "aax/sdk/AAX_CEffectParameters.h"

namespace fakeplugin {

class FakeEffect : public AAX_CEffectParameters {
 public:
  static constexpr uint32_t kStateChunkID = AAX_FourCharCode("fkst");
  static constexpr int32_t kLatency = 64;

  FakeEffect();
  ~FakeEffect() override;

  static AAX_IEffectParameters* Create();
  static void ProcessProc(void* const* contextsBegin, void* const* contextsEnd);

  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
  AAX_Result NotificationReceived(uint32_t type, const void* data, uint32_t size) override;
  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) override;
  AAX_Result GetNumberOfChunks(int32_t* outCount) override;
  AAX_Result GetChunkIDFromIndex(int32_t index, uint32_t* outChunkId) override;
  AAX_Result GetChunkSize(uint32_t chunkId, uint32_t* outSize) override;
  AAX_Result GetChunk(uint32_t chunkId, AAX_SPlugInChunk* outChunk) override;
  AAX_Result SetChunk(uint32_t chunkId, const AAX_SPlugInChunk* chunk) override;

 protected:
  AAX_Result EffectInit() override;

 private:
  std::string TrackName() const;

  int32_t mBaseChunks = 0;
  int32_t mChannels = 0;
  mutable std::mutex mLock;  // guards mTrackName
  std::string mTrackName;
  /** The effect while it lives, for tasks waiting on the message thread. */
  std::shared_ptr<std::atomic<FakeEffect*>> mSelf;
};

}  // namespace fakeplugin

#endif
