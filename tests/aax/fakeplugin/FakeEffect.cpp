/*
 * Halves the audio it is given and keeps the track name as its state. EffectInit checks the stem
 * formats and registers the parameters; the channel count it stores reaches the static audio
 * routine through a private field that ResetFieldData fills. A change of Gain is copied to Echo by
 * a task posted to the message thread. The track name arrives by notification or by a restored
 * chunk and is read back when the chunk is saved, with a mutex around each access. Calls that
 * concern other fields or chunks go on to the base class.
 */
#include "FakeEffect.h"

#include <algorithm>
#include <cstring>

#include "FakeMessageThread.h"
#include "aax/sdk/AAX_CParameter.h"
#include "aax/sdk/AAX_StemFormat.h"

namespace fakeplugin {

namespace {

constexpr char kGain[] = "Gain";
constexpr char kEcho[] = "Echo";
constexpr char kMode[] = "Mode";
// Must equal the index of the data port that the component description adds.
constexpr AAX_CFieldIndex kBypassField = 3;
constexpr AAX_CFieldIndex kChannelCountField = 4;

// The linear taper from 0 to 1 makes the normalised value equal the real one: 0.5 is 0.5 in both.
AAX_CParameter<float>* NewParameter(const char* id, const char* name, float defaultValue, int32_t steps,
                                    AAX_EParameterType type) {
  auto* parameter = new AAX_CParameter<float>(id, name, defaultValue, AAX_CLinearTaper<float>(0.0f, 1.0f),
                                              AAX_CNumberDisplay<float>(3), true);
  parameter->SetNumberOfSteps(steps);
  parameter->SetType(type);
  return parameter;
}

}  // namespace

FakeEffect::FakeEffect() : mSelf(std::make_shared<std::atomic<FakeEffect*>>(this)) {
  // Calls the base's version by name, as the override would add this class's own chunk to the
  // count.
  AAX_CEffectParameters::GetNumberOfChunks(&mBaseChunks);
}

// A task that has already locked mSelf keeps the atomic alive beyond the effect; the null tells it
// that the effect is gone.
FakeEffect::~FakeEffect() { mSelf->store(nullptr); }

AAX_IEffectParameters* FakeEffect::Create() { return new FakeEffect(); }

AAX_Result FakeEffect::EffectInit() {
  int32_t input = 0;
  int32_t output = 0;
  Controller()->GetInputStemFormat(&input);
  Controller()->GetOutputStemFormat(&output);
  // Refused before any parameter is added, so a mismatched instance is left without these
  // parameters.
  if (input != output) return AAX_ERROR_UNIMPLEMENTED;
  mChannels = AAX_StemFormatChannelCount(input);

  ParameterManager().AddParameter(NewParameter(kGain, "Gain of the fake", 0.5f, 128, AAX_eParameterType_Continuous));
  AAX_CParameter<float>* echo = NewParameter(kEcho, "Echo", 0.0f, 128, AAX_eParameterType_Continuous);
  echo->AddShortenedName("Ech");
  ParameterManager().AddParameter(echo);
  AAX_CParameter<float>* mode = NewParameter(kMode, "Mode", 0.0f, 3, AAX_eParameterType_Discrete);
  mode->SetOrientation(AAX_eParameterOrientation_TopMinBottomMax | AAX_eParameterOrientation_RightMinLeftMax |
                       AAX_eParameterOrientation_RotaryRightMinLeftMax);
  ParameterManager().AddParameter(mode);
  ParameterManager().AddParameter(NewParameter(AAX_kMasterBypassID, "Master Bypass", 0.0f, 2, AAX_eParameterType_Discrete));
  PacketDispatcher().RegisterPacket(AAX_kMasterBypassID, kBypassField);
  Controller()->SetSignalLatency(kLatency);
  return AAX_SUCCESS;
}

AAX_Result FakeEffect::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) {
  const AAX_Result result = AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
  // Runs for each successful Gain update, whatever its source. Setting Echo does not start another
  // round, because its ID is not Gain.
  if ((result == AAX_SUCCESS) && (std::strcmp(id, kGain) == 0)) {
    // The echo follows on the message thread, as a plug-in's own change with its gesture.
    std::weak_ptr<std::atomic<FakeEffect*>> self = mSelf;
    // Captures a weak pointer and the value, not this: the effect may be destroyed before the task
    // runs.
    PostToMessageThread([self, value] {
      const auto alive = self.lock();
      FakeEffect* effect = alive ? alive->load() : nullptr;
      if (effect == nullptr) return;
      effect->TouchParameter(kEcho);
      effect->SetParameterNormalizedValue(kEcho, value);
      effect->ReleaseParameter(kEcho);
    });
  }
  return result;
}

