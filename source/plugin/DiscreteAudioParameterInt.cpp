/*
 * Passes range and default unchanged to JUCE's integer parameter and differs from it only in what
 * isDiscrete answers.
 */
#include "plugin/DiscreteAudioParameterInt.h"

DiscreteAudioParameterInt::DiscreteAudioParameterInt(const juce::ParameterID& id, const juce::String& name,
                                                     int minimum, int maximum, int defaultValue)
    : juce::AudioParameterInt(id, name, minimum, maximum, defaultValue) {}

bool DiscreteAudioParameterInt::isDiscrete() const { return true; }
