/*
 * Finds where a deck's position lies inside one entry's playing window and reads the entry's first
 * gain envelope at that offset. Position, track duration and loop count arrive through
 * ControlPointValueUpdated, while the deck description comes from the shared watcher and triggers
 * DeckDataUpdated. GetEntryOffset combines them all, and both IsReadyToCompute and ComputeValue
 * rely on it, so one rule decides whether the entry plays. SetupCallback must join the watcher
 * before it subscribes, since the input addresses are built from the watcher's unit and deck.
 */
#include "controlpoints/records/FREnvelopeCallbackRecord.h"

#include <algorithm>
#include <cstdint>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "db/FreeReelsGainEnvelopeIterator.h"
#include "db/FreeReelsUtilityFunctions.h"

namespace orvacommon {

using zorbel::int64;
using zorbel::uint16;

namespace {

// (FreeReels Deck Track Level u d t).
constexpr zorbel::uint32 kUnitTokenPosition = 4;
constexpr zorbel::uint32 kDeckTokenPosition = 5;
constexpr zorbel::uint32 kTrackTokenPosition = 6;
// The inputs' third token says which they are.
constexpr zorbel::uint32 kWhatTokenPosition = 2;
constexpr uint16 kNoTrack = 0xFFFF;
// Offsets inside the window count up from 0, which leaves a negative number free to mean outside.
constexpr int64 kNoOffset = -1;
constexpr uint16 kTracksPerDeck = 512;

/** The part of the file that a negative play length leaves out at the front: the file start
 *  offset, counted through the loop passes it lies in. */
int64 GetSkippedStart(const FreeReelsDeckEntry& entry, int64 loops, int64 loopStart, int64 span) {
  // A play length of zero or more is already the time to play, so nothing is taken off for the
  // file start.
  if (entry.GetPlayLength() >= 0) return 0;
  const int64 fileStart = entry.GetFileOffset();
  // A file start at or before the loop is skipped once, as the part ahead of the loop plays once.
  if (fileStart <= loopStart) return fileStart;
  if (span <= 0) return 0;
  // With no loop end set, the skipped part of the loop counts once for each loop; with one set it
  // counts once.
  const int64 passes = (entry.GetLoopEnd() < 0) ? loops : 1;
  auto looped = [&](int64 x) { return (loops > 0) ? SaturatingMultiply(passes, x) : 0; };
  const int64 intoLoop = fileStart - loopStart;
  // The file start lies behind the loop: the lead-in, the whole looped span and the rest are
  // skipped. Loop start 10, span 20, 3 loops and file start 35 give 10 + 60 + 5 = 75 when no loop
  // end is set.
  if (intoLoop > span) return SaturatingAdd(SaturatingAdd(loopStart, looped(span)), intoLoop - span);
  // With the same loop and file start 15, 5 units into the loop, this gives 10 + 3 × 5 = 25, or 15
  // when a loop end is set.
  return SaturatingAdd(loopStart, looped(intoLoop));
}

/** How long the entry plays from its start; INT64_MAX for ever. */
int64 GetPlayDuration(const FreeReelsDeckEntry& entry, int64 length, int64 trackLoop) {
  if (length == INT64_MAX) return INT64_MAX;
  // A track duration that has not arrived is -1 and ends here with duration 0.
  if (length < 0) return 0;
  // The track's loop count, once received, takes precedence over the entry's; INT64_MAX means
  // there is none.
  const int64 loops = (trackLoop != INT64_MAX) ? trackLoop : entry.GetLoopCount();
  const int64 loopStart = (entry.GetLoopStart() < 0) ? 0 : std::min(entry.GetLoopStart(), length);
  int64 loopEnd = length;
  // Keeps loopStart <= loopEnd <= length, so the span and the tail are never negative. Length 100,
  // loop start 40 and loop end 30 give a loop end of 40 and an empty span.
  if (entry.GetLoopEnd() >= 0) loopEnd = (entry.GetLoopEnd() < loopStart) ? loopStart : std::min(entry.GetLoopEnd(), length);
  const int64 span = loopEnd - loopStart;
  // A negative count loops for ever, but only over a span that has some length; an empty one would
  // never advance.
  if ((loops < 0) && (span > 0)) return INT64_MAX;
  const int64 played =
      GetFreeReelsEntryPlayDuration(loopStart, entry.GetCrossfade(), loops, span, length - loopEnd);
  const int64 duration = SaturatingSubtract(played, GetSkippedStart(entry, loops, loopStart, span));
  // Skipping more than would be played leaves a duration of 0, not a negative one.
  return std::max<int64>(duration, 0);
}

}  // namespace

FREnvelopeCallbackRecord::FREnvelopeCallbackRecord(FreeReelsDeckWatcherRegistry* registry)
    : FreeReelsDeckWatcherHolder(registry) {
  ClearInputs();
}

FREnvelopeCallbackRecord::~FREnvelopeCallbackRecord() = default;

void FREnvelopeCallbackRecord::ClearInputs() {
  mTrack = kNoTrack;
  mDeckPosition = INT64_MAX;
  mTrackDuration = -1;
  mTrackLoop = INT64_MAX;
}

void FREnvelopeCallbackRecord::Reset() {
  SetDeck(kNoDeck, kNoDeck, nullptr);
  ClearInputs();
  SyntheticCallbackRecord::Reset();
}

bool FREnvelopeCallbackRecord::HandleWrite(const ControlPointValue& /*value*/) { return false; }

void FREnvelopeCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                             const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  mTrack = address.GetToken(kTrackTokenPosition);
  SetDeck(address.GetToken(kUnitTokenPosition), address.GetToken(kDeckTokenPosition), gateway);
  // Unit and deck are taken from the joined watcher, not from the address tokens; without a
  // watcher both become kNoDeck.
  const RefCountableFreeReelsDeckWatcher* watcher = GetWatcher()();
  const uint16 unit = watcher ? watcher->GetUnit() : kNoDeck;
  const uint16 deck = watcher ? watcher->GetDeck() : kNoDeck;
  // Deck 2 and track 5 give 2 × 512 + 5 = 1029; the cast keeps the low 16 bits.
  const uint16 key = uint16(deck * kTracksPerDeck + mTrack);

