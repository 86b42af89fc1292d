// orvacommon::DeckPositionCallbackRecord: the position of a multitrack deck, (FreeReels Deck
// Position u d) in nanoseconds, or (FreeReels Deck PositionPercent u d) as the fraction of the
// deck's duration (1.0 at the end, not clamped). It is computed from the deck's packed time base
// (FreeReels Deck TimeBase u d): while the deck plays, the system time at which its position was 0;
// while it stands, the negated position; the flag carried in bit 62 is kept on every write. The
// record follows the system clock only while the deck plays, so the position moves on the plug-in
// side without traffic. A write to either address seeks: the deck's new time base is written (the
// position write itself is withheld).
//
// Made by the record factory. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_DECKPOSITIONCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_DECKPOSITIONCALLBACKRECORD_H

#include "controlpoints/records/TimeBasedSyntheticCallbackRecord.h"

namespace orvacommon {

class DeckPositionCallbackRecord : public TimeBasedSyntheticCallbackRecord {
 public:
  /** The trace lines, printed to standard output at the trace log level. */
  static constexpr const char* kTimeBaseTraceText = "DeckPosCR:  a=[%s] dtbv=[%s]\n";
  static constexpr const char* kComputeTraceText = "DeckPosCalc:  nowNanos=%lli dtb=%lli ret=%s\n";

  DeckPositionCallbackRecord();
  ~DeckPositionCallbackRecord() override;

  /** The time-based reset and the deck's time base cleared. */
  void Reset() override;
  /** A seek to the written position (an int64, or a float fraction for the percent record; a
   *  negative one becomes 0): writes the deck's new time base. Always false. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** While the deck plays (its time base is above 0). */
  bool IsTimeVarying(zorbel::int64 time) const override;
  /** Subscribes the deck's duration (percent record only) and its time base. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** The position (unset until the time base is known), or its fraction of the duration (0 while
   *  the duration is missing or 0). */
  void ComputeValue(ControlPointValue& out) override;
  /** The clock, the deck's time base and (percent record) its duration. */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;

  bool IsPercent() const { return mIsPercent; }
  const ControlPointAddress& GetTimeBaseAddress() const { return mTimeBaseAddress; }
  const ControlPointAddress& GetDurationAddress() const { return mDurationAddress; }

 private:
  bool mIsPercent;
  zorbel::int64 mDeckDuration;  // INT64_MAX until received
  ControlPointAddress mDurationAddress;
  ControlPointAddress mTimeBaseAddress;
  ControlPointValue mDeckTimeBase;  // packed time and flag
};

}  // namespace orvacommon

#endif
