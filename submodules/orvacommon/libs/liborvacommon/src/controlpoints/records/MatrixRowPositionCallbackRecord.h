// orvacommon::MatrixRowPositionCallbackRecord: where a matrix row is, (MatrixRow Position n), and
// where it is before the map-from step, (MatrixRow MapFrom Source Position n). The system sends
// no position: it sends the row's time base, the trajectory it follows with that trajectory's
// transform (rotation, scale, offset) and clamp box, and the playback offset; a row may also be
// mapped from another row. This record works the position out and serves it as an ordinary point
// value:
//   - mapped from row m while m's time base is at least as new as the row's own: m's source
//     position through the map-from transform;
//   - on a trajectory: the trajectory's point at the playback offset through the trajectory
//     transform (a glide of the time base towards it included);
//   - at rest: the time base's fixed position (or its glide);
// every result clamped to the box. A row that cannot be placed is the bool false; before its
// inputs arrive the record has no value.
//
// A write of a point becomes a write of the row's time base with that fixed position (and the
// current trajectory number), and the record shows it at once, without waiting for the system;
// the point itself is never sent. A write to the MapFrom Source form is dropped.
//
// Every input change of one batch costs one recomputation at the batch end; a changed trajectory
// recomputes at once; the clock is followed only while a glide of the row's own time base is
// under way, so a resting or trajectory-driven row costs no clock traffic (during playback the
// changing input is the playback offset, whose own record follows the clock).
//
// Made by the record factory with the automation gateway and the hub's trajectory registry.
// Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_MATRIXROWPOSITIONCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_MATRIXROWPOSITIONCALLBACKRECORD_H

#include "automation/TrajectoryWatcherHolder.h"
#include "controlpoints/TrajectoryPlaybackTimeBase.h"
#include "controlpoints/records/TimeBasedSyntheticCallbackRecord.h"
#include "message/Point.h"

namespace orvacommon {

class MatrixRowPositionCallbackRecord : public TimeBasedSyntheticCallbackRecord, public TrajectoryWatcherHolder {
 public:
  /** A 2 x 2 transform: turned by -rotation, then scaled, built lazily from scale and rotation. */
  struct Transform {
    zorbel::Point scale;
    float rotation = 0.0f;  // radians
    bool dirty = true;      // the matrix must be rebuilt from scale and rotation
    float m00 = 0.0f, m01 = 0.0f, m10 = 0.0f, m11 = 0.0f;

    /** (m00 x + m01 y + ox, m10 x + m11 y + oy), the matrix rebuilt first when dirty. */
    zorbel::Point Apply(const zorbel::Point& p, const zorbel::Point& offset);
  };

  MatrixRowPositionCallbackRecord(IAutomationUpdateGateway* automationGateway,
                                  TrajectoryWatcherHolder::Registry* registry);
  ~MatrixRowPositionCallbackRecord() override;

  /** Follows no trajectory, the box unlimited, then the time-based reset. */
  void Reset() override;
  /** (MatrixRow Position n): the point becomes a time base write (see above). Always false. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** While a glide of the row's own time base is under way. */
  bool IsTimeVarying(zorbel::int64 time) const override;
  /** Subscribes the row's time code switch, trajectory id, time base, transform, box and playback
   *  offset and, for (MatrixRow Position n), its map-from row and transform. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  void ComputeValue(ControlPointValue& out) override;
  /** Once the row's own time base, or the time base and source position of the row it maps from,
   *  can place it. */
  bool IsReadyToCompute() const override;
  /** Computes when ready; otherwise the record has no value. */
  void UpdateValue() override;
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;
  /** Recomputes at once. */
  void TrajectoryChanged() override;

  zorbel::uint16 GetRow() const { return mRow; }
  zorbel::int32 GetMapFromRow() const { return mMapFromRow; }
  const TrajectoryPlaybackTimeBase& GetTimeBase() const { return mTimeBase; }

 private:
  /** The point p kept inside the box (an axis whose minimum exceeds its maximum is not clamped). */
  ControlPointValue ClampToBox(const zorbel::Point& p) const;
  /** The map-from row's source position through the map-from transform, or unset. */
  ControlPointValue ComputeMapFromPosition();
  void ChangeMapFromRow(zorbel::int32 row);
  void HandleTrajectoryInput(const ControlPointAddress& address, const ControlPointValue& value);
  void HandleMapFromInput(const ControlPointAddress& address, const ControlPointValue& value);

  zorbel::uint16 mRow;  // 0xFFFF before the set-up
  zorbel::Point mTrajectoryOffset;
  float mMinimumX, mMinimumY, mMaximumX, mMaximumY;  // the clamp box
  bool mTimeCodeEnabled;
  ControlPointValue mTrajectoryPosition;  // (MatrixRow Trajectory Position n): the playback offset
  Transform mTrajectoryTransform;         // scale (0, 0) until the system sends one
  TrajectoryPlaybackTimeBase mTimeBase;
  zorbel::int32 mMapFromRow;  // -1: none
  ControlPointValue mMapFromSourcePosition;
  TrajectoryPlaybackTimeBase mMapFromTimeBase;
  zorbel::Point mMapFromOffset;
  Transform mMapFromTransform;  // scale (1, 1) until the system sends one
};

}  // namespace orvacommon

#endif
