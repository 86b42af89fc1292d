// orvacommon::IntroDurationCallbackRecord: the time left before a matrix row's move starts,
// (MatrixRow Trajectory Active WaitTime Duration n), and the time left until it ends,
// (MatrixRow Trajectory Active FadeTime Duration n), in nanoseconds of the system time base, from
// the row's time base. It follows the clock only while the duration counts down. Writes are
// dropped.
//
// Made by the record factory. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_INTRODURATIONCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_INTRODURATIONCALLBACKRECORD_H

#include "controlpoints/TrajectoryPlaybackTimeBase.h"
#include "controlpoints/records/TimeBasedSyntheticCallbackRecord.h"

namespace orvacommon {

class IntroDurationCallbackRecord : public TimeBasedSyntheticCallbackRecord {
 public:
  IntroDurationCallbackRecord();
  ~IntroDurationCallbackRecord() override;

  void Reset() override;
  bool HandleWrite(const ControlPointValue& value) override;
  /** While an evaluable move lies ahead: until its start (WaitTime; the playback start for a
   *  row playing a trajectory) or its end (FadeTime). */
  bool IsTimeVarying(zorbel::int64 time) const override;
  /** Takes the form and row from the address and subscribes the row's time base. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  void ComputeValue(ControlPointValue& out) override;
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;

 private:
  bool mIsWaitTime;     // the WaitTime form; else FadeTime
  zorbel::uint16 mRow;  // 0xFFFF after a reset
  TrajectoryPlaybackTimeBase mTimeBase;
};

}  // namespace orvacommon

#endif
