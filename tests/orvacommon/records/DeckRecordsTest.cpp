// The multitrack deck records on a hub with the real record factory: a deck's position from its
// packed time base (moving with the clock only while the deck plays), seeks written as new time
// bases, and the gain of one entry's envelope inside the entry's window on the deck's timeline.
#include <gtest/gtest.h>

#include "TrajectoryRecordTestSupport.h"
#include "controlpoints/records/DeckPositionCallbackRecord.h"
#include "controlpoints/records/FREnvelopeCallbackRecord.h"
#include "db/FreeReelsDeckData.h"
#include "db/FreeReelsDeckWatcher.h"
#include "util/CoreUtilityFunctions.h"

namespace gwtest {
namespace {

using namespace orvacommon;
using zorbel::int64;

constexpr uint16 kUnit = 0;
constexpr uint16 kDeck = 1;
constexpr uint16 kTrack = 2;

ControlPointAddress DeckAddress(uint16 what) { return ControlPointAddress(CPK_FreeReels, CPK_Deck, what, kUnit, kDeck); }
ControlPointAddress TrackAddress(uint16 what) {
  return ControlPointAddress(CPK_FreeReels, CPK_Track, what, kUnit, uint16(kDeck * 512 + kTrack));
}
const ControlPointAddress kLevel(CPK_FreeReels, CPK_Deck, CPK_Track, CPK_Level, kUnit, kDeck, kTrack);

class DeckPositionTest : public TrajectoryRecordTest {
 protected:
  void DeckTimeBase(int64 time, bool flag = false) {
    Deliver(DeckAddress(CPK_TimeBase), ControlPointValue(PackTimeAndFlag(time, flag)));
  }
};

TEST_F(DeckPositionTest, APlayingDeckMovesWithTheClockAndAStoppedOneDoesNot) {
  const ControlPointAddress position = DeckAddress(CPK_Position);
  const ControlPointAddress percent = DeckAddress(CPK_PositionPercent);
  auto& positionRecord = Subscribe<DeckPositionCallbackRecord>(position);
  Subscribe<DeckPositionCallbackRecord>(percent);
  EXPECT_EQ(ValueOf(position).GetType(), CPV_TYPE_UNSET);  // no time base yet

  upstream.now = 12 * kSecond + kSecond / 2;
  DeckTimeBase(10 * kSecond);
  EXPECT_EQ(ValueOf(percent).GetFloat(-1), 0.0f);  // no duration yet: 0
  Deliver(DeckAddress(CPK_Duration), ControlPointValue(int64(10 * kSecond)));
  EXPECT_TRUE(positionRecord.IsFollowingClock());
  EXPECT_EQ(ValueOf(position).GetInt64(), 2 * kSecond + kSecond / 2);
  EXPECT_FLOAT_EQ(ValueOf(percent).GetFloat(), 0.25f);
  ClockAt(15 * kSecond);
  EXPECT_EQ(ValueOf(position).GetInt64(), 5 * kSecond);
  EXPECT_FLOAT_EQ(ValueOf(percent).GetFloat(), 0.5f);
  EXPECT_TRUE(hub.IsControlPointValueTimeVarying(position, 15 * kSecond));

  DeckTimeBase(-3 * kSecond);  // stopped at 3 s
  EXPECT_FALSE(positionRecord.IsFollowingClock());
  EXPECT_FALSE(hub.IsControlPointValueTimeVarying(position, 16 * kSecond));
  ClockAt(20 * kSecond);
  EXPECT_EQ(ValueOf(position).GetInt64(), 3 * kSecond);
  EXPECT_FLOAT_EQ(ValueOf(percent).GetFloat(), 0.3f);
}

TEST_F(DeckPositionTest, ASeekWritesTheDecksTimeBaseWithItsFlagAndWithholdsThePosition) {
  const ControlPointAddress position = DeckAddress(CPK_Position);
  const ControlPointAddress percent = DeckAddress(CPK_PositionPercent);
  Subscribe<DeckPositionCallbackRecord>(position);
  Subscribe<DeckPositionCallbackRecord>(percent);
  Deliver(DeckAddress(CPK_Duration), ControlPointValue(int64(8 * kSecond)));
  upstream.now = 20 * kSecond;
  DeckTimeBase(10 * kSecond, true);  // playing, flag set

  const struct {
    const char* name;
    ControlPointAddress address;
    ControlPointValue written;
    int64 expectedTime;
  } cases[] = {
      {"half of 8 s on the playing deck", percent, ControlPointValue(0.5f), 20 * kSecond - 4 * kSecond},
      {"2 s on the playing deck", position, ControlPointValue(int64(2 * kSecond)), 18 * kSecond},
      {"a negative position: the start", position, ControlPointValue(int64(-5)), 20 * kSecond},
  };
  for (const auto& c : cases) {
    upstream.calls.clear();
    (void)Write(c.address, c.written);
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 1u) << c.name;
    EXPECT_EQ(writes[0].first, DeckAddress(CPK_TimeBase)) << c.name;
    EXPECT_EQ(writes[0].second.GetInt64(), PackTimeAndFlag(c.expectedTime, true)) << c.name;
    DeckTimeBase(10 * kSecond, true);  // the system did not follow: the next seek starts from there
  }

