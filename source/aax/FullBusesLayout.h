// The rule that derives a processor's full buses layout from the main input and output sets the
// host asks for: the main buses as given, a mono side-chain input where the processor takes one,
// additional outputs like the main output where it accepts them, every other bus disabled.
// Asks the processor only (no state of its own); call it where the processor may be asked.
#ifndef AAX_FULLBUSESLAYOUT_H
#define AAX_FULLBUSESLAYOUT_H

#include <juce_audio_processors/juce_audio_processors.h>

namespace AAXClasses {

/** True and the layout in outLayout when the processor has a layout with these main sets (a side
 *  without a bus takes the disabled set); false and outLayout unspecified otherwise. */
bool fullBusesLayoutFromMainLayout(const juce::AudioProcessor& processor, const juce::AudioChannelSet& mainInput,
                                   const juce::AudioChannelSet& mainOutput,
                                   juce::AudioProcessor::BusesLayout& outLayout);

}  // namespace AAXClasses

#endif
