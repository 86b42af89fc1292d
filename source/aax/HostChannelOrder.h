// The host's order of the channels of a stem format, and the channel maps of a processor's buses
// that follow it: for every channel of every enabled bus, in bus order, the channel's position
// counted over all buses of that direction, reordered within a bus from the framework's order to
// the host's. The host lists 5.1 as L C R Ls Rs LFE where the framework has L R C LFE Ls Rs, so
// the 5.1 map is 0 2 1 4 5 3. Ambisonic sets and sets without a named host order keep the
// framework's order. Pure functions; call them where the processor's buses may be read.
#ifndef AAX_HOSTCHANNELORDER_H
#define AAX_HOSTCHANNELORDER_H

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace AAXClasses {

/** The host's channel order of a stem format as framework channel types; empty for ambisonics
 *  and for codes that are not a named format. */
juce::Array<juce::AudioChannelSet::ChannelType> hostChannelOrder(int32_t stemFormat);

/** The channel map of the processor's input (isInput) or output buses. */
juce::Array<int> channelMapForBuses(const juce::AudioProcessor& processor, bool isInput);

}  // namespace AAXClasses

#endif
