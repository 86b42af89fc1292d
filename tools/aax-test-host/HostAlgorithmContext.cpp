/*
 * Builds a table of raw pointers into vectors this object owns and hands it to the plug-in's
 * native procedure. The constructor allocates every buffer and fixes the slots, ResetPrivateFields
 * lets the plug-in fill its private blocks, and Render refreshes ports and sample count before
 * each call. The slots hold bare addresses, so the buffers behind them must keep their size for
 * the life of the object. No lock is taken here.
 */
#include "HostAlgorithmContext.h"

#include <algorithm>
#include <cstring>

namespace aaxhost {

HostAlgorithmContext::HostAlgorithmContext(const RecordingComponentDescriptor& component, int inputChannels,
                                           int outputChannels)
    : mProc(component.NativeProc()),
      mInputs(static_cast<size_t>(std::max(0, inputChannels)), std::vector<float>(kMaxSamples, 0.0f)),
      mOutputs(static_cast<size_t>(std::max(0, outputChannels)), std::vector<float>(kMaxSamples, 0.0f)),
      mSideChain(kMaxSamples, 0.0f) {
  // Both pointer arrays must be complete before the slots are filled: a later push_back could move
  // them and leave a slot dangling.
  for (auto& channel : mInputs) mInputPointers.push_back(channel.data());
  for (auto& channel : mOutputs) mOutputPointers.push_back(channel.data());
  AAX_CFieldIndex numSlots = 0;
  // The table runs to the highest index, so fields 0 and 3 alone give four slots, with 1 and 2
  // left null.
  for (const FieldRecord& field : component.Fields()) numSlots = std::max(numSlots, field.field + 1);
  mSlots.assign(numSlots, nullptr);
  for (const FieldRecord& field : component.Fields()) {
    void*& slot = mSlots[field.field];
    switch (field.kind) {
      case FieldRecord::kAudioIn: slot = mInputPointers.data(); break;
      case FieldRecord::kAudioOut: slot = mOutputPointers.data(); break;
      case FieldRecord::kAudioBufferLength: slot = &mBufferLength; break;
      case FieldRecord::kDataInPort:
        // Map nodes do not move when other fields are added, so this address stays valid.
        mPorts[field.field].assign(static_cast<size_t>(std::max(0, field.size)), 0);
        slot = mPorts[field.field].data();
        break;
      case FieldRecord::kPrivateData:
        mPrivateBlocks[field.field].assign(static_cast<size_t>(std::max(0, field.size)), 0);
        slot = mPrivateBlocks[field.field].data();
        break;
      case FieldRecord::kMeters:
        mMeterTaps.assign(static_cast<size_t>(std::max(0, field.size)), 0.0f);
        slot = mMeterTaps.data();
        break;
      case FieldRecord::kSideChainIn: slot = mSideChain.data(); break;
    }
  }
}

AAX_Result HostAlgorithmContext::ResetPrivateFields(AAX_IEffectParameters& effect) {
  AAX_Result first = AAX_SUCCESS;
  for (auto& block : mPrivateBlocks) {
    const AAX_Result result =
        effect.ResetFieldData(block.first, block.second.data(), static_cast<uint32_t>(block.second.size()));
    // Later blocks are still reset after a failure; only the first error is kept.
    if ((first == AAX_SUCCESS) && (result != AAX_SUCCESS)) first = result;
  }
  return first;
}

bool HostAlgorithmContext::Render(HostController& controller, int32_t samples) {
  if (mProc == nullptr) return false;
  for (auto& port : mPorts) {
    const std::vector<uint8_t> packet = controller.LatestPacket(port.first);
    // A shorter packet overwrites just the front: 4 bytes into a 16-byte port leave the other 12
    // as they were. A longer one is cut to the port's size.
    if (!packet.empty() && !port.second.empty())
      std::memcpy(port.second.data(), packet.data(), std::min(packet.size(), port.second.size()));
  }
  // The buffer-length slot points at this member, so the procedure sees the new count; 2000
  // becomes 1024, the length of the buffers.
  mBufferLength = std::min(samples, kMaxSamples);
  void* const context = mSlots.data();
  // The procedure takes a begin and end pointer over contexts; the local variable serves as an
  // array of one.
  mProc(&context, &context + 1);
  return true;
}

const std::vector<uint8_t>& HostAlgorithmContext::PrivateBlock(AAX_CFieldIndex field) const {
  static const std::vector<uint8_t> kNone;
  const auto found = mPrivateBlocks.find(field);
  return (found == mPrivateBlocks.end()) ? kNone : found->second;
}

}  // namespace aaxhost
