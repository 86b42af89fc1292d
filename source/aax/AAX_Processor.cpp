#include "aax/AAX_Processor.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "aax/AlgorithmContext.h"
#include "aax/FullBusesLayout.h"
#include "aax/HostChannelOrder.h"
#include "aax/HostTransportPosition.h"
#include "aax/LiveAdapterList.h"
#include "aax/ParameterIdHash.h"
#include "aax/StemFormats.h"
#include "aax/sdk/AAX_CParameter.h"
#include "aax/sdk/AAX_StemFormat.h"
#include "plugin/HostStateRestoreListener.h"
#include "util/ZorbelStringConversion.h"

namespace AAXClasses {

namespace {

using juce::AudioChannelSet;
using juce::AudioProcessor;
using juce::AudioProcessorParameter;

constexpr char kInvalidArgument[] = "Invalid argument";
constexpr uint32_t kMeterTypeBase = AAX_FourCharCode("Metr");

// AudioSuite processing states in which the instance renders offline.
constexpr int32_t kOfflineStates[] = {AAX_eProcessingState_StartPass, AAX_eProcessingState_BeginPassGroup};

/** Logs the null argument of an operation with the operation's full name and answers -20043. */
AAX_Result invalidArgument(const char* function, int line) {
  spdlog::default_logger_raw()->log(spdlog::source_loc{__FILE__, line, function}, spdlog::level::warn,
                                    kInvalidArgument);
  return AAX_ERROR_NULL_ARGUMENT;
}

bool isMeterCategory(const AudioProcessorParameter& parameter) {
  return (static_cast<uint32_t>(parameter.getCategory()) >> 16) == 2u;
}

/** The parameter's own identifier where it has one, else its index as decimal text. */
juce::String identifierOf(const AudioProcessorParameter& parameter, int index) {
  if (auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*>(&parameter))
    return withId->getParameterID();
  return juce::String(index);
}

/** The normalised value the parameter holds once set to value: a parameter on a grid snaps it. */
float heldValueFor(const AudioProcessorParameter& parameter, float value) {
  if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(&parameter))
    return ranged->convertTo0to1(ranged->convertFrom0to1(value));
  return value;
}

juce::String nameOf(const AudioProcessorParameter& parameter, int maxLength) {
  const int length = juce::jmax(0, maxLength);
  return parameter.getName(length).substring(0, length);
}

/** Writes value into every whole slot of the block. */
template <typename T>
void fillSlots(void* data, uint32_t size, T value) {
  auto* bytes = static_cast<char*>(data);
  for (uint32_t offset = 0; offset + sizeof(T) <= size; offset += sizeof(T))
    std::memcpy(bytes + offset, &value, sizeof(T));
}

/** The host's stem format of one side as a channel set: false when the host names a format this
 *  adapter does not know, or gives channels on a side where the processor has no bus. */
bool mainSetFromHost(const AudioProcessor& processor, bool isInput, int32_t stemFormat, AudioChannelSet& outSet) {
  const AudioChannelSet set = channelSetFromStemFormat(stemFormat, false);
  if ((stemFormat != AAX_eStemFormat_Empty) && set.isDisabled()) return false;
  if (processor.getBusCount(isInput) == 0) {
    outSet = AudioChannelSet::disabled();
    return set.isDisabled();
  }
  outSet = set;
  return true;
}

bool isAdapterInAudioSuite(AudioProcessor& processor) {
  return LiveAdapterList::instance().askAdapterOf(
      processor, [](JuceAAX_Processor& adapter) { return adapter.isRunningAsAudioSuite(); });
}

}  // namespace

// ================================================================================================
// Life cycle

AAX_CEffectParameters* JuceAAX_Processor::Create() {
  // Both are plain framework globals that any host thread making an instance would write: written
  // once, before the first instance, and only read after.
  static std::once_flag frameworkTold;
  std::call_once(frameworkTold, [] {
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = AudioProcessor::wrapperType_AAX;
    juce::PluginHostType::jucePlugInIsRunningInAudioSuiteFn = &isAdapterInAudioSuite;
  });
  // The host calls this through a plain function pointer: nothing may escape into it.
  try {
    std::unique_ptr<JuceAAX_Processor> adapter(new JuceAAX_Processor());
    if (adapter->getPluginInstance() == nullptr) return nullptr;
    return adapter.release();
  } catch (...) {
    return nullptr;
  }
}

