// orvacommon::MatrixRowTrajectoryMovingCallbackRecord: (MatrixRow Trajectory Moving n), true while
// the row's trajectory playback advances; false while time code drives the row, whatever its time
// base says. It follows the clock only while the playback advances and turns false at the clock
// value at which the playback stops. Writes are dropped.
//
// Made by the record factory. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_MATRIXROWTRAJECTORYMOVINGCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_MATRIXROWTRAJECTORYMOVINGCALLBACKRECORD_H

#include "controlpoints/TrajectoryPlaybackTimeBase.h"
#include "controlpoints/records/TimeBasedSyntheticCallbackRecord.h"

namespace orvacommon {

class MatrixRowTrajectoryMovingCallbackRecord : public TimeBasedSyntheticCallbackRecord {
 public:
  MatrixRowTrajectoryMovingCallbackRecord();
  ~MatrixRowTrajectoryMovingCallbackRecord() override;

  void Reset() override;
  bool HandleWrite(const ControlPointValue& value) override;
  bool IsTimeVarying(zorbel::int64 time) const override;
  /** Subscribes the row's time code switch and time base. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** Whether the playback advances at the clock time held. */
  void ComputeValue(ControlPointValue& out) override;
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;

 private:
  bool mTimeCodeEnabled;
  zorbel::uint16 mRow;  // 0xFFFF after a reset
  TrajectoryPlaybackTimeBase mTimeBase;
};

}  // namespace orvacommon

#endif
