// orvacommon::TimeBasedSyntheticCallbackRecord: the base of the computed records whose value may
// change with time (fades, trajectory positions, elapsed durations). Such a record follows the
// system clock, the control point (System TimeBase), only while its value changes with time:
// UpdateValue asks the kind's IsTimeVarying at the clock time it holds and subscribes or
// unsubscribes the clock when the answer changes. While subscribed, every clock value (one per
// system pulse) requests a recompute, so the value is recomputed once per clock value; an idle
// system sends such records no per-tick work.
//
// Kinds override IsTimeVarying and ComputeValue and read the clock with GetClockTime. Lives on the
// message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_TIMEBASEDSYNTHETICCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_TIMEBASEDSYNTHETICCALLBACKRECORD_H

#include "controlpoints/records/SyntheticCallbackRecord.h"

namespace orvacommon {

class TimeBasedSyntheticCallbackRecord : public SyntheticCallbackRecord {
 public:
  /** Not following the clock, no clock time. */
  TimeBasedSyntheticCallbackRecord();
  TimeBasedSyntheticCallbackRecord& operator=(const TimeBasedSyntheticCallbackRecord& other);
  ~TimeBasedSyntheticCallbackRecord() override;

  /** The synthetic reset, then not following the clock and no clock time. */
  void Reset() override;
  /** Whether the value changes with time at the clock time given (nanoseconds of the system
   *  time base; 0 when none is known). */
  bool IsTimeVarying(zorbel::int64 time) const override = 0;
  /** True while not following the clock, or once a clock value has arrived. */
  bool IsReadyToCompute() const override;
  /** Follows or leaves the clock as IsTimeVarying now says, then computes. A clock subscription
   *  that fails leaves the record clock-free: it computes once with the gateway's time base. */
  void UpdateValue() override;

  /** A clock value: kept, and a recompute requested. Other addresses are ignored. */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;

  bool IsFollowingClock() const { return mClockSubscribed; }
  /** The latest clock value, nanoseconds of the system time base; 0 when none. */
  zorbel::int64 GetClockTime() const { return mClockTime; }

 private:
  bool mClockSubscribed;
  zorbel::int64 mClockTime;  // 0: no clock value yet
};

}  // namespace orvacommon

#endif