  ListAddressSet inputs;
  (void)inputs.GetAddressList().AddTail(ControlPointAddress(CPK_FreeReels, CPK_Deck, CPK_Position, unit, deck));
  (void)inputs.GetAddressList().AddTail(ControlPointAddress(CPK_FreeReels, CPK_Track, CPK_Duration, unit, key));
  (void)inputs.GetAddressList().AddTail(ControlPointAddress(CPK_FreeReels, CPK_Track, CPK_Loop, unit, key));
  (void)GetGateway()->AddMixerSubscription(inputs, this);
}

void FREnvelopeCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                        const ControlPointValue& value) {
  switch (address.GetToken(kWhatTokenPosition)) {
    case CPK_Loop:
      mTrackLoop = value.GetInt64(INT64_MAX);
      break;
    case CPK_Position:
      mDeckPosition = value.GetInt64(INT64_MAX);
      break;
    case CPK_Duration:
      mTrackDuration = value.GetInt64(-1);
      break;
    default:
      return;
  }
  RequestRecompute();
}

void FREnvelopeCallbackRecord::DeckDataUpdated() { UpdateValue(); }

// Each test below drops out with kNoOffset, so a result of 0 or more proves that the watcher is
// valid and the entry exists and is enabled. ComputeValue depends on that.
int64 FREnvelopeCallbackRecord::GetEntryOffset() const {
  const RefCountableFreeReelsDeckWatcher* watcher = GetWatcher()();
  if ((watcher == nullptr) || !watcher->IsValid() || (mDeckPosition == INT64_MAX)) return kNoOffset;
  const FreeReelsDeckData& deck = GetDeckData();
  if (!deck.IsEnabled()) return kNoOffset;
  const FreeReelsDeckEntryRef* found = deck.GetEntries().FindValue(zorbel::int16(mTrack));
  const FreeReelsDeckEntry* entry = found ? (*found)() : nullptr;
  if ((entry == nullptr) || !entry->IsEnabled()) return kNoOffset;

  const int64 start = SaturatingAdd(entry->GetPlayAtTime(), deck.GetPlayOffset());
  // A negative play length means the whole track, whose duration is a separate input.
  const int64 length = (entry->GetPlayLength() < 0) ? mTrackDuration : entry->GetPlayLength();
  const int64 duration = GetPlayDuration(*entry, length, mTrackLoop);
  // An endless entry keeps INT64_MAX as its end; adding a negative start would otherwise give it a
  // finite one.
  const int64 end = (duration == INT64_MAX) ? INT64_MAX : SaturatingAdd(start, duration);
  // Both ends belong to the window. With start 1000 and duration 500, position 1500 gives offset
  // 500 and 1501 gives -1.
  if ((mDeckPosition < start) || (mDeckPosition > end)) return kNoOffset;
  return mDeckPosition - start;
}

bool FREnvelopeCallbackRecord::IsReadyToCompute() const { return GetEntryOffset() >= 0; }

void FREnvelopeCallbackRecord::UpdateValue() {
  if (IsReadyToCompute()) {
    SyntheticCallbackRecord::UpdateValue();
  } else {
    SetValue(ControlPointValue());  // the entry stopped
  }
}

void FREnvelopeCallbackRecord::ComputeValue(ControlPointValue& out) {
  const int64 offset = GetEntryOffset();
  out = ControlPointValue();
  if (offset < 0) return;
  const FreeReelsDeckEntryRef* found = GetDeckData().GetEntries().FindValue(zorbel::int16(mTrack));
  // The offset is not negative, so GetEntryOffset has already found this entry in the same deck
  // data, and neither pointer needs a test here.
  const FreeReelsDeckEntry& entry = *(*found)();
  const FreeReelsGainEnvelopeList* envelopes = entry.GetGainEnvelopes()();
  if ((envelopes == nullptr) || (envelopes->GetNumEnvelopes() == 0)) {
    out.SetFloat(0.0f);
    return;
  }
  const FreeReelsGainEnvelope& envelope = envelopes->GetEnvelopeAt(0);
  float level = 0.0f;
  // An envelope that reports a constant level needs no iterator; otherwise the level is evaluated
  // at the entry offset.
  if (!envelope.GetConstantLevel(false, &level)) {
    level = FreeReelsGainEnvelopeIterator(envelope, offset, entry, mTrackDuration).GetLevel();
  }
  out.SetFloat(level);
}

}  // namespace orvacommon
