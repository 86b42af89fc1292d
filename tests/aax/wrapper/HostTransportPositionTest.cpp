// The play head position from the host's transport: what the host gives, what it lacks, and the
// time-code rates.
#include <gtest/gtest.h>

#include "HostTransport.h"
#include "aax/HostTransportPosition.h"

namespace {

using juce::AudioPlayHead;
using namespace AAXClasses;

// One state is filled in, handed to the transport and converted, then altered twice to reach the
// fallbacks. Since the same state object is reused, values set at the top still hold in the later
// parts unless they are overwritten.
TEST(HostTransportPosition, TakesEveryValueTheHostGivesAndLeavesTheRestUnset) {
  aaxhost::TransportState state;
  state.tempo = 90.0;
  state.hasMeter = true;
  state.meterNumerator = 7;
  state.meterDenominator = 8;
  state.playing = true;
  state.sampleLocation = 24000;
  state.hasSelection = true;  // read only while stopped
  state.selectionStart = 1000;
  // Ticks are converted to quarter notes: three halves of AAX_kTicksPerQuarter must come out as a
  // position of 1.5, and the loop bounds below as 4 and 8.
  state.tickPosition = 3 * AAX_kTicksPerQuarter / 2;
  state.looping = true;
  state.loopStartTicks = 4 * AAX_kTicksPerQuarter;
  state.loopEndTicks = 8 * AAX_kTicksPerQuarter;
  state.hasTimeCode = true;
  state.timeCodeRate = AAX_eTimeCodeRate_25;
  // The origin is given in samples, so at 48000 samples a second this is 3600 seconds. The same
  // rate turns sample 24000 into 0.5 seconds.
  state.timeCodeOrigin = 48000 * 3600;
  aaxhost::HostTransport transport;
  transport.SetState(state);

  const AudioPlayHead::PositionInfo info = positionFromHostTransport(transport, 48000.0);
  EXPECT_EQ(*info.getBpm(), 90.0);
  EXPECT_EQ(info.getTimeSignature()->numerator, 7);
  EXPECT_EQ(info.getTimeSignature()->denominator, 8);
  EXPECT_TRUE(info.getIsPlaying());
  EXPECT_FALSE(info.getIsRecording());
  EXPECT_EQ(*info.getTimeInSamples(), 24000);
  EXPECT_EQ(*info.getTimeInSeconds(), 0.5);
  EXPECT_EQ(*info.getPpqPosition(), 1.5);
  EXPECT_TRUE(info.getIsLooping());
  EXPECT_EQ(info.getLoopPoints()->ppqStart, 4.0);
  EXPECT_EQ(info.getLoopPoints()->ppqEnd, 8.0);
  EXPECT_EQ(*info.getFrameRate(), AudioPlayHead::FrameRate(AudioPlayHead::fps25));
  EXPECT_EQ(*info.getEditOriginTime(), 3600.0);

  // Stopped: the selection's start. No meter and no time code: 4/4 and no frame rate.
  state.playing = false;
  state.hasMeter = false;
  state.hasTimeCode = false;
  transport.SetState(state);
  // A sample rate of zero must leave the seconds unset instead of dividing by it. The position in
  // samples needs no rate and is still expected.
  const AudioPlayHead::PositionInfo stopped = positionFromHostTransport(transport, 0.0);
  // sampleLocation is still 24000 in this state, so 1000 shows that the selection's start takes
  // precedence once the transport has stopped.
  EXPECT_EQ(*stopped.getTimeInSamples(), 1000);
  EXPECT_FALSE(stopped.getTimeInSeconds().hasValue()) << "no rate to count seconds with";
  EXPECT_EQ(stopped.getTimeSignature()->numerator, 4);
  EXPECT_EQ(stopped.getTimeSignature()->denominator, 4);
  EXPECT_FALSE(stopped.getFrameRate().hasValue());
  EXPECT_FALSE(stopped.getEditOriginTime().hasValue());

  // Stopped without a selection: the play position.
  state.hasSelection = false;
  transport.SetState(state);
  // With the selection gone, the untouched selectionStart of 1000 must be ignored and the position
  // falls back to sampleLocation.
  EXPECT_EQ(*positionFromHostTransport(transport, 48000.0).getTimeInSamples(), 24000);
}

// The conversion is tested directly, without a transport, since the test above goes through just
// one of the rates.
TEST(HostTransportPosition, TimeCodeRatesOneToSevenAreNamedAndOthersAreNot) {
  struct Case {
    int32_t rate;
    AudioPlayHead::FrameRateType type;
  };
  // The rates are written as plain numbers, so the table pins the numeric values the host sends.
  // They do not run in order of speed: 23.976 comes last, as 7.
  const Case cases[] = {
      {1, AudioPlayHead::fps24},       {2, AudioPlayHead::fps25}, {3, AudioPlayHead::fps2997},
      {4, AudioPlayHead::fps2997drop}, {5, AudioPlayHead::fps30}, {6, AudioPlayHead::fps30drop},
      {7, AudioPlayHead::fps23976},
  };
  for (const Case& c : cases) {
    const juce::Optional<AudioPlayHead::FrameRate> rate = frameRateFromTimeCodeRate(c.rate);
    // This has to stop the test when it fails, because the next line dereferences the optional.
    ASSERT_TRUE(rate.hasValue()) << c.rate;
    EXPECT_EQ(rate->getType(), c.type) << c.rate;
  }
  // 0 and 8 are the neighbours of the valid range, -1 covers negative input, and 60 shows that the
  // argument is a code and not a number of frames per second.
  for (const int32_t other : {0, 8, -1, 60}) EXPECT_FALSE(frameRateFromTimeCodeRate(other).hasValue()) << other;
}

}  // namespace
