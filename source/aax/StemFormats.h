// The host's stem formats and the framework's channel sets, both ways: the list of stem formats
// that registration walks, and the conversions for main buses and for additional output buses.
// Pure functions; any thread.
#ifndef AAX_STEMFORMATS_H
#define AAX_STEMFORMATS_H

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>

namespace AAXClasses {

/** The stem formats in the order registration walks them (mono first, ambisonics order 3 last). */
extern const int32_t kStemFormatList[18];
constexpr size_t kNumStemFormats = sizeof(kStemFormatList) / sizeof(kStemFormatList[0]);

/** The channel set of a code of the list; the disabled set for any other code. With ignoreLayout,
 *  a set of as many discrete channels as the code's lower 16 bits say. */
juce::AudioChannelSet channelSetFromStemFormat(int32_t stemFormat, bool ignoreLayout);

/** For a main bus (ignoreLayout false): the code of a named set (7.0 and 7.1 give the DTS codes),
 *  the empty format for the disabled set, no format (AAX_eStemFormat_NoFormat) for anything else.
 *  For an additional output bus (ignoreLayout true): a code by channel count alone. */
int32_t getFormatForAudioChannelSet(const juce::AudioChannelSet& set, bool ignoreLayout);

}  // namespace AAXClasses

#endif
