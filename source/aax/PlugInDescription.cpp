/*
 * Registers the effect with the host. getPlugInDescription makes a temporary processor, adds the
 * effect-wide parts (names, category, meters, page table, factory procedures), then walks the
 * pairs of input and output stem formats. A pair must pass the host check and yield a full buses
 * layout before createDescriptor fills a component for it. The meter count returned by
 * addMeterDescriptions is handed on to createDescriptor, so both sides derive the same meter ids.
 */
#include "aax/PlugInDescription.h"

#include <spdlog/spdlog.h>

#include <memory>
#include <vector>

#include "aax/AAX_Processor.h"
#include "aax/AlgorithmContext.h"
#include "aax/FullBusesLayout.h"
#include "aax/JuceAAX_GUI.h"
#include "aax/StemFormats.h"
#include "aax/sdk/AAX_StemFormat.h"
#include "common/PluginIds.h"

namespace AAXClasses {

namespace {

using juce::AudioChannelSet;
using juce::AudioProcessor;
using Values = PlugInDescriptionValues;

constexpr char kAddedPageTable[] = "Added custom page table file: {}";
constexpr char kDescriptionFunction[] = "AAXClasses::getPlugInDescription";

/** Formats whose index is at most this are taken by a host that says nothing per property. */
constexpr int32_t kHighestDefaultFormatIndex = 12;

/** The processor made for the description, as an AAX plug-in; the types go back to undefined
 *  whatever the factory does. */
std::unique_ptr<AudioProcessor> makeProcessorForDescription() {
  struct WrapperTypes {
    WrapperTypes() {
      juce::PluginHostType::jucePlugInClientCurrentWrapperType = AudioProcessor::wrapperType_AAX;
      AudioProcessor::setTypeOfNextNewPlugin(AudioProcessor::wrapperType_AAX);
    }
    // The returned pointer is built before this guard is destroyed, so the factory runs with the
    // AAX type set, and an exception from it still triggers the reset. Only the type for the next
    // new processor is reset here; the current wrapper type stays AAX.
    ~WrapperTypes() { AudioProcessor::setTypeOfNextNewPlugin(AudioProcessor::wrapperType_Undefined); }
  } types;
  return std::unique_ptr<AudioProcessor>(createPluginFilter());
}

/** Meter type of property 200 from a meter category's lower bits. */
int32_t meterTypeOf(const juce::AudioProcessorParameter& parameter) {
  // The low 16 bits number the kind of meter: JUCE's outputMeter, (2 << 16) | 1, leaves 1. Call
  // this only after isMeter has accepted the parameter, because a generic parameter's 0 would read
  // as an input meter.
  switch (static_cast<uint32_t>(parameter.getCategory()) & 0xFFFFu) {
    case 0: return AAX_eMeterType_Input;
    case 1: return AAX_eMeterType_Output;
    case 2: return AAX_eMeterType_CLGain;
    case 3: return AAX_eMeterType_EGGain;
    case 4: return AAX_eMeterType_Analysis;
    default: return AAX_eMeterType_Other;
  }
}

bool isMeter(const juce::AudioProcessorParameter& parameter) {
  // JUCE keeps the category's group in the upper 16 bits, with 2 for meters: inputMeter is 0x20000
  // and gives 2, a generic parameter gives 0.
  return (static_cast<uint32_t>(parameter.getCategory()) >> 16) == 2u;
}

// Callers pass the result of NewPropertyMap unchecked, so a null map drops the property here
// instead of being dereferenced.
void addProperty(AAX_IPropertyMap* properties, uint32_t id, int32_t value) {
  if (properties != nullptr) properties->AddProperty(id, value);
}

}  // namespace

// ================================================================================================
// The host's stem formats

bool hostSupportsStemFormat(int32_t stemFormat, const AAX_IFeatureInfo* featureInfo) {
  int32_t level = AAX_eSupportLevel_Unsupported;
  // Only the by-property level leads to a lookup. Null info, a failed call or any other level
  // falls through to the index rule at the end.
  if ((featureInfo != nullptr) && (featureInfo->SupportLevel(&level) == AAX_SUCCESS) &&
      (level == AAX_eSupportLevel_ByProperty)) {
    if (const AAX_IPropertyMap* answers = featureInfo->AcquireProperties()) {
      // A host answers for order 2 where it means the first orders as well.
      const int32_t asked = (stemFormat == AAX_eStemFormat_Ambi_1_ACN) ? AAX_eStemFormat_Ambi_2_ACN : stemFormat;
      int32_t value = AAX_eProperty_Value_Unsupported;
      // A property that is present decides alone, so any value but Supported refuses the format
      // even if its index is low. A missing property leaves the decision to the index.
      if (answers->GetProperty(static_cast<uint32_t>(asked), &value)) return value == AAX_eProperty_Value_Supported;
    }
  }
  return AAX_StemFormatIndex(stemFormat) <= kHighestDefaultFormatIndex;
}

// ================================================================================================
// Meters

int addMeterDescriptions(const AudioProcessor& processor, AAX_IEffectDescriptor& descriptor) {
  int numMeters = 0;
  for (const juce::AudioProcessorParameter* parameter : processor.getParameters()) {
    if (!isMeter(*parameter)) continue;
    AAX_IPropertyMap* properties = descriptor.NewPropertyMap();
    addProperty(properties, AAX_eProperty_Meter_Type, meterTypeOf(*parameter));
    addProperty(properties, AAX_eProperty_Meter_Orientation, AAX_eMeterOrientation_BottomLeft);
    // The length passed to getName is only a request to the parameter, so substring enforces the
    // limit. The named string also keeps the UTF-8 pointer valid during the call below.
    const juce::String name = parameter->getName(Values::kMaxMeterNameLength).substring(0, Values::kMaxMeterNameLength);
    // The id counts meters, not parameters: meters at parameter positions 3 and 7 get base + 0 and
    // base + 1. createDescriptor rebuilds these ids from the count alone, so the numbering must
    // stay without gaps.
    descriptor.AddMeterDescription(Values::kMeterTypeBase + static_cast<uint32_t>(numMeters), name.toRawUTF8(),
                                   properties);
    numMeters++;
  }
  return numMeters;
}

// ================================================================================================
// One component

void createDescriptor(AAX_IComponentDescriptor& component, const AudioProcessor::BusesLayout& fullLayout,
                      const AudioProcessor& processor, juce::Array<int32_t>& pluginIds, int numMeters) {
  using Field = AlgorithmContext::Field;
  // A layout without a main bus on a side gives the disabled set here, which becomes the empty
  // stem format below.
  const AudioChannelSet mainInput = fullLayout.getMainInputChannelSet();
  const AudioChannelSet mainOutput = fullLayout.getMainOutputChannelSet();
  const int32_t inputFormat = getFormatForAudioChannelSet(mainInput, false);
  const int32_t outputFormat = getFormatForAudioChannelSet(mainOutput, false);

  // These field indexes tie each declaration to a member of the algorithm's context, so they must
  // stay in step with AlgorithmContext.
  component.AddAudioIn(Field::kInputChannels);
  component.AddAudioOut(Field::kOutputChannels);
  component.AddAudioBufferLength(Field::kBufferLength);
  component.AddDataInPort(Field::kBypass, sizeof(int32_t), AAX_eDataInPortType_Buffered);
  component.AddPrivateData(Field::kInstance, sizeof(JuceAAX_Processor*), AAX_ePrivateDataOptions_Default);
  component.AddPrivateData(Field::kPrepared, sizeof(int32_t), AAX_ePrivateDataOptions_Default);
  component.AddPrivateData(Field::kInputChannelCount, sizeof(int32_t), AAX_ePrivateDataOptions_Default);
  component.AddPrivateData(Field::kOutputChannelCount, sizeof(int32_t), AAX_ePrivateDataOptions_Default);
  if (numMeters > 0) {
    std::vector<uint32_t> meterIds;
    for (int index = 0; index < numMeters; index++)
      meterIds.push_back(Values::kMeterTypeBase + static_cast<uint32_t>(index));
    component.AddMeters(Field::kMeterTaps, meterIds.data(), static_cast<uint32_t>(meterIds.size()));
  } else {
    // Without meters the field is still declared, as pointer-sized private data, so its index in
    // the context is not left undeclared.
    component.AddPrivateData(Field::kMeterTaps, sizeof(float*), AAX_ePrivateDataOptions_Default);
  }

  AAX_IPropertyMap* properties = component.NewPropertyMap();
  addProperty(properties, AAX_eProperty_ManufacturerID, static_cast<int32_t>(Values::kManufacturerCode));
  addProperty(properties, AAX_eProperty_ProductID, static_cast<int32_t>(Values::kProductCode));
  addProperty(properties, AAX_eProperty_CanBypass, 1);
  addProperty(properties, AAX_eProperty_InputStemFormat, inputFormat);
  addProperty(properties, AAX_eProperty_OutputStemFormat, outputFormat);
  const int32_t nativeId = processor.getAAXPluginIDForMainBusConfig(mainInput, mainOutput, false);
  addProperty(properties, AAX_eProperty_PlugInID_Native, nativeId);
  addProperty(properties, AAX_eProperty_PlugInID_AudioSuite,
              processor.getAAXPluginIDForMainBusConfig(mainInput, mainOutput, true));
  pluginIds.add(nativeId);
  // The processor's own query takes only a flag for AudioSuite or not, so the DSP id comes from
  // PluginIds directly.
  const int32_t dspId = PluginIds::getPluginIdForMainBusConfig(mainInput, mainOutput, PluginIds::kDsp);
  pluginIds.add(dspId);
  addProperty(properties, AAX_eProperty_PlugInID_DSP, dspId);
  addProperty(properties, AAX_eProperty_Constraint_MultiMonoSupport, 1);

  // Only a mono second input bus counts as a side chain. The size test must come first, because
  // getReference needs a valid index. Any other layout still declares the field, as private data.
  if ((fullLayout.inputBuses.size() > 1) && (fullLayout.inputBuses.getReference(1) == AudioChannelSet::mono())) {
    component.AddSideChainIn(Field::kSideChain);
    addProperty(properties, AAX_eProperty_SupportsSideChainInput, 1);
  } else {
    component.AddPrivateData(Field::kSideChain, sizeof(float*), AAX_ePrivateDataOptions_Default);
  }

  // Bus 0 is the main output, so the walk starts at 1. With 20 output buses the last one visited
  // is 15; with a single one the limit is 0 and the loop does not run.
  const int lastAuxBus = juce::jmin(fullLayout.outputBuses.size() - 1, Values::kMaxAuxOutputBuses);
  for (int bus = 1; bus <= lastAuxBus; bus++) {
    const AudioChannelSet& set = fullLayout.outputBuses.getReference(bus);
    // An empty bus ends the walk, whereas a bus without a matching code is only skipped. With
    // stereo, disabled, stereo on buses 1 to 3, only bus 1 gets a stem; with 12 channels on bus 2
    // instead, buses 1 and 3 do.
    if (set.size() == 0) break;
    const int32_t format = getFormatForAudioChannelSet(set, true);
    if ((format == AAX_eStemFormat_NoFormat) || (format == AAX_eStemFormat_Empty)) continue;
    const AudioProcessor::Bus* processorBus = processor.getBus(false, bus);
    const juce::String name = (processorBus != nullptr) ? processorBus->getName() : juce::String();
    component.AddAuxOutputStem(format, name.toRawUTF8());
  }

  // Both procedures share one property map: the native one is added before the DSP cycle counts
  // and buffer length go in, the DSP one after.
  component.AddProcessProcNative(&JuceAAX_Processor::algorithmProcessCallback, properties);

  const std::pair<int32_t, int32_t> cycles = PluginIds::getCycleCountForPluginId(dspId);
  addProperty(properties, AAX_eProperty_DSP_InstanceCycleCount, cycles.first);
  addProperty(properties, AAX_eProperty_DSP_SharedCycleCount, cycles.second);
  addProperty(properties, AAX_eProperty_DSP_AudioBufferLength, Values::kDSPAudioBufferLength);
  component.AddProcessProcDSP(Values::kDSPLibrary, Values::kDSPEntrySymbol, properties);
}

// ================================================================================================
// The effect

bool getPlugInDescription(AAX_IEffectDescriptor& descriptor, const AAX_IFeatureInfo* featureInfo) {
  const std::unique_ptr<AudioProcessor> processor = makeProcessorForDescription();
  if (processor == nullptr) return false;
  const int numInputBuses = processor->getBusCount(true);
  const int numOutputBuses = processor->getBusCount(false);

  juce::StringArray names = processor->getAlternateDisplayNames();
  names.insert(0, Values::kPlugInName);
  names.insert(0, Values::kPlugInName);
  // Keeps the first of equal names, comparing case: an alternate "A" gives the plug-in name, then
  // "A". An alternate equal to the plug-in name disappears.
  names.removeDuplicates(false);
  for (const juce::String& name : names) descriptor.AddName(name.toRawUTF8());

  descriptor.AddCategory(Values::kCategory);
  // Has to run before the component loop, which needs the count to declare the meter field.
  const int numMeters = addMeterDescriptions(*processor, descriptor);

  descriptor.AddResourceInfo(AAX_eResourceType_PageTable, Values::kPageTableFile);
  spdlog::default_logger_raw()->log(spdlog::source_loc{__FILE__, __LINE__, kDescriptionFunction},
                                    spdlog::level::info, kAddedPageTable, Values::kPageTableFile);

  // A cast to void* compiles only for ordinary functions, so both Create members must stay static.
  descriptor.AddProcPtr(reinterpret_cast<void*>(&JuceAAX_GUI::Create), AAX_ProcPtrID_Create_EffectGUI);
  descriptor.AddProcPtr(reinterpret_cast<void*>(&JuceAAX_Processor::Create), AAX_ProcPtrID_Create_EffectParameters);

  // Without a bus on a side, that side has only the empty format to offer.
  const int32_t noBus[] = {AAX_eStemFormat_Empty};
  // A side without a bus shrinks to one candidate: no inputs means 1 x 18 pairs to try instead of
  // 18 x 18.
  const int32_t* const inputsBegin = (numInputBuses > 0) ? std::begin(kStemFormatList) : std::begin(noBus);
  const int32_t* const inputsEnd = (numInputBuses > 0) ? std::end(kStemFormatList) : std::end(noBus);
  const int32_t* const outputsBegin = (numOutputBuses > 0) ? std::begin(kStemFormatList) : std::begin(noBus);
  const int32_t* const outputsEnd = (numOutputBuses > 0) ? std::end(kStemFormatList) : std::end(noBus);

  juce::Array<int32_t> pluginIds;
  for (const int32_t* input = inputsBegin; input != inputsEnd; input++) {
    for (const int32_t* output = outputsBegin; output != outputsEnd; output++) {
      if (!hostSupportsStemFormat(*input, featureInfo) || !hostSupportsStemFormat(*output, featureInfo)) continue;
      AudioProcessor::BusesLayout fullLayout;
      // Passing the host check is not enough: the processor must also accept the pair as part of a
      // complete layout, otherwise the pair gets no component.
      if (!fullBusesLayoutFromMainLayout(*processor, channelSetFromStemFormat(*input, false),
                                         channelSetFromStemFormat(*output, false), fullLayout))
        continue;
      AAX_IComponentDescriptor* component = descriptor.NewComponentDescriptor();
      // A component the host does not provide costs only this pair; the walk goes on.
      if (component == nullptr) continue;
      createDescriptor(*component, fullLayout, *processor, pluginIds, numMeters);
      descriptor.AddComponent(component);
    }
  }
  // True means that a processor was made and described, even if no pair led to a component.
  return true;
}

}  // namespace AAXClasses