  // A stopped deck is sought to the negated position; a deck without a time base likewise.
  DeckTimeBase(-1 * kSecond, false);
  upstream.calls.clear();
  (void)Write(position, ControlPointValue(int64(3 * kSecond)));
  ASSERT_EQ(Writes().size(), 1u);
  EXPECT_EQ(Writes()[0].second.GetInt64(), PackTimeAndFlag(-3 * kSecond, false));
}

// ---------------------------------------------------------------------------------------------
/** An entry of the deck with its timing, and the deck around it. */
struct EntryShape {
  int64 playAt = 5 * kSecond;
  int64 length = 10 * kSecond;
  int64 loops = 1;
  int64 loopStart = 0;
  int64 loopEnd = -1;
  int64 fileOffset = 0;
  bool active = true;
  bool deckEnabled = true;
  int64 deckOffset = kSecond;
  std::vector<std::pair<int64, float>> envelope;  // points of section 0; none: no envelope list
};

class EnvelopeTest : public TrajectoryRecordTest {
 protected:
  FREnvelopeCallbackRecord& SubscribeLevel() { return Subscribe<FREnvelopeCallbackRecord>(kLevel); }
  /** The system describes the deck anew. */
  void DescribeDeck(const EntryShape& shape) {
    FreeReelsDeckData deck;
    deck.SetEnabled(shape.deckEnabled);
    deck.SetPlayOffset(shape.deckOffset);
    FreeReelsDeckEntryRef entry(new FreeReelsDeckEntry);
    entry()->SetEnabled(shape.active);
    entry()->SetPlayAtTime(shape.playAt);
    entry()->SetPlayLength(shape.length);
    entry()->SetLoopCount(shape.loops);
    entry()->SetLoopStart(shape.loopStart);
    entry()->SetLoopEnd(shape.loopEnd);
    entry()->SetFileOffset(shape.fileOffset);
    if (!shape.envelope.empty()) {
      FreeReelsGainEnvelopeRef envelope(new FreeReelsGainEnvelope);
      envelope()->SetType(FreeReelsGainEnvelope::ENVELOPE_TYPE_PLAY_TIME);
      for (const auto& p : shape.envelope) ASSERT_EQ(envelope()->PutPoint(0, p.first, p.second), zorbel::kOK);
      zorbel::Ref<FreeReelsGainEnvelopeList> list(new FreeReelsGainEnvelopeList);
      ASSERT_EQ(list()->GetEnvelopes().AddTail(envelope), zorbel::kOK);
      entry()->SetGainEnvelopes(ConstFreeReelsGainEnvelopeListRef(list));
    }
    ASSERT_EQ(deck.GetEntries().Put(zorbel::int16(kTrack), entry), zorbel::kOK);
    zorbel::MessageRef archive = zorbel::GetMessageFromPool(FreeReelsDeckData::kTypeCode);
    ASSERT_EQ(deck.SaveToArchive(*archive()), zorbel::kOK);
    Deliver(FreeReelsDeckWatcher::GetDeckAddress(kUnit, kDeck), ControlPointValue(archive));
  }
  /** The deck stands at position: its time base says so, and its position record follows. */
  void DeckAt(int64 position) {
    Deliver(DeckAddress(CPK_TimeBase), ControlPointValue(PackTimeAndFlag(-position, false)));
  }
};

TEST_F(EnvelopeTest, TheRecordSharesTheDecksWatcherAndSubscribesItsInputs) {
  auto& record = SubscribeLevel();
  ASSERT_NE(record.GetWatcher()(), nullptr);
  EXPECT_EQ(hub.GetFreeReelsDeckWatcherCache().GetCount(), 1u);
  std::vector<ControlPointAddress> subscribed;
  for (const Call& c : upstream.Of(Op::kAdd)) subscribed.insert(subscribed.end(), c.addresses.begin(), c.addresses.end());
  for (const ControlPointAddress& a : {TrackAddress(CPK_Duration), TrackAddress(CPK_Loop),
                                       FreeReelsDeckWatcher::GetDeckAddress(kUnit, kDeck)})
    EXPECT_NE(std::find(subscribed.begin(), subscribed.end(), a), subscribed.end()) << a.ToString().GetChars();
  // The deck's position is the plug-in's own record, which follows the deck's time base.
  EXPECT_NE(dynamic_cast<DeckPositionCallbackRecord*>(hub.GetCallbackRecord(DeckAddress(CPK_Position))), nullptr);
  EXPECT_NE(std::find(subscribed.begin(), subscribed.end(), DeckAddress(CPK_TimeBase)), subscribed.end());
  EXPECT_EQ(ValueOf(kLevel).GetType(), CPV_TYPE_UNSET);

  // Dropped, the record leaves the watcher, and the watcher the cache.
  ASSERT_EQ(hub.RemoveMixerSubscription(SingleAddressSet(kLevel), &subscriber), zorbel::kOK);
  EXPECT_EQ(hub.GetFreeReelsDeckWatcherCache().GetCount(), 0u);
}

TEST_F(EnvelopeTest, TheLevelExistsOnlyInsideTheEntrysWindow) {
  SubscribeLevel();
  DescribeDeck(EntryShape{});  // starts at 5 s + 1 s, plays 10 s
  const struct {
    int64 position;
    bool inside;
  } cases[] = {{5 * kSecond + kSecond / 2, false}, {6 * kSecond, true}, {7 * kSecond, true},
               {16 * kSecond, true}, {16 * kSecond + 1, false}, {0, false}};
  for (const auto& c : cases) {
    DeckAt(c.position);
    const FREnvelopeCallbackRecord& record = *dynamic_cast<FREnvelopeCallbackRecord*>(hub.GetCallbackRecord(kLevel));
    EXPECT_EQ(record.GetEntryOffset(), c.inside ? c.position - 6 * kSecond : -1) << c.position;
    if (c.inside) {
      EXPECT_EQ(ValueOf(kLevel).GetFloat(-1), 0.0f) << c.position;  // no envelope: 0 dB
    } else {
      EXPECT_EQ(ValueOf(kLevel).GetType(), CPV_TYPE_UNSET) << c.position;
    }
  }
}

TEST_F(EnvelopeTest, WhatKeepsAnEntryFromPlaying) {
  const struct {
    const char* name;
    EntryShape shape;
  } cases[] = {
      {"deck disabled", [] { EntryShape s; s.deckEnabled = false; return s; }()},
      {"entry inactive", [] { EntryShape s; s.active = false; return s; }()},
  };
  for (const auto& c : cases) {
    SubscribeLevel();
    DescribeDeck(EntryShape{});
    DeckAt(7 * kSecond);
    EXPECT_EQ(ValueOf(kLevel).GetType(), CPV_TYPE_FLOAT) << c.name;
    DescribeDeck(c.shape);  // the new description recomputes at once
    EXPECT_EQ(ValueOf(kLevel).GetType(), CPV_TYPE_UNSET) << c.name;
    ASSERT_EQ(hub.RemoveMixerSubscription(SingleAddressSet(kLevel), &subscriber), zorbel::kOK);
  }
}

TEST_F(EnvelopeTest, TheLengthComesFromTheTrackWhenTheEntryHasNone) {
  auto& record = SubscribeLevel();
  EntryShape shape;
  shape.length = -1;
  DescribeDeck(shape);
  DeckAt(6 * kSecond);  // the exact start: inside a window of no length
  EXPECT_EQ(record.GetEntryOffset(), 0);
  DeckAt(6 * kSecond + 1);
  EXPECT_EQ(record.GetEntryOffset(), -1);
  Deliver(TrackAddress(CPK_Duration), ControlPointValue(int64(4 * kSecond)));
  EXPECT_EQ(record.GetEntryOffset(), 1);
  DeckAt(10 * kSecond + 1);
  EXPECT_EQ(record.GetEntryOffset(), -1);

  // Endless looping over a loop of some length: the window never ends.
  shape.loops = -1;
  shape.loopStart = kSecond;
  DescribeDeck(shape);
  DeckAt(int64(1) << 60);
  EXPECT_EQ(record.GetEntryOffset(), (int64(1) << 60) - 6 * kSecond);
  // The track's loop count replaces the entry's: two passes of 3 s after 1 s.
  Deliver(TrackAddress(CPK_Loop), ControlPointValue(int64(2)));
  DeckAt(6 * kSecond + 7 * kSecond - 10000000);  // the 10 ms crossfade overlaps the passes
  EXPECT_GE(record.GetEntryOffset(), 0);
  DeckAt(6 * kSecond + 7 * kSecond + 1);
  EXPECT_EQ(record.GetEntryOffset(), -1);
}

TEST_F(EnvelopeTest, AFlatEnvelopeGivesItsLevelAndOtherwiseTheLevelAtTheOffset) {
  SubscribeLevel();
  EntryShape flat;
  flat.envelope = {{0, -6.0f}};
  DescribeDeck(flat);
  for (int64 at : {6 * kSecond, 9 * kSecond, 16 * kSecond}) {
    DeckAt(at);
    EXPECT_EQ(ValueOf(kLevel).GetFloat(), -6.0f) << at;
  }
  EntryShape ramp;
  ramp.envelope = {{0, -20.0f}, {2 * kSecond, -20.0f}, {4 * kSecond, 0.0f}};
  DescribeDeck(ramp);
  DeckAt(6 * kSecond + kSecond);
  EXPECT_EQ(ValueOf(kLevel).GetFloat(), -20.0f);
  DeckAt(6 * kSecond + 5 * kSecond);
  EXPECT_EQ(ValueOf(kLevel).GetFloat(), 0.0f);
  DeckAt(6 * kSecond + 3 * kSecond);
  EXPECT_GT(ValueOf(kLevel).GetFloat(), -20.0f);
  EXPECT_LT(ValueOf(kLevel).GetFloat(), 0.0f);
}

}  // namespace
}  // namespace gwtest
