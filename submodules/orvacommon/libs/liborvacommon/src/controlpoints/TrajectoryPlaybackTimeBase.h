// orvacommon::TrajectoryPlaybackTimeBase: where a matrix-row point is and how it moves (playing a
// trajectory, held, or gliding), the payload of control point values of type 12.
//
// Flattenable (type code 'TpTb') and reference-counted; values hold time bases shared from the
// process-wide pool, read-only. Only the operations that control point values use are declared so
// far.
#ifndef ORVACOMMON_CONTROLPOINTS_TRAJECTORYPLAYBACKTIMEBASE_H
#define ORVACOMMON_CONTROLPOINTS_TRAJECTORYPLAYBACKTIMEBASE_H

#include "controlpoints/ControlPointValue.h"
#include "support/ZorbelSupport.h"
#include "util/FlatCountable.h"
#include "util/String.h"

namespace orvacommon {

class TrajectoryPlaybackTimeBase : public zorbel::FlatCountable {
 public:
  /** The type code of the byte form. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("TpTb");

  TrajectoryPlaybackTimeBase();
  ~TrajectoryPlaybackTimeBase() override;

  /** Every field back to its default. */
  void Reset();

  bool IsFixedSize() const override;
  zorbel::uint32 TypeCode() const override;
  zorbel::uint32 FlattenedSize() const override;
  void Flatten(zorbel::uint8* buffer) const override;
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;

  zorbel::uint32 HashCode() const;
  zorbel::String ToString() const;
  /** ToString and a line feed to standard output. */
  void PrintToStream() const;
};

/** A shared, pooled time base equal to source (treat it as read-only); null when memory ran out. */
ConstTrajectoryPlaybackTimeBaseRef GetTrajectoryPlaybackTimeBaseFromPool(const TrajectoryPlaybackTimeBase& source);

}  // namespace orvacommon

#endif
