// orvacommon::EffectiveTrajectoryParameterCallbackRecord: the level, crossfade or spread a matrix
// row has while it plays its trajectory, (MatrixRow Trajectory Active Level n), (... Active
// Crossfade n), (... Active Spread n). The nodes of a trajectory carry offsets that are added to
// the row's own value, (MatrixRow Trajectory Level n) and so on, at the row's playback offset
// (MatrixRow Trajectory Position n), and the sum is kept in the parameter's range (level -90 to 20
// dB, crossfade -1 to 1, spread 0 to 1). Without a playback offset, a trajectory or a node there,
// the value is the row's own value as it is.
//
// It recomputes whenever the row's playback offset record publishes a new offset (so it needs no
// clock of its own) and at once when the trajectory changes. Writes are dropped. Made by the
// record factory with the automation gateway and the hub's trajectory registry. Lives on the
// message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_EFFECTIVETRAJECTORYPARAMETERCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_EFFECTIVETRAJECTORYPARAMETERCALLBACKRECORD_H

#include "automation/TrajectoryWatcherHolder.h"
#include "controlpoints/records/SyntheticCallbackRecord.h"

namespace orvacommon {

class EffectiveTrajectoryParameterCallbackRecord : public SyntheticCallbackRecord, public TrajectoryWatcherHolder {
 public:
  EffectiveTrajectoryParameterCallbackRecord(IAutomationUpdateGateway* automationGateway,
                                             TrajectoryWatcherHolder::Registry* registry);
  ~EffectiveTrajectoryParameterCallbackRecord() override;

  /** Follows no trajectory, time code off, then the synthetic reset. */
  void Reset() override;
  /** False: the value is the system's base plus the trajectory's offset; a write changes nothing. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** Takes the parameter (Level, Crossfade or Spread) and the row from the address and subscribes
   *  the row's time code switch, trajectory id, playback offset and own value of the parameter. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  void ComputeValue(ControlPointValue& out) override;
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;
  /** Recomputes at once. */
  void TrajectoryChanged() override;

 private:
  zorbel::uint16 mParameter;           // keyword token: Level, Crossfade or Spread
  ControlPointValue mBaseValue;        // (MatrixRow Trajectory <parameter> n)
  ControlPointValue mTrajectoryPosition;  // (MatrixRow Trajectory Position n)
  bool mTimeCodeEnabled;
};

}  // namespace orvacommon

#endif
