// Functions shared by the callback records that follow a matrix row's trajectory playback and
// position: the test whether a playback advances, reading a time base input, writing a row's
// time base, and the few address edits the kinds make.
//
// Pure functions of their arguments, except WriteRowTimeBase, which writes through the gateway
// given. Called on the message thread.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_TRAJECTORYRECORDFUNCTIONS_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_TRAJECTORYRECORDFUNCTIONS_H

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/TrajectoryPlaybackTimeBase.h"

namespace orvacommon {

class IControlPointValueSubscriber;
class IControlPointValueUpdateGateway;

/** Whether the playback of the time base advances at time (nanoseconds of the system time base):
 *  moving at a rate other than 0, on a trajectory without a fixed position, started, and either
 *  unbounded or not yet at its last offset. */
bool IsPlaybackAdvancing(const TrajectoryPlaybackTimeBase& timeBase, zorbel::int64 time);

/** Copies the time base a value carries into target, or resets target when it carries none. */
void ReadTimeBaseValue(const ControlPointValue& value, TrajectoryPlaybackTimeBase& target);

/** Writes a shared copy of timeBase to (MatrixRow Trajectory TimeBase row) as writer's write
 *  (flags 0). "Out of Memory" when no copy can be had; otherwise the gateway's answer. */
zorbel::status_t WriteRowTimeBase(IControlPointValueUpdateGateway& gateway, zorbel::uint16 row,
                                  const TrajectoryPlaybackTimeBase& timeBase, IControlPointValueSubscriber* writer);

/** (MatrixRow Trajectory a b row) with the keyword tokens given (b may be 0 for none). */
ControlPointAddress GetRowTrajectoryAddress(zorbel::uint16 a, zorbel::uint16 b, zorbel::uint16 row);

/** The position of the first token equal to token, or -1. */
zorbel::int32 FindToken(const ControlPointAddress& address, zorbel::uint16 token);

/** The address with its first token equal to from replaced by to; the all-zero address when it
 *  has no such token. */
ControlPointAddress WithTokenReplaced(const ControlPointAddress& address, zorbel::uint16 from, zorbel::uint16 to);

}  // namespace orvacommon

#endif
