// The stem-format tables both ways: codes to channel sets, sets of main buses to codes, and
// additional output buses by channel count.
#include <gtest/gtest.h>

#include "aax/StemFormats.h"
#include "aax/sdk/AAX_StemFormat.h"

namespace {

using juce::AudioChannelSet;
using namespace AAXClasses;

// Pairs a stem-format code with the channel set it stands for. One table serves both directions,
// so a code and its set cannot drift apart between the two checks.
struct FormatCase {
  int32_t code;
  AudioChannelSet set;
};

// The list in registration order with the set each code names.
const FormatCase kList[] = {
    {0x1, AudioChannelSet::mono()},
    {0x10002, AudioChannelSet::stereo()},
    {0x20003, AudioChannelSet::createLCR()},
    {0x30004, AudioChannelSet::createLCRS()},
    {0x40004, AudioChannelSet::quadraphonic()},
    {0x50005, AudioChannelSet::create5point0()},
    {0x60006, AudioChannelSet::create5point1()},
    {0x70006, AudioChannelSet::create6point0()},
    {0x80007, AudioChannelSet::create6point1()},
    {0x90007, AudioChannelSet::create7point0SDDS()},
    {0xA0008, AudioChannelSet::create7point1SDDS()},
    {0xB0007, AudioChannelSet::create7point0()},
    {0xC0008, AudioChannelSet::create7point1()},
    {0x140009, AudioChannelSet::create7point0point2()},
    {0xD000A, AudioChannelSet::create7point1point2()},
    {0xE0004, AudioChannelSet::ambisonic(1)},
    {0x120009, AudioChannelSet::ambisonic(2)},
    {0x130010, AudioChannelSet::ambisonic(3)},
};

TEST(StemFormats, TheListInRegistrationOrderConvertsBothWays) {
  // The loop indexes kList by kNumStemFormats, so unequal lengths must end the test here before it
  // reads past the table. A format added to the library's list therefore needs a row in kList too.
  ASSERT_EQ(kNumStemFormats, sizeof(kList) / sizeof(kList[0]));
  for (size_t i = 0; i < kNumStemFormats; i++) {
    SCOPED_TRACE(i);
    // Comparing by index pins the order of the list as well as its contents, so moving an entry
    // fails even when the conversions stay right.
    EXPECT_EQ(kStemFormatList[i], kList[i].code);
    EXPECT_EQ(channelSetFromStemFormat(kList[i].code, false), kList[i].set);
    EXPECT_EQ(getFormatForAudioChannelSet(kList[i].set, false), kList[i].code);
  }
  // 7.0 and 7.1 are the DTS codes, never SDDS.
  EXPECT_EQ(getFormatForAudioChannelSet(AudioChannelSet::create7point0(), false), 0xB0007);
  EXPECT_EQ(getFormatForAudioChannelSet(AudioChannelSet::create7point1(), false), 0xC0008);
}

// Covers the edges of both conversions: unknown codes give a disabled set, while sets without a
// code give AAX_eStemFormat_NoFormat. A disabled set is a case of its own and gives
// AAX_eStemFormat_Empty.
TEST(StemFormats, CodesOutsideTheListAndSetsWithoutACode) {
  struct CodeCase {
    int32_t code;
    bool ignoreLayout;
    AudioChannelSet expected;
  };
  // When the layout is ignored, the channel count comes from the low 16 bits of the code: 0x100009
  // gives 9 discrete channels although the same code names no set, and 0x10002 gives 2 discrete
  // channels in place of stereo.
  const CodeCase codes[] = {
      {AAX_eStemFormat_Empty, false, AudioChannelSet::disabled()},
      {0x100009, false, AudioChannelSet::disabled()},
      {0x110010, false, AudioChannelSet::disabled()},
      {AAX_eStemFormat_NoFormat, false, AudioChannelSet::disabled()},
      {0x100009, true, AudioChannelSet::discreteChannels(9)},
      {0x10002, true, AudioChannelSet::discreteChannels(2)},
      {AAX_eStemFormat_Empty, true, AudioChannelSet::disabled()},
  };
  for (const CodeCase& c : codes) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(channelSetFromStemFormat(c.code, c.ignoreLayout), c.expected);
  }
  struct SetCase {
    AudioChannelSet set;
    int32_t expected;
  };
  // The channel count does not rescue a set here: two discrete channels are not stereo while the
  // layout counts. The last two sets have 12 and 25 channels.
  const SetCase sets[] = {
      {AudioChannelSet::disabled(), AAX_eStemFormat_Empty},
      {AudioChannelSet::discreteChannels(2), AAX_eStemFormat_NoFormat},
      {AudioChannelSet::create7point1point4(), AAX_eStemFormat_NoFormat},
      {AudioChannelSet::ambisonic(4), AAX_eStemFormat_NoFormat},
  };
  for (const SetCase& c : sets) {
    SCOPED_TRACE(c.set.getDescription().toStdString());
    EXPECT_EQ(getFormatForAudioChannelSet(c.set, false), c.expected);
  }
}

// With the second argument true, the set is judged by its size alone, so discrete channels that
// have no code in the test above get one here.
TEST(StemFormats, AdditionalOutputBusesGoByChannelCount) {
  struct CountCase {
    int channels;
    int32_t expected;
  };
  // Several formats share a count, and the table fixes which one wins: 4 is quad and not LCRS, 7
  // and 8 are the DTS formats and not SDDS, and 9 is 7.0.2 and not second-order ambisonics. Counts
  // of 11, 12 and 25 have no format, while 16 falls to third-order ambisonics.
  const CountCase counts[] = {
      {0, AAX_eStemFormat_Empty},      {1, AAX_eStemFormat_Mono},          {2, AAX_eStemFormat_Stereo},
      {3, AAX_eStemFormat_LCR},        {4, AAX_eStemFormat_Quad},          {5, AAX_eStemFormat_5_0},
      {6, AAX_eStemFormat_5_1},        {7, AAX_eStemFormat_7_0_DTS},       {8, AAX_eStemFormat_7_1_DTS},
      {9, AAX_eStemFormat_7_0_2},      {10, AAX_eStemFormat_7_1_2},        {11, AAX_eStemFormat_NoFormat},
      {12, AAX_eStemFormat_NoFormat},  {16, AAX_eStemFormat_Ambi_3_ACN},   {25, AAX_eStemFormat_NoFormat},
  };
  for (const CountCase& c : counts) {
    SCOPED_TRACE(c.channels);
    EXPECT_EQ(getFormatForAudioChannelSet(AudioChannelSet::discreteChannels(c.channels), true), c.expected);
  }
  // The layout does not matter: an ambisonic set of 4 channels is a quad stem here.
  EXPECT_EQ(getFormatForAudioChannelSet(AudioChannelSet::ambisonic(1), true), AAX_eStemFormat_Quad);
}

}  // namespace
