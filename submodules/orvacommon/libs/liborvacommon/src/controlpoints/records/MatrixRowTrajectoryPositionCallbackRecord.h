// orvacommon::MatrixRowTrajectoryPositionCallbackRecord: the playback offset of a matrix row's
// trajectory, which the system does not send while it plays: (MatrixRow Trajectory Position n)
// and (... PositionPercent n) within one pass of the trajectory, and the Active forms
// (MatrixRow Trajectory Active Position n), (... Active PositionPercent n) within the whole
// playback. Unset while the row plays no trajectory.
//
// It computes from the row's time base, its trajectory (through the shared watcher: the length of
// one pass), the system clock and, when the row follows time code, (System TimeCode Count) at 30
// frames per second. While the playback advances it follows the clock; while time code drives it,
// it follows the count instead.
//
// Writing the Position or PositionPercent form seeks: the row's time base is written with the new
// offset (the playback restarted there when it was advancing), and the written value itself is
// withheld; the system answers with the new time base. Writes to the Active forms, or while time
// code drives the row, are dropped.
//
// Made by the record factory with the automation gateway and the hub's trajectory registry.
// Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_MATRIXROWTRAJECTORYPOSITIONCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_MATRIXROWTRAJECTORYPOSITIONCALLBACKRECORD_H

#include "automation/TrajectoryWatcherHolder.h"
#include "controlpoints/TrajectoryPlaybackTimeBase.h"
#include "controlpoints/records/TimeBasedSyntheticCallbackRecord.h"

namespace orvacommon {

class MatrixRowTrajectoryPositionCallbackRecord : public TimeBasedSyntheticCallbackRecord,
                                                  public TrajectoryWatcherHolder {
 public:
  MatrixRowTrajectoryPositionCallbackRecord(IAutomationUpdateGateway* automationGateway,
                                            TrajectoryWatcherHolder::Registry* registry);
  ~MatrixRowTrajectoryPositionCallbackRecord() override;

  /** Follows no trajectory, forgets the row and its inputs, then the time-based reset. */
  void Reset() override;
  /** A seek of the Position or PercentPosition form (see above); always false. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** While the playback advances and time code does not drive the row. */
  bool IsTimeVarying(zorbel::int64 time) const override;
  /** Takes the form and row from the address and subscribes the row's time code switch,
   *  trajectory id and time base. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  void ComputeValue(ControlPointValue& out) override;
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;
  /** Recomputes at once. */
  void TrajectoryChanged() override;

  zorbel::uint16 GetRow() const { return mRow; }
  const TrajectoryPlaybackTimeBase& GetTimeBase() const { return mTimeBase; }

 private:
  /** The playback offset: from the clock, or from the time code count. */
  zorbel::int64 GetPlaybackTime(zorbel::uint64 trajectoryDuration) const;

  bool mIsActive;         // the Active forms: the offset within the whole playback
  bool mIsPercent;        // the PositionPercent forms: a fraction instead of nanoseconds
  bool mTimeCodeEnabled;  // the row follows time code
  zorbel::uint16 mRow;    // 0xFFFF before the set-up and after a reset
  ControlPointValue mTimeCodeCount;  // (System TimeCode Count); unset while time code is off
  TrajectoryPlaybackTimeBase mTimeBase;
};

}  // namespace orvacommon

#endif
