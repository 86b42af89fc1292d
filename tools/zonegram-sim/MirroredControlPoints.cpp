/*
 * Finds an address's twin and translates a value for it. GetMirrorAddress and GetMirrorValue test
 * for row positions first, then row time bases, then treat the rest as fading pairs, so a change
 * to one order or predicate must be matched in the other. GetMirrorValue does not check that the
 * address has a twin: it hands the plain value of an unpaired address straight through, so
 * GetMirrorAddress has to be asked first.
 */
#include "MirroredControlPoints.h"

#include "controlpoints/TrajectoryPlaybackTimeBase.h"
#include "controlpoints/TrajectoryPlaybackTimeBaseObjectPool.h"
#include "controlpoints/records/fading/FadingValueCallbackRecord.h"
#include "core/ControlPointAddressInfo.h"
#include "core/ControlPointAddressInfoTable.h"

namespace zonegramsim {

using orvacommon::ControlPointAddress;
using orvacommon::ControlPointValue;
using orvacommon::TrajectoryPlaybackTimeBase;

namespace {

/** The record kinds (address facts synP) of fading values and fading levels. */
constexpr zorbel::uint32 kFadingValueKind = 1;
constexpr zorbel::uint32 kFadingDecibelKind = 2;

bool IsFading(const ControlPointAddress& a) {
  const zorbel::uint32 kind = orvacommon::GetControlPointAddressInfo(a).synP;
  return (kind == kFadingValueKind) || (kind == kFadingDecibelKind);
}

// The keyword count keeps out longer addresses that merely begin with these two keywords; the row
// number sits in token 2.
bool IsRowPosition(const ControlPointAddress& a) {
  return (a.GetToken(0) == orvacommon::CPK_MatrixRow) && (a.GetToken(1) == orvacommon::CPK_Position) &&
         (a.GetNumKeywords() == 2);
}

bool IsRowTimeBase(const ControlPointAddress& a) {
  return (a.GetToken(0) == orvacommon::CPK_MatrixRow) && (a.GetToken(1) == orvacommon::CPK_Trajectory) &&
         (a.GetToken(2) == orvacommon::CPK_TimeBase) && (a.GetNumKeywords() == 3);
}

/** The fading address a companion stands for; false when address is no companion. */
bool GetFadingAddressOfCompanion(const ControlPointAddress& address, ControlPointAddress& retFading) {
  if (address.GetToken(0) != orvacommon::CPK_TimeBase) return false;
  // Shifts a copy, so that retFading stays untouched when the remainder turns out not to be a
  // fading address.
  ControlPointAddress fading(address);
  fading.ShiftTokens(1);
  if (!IsFading(fading)) return false;
  retFading = fading;
  return true;
}

}  // namespace

// The row number moves between token 2 and token 3: MatrixRow Position 5 gives MatrixRow
// Trajectory TimeBase 5, and that gives MatrixRow Position 5 again.
bool MirroredControlPoints::GetMirrorAddress(const ControlPointAddress& address, ControlPointAddress& retMirror) {
  if (IsRowPosition(address)) {
    retMirror = ControlPointAddress(orvacommon::CPK_MatrixRow, orvacommon::CPK_Trajectory, orvacommon::CPK_TimeBase,
                                    address.GetToken(2));
    return true;
  }
  if (IsRowTimeBase(address)) {
    retMirror = ControlPointAddress(orvacommon::CPK_MatrixRow, orvacommon::CPK_Position, address.GetToken(3));
    return true;
  }
  if (GetFadingAddressOfCompanion(address, retMirror)) return true;
  // A fading address whose eighth token is used has no companion (the companion drops it).
  if (IsFading(address) && (address.GetToken(ControlPointAddress::kNumTokens - 1) == 0)) {
    // Without the test above, two addresses differing just in their last token would share one
    // companion, and the way back could not restore that token.
    retMirror = orvacommon::FadingValueCallbackRecord::GetCompanionAddress(address);
    return true;
  }
  return false;
}

// Writes retMirrorValue only right before returning true, so after false the caller still has its
// earlier content.
bool MirroredControlPoints::GetMirrorValue(const ControlPointAddress& address, const ControlPointValue& value,
                                           zorbel::int64 clockNanos, ControlPointValue& retMirrorValue) {
  if (IsRowPosition(address)) {
    if (value.GetType() != orvacommon::CPV_TYPE_POINT) return false;
    TrajectoryPlaybackTimeBase atRest;
    atRest.SetPosition(value.GetPoint());
    atRest.SetCreationTime(clockNanos);
    const orvacommon::ConstTrajectoryPlaybackTimeBaseRef shared =
        orvacommon::GetTrajectoryPlaybackTimeBaseFromPool(atRest);
    if (shared() == nullptr) return false;  // reported by the pool
    retMirrorValue = ControlPointValue(shared);
    return true;
  }
  if (IsRowTimeBase(address)) {
    const TrajectoryPlaybackTimeBase* timeBase = value.GetTrajectoryPlaybackTimeBase()();
    zorbel::Point at;
    // The null test has to come first, as the other two use the pointer. A row on a trajectory is
    // refused because its position changes with time, so no single point stands for it.
    if ((timeBase == nullptr) || timeBase->IsOnTrajectory() || timeBase->GetPosition(at).IsError()) return false;
    retMirrorValue = ControlPointValue(at);
    return true;
  }
  // A companion's breakpoint list is a fade under way: it has no single plain value.
  if (value.GetType() == orvacommon::CPV_TYPE_VALUE_SET) return false;
  // Both directions of a fading pair end here, since a plain value reads the same under either
  // address.
  retMirrorValue = value;
  return true;
}

}  // namespace zonegramsim
