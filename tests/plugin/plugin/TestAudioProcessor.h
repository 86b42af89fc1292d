// A bare audio processor for parameter tests: the framework lets a parameter take part in change
// gestures only once a processor holds it. ParameterRecorder is a second listener of a parameter,
// standing for the host and the editor: it keeps what they would be told.
#ifndef TESTS_PLUGIN_PLUGIN_TESTAUDIOPROCESSOR_H
#define TESTS_PLUGIN_PLUGIN_TESTAUDIOPROCESSOR_H

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace testsupport {

class TestAudioProcessor : public juce::AudioProcessor {
 public:
  const juce::String getName() const override { return "test"; }
  void prepareToPlay(double, int) override {}
  void releaseResources() override {}
  void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
  double getTailLengthSeconds() const override { return 0.0; }
  bool acceptsMidi() const override { return false; }
  bool producesMidi() const override { return false; }
  juce::AudioProcessorEditor* createEditor() override { return nullptr; }
  bool hasEditor() const override { return false; }
  int getNumPrograms() override { return 1; }
  int getCurrentProgram() override { return 0; }
  void setCurrentProgram(int) override {}
  const juce::String getProgramName(int) override { return {}; }
  void changeProgramName(int, const juce::String&) override {}
  void getStateInformation(juce::MemoryBlock&) override {}
  void setStateInformation(const void*, int) override {}
};

/** Records, in order, "value <normalised>", "begin" and "end" as one parameter tells them. */
class ParameterRecorder : public juce::AudioProcessorParameter::Listener {
 public:
  explicit ParameterRecorder(juce::AudioProcessorParameter& p) : parameter(p) { parameter.addListener(this); }
  ~ParameterRecorder() override { parameter.removeListener(this); }

  void parameterValueChanged(int, float v) override {
    events.push_back("value " + juce::String(v).toStdString());
  }
  void parameterGestureChanged(int, bool starting) override { events.push_back(starting ? "begin" : "end"); }

  std::vector<std::string> events;

 private:
  juce::AudioProcessorParameter& parameter;
};

}  // namespace testsupport

#endif