JuceAAX_Processor::JuceAAX_Processor() {
  {
    // The type goes back to undefined whatever the factory does.
    struct NextPluginType {
      NextPluginType() { AudioProcessor::setTypeOfNextNewPlugin(AudioProcessor::wrapperType_AAX); }
      ~NextPluginType() { AudioProcessor::setTypeOfNextNewPlugin(AudioProcessor::wrapperType_Undefined); }
    } nextType;
    pluginInstance.reset(createPluginFilter());
  }
  inHostChange.clear();
  if (pluginInstance == nullptr) return;
  pluginInstance->setPlayHead(this);
  pluginInstance->addListener(this);
  rebuildChannelMapArrays();
  AAX_CEffectParameters::GetNumberOfChunks(&stateChunkIndex);
  LiveAdapterList::instance().add(this);
}

JuceAAX_Processor::~JuceAAX_Processor() {
  LiveAdapterList::instance().remove(this);
  hostWrites.discard();
  cancelPendingUpdate();
  if (pluginInstance != nullptr) {
    // Nothing the processor does while it goes may reach a half-destroyed adapter.
    pluginInstance->removeListener(this);
    pluginInstance->setPlayHead(nullptr);
  }
  parameterTable.clear();
  parameterList.clear();
  meterParameters.clear();
  pluginInstance.reset();
  ownedBypassParameter.reset();
}

bool JuceAAX_Processor::isRunningAsAudioSuite() const {
  const AAX_IController* controller = Controller();
  int32_t audioSuite = 0;
  return (controller != nullptr) && (controller->GetIsAudioSuite(&audioSuite) == AAX_SUCCESS) && (audioSuite > 0);
}

