// The processor's play head position from the host's transport: tempo, meter (4/4 when the host
// has none), play state, position in samples and seconds (while stopped, the start of the
// host's timeline selection where there is one), position and loop range in quarter notes, never
// recording, and the time-code rate and edit origin. Each value the host cannot give stays unset.
// A pure function of the transport's answers; any thread that may ask the transport.
#ifndef AAX_HOSTTRANSPORTPOSITION_H
#define AAX_HOSTTRANSPORTPOSITION_H

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

#include "aax/sdk/AAX_ITransport.h"

namespace AAXClasses {

/** The position; sampleRate (samples per second) turns samples into seconds, and no seconds are
 *  given for a rate that is not above 0. */
juce::AudioPlayHead::PositionInfo positionFromHostTransport(const AAX_ITransport& transport, double sampleRate);

/** The framework's frame rate of a host time-code rate code (AAX_ETimeCodeRate); unset for codes
 *  outside 1 to 7. */
juce::Optional<juce::AudioPlayHead::FrameRate> frameRateFromTimeCodeRate(int32_t rate);

}  // namespace AAXClasses

#endif
