// StandInEditor: the processor's editor until the real editor exists: an empty window of the
// editor's fixed size, 800 x 512, filled with one colour. It shows nothing and changes nothing.
//
// Made by PluginProcessor::createEditor and deleted by the framework before the processor; lives
// on the message thread.
#ifndef PLUGIN_STANDINEDITOR_H
#define PLUGIN_STANDINEDITOR_H

#include <juce_audio_processors/juce_audio_processors.h>

class StandInEditor : public juce::AudioProcessorEditor {
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 512;

  explicit StandInEditor(juce::AudioProcessor& processor);

  void paint(juce::Graphics& g) override;
};

#endif
