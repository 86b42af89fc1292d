/*
 * Tests trajectory playback and moves time bases between control point values and plain objects.
 * ReadTimeBaseValue unpacks an incoming value, IsPlaybackAdvancing judges a time base at a given
 * clock time, and WriteRowTimeBase sends a pooled copy to the address that GetRowTrajectoryAddress
 * builds. The remaining helpers find or swap a single address token.
 */
#include "controlpoints/records/TrajectoryRecordFunctions.h"

#include <cmath>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::uint16;
using zorbel::uint64;

bool IsPlaybackAdvancing(const TrajectoryPlaybackTimeBase& timeBase, int64 time) {
  // The sign of the rate does not matter here: -1 goes on to the later tests just as 1 does.
  if (!timeBase.IsMoving() || (std::fabs(timeBase.GetRate()) == 0.0f)) return false;
  if (!timeBase.IsOnTrajectory() || timeBase.HasPosition()) return false;
  if (timeBase.GetIdx() == TrajectoryPlaybackTimeBase::kNoTime) return false;
  const int64 duration = timeBase.GetDuration();
  if (duration == TrajectoryPlaybackTimeBase::kNoTime) return true;
  // The offset comes from the network's numbers: the sum wraps rather than overflows.
  const int64 next = static_cast<int64>(static_cast<uint64>(timeBase.GetElapsedPlaybackTime(time)) + 1);
  // Playback stops counting as advancing one step before the duration: with a duration of 1000, an
  // elapsed 998 gives 999 and still advances, while 999 gives 1000 and does not.
  return next < duration;
}

void ReadTimeBaseValue(const ControlPointValue& value, TrajectoryPlaybackTimeBase& target) {
  const ConstTrajectoryPlaybackTimeBaseRef& carried = value.GetTrajectoryPlaybackTimeBase();
  if (carried()) {
    target = *carried();
  } else {
    // Without the reset, target would keep the time base of an earlier value.
    target.Reset();
  }
}

zorbel::status_t WriteRowTimeBase(IControlPointValueUpdateGateway& gateway, uint16 row,
                                  const TrajectoryPlaybackTimeBase& timeBase, IControlPointValueSubscriber* writer) {
  const ConstTrajectoryPlaybackTimeBaseRef shared = GetTrajectoryPlaybackTimeBaseFromPool(timeBase);
  if (shared() == nullptr) return zorbel::kOutOfMemory;  // reported by the pool
  zorbel::uint32 flags = 0;
  return gateway.SetControlPointValues(SingleAddressSet(GetRowTrajectoryAddress(CPK_TimeBase, 0, row)),
                                       SingleValueSet(ControlPointValue(shared)), writer, flags);
}

ControlPointAddress GetRowTrajectoryAddress(uint16 a, uint16 b, uint16 row) {
  // A b of 0 is left out so that the row moves up into its place: row 7 is the fourth token
  // without b and the fifth with it.
  return (b == 0) ? ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, a, row)
                  : ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, a, b, row);
}

int32 FindToken(const ControlPointAddress& address, uint16 token) {
  for (zorbel::uint32 i = 0; i < ControlPointAddress::kNumTokens; i++)
    if (address.GetToken(i) == token) return int32(i);
  return -1;
}

// Later matches stay as they are: replacing 5 by 9 in (5 3 5) gives (9 3 5).
ControlPointAddress WithTokenReplaced(const ControlPointAddress& address, uint16 from, uint16 to) {
  const int32 at = FindToken(address, from);
  if (at < 0) return ControlPointAddress();
  ControlPointAddress ret(address);
  ret.SetToken(zorbel::uint32(at), to);
  return ret;
}

}  // namespace orvacommon
