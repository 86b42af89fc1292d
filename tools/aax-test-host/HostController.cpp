/*
 * Holds the values the host sets and the plug-in reads, and in the other direction the latency and
 * packets the plug-in reports and the host inspects. Each method takes the one mutex for its own
 * duration, so a single call is consistent but two calls in a row are not one snapshot. The
 * transport and parameter record are handed out without this lock.
 */
#include "HostController.h"

namespace aaxhost {

void HostController::SetSampleRate(float sampleRate) {
  std::lock_guard<std::mutex> lock(mLock);
  mSampleRate = sampleRate;
}

// Both formats change under one lock, yet the plug-in reads them through two getters and can see
// an old input beside a new output if this runs in between.
void HostController::SetStemFormats(int32_t input, int32_t output) {
  std::lock_guard<std::mutex> lock(mLock);
  mInputStemFormat = input;
  mOutputStemFormat = output;
}

void HostController::SetAudioSuite(bool audioSuite) {
  std::lock_guard<std::mutex> lock(mLock);
  mAudioSuite = audioSuite;
}

int32_t HostController::ReportedLatency() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mLatency;
}

int HostController::LatencyReports() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mLatencyReports;
}

// Returns a copy made under the lock, so a packet posted later cannot change what the caller
// holds.
std::vector<uint8_t> HostController::LatestPacket(AAX_CFieldIndex field) const {
  std::lock_guard<std::mutex> lock(mLock);
  const auto found = mPackets.find(field);
  return (found == mPackets.end()) ? std::vector<uint8_t>() : found->second;
}

// Tells an empty packet from none at all: after one post of size 0 the latest packet is empty but
// the count is 1.
int HostController::PacketCount(AAX_CFieldIndex field) const {
  std::lock_guard<std::mutex> lock(mLock);
  const auto found = mPacketCounts.find(field);
  return (found == mPacketCounts.end()) ? 0 : found->second;
}

AAX_Result HostController::GetSampleRate(float* outSampleRate) const {
  if (outSampleRate == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  std::lock_guard<std::mutex> lock(mLock);
  *outSampleRate = mSampleRate;
  return AAX_SUCCESS;
}

AAX_Result HostController::GetInputStemFormat(int32_t* outStemFormat) const {
  if (outStemFormat == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  std::lock_guard<std::mutex> lock(mLock);
  *outStemFormat = mInputStemFormat;
  return AAX_SUCCESS;
}

AAX_Result HostController::GetOutputStemFormat(int32_t* outStemFormat) const {
  if (outStemFormat == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  std::lock_guard<std::mutex> lock(mLock);
  *outStemFormat = mOutputStemFormat;
  return AAX_SUCCESS;
}

AAX_Result HostController::SetSignalLatency(int32_t samples) {
  std::lock_guard<std::mutex> lock(mLock);
  mLatency = samples;
  // Counts calls, not changes, so reporting the same latency twice adds two.
  mLatencyReports++;
  return AAX_SUCCESS;
}

AAX_Result HostController::GetSignalLatency(int32_t* outSamples) const {
  if (outSamples == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  // Before the first report the stored value is -1; the plug-in is given 0, while ReportedLatency
  // returns the -1 to the host.
  std::lock_guard<std::mutex> lock(mLock);
  *outSamples = (mLatency < 0) ? 0 : mLatency;
  return AAX_SUCCESS;
}

AAX_Result HostController::GetIsAudioSuite(int32_t* outIsAudioSuite) const {
  if (outIsAudioSuite == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  std::lock_guard<std::mutex> lock(mLock);
  *outIsAudioSuite = mAudioSuite ? 1 : 0;
  return AAX_SUCCESS;
}

AAX_Result HostController::PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) {
  // Null data is accepted with size 0, which stores an empty packet and still counts.
  if ((data == nullptr) && (size > 0)) return AAX_ERROR_NULL_ARGUMENT;
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::lock_guard<std::mutex> lock(mLock);
  // Replaces the whole packet, so 4 bytes after 16 leave 4. The bytes are copied, and the sender
  // may reuse its buffer on return.
  mPackets[field].assign(bytes, bytes + size);
  mPacketCounts[field]++;
  return AAX_SUCCESS;
}

}  // namespace aaxhost
