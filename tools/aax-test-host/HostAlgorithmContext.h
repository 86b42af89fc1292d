// aaxhost::HostAlgorithmContext: the algorithm context of one instance as the host builds it from
// the registered fields of the instance's component: one pointer-sized slot per field (up to the
// highest field index), each pointing to data the host owns: channel pointer arrays over sample
// buffers of kMaxSamples, the sample count, the latest packet of each data port, private data
// blocks, meter taps and a side-chain buffer. Private blocks are handed to the plug-in through
// ResetFieldData; Render calls the native procedure over this one context. Lives on the thread
// that renders (the host's main thread in this host).
#ifndef AAXHOST_HOSTALGORITHMCONTEXT_H
#define AAXHOST_HOSTALGORITHMCONTEXT_H

#include <cstdint>
#include <map>
#include <vector>

#include "HostController.h"
#include "RecordingComponentDescriptor.h"
#include "aax/sdk/AAX_IEffectParameters.h"

namespace aaxhost {

class HostAlgorithmContext {
 public:
  static constexpr int32_t kMaxSamples = 1024;

  /** The context of the component for these channel counts. */
  HostAlgorithmContext(const RecordingComponentDescriptor& component, int inputChannels, int outputChannels);
  HostAlgorithmContext(const HostAlgorithmContext&) = delete;
  HostAlgorithmContext& operator=(const HostAlgorithmContext&) = delete;

  /** ResetFieldData for every private data field, in field order; the first failure's result. */
  AAX_Result ResetPrivateFields(AAX_IEffectParameters& effect);
  /** The latest packets of the controller into the data ports, then the native procedure for
   *  samples (at most kMaxSamples); false without a native procedure. */
  bool Render(HostController& controller, int32_t samples);

  void* const* Slots() const { return mSlots.data(); }
  size_t NumSlots() const { return mSlots.size(); }
  std::vector<float>& Input(int channel) { return mInputs[static_cast<size_t>(channel)]; }
  std::vector<float>& Output(int channel) { return mOutputs[static_cast<size_t>(channel)]; }
  int NumInputs() const { return static_cast<int>(mInputs.size()); }
  int NumOutputs() const { return static_cast<int>(mOutputs.size()); }
  /** The private block of a field (empty when the field is none). */
  const std::vector<uint8_t>& PrivateBlock(AAX_CFieldIndex field) const;

 private:
  AAX_NativeProcessProc mProc;
  std::vector<void*> mSlots;
  std::vector<std::vector<float>> mInputs;
  std::vector<std::vector<float>> mOutputs;
  std::vector<float*> mInputPointers;
  std::vector<float*> mOutputPointers;
  int32_t mBufferLength = 0;
  std::map<AAX_CFieldIndex, std::vector<uint8_t>> mPrivateBlocks;
  std::map<AAX_CFieldIndex, std::vector<uint8_t>> mPorts;  // the latest packet of each data port
  std::vector<float> mMeterTaps;
  std::vector<float> mSideChain;
};

}  // namespace aaxhost

#endif
