// orvacommon::AfterEventCallbackRecord: a bool that is true during a window after an event whose
// time the system publishes: (FreeReels Dropout Status n) is true from 0 to 2 s (both included)
// after the time in (FreeReels Dropout TimeBase n). The event time is an int64 in nanoseconds of the
// system time base; the largest int64, or a value of another type, means no event. The record
// follows the clock only until the window has passed. Writes are withheld and ignored.
//
// Made by the record factory, which sets it up with SetupAfterEvent. Lives on the message thread
// only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_AFTEREVENTCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_AFTEREVENTCALLBACKRECORD_H

#include "controlpoints/records/TimeBasedSyntheticCallbackRecord.h"

namespace orvacommon {

class AfterEventCallbackRecord : public TimeBasedSyntheticCallbackRecord {
 public:
  AfterEventCallbackRecord();
  ~AfterEventCallbackRecord() override;

  /** The time-based reset and no event. */
  void Reset() override;
  /** False: withheld and ignored. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** While an event is known and the time has not passed its window's end. */
  bool IsTimeVarying(zorbel::int64 time) const override;
  /** True while the clock lies inside the window after the event. */
  void ComputeValue(ControlPointValue& out) override;
  /** The event's address, no event yet, the window (nanoseconds after the event); the synthetic
   *  set-up; then subscribes the event's address. */
  virtual void SetupAfterEvent(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address,
                               const ControlPointAddress& eventAddress, zorbel::int64 windowStart,
                               zorbel::int64 windowEnd);
  /** The clock, and the event's time. */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;

  const ControlPointAddress& GetSourceAddress() const { return mSourceAddress; }
  zorbel::int64 GetWindowStart() const { return mWindowStart; }
  zorbel::int64 GetWindowEnd() const { return mWindowEnd; }

 private:
  /** The event time; INT64_MAX for none. */
  zorbel::int64 GetEventTime() const;

  ControlPointAddress mSourceAddress;
  ControlPointValue mSourceValue;
  zorbel::int64 mWindowStart;
  zorbel::int64 mWindowEnd;
};

}  // namespace orvacommon

#endif
