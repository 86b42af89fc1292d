// aaxhost::HostController: the test host's controller of one instance: settable sample rate, stem
// formats and AudioSuite flag, the latency the plug-in reports, the packets it posts per field,
// and the instance's transport and parameter record. Thread-safe.
#ifndef AAXHOST_HOSTCONTROLLER_H
#define AAXHOST_HOSTCONTROLLER_H

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "HostParameterRecord.h"
#include "HostTransport.h"
#include "aax/sdk/AAX_IController.h"
#include "aax/sdk/AAX_StemFormat.h"

namespace aaxhost {

class HostController : public AAX_IController {
 public:
  void SetSampleRate(float sampleRate);
  void SetStemFormats(int32_t input, int32_t output);
  void SetAudioSuite(bool audioSuite);

  /** The latency last reported, and how many reports came; -1 before the first. */
  int32_t ReportedLatency() const;
  int LatencyReports() const;
  /** The bytes of the latest packet of a field (empty when none) and how many came. */
  std::vector<uint8_t> LatestPacket(AAX_CFieldIndex field) const;
  int PacketCount(AAX_CFieldIndex field) const;

  HostTransport& GetTransport() { return mTransport; }
  HostParameterRecord& GetParameterRecord() { return mParameterRecord; }

  AAX_Result GetSampleRate(float* outSampleRate) const override;
  AAX_Result GetInputStemFormat(int32_t* outStemFormat) const override;
  AAX_Result GetOutputStemFormat(int32_t* outStemFormat) const override;
  AAX_Result SetSignalLatency(int32_t samples) override;
  AAX_Result GetSignalLatency(int32_t* outSamples) const override;
  AAX_Result GetIsAudioSuite(int32_t* outIsAudioSuite) const override;
  AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) override;
  AAX_ITransport* Transport() override { return &mTransport; }
  AAX_IAutomationDelegate* AutomationDelegate() override { return &mParameterRecord; }

 private:
  mutable std::mutex mLock;
  float mSampleRate = 48000.0f;
  int32_t mInputStemFormat = AAX_eStemFormat_Empty;
  int32_t mOutputStemFormat = AAX_eStemFormat_Empty;
  bool mAudioSuite = false;
  int32_t mLatency = -1;
  int mLatencyReports = 0;
  std::map<AAX_CFieldIndex, std::vector<uint8_t>> mPackets;
  std::map<AAX_CFieldIndex, int> mPacketCounts;
  HostTransport mTransport;
  HostParameterRecord mParameterRecord;
};

}  // namespace aaxhost

#endif
