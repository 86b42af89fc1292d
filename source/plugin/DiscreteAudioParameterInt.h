// DiscreteAudioParameterInt: an integer parameter that tells the host it has discrete steps, so
// that the console shows and automates it in whole numbers (the selected channel, the snapshot
// digits). Otherwise the framework's integer parameter, with an empty label and the default texts.
#ifndef PLUGIN_DISCRETEAUDIOPARAMETERINT_H
#define PLUGIN_DISCRETEAUDIOPARAMETERINT_H

#include <juce_audio_processors/juce_audio_processors.h>

class DiscreteAudioParameterInt : public juce::AudioParameterInt {
 public:
  DiscreteAudioParameterInt(const juce::ParameterID& id, const juce::String& name, int minimum, int maximum,
                            int defaultValue);

  bool isDiscrete() const override;
};

#endif
