/*
 * Converts between the host's stem format codes and JUCE channel sets through constant tables.
 * Main buses are matched by exact layout and additional buses by channel count alone. Ambisonic
 * sets have no row in the set-to-code table and go through ambisonicCode instead.
 */
#include "aax/StemFormats.h"

#include <cmath>

#include "aax/sdk/AAX_StemFormat.h"

namespace AAXClasses {

namespace {

using juce::AudioChannelSet;

// Holds a function rather than a set, so the constant tables contain no channel set objects and
// each set is built during the lookup.
struct StemFormatSet {
  int32_t stemFormat;
  AudioChannelSet (*make)();
};

// AudioChannelSet::ambisonic takes an order, so these wrappers supply the signature without
// parameters that the table needs.
AudioChannelSet ambisonic1() { return AudioChannelSet::ambisonic(1); }
AudioChannelSet ambisonic2() { return AudioChannelSet::ambisonic(2); }
AudioChannelSet ambisonic3() { return AudioChannelSet::ambisonic(3); }

// Codes to sets, in the list's order.
const StemFormatSet kCodeToSet[] = {
    {AAX_eStemFormat_Mono, &AudioChannelSet::mono},
    {AAX_eStemFormat_Stereo, &AudioChannelSet::stereo},
    {AAX_eStemFormat_LCR, &AudioChannelSet::createLCR},
    {AAX_eStemFormat_LCRS, &AudioChannelSet::createLCRS},
    {AAX_eStemFormat_Quad, &AudioChannelSet::quadraphonic},
    {AAX_eStemFormat_5_0, &AudioChannelSet::create5point0},
    {AAX_eStemFormat_5_1, &AudioChannelSet::create5point1},
    {AAX_eStemFormat_6_0, &AudioChannelSet::create6point0},
    {AAX_eStemFormat_6_1, &AudioChannelSet::create6point1},
    {AAX_eStemFormat_7_0_SDDS, &AudioChannelSet::create7point0SDDS},
    {AAX_eStemFormat_7_1_SDDS, &AudioChannelSet::create7point1SDDS},
    {AAX_eStemFormat_7_0_DTS, &AudioChannelSet::create7point0},
    {AAX_eStemFormat_7_1_DTS, &AudioChannelSet::create7point1},
    {AAX_eStemFormat_7_0_2, &AudioChannelSet::create7point0point2},
    {AAX_eStemFormat_7_1_2, &AudioChannelSet::create7point1point2},
    {AAX_eStemFormat_Ambi_1_ACN, &ambisonic1},
    {AAX_eStemFormat_Ambi_2_ACN, &ambisonic2},
    {AAX_eStemFormat_Ambi_3_ACN, &ambisonic3},
};

// Sets to codes for main buses, in the order they are tested: 7.0 and 7.1 before the SDDS sets,
// so that a plain 7.0 never becomes SDDS.
const StemFormatSet kSetToCode[] = {
    {AAX_eStemFormat_Mono, &AudioChannelSet::mono},
    {AAX_eStemFormat_Stereo, &AudioChannelSet::stereo},
    {AAX_eStemFormat_LCR, &AudioChannelSet::createLCR},
    {AAX_eStemFormat_LCRS, &AudioChannelSet::createLCRS},
    {AAX_eStemFormat_Quad, &AudioChannelSet::quadraphonic},
    {AAX_eStemFormat_5_0, &AudioChannelSet::create5point0},
    {AAX_eStemFormat_5_1, &AudioChannelSet::create5point1},
    {AAX_eStemFormat_6_0, &AudioChannelSet::create6point0},
    {AAX_eStemFormat_6_1, &AudioChannelSet::create6point1},
    {AAX_eStemFormat_7_0_DTS, &AudioChannelSet::create7point0},
    {AAX_eStemFormat_7_1_DTS, &AudioChannelSet::create7point1},
    {AAX_eStemFormat_7_0_SDDS, &AudioChannelSet::create7point0SDDS},
    {AAX_eStemFormat_7_1_SDDS, &AudioChannelSet::create7point1SDDS},
    {AAX_eStemFormat_7_0_2, &AudioChannelSet::create7point0point2},
    {AAX_eStemFormat_7_1_2, &AudioChannelSet::create7point1point2},
};

// Additional output buses by channel count (index = count); the ambisonic counts above 10 follow.
const int32_t kCodeByChannelCount[] = {
    AAX_eStemFormat_Empty,   AAX_eStemFormat_Mono,   AAX_eStemFormat_Stereo,  AAX_eStemFormat_LCR,
    AAX_eStemFormat_Quad,    AAX_eStemFormat_5_0,    AAX_eStemFormat_5_1,     AAX_eStemFormat_7_0_DTS,
    AAX_eStemFormat_7_1_DTS, AAX_eStemFormat_7_0_2,  AAX_eStemFormat_7_1_2,
};

// Orders outside 1 to 3 have no code here. That includes the -1 that JUCE reports for a set that
// is not ambisonic.
int32_t ambisonicCode(int order) {
  switch (order) {
    case 1: return AAX_eStemFormat_Ambi_1_ACN;
    case 2: return AAX_eStemFormat_Ambi_2_ACN;
    case 3: return AAX_eStemFormat_Ambi_3_ACN;
    default: return AAX_eStemFormat_NoFormat;
  }
}

}  // namespace

// Each code here also has a row in kCodeToSet. One added without a row would convert to the
// disabled set during registration.
const int32_t kStemFormatList[18] = {
    AAX_eStemFormat_Mono,    AAX_eStemFormat_Stereo,     AAX_eStemFormat_LCR,        AAX_eStemFormat_LCRS,
    AAX_eStemFormat_Quad,    AAX_eStemFormat_5_0,        AAX_eStemFormat_5_1,        AAX_eStemFormat_6_0,
    AAX_eStemFormat_6_1,     AAX_eStemFormat_7_0_SDDS,   AAX_eStemFormat_7_1_SDDS,   AAX_eStemFormat_7_0_DTS,
    AAX_eStemFormat_7_1_DTS, AAX_eStemFormat_7_0_2,      AAX_eStemFormat_7_1_2,      AAX_eStemFormat_Ambi_1_ACN,
    AAX_eStemFormat_Ambi_2_ACN, AAX_eStemFormat_Ambi_3_ACN,
};

juce::AudioChannelSet channelSetFromStemFormat(int32_t stemFormat, bool ignoreLayout) {
  if (ignoreLayout) return AudioChannelSet::discreteChannels(AAX_StemFormatChannelCount(stemFormat));
  // The empty format has no row and so gives the disabled set, which is what registration wants
  // for a side without a bus.
  for (const StemFormatSet& entry : kCodeToSet)
    if (entry.stemFormat == stemFormat) return entry.make();
  return AudioChannelSet::disabled();
}

int32_t getFormatForAudioChannelSet(const juce::AudioChannelSet& set, bool ignoreLayout) {
  if (ignoreLayout) {
    const int count = set.size();
    // Small counts always take the table's code, so 4 channels give quad and 9 give 7.0.2,
    // although first and second order ambisonics have the same counts.
    if ((count >= 0) && (static_cast<size_t>(count) < sizeof(kCodeByChannelCount) / sizeof(kCodeByChannelCount[0])))
      return kCodeByChannelCount[count];
    // An ambisonic set of order n has (n + 1) squared channels. 16 gives root 4 and order 3; 12
    // rounds to root 3, and 9 is not 12, so there is no format; 25 gives order 4, which has no
    // code either.
    const int root = static_cast<int>(std::lround(std::sqrt(static_cast<double>(count))));
    if (root * root == count) return ambisonicCode(root - 1);
    return AAX_eStemFormat_NoFormat;
  }
  if (set == AudioChannelSet::disabled()) return AAX_eStemFormat_Empty;
  // The first equal set wins, so the order of the rows is part of the result.
  for (const StemFormatSet& entry : kSetToCode)
    if (set == entry.make()) return entry.stemFormat;
  // Reached by ambisonic sets and by layouts without a row; the latter end as no format.
  return ambisonicCode(set.getAmbisonicOrder());
}

}  // namespace AAXClasses