AAX_Result JuceAAX_Processor::EffectInit() {
  cancelPendingUpdate();
  sampleRate = 0.0f;
  Controller()->GetSampleRate(&sampleRate);
  sideChainChangePending = false;
  const AAX_Result result = preparePlugin();
  if (result != AAX_SUCCESS) return result;
  // Prepared outside the lock: preparing may set off the processor's notices, which take it.
  const juce::ScopedLock mapping(mappingLock);
  addAudioProcessorParameters();
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_Processor::Uninitialize() {
  cancelPendingUpdate();
  {
    const juce::ScopedLock mapping(mappingLock);
    parameterList.clear();
  }
  if (prepared) {
    prepared = false;
    sideChainChangePending = false;
    pluginInstance->releaseResources();
  }
  // The base deletes the host parameters, which the processor's notices look up under the lock.
  const juce::ScopedLock mapping(mappingLock);
  return AAX_CEffectParameters::Uninitialize();
}

// ================================================================================================
// Preparation, side chain and channel maps

AAX_Result JuceAAX_Processor::preparePlugin() {
  AudioProcessor& processor = *pluginInstance;
  const AudioProcessor::BusesLayout oldLayout = processor.getBusesLayout();
  auto fail = [this, &processor] {
    if (prepared) {
      prepared = false;
      processor.releaseResources();
    }
    return AAX_ERROR_UNIMPLEMENTED;
  };

  AAX_IController* controller = Controller();
  if (controller == nullptr) return fail();
  int32_t inputFormat = AAX_eStemFormat_Empty;
  int32_t outputFormat = AAX_eStemFormat_Empty;
  controller->GetInputStemFormat(&inputFormat);
  controller->GetOutputStemFormat(&outputFormat);
  AudioChannelSet inputSet;
  AudioChannelSet outputSet;
  if (!mainSetFromHost(processor, true, inputFormat, inputSet) ||
      !mainSetFromHost(processor, false, outputFormat, outputSet))
    return fail();

  AudioProcessor::BusesLayout layout;
  if (!fullBusesLayoutFromMainLayout(processor, inputSet, outputSet, layout)) return fail();

  hasSideChain = (layout.inputBuses.size() > 1) && (layout.inputBuses.getReference(1).size() == 1);
  if (hasSideChain) {
    sideChainWanted = true;
    AudioProcessor::BusesLayout withoutSideChain = layout;
    withoutSideChain.inputBuses.getReference(1) = AudioChannelSet::disabled();
    canDisableSideChain = processor.checkBusesLayoutSupported(withoutSideChain);
    if (canDisableSideChain && !lastSideChainState) {
      sideChainWanted = false;
      layout = withoutSideChain;
    }
  }

  if (isRunningAsAudioSuite()) {
    for (int i = 1; i < layout.outputBuses.size(); i++)
      layout.outputBuses.getReference(i) = AudioChannelSet::disabled();
    if (!processor.checkBusesLayoutSupported(layout)) return fail();
  }

  const bool layoutChanged = !(layout == oldLayout);
  if (layoutChanged) {
    if (!processor.setBusesLayout(layout)) return fail();
    rebuildChannelMapArrays();
  }

  if (layoutChanged || !prepared) {
    if (prepared) processor.releaseResources();
    processor.setRateAndBufferSizeDetails(sampleRate, lastBufferSize);
    processor.prepareToPlay(sampleRate, lastBufferSize);
    maxBufferSize = lastBufferSize;
    midiBuffer.ensureSize(kMidiBufferBytes);
    midiBuffer.clear();
    sideChainBuffer.calloc(static_cast<size_t>(maxBufferSize));
  }

  controller->SetSignalLatency(processor.getLatencySamples());
  prepared = true;
  return AAX_SUCCESS;
}

void JuceAAX_Processor::updateSidechainState() {
  if (!sideChainChangePending) return;
  AudioProcessor& processor = *pluginInstance;
  const bool actual = (processor.getBusCount(true) > 1) && (processor.getChannelCountOfBus(true, 1) > 0);
  const bool wanted = sideChainWanted;
  if (hasSideChain && canDisableSideChain && (wanted != actual)) {
    lastSideChainState = wanted;
    if (prepared) processor.releaseResources();
    AudioProcessor::BusesLayout layout = processor.getBusesLayout();
    layout.inputBuses.getReference(1) = wanted ? AudioChannelSet::mono() : AudioChannelSet::disabled();
    if (processor.setBusesLayout(layout)) rebuildChannelMapArrays();
    processor.prepareToPlay(processor.getSampleRate(), processor.getBlockSize());
    prepared = true;
  }
  sideChainChangePending = false;
}

void JuceAAX_Processor::handleAsyncUpdate() { updateSidechainState(); }

void JuceAAX_Processor::rebuildChannelMapArrays() {
  inputLayoutMap = channelMapForBuses(*pluginInstance, true);
  outputLayoutMap = channelMapForBuses(*pluginInstance, false);
}

// ================================================================================================
// Algorithm context and notifications

AAX_Result JuceAAX_Processor::ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) {
  static_assert(sizeof(JuceAAX_Processor*) == 8, "the instance field holds 8-byte pointers");
  switch (field) {
    case AlgorithmContext::kInputChannelCount:
      if (data != nullptr) fillSlots<int32_t>(data, size, pluginInstance->getTotalNumInputChannels());
      break;
    case AlgorithmContext::kOutputChannelCount:
      if (data != nullptr) fillSlots<int32_t>(data, size, pluginInstance->getTotalNumOutputChannels());
      break;
    case AlgorithmContext::kInstance:
      if (data != nullptr) fillSlots<JuceAAX_Processor*>(data, size, this);
      break;
    case AlgorithmContext::kPrepared:
      // The host sets the flag up once it has configured the instance; whether preparing works
      // is told by EffectInit, the flag says only that this field has been set up.
      preparePlugin();
      if (data != nullptr) fillSlots<int32_t>(data, size, 1);
      break;
    case AlgorithmContext::kMeterTaps:
      if ((data != nullptr) && (size >= 8)) std::memset(data, 0, size & ~uint32_t(7));
      break;
    default: break;
  }
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_Processor::NotificationReceived(uint32_t type, const void* data, uint32_t size) {
  AudioProcessor& processor = *pluginInstance;
  switch (type) {
    case AAX_eNotificationEvent_ASProcessingState:
      if ((data != nullptr) && (size == sizeof(int32_t))) {
        int32_t state = 0;
        std::memcpy(&state, data, sizeof(state));
        processor.setNonRealtime(std::find(std::begin(kOfflineStates), std::end(kOfflineStates), state) !=
                                 std::end(kOfflineStates));
      }
      break;
    case AAX_eNotificationEvent_EnteringOfflineMode: processor.setNonRealtime(true); break;
    case AAX_eNotificationEvent_ExitingOfflineMode: processor.setNonRealtime(false); break;
    case AAX_eNotificationEvent_TrackNameChanged:
      if (data != nullptr) {
        // Only the bytes the host says it gave: its text need not be terminated inside them, nor
        // be UTF-8.
        AudioProcessor::TrackProperties properties;
        properties.name = toJuceString(static_cast<const char*>(data), size);
        processor.updateTrackProperties(properties);
      }
      break;
    case AAX_eNotificationEvent_SideChainBeingConnected:
    case AAX_eNotificationEvent_SideChainBeingDisconnected:
      sideChainChangePending = true;
      sideChainWanted = (type == AAX_eNotificationEvent_SideChainBeingConnected);
      updateSidechainState();
      break;
    default: break;
  }
  return AAX_CEffectParameters::NotificationReceived(type, data, size);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> JuceAAX_Processor::getPosition() const {
  const AAX_ITransport* transport = Transport();
  if (transport == nullptr) return {};
  return positionFromHostTransport(*transport, sampleRate);
}

// ================================================================================================
// Response curves

bool JuceAAX_Processor::getCurve(uint32_t curveType, AudioProcessor::CurveData& outCurve) const {
  AudioProcessor::CurveData::Type type = AudioProcessor::CurveData::Type::Unknown;
  switch (curveType) {
    case AAX_eCurveType_EQ: type = AudioProcessor::CurveData::Type::EQ; break;
    case AAX_eCurveType_Dynamics: type = AudioProcessor::CurveData::Type::Dynamics; break;
    case AAX_eCurveType_Reduction: type = AudioProcessor::CurveData::Type::GainReduction; break;
    default: return false;
  }
  outCurve = pluginInstance->getResponseCurve(type);
  return static_cast<bool>(outCurve.curve);
}

AAX_Result JuceAAX_Processor::GetCurveData(uint32_t curveType, const float* inValues, uint32_t count,
                                           float* outValues) {
  AudioProcessor::CurveData curve;
  if (!getCurve(curveType, curve)) return AAX_ERROR_UNIMPLEMENTED;
  if ((inValues != nullptr) && (outValues != nullptr))
    for (uint32_t i = 0; i < count; i++) outValues[i] = curve.curve(inValues[i]);
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_Processor::GetCurveDataMeterIds(uint32_t curveType, uint32_t* outXMeterId, uint32_t* outYMeterId) {
  AudioProcessor::CurveData curve;
  if (!getCurve(curveType, curve) || curve.xMeterID.isEmpty() || curve.yMeterID.isEmpty())
    return AAX_ERROR_UNIMPLEMENTED;
  if ((outXMeterId == nullptr) || (outYMeterId == nullptr))
    return invalidArgument("AAXClasses::JuceAAX_Processor::GetCurveDataMeterIds", __LINE__);
  auto meterIdOf = [this](const juce::String& id) {
    int position = 0;
    for (; position < meterParameters.size(); position++) {
      const char* meterId = getParameterIdForIndex(parameterList.indexOf(meterParameters[position]));
      if ((meterId != nullptr) && (id == meterId)) break;
    }
    return kMeterTypeBase + static_cast<uint32_t>(position);
  };
  *outXMeterId = meterIdOf(curve.xMeterID);
  *outYMeterId = meterIdOf(curve.yMeterID);
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_Processor::GetCurveDataDisplayRange(uint32_t curveType, float* outXMin, float* outXMax,
                                                       float* outYMin, float* outYMax) {
  AudioProcessor::CurveData curve;
  if (!getCurve(curveType, curve)) return AAX_ERROR_UNIMPLEMENTED;
  if (outXMin != nullptr) *outXMin = curve.xRange.getStart();
  if (outXMax != nullptr) *outXMax = curve.xRange.getEnd();
  if (outYMin != nullptr) *outYMin = curve.yRange.getStart();
  if (outYMax != nullptr) *outYMax = curve.yRange.getEnd();
  return AAX_SUCCESS;
}

// ================================================================================================
// Building the host parameters

void JuceAAX_Processor::addAudioProcessorParameters() {
  // A second initialisation builds everything afresh rather than behind the first one's entries.
  parameterIds.clear();
  parameterTable.clear();
  parameterList.clear();
  meterParameters.clear();

  AudioProcessor& processor = *pluginInstance;
  for (AudioProcessorParameter* parameter : processor.getParameters()) parameterList.add(parameter);
  AudioProcessorParameter* bypass = processor.getBypassParameter();
  if (bypass == nullptr) {
    // One for the adapter's life, off again as a new one would be: a host write queued before
    // this initialisation may still name it, and making one per initialisation would keep them all.
    if (ownedBypassParameter) {
      AudioProcessorParameter& kept = *ownedBypassParameter;
      kept.setValue(kept.getDefaultValue());
    } else {
      ownedBypassParameter = std::make_unique<juce::AudioParameterBool>(juce::ParameterID(kBypassParameterId),
                                                                        kBypassParameterName, false);
    }
    bypass = ownedBypassParameter.get();
  }
  parameterList.addIfNotAlreadyThere(bypass);

  for (int index = 0; index < parameterList.size(); index++) {
    AudioProcessorParameter& parameter = *parameterList[index];
    const bool isBypass = (&parameter == bypass);
    const juce::String id = isBypass ? juce::String(kBypassParameterId) : identifierOf(parameter, index);
    parameterIds.add(id);
    parameterTable.set(getParameterIdHash(id.toRawUTF8()), &parameter);
    if (isMeterCategory(parameter)) {
      meterParameters.add(&parameter);
      continue;
    }
    addHostParameter(parameter, id, isBypass);
  }
}

void JuceAAX_Processor::addHostParameter(AudioProcessorParameter& parameter, const juce::String& id, bool isBypass) {
  auto* hostParameter = new AAX_CParameter<float>(
      id.toStdString(), nameOf(parameter, kMaxParameterNameLength).toStdString(), parameter.getDefaultValue(),
      AAX_CLinearTaper<float>(0.0f, 1.0f), AAX_CNumberDisplay<float>(3), parameter.isAutomatable());
  hostParameter->AddShortenedName(nameOf(parameter, kShortParameterNameLength).toStdString());
  hostParameter->SetNumberOfSteps(juce::jmin(parameter.getNumSteps(), kMaxParameterSteps));
  hostParameter->SetType(parameter.isDiscrete() ? AAX_eParameterType_Discrete : AAX_eParameterType_Continuous);
  hostParameter->SetOrientation(parameter.isOrientationInverted() ? kInvertedOrientation
                                                                  : AAX_eParameterOrientation_Default);
  // The host parameter starts where the processor parameter is (a state restored before the
  // host initialised the instance), without telling the host of it as a change.
  hostParameter->UpdateNormalizedValue(currentValueOf(parameter));
  ParameterManager().AddParameter(hostParameter);
  if (isBypass) PacketDispatcher().RegisterPacket(kBypassParameterId, AlgorithmContext::kBypass);
}

// ================================================================================================
// Host to processor

AudioProcessorParameter* JuceAAX_Processor::parameterForId(AAX_CParamID id) const {
  if (id == nullptr) return nullptr;
  const juce::ScopedLock mapping(mappingLock);
  return parameterTable[getParameterIdHash(id)];
}

float JuceAAX_Processor::currentValueOf(const AudioProcessorParameter& parameter) const {
  float queued = 0.0f;
  return hostWrites.latestValueOf(parameter, queued) ? queued : parameter.getValue();
}

template <typename Staging>
AudioProcessorParameter* JuceAAX_Processor::stageHostWrite(AAX_CParamID id, double value, float& outValue,
                                                           Staging&& staged) {
  const juce::ScopedLock mapping(mappingLock);
  AudioProcessorParameter* parameter = parameterForId(id);
  // A value that is not a number would travel on to the system as one; one outside 0..1 (a
  // damaged show file) is taken as the nearest end, as the host parameter takes it.
  const float newValue = static_cast<float>(value);
  if ((parameter == nullptr) || !std::isfinite(newValue)) {
    staged();
    return nullptr;
  }
  outValue = juce::jlimit(0.0f, 1.0f, newValue);
  if (!juce::MessageManager::existsAndIsCurrentThread()) {
    hostWrites.push({parameter, outValue}, staged);
    return nullptr;
  }
  staged();
  return parameter;
}

void JuceAAX_Processor::applyAtOnce(AudioProcessorParameter& parameter, float value) {
  hostWrites.applyPending();
  applyHostValue(parameter, value);
}

void JuceAAX_Processor::applyHostValue(AudioProcessorParameter& parameter, float value) {
  // Compared as the parameter would hold it: a value on its grid's point comes back from the
  // host slightly off that point, and is no change.
  if (heldValueFor(parameter, value) == parameter.getValue()) return;
  parameter.setValue(value);
  const HostChangeMark::Scope pushing(inHostChange, parameter.getParameterIndex(), value);
  parameter.sendValueChangedMessageToListeners(value);
}

void JuceAAX_Processor::stageHostValue(const char* id, float value, HostCall& call) {
  if (!std::isfinite(value)) return;
  AAX_IParameter* hostParameter = ParameterManager().GetParameterByID(id);
  if (hostParameter == nullptr) return;
  hostParameter->UpdateNormalizedValue(value);
  call.delegate = ParameterManager().GetAutomationDelegate();
  call.id = id;
  call.value = hostParameter->GetNormalizedValue();
}

void JuceAAX_Processor::postHostGesture(int parameterIndex, GestureRequest request) {
  HostCall call;
  {
    const juce::ScopedLock mapping(mappingLock);
    if (!juce::isPositiveAndBelow(parameterIndex, parameterIds.size())) return;
    call.keptId = parameterIds[parameterIndex];
    if (ParameterManager().GetParameterByID(call.keptId.toRawUTF8()) == nullptr) return;
    call.delegate = ParameterManager().GetAutomationDelegate();
  }
  if (call.delegate != nullptr) (call.delegate->*request)(call.keptId.toRawUTF8());
}

void JuceAAX_Processor::postHostValue(const HostCall& call) {
  if (call.delegate != nullptr) call.delegate->PostSetValueRequest(call.id, call.value);
}

void JuceAAX_Processor::announceRestore() {
  if (!juce::MessageManager::existsAndIsCurrentThread()) {
    hostWrites.push({nullptr, 0.0f});
    return;
  }
  hostWrites.applyPending();
  tellRestoreBegins();
}

void JuceAAX_Processor::tellRestoreBegins() {
  if (auto* listener = dynamic_cast<HostStateRestoreListener*>(pluginInstance.get())) listener->hostStateRestoreBegins();
}

AAX_Result JuceAAX_Processor::GetParameterName(AAX_CParamID id, std::string* outName) {
  if (outName == nullptr) return invalidArgument("AAXClasses::JuceAAX_Processor::GetParameterName", __LINE__);
  if (AudioProcessorParameter* parameter = parameterForId(id))
    *outName = nameOf(*parameter, kMaxParameterNameLength).toStdString();
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_Processor::GetParameterNameOfLength(AAX_CParamID id, std::string* outName, int32_t maxLength) {
  if (outName == nullptr) return invalidArgument("AAXClasses::JuceAAX_Processor::GetParameterNameOfLength", __LINE__);
  if (AudioProcessorParameter* parameter = parameterForId(id)) *outName = nameOf(*parameter, maxLength).toStdString();
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_Processor::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* outValue) {
  if (outValue == nullptr)
    return invalidArgument("AAXClasses::JuceAAX_Processor::GetParameterDefaultNormalizedValue", __LINE__);
  const AudioProcessorParameter* parameter = parameterForId(id);
  *outValue = (parameter != nullptr) ? parameter->getDefaultValue() : 0.0;
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_Processor::GetParameterNormalizedValue(AAX_CParamID id, double* outValue) {
  if (outValue == nullptr)
    return invalidArgument("AAXClasses::JuceAAX_Processor::GetParameterNormalizedValue", __LINE__);
  const AudioProcessorParameter* parameter = parameterForId(id);
  *outValue = (parameter != nullptr) ? currentValueOf(*parameter) : 0.0;
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_Processor::GetParameterStringFromValue(AAX_CParamID id, double value, std::string* outText,
                                                          int32_t maxLength) {
  if (outText == nullptr)
    return invalidArgument("AAXClasses::JuceAAX_Processor::GetParameterStringFromValue", __LINE__);
  if (AudioProcessorParameter* parameter = parameterForId(id))
    *outText = parameter->getText(static_cast<float>(value), maxLength).toStdString();
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_Processor::GetParameterValueFromString(AAX_CParamID id, double* outValue, const std::string& text) {
  AudioProcessorParameter* parameter = parameterForId(id);
  if (parameter == nullptr) return AAX_CEffectParameters::GetParameterValueFromString(id, outValue, text);
  if (outValue == nullptr)
    return invalidArgument("AAXClasses::JuceAAX_Processor::GetParameterValueFromString", __LINE__);
  *outValue = parameter->getValueForText(toJuceString(text.data(), text.size()));
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_Processor::SetParameterNormalizedValue(AAX_CParamID id, double value) {
  if (id == nullptr) return AAX_SUCCESS;
  HostCall call;
  float applied = 0.0f;
  AudioProcessorParameter* atOnce =
      stageHostWrite(id, value, applied, [&] { stageHostValue(id, static_cast<float>(value), call); });
  postHostValue(call);
  if (atOnce != nullptr) applyAtOnce(*atOnce, applied);
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_Processor::SetParameterNormalizedRelative(AAX_CParamID id, double delta) {
  AudioProcessorParameter* parameter = parameterForId(id);
  if (parameter == nullptr) return AAX_SUCCESS;
  // The host parameter's taper keeps the value in 0..1 as the processor's side does.
  const float newValue = currentValueOf(*parameter) + static_cast<float>(delta);
  return SetParameterNormalizedValue(id, juce::jlimit(0.0f, 1.0f, newValue));
}

AAX_Result JuceAAX_Processor::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) {
  // An identifier without a host parameter is a write that changes nothing, and succeeds.
  AAX_Result result = AAX_SUCCESS;
  float applied = 0.0f;
  AudioProcessorParameter* atOnce = stageHostWrite(id, value, applied, [&] {
    if (ParameterManager().GetParameterByID(id) != nullptr)
      result = AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
  });
  if (atOnce != nullptr) applyAtOnce(*atOnce, applied);
  changeCounter.fetch_add(1);
  return result;
}

AAX_Result JuceAAX_Processor::GetNumberOfChanges(int32_t* outChanges) {
  if (outChanges == nullptr) return invalidArgument("AAXClasses::JuceAAX_Processor::GetNumberOfChanges", __LINE__);
  *outChanges = changeCounter.load();
  return AAX_SUCCESS;
}

// ================================================================================================
// Processor to host

void JuceAAX_Processor::audioProcessorParameterChanged(AudioProcessor*, int parameterIndex, float newValue) {
  if (inHostChange.consume(parameterIndex, newValue)) return;
  // The processor holds the value already: only the host parameter learns it (the way through
  // SetParameterNormalizedValue would find the processor's value unchanged).
  HostCall call;
  {
    const juce::ScopedLock mapping(mappingLock);
    if (!juce::isPositiveAndBelow(parameterIndex, juce::jmin(parameterList.size(), parameterIds.size()))) return;
    call.keptId = parameterIds[parameterIndex];
    // While the host's own write of the parameter waits, its word is the newer one: an older
    // value (a report of the system, a new channel's value) would step it back, and the write
    // itself, once applied, would only come back to it.
    if (!hostWrites.unlessWaiting(*parameterList[parameterIndex],
                                  [&] { stageHostValue(call.keptId.toRawUTF8(), newValue, call); }))
      return;
  }
  postHostValue(call);
}

void JuceAAX_Processor::audioProcessorParameterChangeGestureBegin(AudioProcessor*, int parameterIndex) {
  postHostGesture(parameterIndex, &AAX_IAutomationDelegate::PostTouchRequest);
}

void JuceAAX_Processor::audioProcessorParameterChangeGestureEnd(AudioProcessor*, int parameterIndex) {
  postHostGesture(parameterIndex, &AAX_IAutomationDelegate::PostReleaseRequest);
}

void JuceAAX_Processor::audioProcessorChanged(AudioProcessor*, const ChangeDetails& details) {
  AAX_IController* controller = nullptr;
  {
    const juce::ScopedLock mapping(mappingLock);
    IncrementChangeCount();
    if (details.parameterInfoChanged) {
      for (int index = 0; (index < parameterList.size()) && (index < parameterIds.size()); index++) {
        AAX_IParameter* hostParameter = ParameterManager().GetParameterByID(parameterIds[index].toRawUTF8());
        if (hostParameter == nullptr) continue;
        const std::string name = nameOf(*parameterList[index], kMaxParameterNameLength).toStdString();
        if (hostParameter->Name() != name) hostParameter->SetName(name);
      }
    }
    if (details.latencyChanged) controller = Controller();
  }
  if (controller != nullptr) controller->SetSignalLatency(pluginInstance->getLatencySamples());
}

// ================================================================================================
// The state chunk

AAX_Result JuceAAX_Processor::GetNumberOfChunks(int32_t* outCount) {
  if (outCount == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outCount = stateChunkIndex + 1;
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_Processor::GetChunkIDFromIndex(int32_t index, uint32_t* outChunkId) {
  if (index != stateChunkIndex) return AAX_CEffectParameters::GetChunkIDFromIndex(index, outChunkId);
  if (outChunkId == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outChunkId = kStateChunkID;
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_Processor::GetChunkSize(uint32_t chunkId, uint32_t* outSize) {
  if (chunkId != kStateChunkID) return AAX_CEffectParameters::GetChunkSize(chunkId, outSize);
  if (outSize == nullptr) return invalidArgument("AAXClasses::JuceAAX_Processor::GetChunkSize", __LINE__);
  // Serialised here, once: the fetch that follows delivers these very bytes, so the room the host
  // makes for the size it is told always fits them.
  ChunkMemoryBlock& block = chunkBlocks.get();
  block.data.reset();
  block.isValid = false;
  pluginInstance->getStateInformation(block.data);
  block.isValid = true;
  *outSize = static_cast<uint32_t>(block.data.getSize());
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_Processor::GetChunk(uint32_t chunkId, AAX_SPlugInChunk* outChunk) {
  if (chunkId != kStateChunkID) return AAX_CEffectParameters::GetChunk(chunkId, outChunk);
  if (outChunk == nullptr) return invalidArgument("AAXClasses::JuceAAX_Processor::GetChunk", __LINE__);
  ChunkMemoryBlock& block = chunkBlocks.get();
  if (!block.isValid) return AAX_RESULT_NO_PENDING_CHUNK_DATA;
  outChunk->fChunkID = kStateChunkID;
  outChunk->fSize = static_cast<int32_t>(block.data.getSize());
  if (block.data.getSize() > 0) std::memcpy(outChunk->Data(), block.data.getData(), block.data.getSize());
  block.isValid = false;
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_Processor::SetChunk(uint32_t chunkId, const AAX_SPlugInChunk* chunk) {
  // A base chunk handed back goes to the base, whose answer is returned: reporting success for a
  // restore that never happened would hide the loss from the host.
  if (chunkId != kStateChunkID) {
    if (chunk != nullptr) announceRestore();
    return AAX_CEffectParameters::SetChunk(chunkId, chunk);
  }
  if (chunk == nullptr) return invalidArgument("AAXClasses::JuceAAX_Processor::SetChunk", __LINE__);
  announceRestore();
  pluginInstance->setStateInformation(chunk->Data(), chunk->fSize);
  // The host parameters follow what the processor holds now (or will, once the host's queued
  // writes are applied), and the host is told. The processor already holds these values: nothing
  // is written to it, so that a value read here before a restore posted to the message thread
  // has run cannot be applied after it; what the processor applies later reaches the host as its
  // own change. Staged under the lock, told without it.
  std::vector<HostCall> calls;
  {
    const juce::ScopedLock mapping(mappingLock);
    calls.resize(static_cast<size_t>(juce::jmin(parameterList.size(), parameterIds.size())));
    for (size_t index = 0; index < calls.size(); index++) {
      HostCall& call = calls[index];
      call.keptId = parameterIds[static_cast<int>(index)];
      stageHostValue(call.keptId.toRawUTF8(), currentValueOf(*parameterList[static_cast<int>(index)]), call);
    }
  }
  for (const HostCall& call : calls) postHostValue(call);
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_Processor::CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* outIsEqual) {
  if (chunk == nullptr) return invalidArgument("AAXClasses::JuceAAX_Processor::CompareActiveChunk", __LINE__);
  if (chunk->fChunkID != kStateChunkID) return AAX_CEffectParameters::CompareActiveChunk(chunk, outIsEqual);
  if (outIsEqual == nullptr) return invalidArgument("AAXClasses::JuceAAX_Processor::CompareActiveChunk", __LINE__);
  const ChunkMemoryBlock& block = chunkBlocks.get();
  if (!block.isValid) return AAX_RESULT_NO_PENDING_CHUNK_DATA;
  // Bytes as well as size: two states of the same size (another channel selected, say) differ.
  const size_t size = block.data.getSize();
  *outIsEqual = (chunk->fSize >= 0) && (static_cast<size_t>(chunk->fSize) == size) &&
                ((size == 0) || (std::memcmp(chunk->Data(), block.data.getData(), size) == 0));
  return AAX_SUCCESS;
}

// ================================================================================================
// The native audio procedure

void JuceAAX_Processor::algorithmProcessCallback(void* const* contextsBegin, void* const* contextsEnd) {
  for (void* const* each = contextsBegin; each < contextsEnd; each++) {
    const auto* context = static_cast<const AlgorithmContext*>(*each);
    if ((context == nullptr) || (context->bufferLength == nullptr) || (context->inputChannelCount == nullptr) ||
        (context->outputChannelCount == nullptr) || (context->outputChannels == nullptr))
      continue;
    const int32_t numSamples = *context->bufferLength;
    if (numSamples <= 0) continue;
    const size_t bytes = static_cast<size_t>(numSamples) * sizeof(float);
    const int32_t numOutputs = *context->outputChannelCount;
    const int32_t numCommon =
        (context->inputChannels != nullptr) ? std::min(*context->inputChannelCount, numOutputs) : 0;
    int32_t channel = 0;
    for (; channel < numCommon; channel++) {
      const float* input = context->inputChannels[channel];
      float* output = context->outputChannels[channel];
      // The same buffer both ways (the host renders in place) is already the copy.
      if (input != output) std::memmove(output, input, bytes);
    }
    for (; channel < numOutputs; channel++) std::memset(context->outputChannels[channel], 0, bytes);
  }
}

// ================================================================================================
// Lookups of the editor window

const char* JuceAAX_Processor::getParameterIdForIndex(int index) const {
  const juce::ScopedLock mapping(mappingLock);
  return juce::isPositiveAndBelow(index, parameterIds.size()) ? parameterIds[index].toRawUTF8() : nullptr;
}

juce::AudioProcessorParameter* JuceAAX_Processor::getHostBypassParameter() const {
  return parameterForId(kBypassParameterId);
}

int JuceAAX_Processor::getParameterIndexForId(AAX_CParamID id) const {
  AudioProcessorParameter* parameter = parameterForId(id);
  return (parameter != nullptr) ? pluginInstance->getParameters().indexOf(parameter) : -1;
}

}  // namespace AAXClasses
