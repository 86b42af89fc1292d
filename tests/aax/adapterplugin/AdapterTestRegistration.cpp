// The least registration a host needs to insert the plug-in with its adapter, for the host tests
// and the latency benchmark (the plug-in library's own registration describes much more): one
// effect whose effect-parameters procedure makes the adapter over the plug-in's processor, and one
// component per equal pair of mono, stereo and 5.1 with the algorithm-context fields the adapter
// fills, and no audio procedure.
//
// When the host's environment names a system address (ZGL_TEST_SYSTEM_ADDRESS), every new
// instance is handed a saved state that connects it there, as a show recalled by the console
// would: the processor's own restore, through the framework's state call.
#include <cstdlib>

#include "aax/AAX_Processor.h"
#include "aax/AlgorithmContext.h"
#include "aax/sdk/AAX_PlugInBinding.h"
#include "aax/sdk/AAX_StemFormat.h"
#include "plugin/PluginProcessor.h"
#include "zonegram/ZonegramClient.h"

namespace {

constexpr char kEffectId[] = "com.orvane.adaptertest";
constexpr char kEffectName[] = "Zonegram Live Plugin (adapter test)";
constexpr char kSystemAddressVariable[] = "ZGL_TEST_SYSTEM_ADDRESS";
constexpr int32_t kFormats[] = {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, AAX_eStemFormat_5_1};

using AAXClasses::AlgorithmContext;

void DescribeComponent(AAX_IComponentDescriptor& component, int32_t stemFormat) {
  component.AddAudioIn(AlgorithmContext::kInputChannels);
  component.AddAudioOut(AlgorithmContext::kOutputChannels);
  component.AddAudioBufferLength(AlgorithmContext::kBufferLength);
  component.AddDataInPort(AlgorithmContext::kBypass, sizeof(int32_t), AAX_eDataInPortType_Buffered);
  component.AddPrivateData(AlgorithmContext::kInstance, sizeof(void*), AAX_ePrivateDataOptions_Default);
  component.AddPrivateData(AlgorithmContext::kPrepared, sizeof(int32_t), AAX_ePrivateDataOptions_Default);
  component.AddPrivateData(AlgorithmContext::kInputChannelCount, sizeof(int32_t), AAX_ePrivateDataOptions_Default);
  component.AddPrivateData(AlgorithmContext::kOutputChannelCount, sizeof(int32_t), AAX_ePrivateDataOptions_Default);
  component.AddPrivateData(AlgorithmContext::kMeterTaps, sizeof(void*), AAX_ePrivateDataOptions_Default);
  AAX_IPropertyMap* properties = component.NewPropertyMap();
  if (properties != nullptr) {
    properties->AddProperty(AAX_eProperty_InputStemFormat, stemFormat);
    properties->AddProperty(AAX_eProperty_OutputStemFormat, stemFormat);
  }
  component.AddProcessProcNative(nullptr, properties);
}

/** The adapter, connected to the environment's system address when it names one. */
AAX_IEffectParameters* CreateAdapter() {
  AAX_CEffectParameters* made = AAXClasses::JuceAAX_Processor::Create();
  const char* address = std::getenv(kSystemAddressVariable);
  if ((made == nullptr) || (address == nullptr) || (*address == '\0')) return made;
  juce::ValueTree state(PluginProcessor::kStateType);
  juce::ValueTree client(ZonegramClient::kStateType);
  client.setProperty(ZonegramClient::kConnectedSystemIpAddressProperty, juce::String(address), nullptr);
  state.appendChild(client, nullptr);
  juce::MemoryOutputStream bytes;
  state.writeToStream(bytes);
  static_cast<AAXClasses::JuceAAX_Processor*>(made)->getPluginInstance()->setStateInformation(
      bytes.getData(), static_cast<int>(bytes.getDataSize()));
  return made;
}

}  // namespace

AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
  AAX_IEffectDescriptor* effect = collection->NewDescriptor();
  if (effect == nullptr) return AAX_ERROR_NULL_OBJECT;
  effect->AddName(kEffectName);
  effect->AddProcPtr(reinterpret_cast<void*>(&CreateAdapter), AAX_ProcPtrID_Create_EffectParameters);
  for (const int32_t format : kFormats) {
    AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
    if (component == nullptr) continue;
    DescribeComponent(*component, format);
    effect->AddComponent(component);
  }
  collection->AddEffect(kEffectId, effect);
  return AAX_SUCCESS;
}
