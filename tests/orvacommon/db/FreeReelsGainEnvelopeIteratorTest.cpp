// Envelope levels at play times: interpolation through the fader law, levels stored at the asked
// time, the three sections of a looped envelope over the passes, before the first and after the
// last point; the fader law itself and the play duration of an entry.
#include <gtest/gtest.h>

#include <cstdint>

#include "DeckTestSupport.h"
#include "db/FreeReelsGainEnvelopeIterator.h"
#include "db/FreeReelsUtilityFunctions.h"
#include "support/LogLineCatcher.h"

using namespace orvacommon;
using namespace decktest;

namespace {

constexpr int64 kNoFile = -1;

/** An entry that loops from loopStart to loopEnd loopCount times. */
FreeReelsDeckEntry LoopingEntry(int64 loopStart, int64 loopEnd, int64 loopCount) {
  FreeReelsDeckEntry entry;
  entry.SetLoopStart(loopStart);
  entry.SetLoopEnd(loopEnd);
  entry.SetLoopCount(loopCount);
  return entry;
}

struct LevelCase {
  int64 time;
  float level;
  int64 pointTime;  // the time the level came from
  int64 nextTime;
};

void ExpectLevels(const FreeReelsGainEnvelope& e, const FreeReelsDeckEntry& entry,
                  const std::vector<LevelCase>& cases) {
  for (const LevelCase& c : cases) {
    const FreeReelsGainEnvelopeIterator at(e, c.time, entry, kNoFile);
    EXPECT_FLOAT_EQ(at.GetLevel(), c.level) << "at " << c.time;
    EXPECT_EQ(at.GetTime(), c.pointTime) << "at " << c.time;
    EXPECT_EQ(at.GetNextTime(), c.nextTime) << "at " << c.time;
  }
}

TEST(EnvelopeIteratorTest, InterpolatesInFaderPositionBetweenPlayTimePoints) {
  // -10 dB is position 520 and -40 dB position 160: halfway is 340, which is -25 dB.
  const FreeReelsGainEnvelopeRef e = Envelope(kPlayTime, {{kS0, 0, -10.0f}, {kS0, 2 * kSecond, -40.0f}});
  const FreeReelsDeckEntry entry;
  ExpectLevels(*e(), entry,
               {{0, -10.0f, 0, 2 * kSecond},
                {kSecond, -25.0f, 0, 2 * kSecond},
                {2 * kSecond, -40.0f, 2 * kSecond, INT64_MAX},
                {3 * kSecond, -40.0f, 2 * kSecond, INT64_MAX}});
  const FreeReelsGainEnvelopeIterator at(*e(), kSecond, entry, kNoFile);
  EXPECT_FLOAT_EQ(at.GetSlope(), -180.0f);  // 360 positions down over 2 s
  EXPECT_FLOAT_EQ(at.GetNextLevel(), -40.0f);
}

TEST(EnvelopeIteratorTest, StartsFromTheInitialLevelAtZeroBeforeTheFirstPoint) {
  // 0 dB (position 760) to -40 dB (160) over 2 s: at 1 s position 460, that is -15 dB.
  const FreeReelsGainEnvelopeRef e = Envelope(kPlayTime, {{kS0, 2 * kSecond, -40.0f}});
  ExpectLevels(*e(), FreeReelsDeckEntry(), {{kSecond, -15.0f, 0, 2 * kSecond}});
}

TEST(EnvelopeIteratorTest, StoredLevelsAreExactAndInterpolatedOnesStayInTheFadersRange) {
  const FreeReelsGainEnvelopeRef loud = Envelope(kPlayTime, {{kS0, 0, 20.0f}, {kS0, 2 * kSecond, 20.0f}});
  const FreeReelsGainEnvelopeRef quiet = Envelope(kPlayTime, {{kS0, 0, -120.0f}, {kS0, 2 * kSecond, -120.0f}});
  const FreeReelsDeckEntry entry;
  ExpectLevels(*loud(), entry, {{0, 20.0f, 0, 2 * kSecond}, {kSecond, 10.0f, 0, 2 * kSecond}});
  ExpectLevels(*quiet(), entry, {{2 * kSecond, -120.0f, 2 * kSecond, INT64_MAX}, {kSecond, -100.0f, 0, 2 * kSecond}});
}

TEST(EnvelopeIteratorTest, ALoopPointRepeatsWithEveryPass) {
  // Loop from 1 s to 3 s, twice: passes at 1-3 s and 3-5 s, then section 2 from 5 s.
  const FreeReelsDeckEntry entry = LoopingEntry(kSecond, 3 * kSecond, 2);
  const FreeReelsGainEnvelopeRef e = Envelope(kLooped, {{kS1, 500 * kMilli, -6.0f}});
  const FreeReelsGainEnvelopeIterator first(*e(), 1500 * kMilli, entry, kNoFile);
  EXPECT_EQ(first.GetSegmentStart(kS1), kSecond);
  EXPECT_EQ(first.GetSegmentLength(kS1), 2 * kSecond);
  EXPECT_EQ(first.GetSegmentStart(kS2), 5 * kSecond);
  EXPECT_EQ(first.GetSegmentLength(kS0), kSecond);
  ExpectLevels(*e(), entry,
               {{1500 * kMilli, -6.0f, 1500 * kMilli, 3500 * kMilli},
                {3500 * kMilli, -6.0f, 3500 * kMilli, INT64_MAX},
                {6 * kSecond, -6.0f, 3500 * kMilli, INT64_MAX}});
}

TEST(EnvelopeIteratorTest, LevelsRunFromOnePassIntoTheNextAndOnIntoTheLastSection) {
  // Loop 1-3 s twice; in each pass -10 dB at its start and -40 dB one second in; -10 dB again one
  // second after the loops (at 6 s).
  const FreeReelsDeckEntry entry = LoopingEntry(kSecond, 3 * kSecond, 2);
  const FreeReelsGainEnvelopeRef e =
      Envelope(kLooped, {{kS0, 0, -10.0f}, {kS1, 0, -10.0f}, {kS1, kSecond, -40.0f}, {kS2, kSecond, -10.0f}});
  ExpectLevels(*e(), entry,
               {{500 * kMilli, -10.0f, 0, kSecond},                 // section 0 into pass 0
                {2500 * kMilli, -25.0f, 2 * kSecond, 3 * kSecond},  // pass 0's last point into pass 1
                {3 * kSecond, -10.0f, 3 * kSecond, 4 * kSecond},    // stored at pass 1's start
                {4500 * kMilli, -32.5f, 4 * kSecond, 6 * kSecond},  // pass 1 into section 2: position 250
                {5500 * kMilli, -17.5f, 4 * kSecond, 6 * kSecond},  // back from section 2 into pass 1: 430
                {7 * kSecond, -10.0f, 6 * kSecond, INT64_MAX}});
}

TEST(EnvelopeIteratorTest, ALoopPlayedNoTimesIsPassedOver) {
  // No pass: the part after the loop follows the part before it at 1 s, and the loop's own point
  // is never heard.
  const FreeReelsDeckEntry entry = LoopingEntry(kSecond, 3 * kSecond, 0);
  const FreeReelsGainEnvelopeRef e = Envelope(kLooped, {{kS0, 0, -10.0f}, {kS1, 0, -40.0f}, {kS2, kSecond, -40.0f}});
  ExpectLevels(*e(), entry,
               {{500 * kMilli, -17.5f, 0, 2 * kSecond},  // towards section 2's point, not the loop's
                {kSecond, -25.0f, 0, 2 * kSecond},
                {3 * kSecond, -40.0f, 2 * kSecond, INT64_MAX}});
}

TEST(EnvelopeIteratorTest, EndlessLoopsNeverReachTheLastSection) {
  const FreeReelsDeckEntry entry = LoopingEntry(0, 2 * kSecond, -1);
  const FreeReelsGainEnvelopeRef e = Envelope(kLooped, {{kS1, 0, -10.0f}, {kS1, kSecond, -40.0f}, {kS2, 0, 0.0f}});
  const FreeReelsGainEnvelopeIterator at(*e(), 1001 * kSecond + kSecond / 2, entry, kNoFile);  // pass 500
  EXPECT_EQ(at.GetSegmentStart(kS2), INT64_MAX);
  EXPECT_FLOAT_EQ(at.GetLevel(), -25.0f);
  EXPECT_EQ(at.GetNextTime(), 1002 * kSecond);
}

TEST(EnvelopeIteratorTest, TheLoopLengthFallsBackFromLoopEndToPlayLengthFileLengthAndHint) {
  struct Case {
    int64 loopEnd, playLength, fileLength, lengthHint;
    int64 loopLength;
  };
  const Case cases[] = {
      {5 * kSecond, 7 * kSecond, 9 * kSecond, 11 * kSecond, 4 * kSecond},
      {-1, 7 * kSecond, 9 * kSecond, 11 * kSecond, 6 * kSecond},
      {-1, -1, 9 * kSecond, 11 * kSecond, 8 * kSecond},
      {-1, -1, -1, 11 * kSecond, 10 * kSecond},
      {-1, -1, -1, -1, kSecond + 1},  // nothing known: the distance from the start to -1
  };
  for (const Case& c : cases) {
    FreeReelsDeckEntry entry = LoopingEntry(kSecond, c.loopEnd, 1);
    entry.SetPlayLength(c.playLength);
    entry.SetLengthHint(c.lengthHint);
    const FreeReelsGainEnvelopeIterator at(FreeReelsGainEnvelope(), 0, entry, c.fileLength);
    EXPECT_EQ(at.GetLoopLength(), c.loopLength) << c.loopEnd << " " << c.playLength << " " << c.fileLength;
  }
}

TEST(EnvelopeIteratorTest, ABadEnvelopeTypeIsReportedAndPutsEverySegmentAtZero) {
  testsupport::LogLineCatcher& log = testsupport::LogLineCatcher::Get();
  (void)log.Take();
  const FreeReelsGainEnvelopeRef e = Envelope(5, {{kS0, 0, -3.0f}});
  const FreeReelsGainEnvelopeIterator at(*e(), kSecond, LoopingEntry(kSecond, 3 * kSecond, 2), kNoFile);
  const auto lines = log.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, zorbel::ZORBEL_LOG_ERROR);
  EXPECT_EQ(lines[0].text, "InitSegmentLocations:  bad envelope type 5");
  for (zorbel::uint32 s = 0; s < FreeReelsGainEnvelope::NUM_SECTIONS; s++) {
    EXPECT_EQ(at.GetSegmentLength(s), 0);
    EXPECT_EQ(at.GetSegmentStart(s), 0);
  }
}

