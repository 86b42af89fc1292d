// An audio processor that does nothing, for tests and benchmarks that need one to hold parameters or
// buses: every framework query gets the plain answer (no tail, no MIDI, one program, no editor, no
// state). Subclasses add buses through the constructor and override what they look at. It lives on
// whichever thread the test makes it on.
#ifndef TESTS_SUPPORT_PLUGIN_BAREAUDIOPROCESSOR_H
#define TESTS_SUPPORT_PLUGIN_BAREAUDIOPROCESSOR_H

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport {

class BareAudioProcessor : public juce::AudioProcessor {
 public:
  using juce::AudioProcessor::BusesProperties;
  BareAudioProcessor() = default;
  explicit BareAudioProcessor(const BusesProperties& buses) : juce::AudioProcessor(buses) {}

  const juce::String getName() const override { return "bare"; }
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

}  // namespace testsupport

#endif
