// AAX_IController: the host's side of one instance: its sample rate and stem formats, the latency
// the plug-in reports, whether it runs as AudioSuite (offline), the packets for its algorithm
// context, and the instance's transport and automation delegate. Owned by the host; lives at least
// from the instance's Initialize to its Uninitialize. Any thread may call it.
#ifndef AAX_SDK_AAX_ICONTROLLER_H
#define AAX_SDK_AAX_ICONTROLLER_H

#include <cstdint>

#include "aax/sdk/AAX_IAutomationDelegate.h"
#include "aax/sdk/AAX_ITransport.h"
#include "aax/sdk/AAX_Result.h"
#include "aax/sdk/AAX_IComponentDescriptor.h"

class AAX_IController {
 public:
  virtual ~AAX_IController() = default;

  virtual AAX_Result GetSampleRate(float* outSampleRate) const = 0;
  /** Stem-format codes of the instance's main input and output (AAX_EStemFormat). */
  virtual AAX_Result GetInputStemFormat(int32_t* outStemFormat) const = 0;
  virtual AAX_Result GetOutputStemFormat(int32_t* outStemFormat) const = 0;
  /** The instance's signal latency in samples. */
  virtual AAX_Result SetSignalLatency(int32_t samples) = 0;
  virtual AAX_Result GetSignalLatency(int32_t* outSamples) const = 0;
  /** A value greater than 0 when the instance runs as AudioSuite, 0 otherwise. */
  virtual AAX_Result GetIsAudioSuite(int32_t* outIsAudioSuite) const = 0;
  /** A packet for the data input port of the field; the host copies the bytes. */
  virtual AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) = 0;

  /** The instance's transport and automation delegate; never null while the controller lives. */
  virtual AAX_ITransport* Transport() = 0;
  virtual AAX_IAutomationDelegate* AutomationDelegate() = 0;
};

#endif
