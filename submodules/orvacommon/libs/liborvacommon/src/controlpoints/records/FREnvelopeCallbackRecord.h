// orvacommon::FREnvelopeCallbackRecord: the gain of one entry of a multitrack deck at the deck's
// current position, (FreeReels Deck Track Level u d t): the level in dB that the first gain
// envelope of entry t gives there, 0 dB for an entry without envelopes, and no value while the
// entry does not play (the deck is disabled or unknown, the entry inactive or missing, or the
// position outside the entry's window on the deck's timeline, which its start, length, loop and
// crossfade give).
//
// The deck itself comes from the shared deck watcher of (u, d) on the record's gateway (the holder
// part); a new deck description recomputes the record at once. The inputs are the deck's position
// and the entry's track duration and loop count, (FreeReels Deck Position u d), (FreeReels Track
// Duration u k) and (FreeReels Track Loop u k), k = d × 512 + t in 16 bits. Writes are withheld and
// ignored.
//
// Made by the record factory with the gateway's deck watcher registry. Lives on the message thread
// only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_FRENVELOPECALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_FRENVELOPECALLBACKRECORD_H

#include "controlpoints/records/SyntheticCallbackRecord.h"
#include "db/FreeReelsDeckWatcherHolder.h"

namespace orvacommon {

class FREnvelopeCallbackRecord : public SyntheticCallbackRecord, public FreeReelsDeckWatcherHolder {
 public:
  /** registry: the gateway's deck watchers (may be null; not owned; outlives the record). */
  explicit FREnvelopeCallbackRecord(FreeReelsDeckWatcherRegistry* registry);
  ~FREnvelopeCallbackRecord() override;

  /** Leaves the deck watcher, forgets the inputs, then the synthetic reset. */
  void Reset() override;
  /** False: withheld and ignored. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** Joins the deck watcher of the address's unit and deck and subscribes the three inputs. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** The envelope's level at the entry offset, a float in dB; unset outside the window. */
  void ComputeValue(ControlPointValue& out) override;
  /** Whether the deck's position lies inside the entry's window. */
  bool IsReadyToCompute() const override;
  /** Computes inside the window; outside it the value becomes unset. */
  void UpdateValue() override;
  /** The inputs, by the address's third token (Loop, Position, Duration). */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;
  /** The deck was described anew: recomputed at once. */
  void DeckDataUpdated() override;

  /** The offset of the deck's position into the entry, in nanoseconds; -1 outside its window. */
  zorbel::int64 GetEntryOffset() const;
  zorbel::uint16 GetTrack() const { return mTrack; }

 private:
  void ClearInputs();

  zorbel::uint16 mTrack;          // entry id; 0xFFFF none
  zorbel::int64 mDeckPosition;    // INT64_MAX until received
  zorbel::int64 mTrackDuration;   // -1 until received
  zorbel::int64 mTrackLoop;       // INT64_MAX until received
};

}  // namespace orvacommon

#endif
