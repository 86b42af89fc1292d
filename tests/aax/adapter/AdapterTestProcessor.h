// A processor for the adapter's tests, made by this program's createPluginFilter: one stereo
// "Input" and "Output" bus (a layout is accepted when the main output equals the main input),
// optionally a mono side-chain input and a second output, and parameters of every kind the
// adapter maps (in this order):
//
//   0 "gain"      float 0..1 on a grid of 0.01 (the framework's default), default 0.5
//   1 "mute"      bool, default off
//   2 "mode"      choice of A, B, C, default B
//   3 "position"  float -1000..1000 in steps of 0.1 (more steps than a host parameter takes)
//   4 "pan"       float, inverted orientation, a name longer than a host parameter's
//   5 "level"     an output meter (no host parameter)
//   6             a parameter without an identifier of its own, whose name a test may change
//   7 "channel"   int 0..32; while a test arms it, a change of it on the message thread sets
//                 "gain" at once, as a change of channel delivers the new channel's values
//
// Its saved state is whatever bytes a test gives it; a restore is recorded and may set "gain"
// quietly, as a processor that applies restored values at once. With an editor it makes a
// TestEditor (below). It records what the adapter does to it. Lives on the message thread, like a
// plug-in's.
#ifndef AAXADAPTERTEST_ADAPTERTESTPROCESSOR_H
#define AAXADAPTERTEST_ADAPTERTESTPROCESSOR_H

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace adaptertest {

struct TestProcessorOptions {
  /** A second input bus, mono or disabled. */
  bool sideChain = false;
  /** The side-chain bus may not be disabled. */
  bool sideChainRequired = false;
  /** A second output bus following the main output's set (or disabled). */
  bool secondOutput = false;
  /** "mute" is the processor's own bypass parameter. */
  bool offersBypass = false;
  /** An EQ curve (x -> 2x) with meter ids "level" and "nothing". */
  bool eqCurve = false;
  int latencySamples = 0;
  /** Parameters "Aa" and "BB" (equal hashes) in place of the usual ones. */
  bool collidingIds = false;
  /** createEditor makes a TestEditor. */
  bool withEditor = false;
};

/** The test processor's editor: kWidth x kHeight, resizable between kMinSize and kMaxSize, with a
 *  control for "gain" (its parameter index 0) and a label that controls nothing. It records the
 *  highlights the host asks for. */
class TestEditor : public juce::AudioProcessorEditor {
 public:
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 300;
  static constexpr int kMinSize = 100;
  static constexpr int kMaxSize = 1000;

  explicit TestEditor(juce::AudioProcessor& processor);

  int getControlParameterIndex(juce::Component& component) override;
  void setControlHighlight(ParameterControlHighlightInfo info) override;

  juce::Slider gainControl;
  juce::Label label;
  std::vector<ParameterControlHighlightInfo> highlights;
};

/** A parameter without an identifier (not a hosted parameter), with a settable name. */
class PlainParameter : public juce::AudioProcessorParameter {
 public:
  float getValue() const override { return value; }
  void setValue(float newValue) override { value = newValue; }
  float getDefaultValue() const override { return 0.25f; }
  juce::String getName(int maximumStringLength) const override { return name.substring(0, maximumStringLength); }
  juce::String getLabel() const override { return {}; }
  float getValueForText(const juce::String& text) const override { return text.getFloatValue(); }

  juce::String name = "Plain";

 private:
  float value = 0.25f;
};

/** A float parameter whose orientation is inverted. */
class InvertedParameter : public juce::AudioParameterFloat {
 public:
  using juce::AudioParameterFloat::AudioParameterFloat;
  bool isOrientationInverted() const override { return true; }
};

class AdapterTestProcessor : public juce::AudioProcessor, private juce::AudioProcessorParameter::Listener {
 public:
  explicit AdapterTestProcessor(const TestProcessorOptions& options);
  ~AdapterTestProcessor() override;

  // ---- What the adapter did
  struct Preparation {
    double sampleRate;
    int blockSize;
  };
  std::vector<Preparation> preparations;
  int releases = 0;
  juce::String trackName = "(none)";
  int trackNameCalls = 0;

  /** The bytes getStateInformation gives, how often it was asked, the restores received, and the
   *  value a restore gives "gain" (quietly; none while negative). */
  juce::MemoryBlock state;
  int stateSaves = 0;
  std::vector<juce::MemoryBlock> restoredStates;
  float restoreSetsGain = -1.0f;

  /** Arms "channel": its changes on the message thread set "gain" to this value at once. */
  void armChannelFollowsGain(float gainValue) { channelSetsGain = gainValue; }

  juce::AudioProcessorParameter& parameter(int index) const { return *getParameters()[index]; }
  PlainParameter& plain() const { return *plainParameter; }

  // ---- juce::AudioProcessor
  const juce::String getName() const override { return "Adapter Test"; }
  void prepareToPlay(double sampleRate, int blockSize) override { preparations.push_back({sampleRate, blockSize}); }
  void releaseResources() override { releases++; }
  void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
  bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
  double getTailLengthSeconds() const override { return 0.0; }
  bool acceptsMidi() const override { return false; }
  bool producesMidi() const override { return false; }
  juce::AudioProcessorEditor* createEditor() override;
  bool hasEditor() const override { return options.withEditor; }
  int getNumPrograms() override { return 1; }
  int getCurrentProgram() override { return 0; }
  void setCurrentProgram(int) override {}
  const juce::String getProgramName(int) override { return {}; }
  void changeProgramName(int, const juce::String&) override {}
  void getStateInformation(juce::MemoryBlock& destData) override;
  void setStateInformation(const void* data, int sizeInBytes) override;
  void updateTrackProperties(const TrackProperties& properties) override;
  juce::AudioProcessorParameter* getBypassParameter() const override;
  CurveData getResponseCurve(CurveData::Type type) const override;

 private:
  static BusesProperties busesFor(const TestProcessorOptions& options);
  void parameterValueChanged(int parameterIndex, float newValue) override;
  void parameterGestureChanged(int, bool) override {}

  const TestProcessorOptions options;
  PlainParameter* plainParameter = nullptr;
  juce::AudioProcessorParameter* channelParameter = nullptr;
  float channelSetsGain = -1.0f;
};

/** What this program's createPluginFilter makes next: an AdapterTestProcessor with these
 *  options; with makeNothing, no processor at all. */
struct NextProcessor {
  /** Set by the test's own thread before adapters are made. */
  static TestProcessorOptions options;
  static std::atomic<bool> makeNothing;
  /** The wrapper type the last processor was made with, and the processor. */
  static std::atomic<juce::AudioProcessor::WrapperType> madeWith;
  static std::atomic<AdapterTestProcessor*> last;
};

}  // namespace adaptertest

#endif
