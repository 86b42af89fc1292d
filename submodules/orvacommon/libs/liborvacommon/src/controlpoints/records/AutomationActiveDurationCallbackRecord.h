// orvacommon::AutomationActiveDurationCallbackRecord: the time left of a running automation,
// (CueListPlayer Active Duration i), (CueListPlayer Button Duration i), (Row Column Button
// Duration r c): the system publishes only when the automation ends, the same address with
// TimeBase for Duration, and this record counts down to it with the system clock, in
// nanoseconds, resting at 0. It follows the clock from the moment an end time arrives until a
// clock value finds no time left. Writes are dropped.
//
// Made by the record factory. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_AUTOMATIONACTIVEDURATIONCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_AUTOMATIONACTIVEDURATIONCALLBACKRECORD_H

#include "controlpoints/records/TimeBasedSyntheticCallbackRecord.h"

namespace orvacommon {

class AutomationActiveDurationCallbackRecord : public TimeBasedSyntheticCallbackRecord {
 public:
  AutomationActiveDurationCallbackRecord();
  ~AutomationActiveDurationCallbackRecord() override;

  /** The time-based reset, then no end time. */
  void Reset() override;
  bool HandleWrite(const ControlPointValue& value) override;
  /** While an end time is known and no clock value has found it passed. */
  bool IsTimeVarying(zorbel::int64 time) const override;
  /** Subscribes the end time's address (nothing for an address without Duration). */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** max(0, end - now) once both are known; 0 otherwise. */
  void ComputeValue(ControlPointValue& out) override;
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;

  const ControlPointAddress& GetEndTimeAddress() const { return mEndTimeAddress; }

 private:
  ControlPointAddress mEndTimeAddress;  // the address with TimeBase for Duration; zero: none
  ControlPointValue mEndTime;           // int64 nanoseconds when the automation ends
  bool mExpired;                        // a clock value found no time left; cleared by a new end time
};

}  // namespace orvacommon

#endif