AAX_Result FakeEffect::NotificationReceived(uint32_t type, const void* data, uint32_t size) {
  if ((type == AAX_eNotificationEvent_TrackNameChanged) && (data != nullptr) && (size > 0)) {
    const char* text = static_cast<const char*>(data);
    std::lock_guard<std::mutex> lock(mLock);
    // The name ends at the first zero byte or at size, whichever comes first, so data without a
    // terminator is not read past its end.
    mTrackName.assign(text, strnlen(text, size));
  }
  return AAX_CEffectParameters::NotificationReceived(type, data, size);
}

AAX_Result FakeEffect::ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) {
  // A null or too small block is left to the base class.
  if ((field == kChannelCountField) && (data != nullptr) && (size >= sizeof(int32_t))) {
    std::memcpy(data, &mChannels, sizeof(int32_t));
    return AAX_SUCCESS;
  }
  return AAX_CEffectParameters::ResetFieldData(field, data, size);
}

std::string FakeEffect::TrackName() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mTrackName;
}

// The own chunk follows the base's: with one base chunk the count is 2 and index 1 is the state
// chunk.
AAX_Result FakeEffect::GetNumberOfChunks(int32_t* outCount) {
  if (outCount == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outCount = mBaseChunks + 1;
  return AAX_SUCCESS;
}

AAX_Result FakeEffect::GetChunkIDFromIndex(int32_t index, uint32_t* outChunkId) {
  if (index != mBaseChunks) return AAX_CEffectParameters::GetChunkIDFromIndex(index, outChunkId);
  if (outChunkId == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outChunkId = kStateChunkID;
  return AAX_SUCCESS;
}

AAX_Result FakeEffect::GetChunkSize(uint32_t chunkId, uint32_t* outSize) {
  if (chunkId != kStateChunkID) return AAX_CEffectParameters::GetChunkSize(chunkId, outSize);
  if (outSize == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outSize = static_cast<uint32_t>(TrackName().size());
  return AAX_SUCCESS;
}

AAX_Result FakeEffect::GetChunk(uint32_t chunkId, AAX_SPlugInChunk* outChunk) {
  if (chunkId != kStateChunkID) return AAX_CEffectParameters::GetChunk(chunkId, outChunk);
  if (outChunk == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  // One copy supplies both the size and the bytes, so they agree even if the track is renamed
  // meanwhile. The caller must provide room for the name after the chunk's header.
  const std::string name = TrackName();
  outChunk->fChunkID = kStateChunkID;
  outChunk->fSize = static_cast<int32_t>(name.size());
  std::memcpy(outChunk->Data(), name.data(), name.size());
  return AAX_SUCCESS;
}

AAX_Result FakeEffect::SetChunk(uint32_t chunkId, const AAX_SPlugInChunk* chunk) {
  if (chunkId != kStateChunkID) return AAX_CEffectParameters::SetChunk(chunkId, chunk);
  if (chunk == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  // A negative size would become a huge length in the cast below.
  if (chunk->fSize < 0) return AAX_ERROR_INVALID_CHUNK_DATA;
  std::lock_guard<std::mutex> lock(mLock);
  // Takes exactly fSize bytes, as the chunk is saved without a terminator; size 0 clears the name.
  mTrackName.assign(chunk->Data(), static_cast<size_t>(chunk->fSize));
  return AAX_SUCCESS;
}

// Each entry between begin and end points to one instance's array of field pointers. One channel
// count serves inputs and outputs, which relies on the equal formats that EffectInit demands. A
// sample of 0.8 leaves as 0.4.
void FakeEffect::ProcessProc(void* const* contextsBegin, void* const* contextsEnd) {
  // Fields: 0 input pointers, 1 output pointers, 2 sample count, 4 channel count.
  for (void* const* context = contextsBegin; context < contextsEnd; context++) {
    void* const* slots = static_cast<void* const*>(*context);
    const float* const* inputs = static_cast<const float* const*>(slots[0]);
    float* const* outputs = static_cast<float* const*>(slots[1]);
    const int32_t samples = *static_cast<const int32_t*>(slots[2]);
    const int32_t channels = *static_cast<const int32_t*>(slots[kChannelCountField]);
    for (int32_t c = 0; c < channels; c++)
      for (int32_t i = 0; i < samples; i++) outputs[c][i] = inputs[c][i] * 0.5f;
  }
}

}  // namespace fakeplugin
