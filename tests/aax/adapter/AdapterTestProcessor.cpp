/*
 * Builds a configurable audio processor and its editor, which play back scripted behaviour and
 * record the calls made to them. A test fills the NextProcessor statics first; createPluginFilter
 * then reads them, makes the processor and publishes it through the same statics. The options are
 * fixed at construction and decide the buses, the parameters and later answers such as the bypass
 * parameter and the curve. Several methods reach parameters by position, so the order in which the
 * constructor adds them matters.
 */
#include "AdapterTestProcessor.h"

namespace adaptertest {

using juce::AudioChannelSet;

TestProcessorOptions NextProcessor::options;
std::atomic<bool> NextProcessor::makeNothing{false};
std::atomic<juce::AudioProcessor::WrapperType> NextProcessor::madeWith{juce::AudioProcessor::wrapperType_Undefined};
std::atomic<AdapterTestProcessor*> NextProcessor::last{nullptr};

// Static because it runs while the base class is being constructed, before the options member
// exists. The optional buses are added after the main ones, so each gets index 1 in its direction,
// which isBusesLayoutSupported relies on.
juce::AudioProcessor::BusesProperties AdapterTestProcessor::busesFor(const TestProcessorOptions& options) {
  BusesProperties buses;
  buses =
      buses.withInput("Input", AudioChannelSet::stereo(), true).withOutput("Output", AudioChannelSet::stereo(), true);
  if (options.sideChain) buses = buses.withInput("Side Chain", AudioChannelSet::mono(), true);
  if (options.secondOutput) buses = buses.withOutput("Aux", AudioChannelSet::stereo(), true);
  return buses;
}

AdapterTestProcessor::AdapterTestProcessor(const TestProcessorOptions& o)
    : juce::AudioProcessor(busesFor(o)), options(o) {
  // The framework's string hash multiplies by 31, so both identifiers give 2112: 65 * 31 + 97 for
  // "Aa" and 66 * 31 + 66 for "BB". The early return leaves plainParameter and channelParameter
  // null and the latency unset.
  if (options.collidingIds) {
    addParameter(new juce::AudioParameterFloat(juce::ParameterID("Aa"), "First", 0.0f, 1.0f, 0.1f));
    addParameter(new juce::AudioParameterFloat(juce::ParameterID("BB"), "Second", 0.0f, 1.0f, 0.9f));
    return;
  }
  addParameter(new juce::AudioParameterFloat(juce::ParameterID("gain"), "Gain", 0.0f, 1.0f, 0.5f));
  addParameter(new juce::AudioParameterBool(juce::ParameterID("mute"), "Mute", false));
  addParameter(new juce::AudioParameterChoice(juce::ParameterID("mode"), "Mode", juce::StringArray{"A", "B", "C"}, 1));
  addParameter(new juce::AudioParameterFloat(juce::ParameterID("position"), "Position",
                                             juce::NormalisableRange<float>(-1000.0f, 1000.0f, 0.1f), 0.0f));
  addParameter(
      new InvertedParameter(juce::ParameterID("pan"), "Pan of the channel across the whole stage", 0.0f, 1.0f, 0.5f));
  addParameter(new juce::AudioParameterFloat(
      juce::ParameterID("level"), "Level", juce::NormalisableRange<float>(0.0f, 1.0f), 0.0f,
      juce::AudioParameterFloatAttributes().withCategory(juce::AudioProcessorParameter::outputMeter)));
  // addParameter hands ownership to the base class; the pointer kept here is only for access.
  plainParameter = new PlainParameter();
  addParameter(plainParameter);
  channelParameter = new juce::AudioParameterInt(juce::ParameterID("channel"), "Channel", 0, 32, 1);
  addParameter(channelParameter);
  channelParameter->addListener(this);
  setLatencySamples(options.latencySamples);
}

AdapterTestProcessor::~AdapterTestProcessor() {
  // Null when the processor was made with collidingIds. The base class still owns the parameter at
  // this point, so it is alive.
  if (channelParameter != nullptr) channelParameter->removeListener(this);
  AdapterTestProcessor* self = this;
  // Clears last only while it still names this processor, so destroying an older one leaves a
  // newer one published.
  NextProcessor::last.compare_exchange_strong(self, nullptr);
}

bool AdapterTestProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const {
  if (layouts.getMainOutputChannelSet() != layouts.getMainInputChannelSet()) return false;
  if (options.sideChain) {
    const AudioChannelSet sideChain = layouts.getChannelSet(true, 1);
    // A disabled side chain passes unless sideChainRequired is set; any enabled set other than
    // mono is refused.
    if (sideChain != AudioChannelSet::mono() && !(sideChain.isDisabled() && !options.sideChainRequired)) return false;
  }
  if (options.secondOutput) {
    const AudioChannelSet aux = layouts.getChannelSet(false, 1);
    // With a mono main output, for example, a stereo aux is refused, while a mono or disabled one
    // passes.
    if (!aux.isDisabled() && (aux != layouts.getMainOutputChannelSet())) return false;
  }
  return true;
}

juce::AudioProcessorEditor* AdapterTestProcessor::createEditor() {
  return options.withEditor ? new TestEditor(*this) : nullptr;
}

void AdapterTestProcessor::getStateInformation(juce::MemoryBlock& destData) {
  // Appended rather than assigned: the framework's copy of an empty block copies from null.
  destData.reset();
  if (state.getSize() > 0) destData.append(state.getData(), state.getSize());
  stateSaves++;
}

void AdapterTestProcessor::setStateInformation(const void* data, int sizeInBytes) {
  // A negative size is clamped to 0, since the cast would otherwise turn it into a huge length.
  restoredStates.emplace_back(data, static_cast<size_t>(juce::jmax(0, sizeInBytes)));
  // setValue tells no listeners, unlike the setValueNotifyingHost used in parameterValueChanged.
  if (restoreSetsGain >= 0.0f) getParameters()[0]->setValue(restoreSetsGain);
}

void AdapterTestProcessor::updateTrackProperties(const TrackProperties& properties) {
  trackName = properties.name;
  trackNameCalls++;
}

juce::AudioProcessorParameter* AdapterTestProcessor::getBypassParameter() const {
  // Index 1 is "mute" only in the usual parameter set; with collidingIds it would be "BB".
  return (options.offersBypass && !options.collidingIds) ? getParameters()[1] : nullptr;
}

juce::AudioProcessor::CurveData AdapterTestProcessor::getResponseCurve(CurveData::Type type) const {
  CurveData curve;
  // For any other curve type, or without the option, the curve function stays empty.
  if (options.eqCurve && (type == CurveData::Type::EQ)) {
    curve.curve = [](float x) { return 2.0f * x; };
    curve.xRange = {20.0f, 20000.0f};
    curve.yRange = {-24.0f, 24.0f};
    curve.xMeterID = "level";
    curve.yMeterID = "nothing";
  }
  return curve;
}

// Only "channel" has this listener, so the index is ignored. A negative channelSetsGain means not
// armed, and changes arriving on other threads leave "gain" alone.
void AdapterTestProcessor::parameterValueChanged(int, float) {
  if ((channelSetsGain >= 0.0f) && juce::MessageManager::existsAndIsCurrentThread())
    getParameters()[0]->setValueNotifyingHost(channelSetsGain);
}

TestEditor::TestEditor(juce::AudioProcessor& processor) : juce::AudioProcessorEditor(processor) {
  addAndMakeVisible(gainControl);
  addAndMakeVisible(label);
  gainControl.setBounds(10, 10, 100, 20);
  label.setBounds(10, 40, 100, 20);
  setResizeLimits(kMinSize, kMinSize, kMaxSize, kMaxSize);
  setSize(kWidth, kHeight);
}

// Compares addresses, so the label and the editor itself give -1, meaning no parameter.
int TestEditor::getControlParameterIndex(juce::Component& component) { return (&component == &gainControl) ? 0 : -1; }

void TestEditor::setControlHighlight(ParameterControlHighlightInfo info) { highlights.push_back(info); }

}  // namespace adaptertest

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() {
  using adaptertest::NextProcessor;
  // Returns before touching madeWith and last, which keep their earlier values.
  if (NextProcessor::makeNothing) return nullptr;
  auto* processor = new adaptertest::AdapterTestProcessor(NextProcessor::options);
  NextProcessor::madeWith = processor->wrapperType;
  // A non-owning pointer: the caller owns the processor, whose destructor clears this entry.
  NextProcessor::last = processor;
  return processor;
}
