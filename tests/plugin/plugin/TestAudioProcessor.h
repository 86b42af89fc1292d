// A bare audio processor for parameter tests (the framework lets a parameter take part in change
// gestures only once a processor holds it). ParameterRecorder is a second listener of a parameter,
// standing for the host and the editor: it keeps what they would be told.
#ifndef TESTS_PLUGIN_PLUGIN_TESTAUDIOPROCESSOR_H
#define TESTS_PLUGIN_PLUGIN_TESTAUDIOPROCESSOR_H

#include <juce_audio_processors/juce_audio_processors.h>

#include "support/plugin/BareAudioProcessor.h"

#include <string>
#include <vector>

namespace testsupport {

using TestAudioProcessor = BareAudioProcessor;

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