TEST(FaderLawTest, PositionsOfLevelsAndBack) {
  struct Case {
    float level;
    float position;
  };
  const Case cases[] = {{10.0f, 1000.0f}, {0.0f, 760.0f},  {-10.0f, 520.0f}, {-40.0f, 160.0f},
                        {-60.0f, 40.0f},  {-100.0f, 0.0f}, {-25.0f, 340.0f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(LevelToFaderPosition(c.level), c.position) << c.level;
    EXPECT_NEAR(FaderPositionToLevel(c.position), c.level, 1e-5f) << c.position;
  }
  EXPECT_EQ(LevelToFaderPosition(20.0f), 1000.0f);
  EXPECT_EQ(LevelToFaderPosition(-200.0f), 0.0f);
  EXPECT_EQ(FaderPositionToLevel(1200.0f), 10.0f);
  EXPECT_EQ(FaderPositionToLevel(-50.0f), -100.0f);
}

TEST(PlayDurationTest, PassesOverlapByTheCrossfade) {
  struct Case {
    const char* name;
    int64 loopStart, crossfade, loopCount, loopLength, after;
    int64 duration;
  };
  const int64 xf = 10 * kMilli;
  const Case cases[] = {
      {"EndlessWithoutLoop", kSecond, xf, -1, 0, 2 * kSecond, 3 * kSecond},
      {"EndlessLoop", kSecond, xf, -1, 5 * kSecond, 2 * kSecond, INT64_MAX},
      {"NoPassCrossfadesTheParts", kSecond, xf, 0, 5 * kSecond, 2 * kSecond, 3 * kSecond - xf},
      {"NoPassShortStart", 10 * kMilli, xf, 0, 5 * kSecond, 2 * kSecond,
       2 * kSecond + 5 * kMilli},  // overlap: half the start
      {"NoPassNoLoop", kSecond, xf, 0, 0, 2 * kSecond, 3 * kSecond},
      {"NoPassNegative", -5 * kSecond, xf, 0, 0, 2 * kSecond, 0},
      {"OnePass", kSecond, xf, 1, 5 * kSecond, 2 * kSecond, 8 * kSecond},
      {"ThreePasses", kSecond, xf, 3, 10 * kSecond, 2 * kSecond, xf + 3 * (10 * kSecond - xf) + 3 * kSecond},
      {"ShortPasses", 0, xf, 4, 10 * kMilli, 0, 5 * kMilli + 4 * 5 * kMilli},  // overlap: half a pass
      {"BeyondTheRange", 0, xf, INT64_MAX / 2, 10 * kSecond, 0, INT64_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetFreeReelsEntryPlayDuration(c.loopStart, c.crossfade, c.loopCount, c.loopLength, c.after), c.duration)
        << c.name;
}

}  // namespace
