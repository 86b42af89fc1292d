/*
 * Works out where a matrix row is, either from its own time base or from the row it maps from,
 * whichever time base was created later. Inputs are sorted by HandleTrajectoryInput and
 * HandleMapFromInput into members, and a change of source row moves a pair of subscriptions.
 * UpdateValue gates ComputeValue with IsReadyToCompute, and IsTimeVarying tells whether the row's
 * own move still needs the clock. A write makes a new time base for the row, and its fresh
 * creation time lets it win over the source row.
 */
#include "controlpoints/records/MatrixRowPositionCallbackRecord.h"

#include <cfloat>
#include <cmath>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/records/TrajectoryRecordFunctions.h"
#include "controlpoints/sets/ListAddressSet.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::uint16;
using zorbel::uint64;

namespace {

constexpr uint16 kNoRow = 0xFFFF;
constexpr double kRadiansPerDegree = 0.017453292519943295;

/** The system sends angles in degrees. */
float Radians(float degrees) { return static_cast<float>(static_cast<double>(degrees) * kRadiansPerDegree); }

/** Whether a time base places its row: a fixed position, or a started trajectory. */
bool PlacesRow(const TrajectoryPlaybackTimeBase& timeBase) {
  // A fixed position is enough by itself; a trajectory also needs a playback start, which kNoTime
  // marks as absent.
  return timeBase.HasPosition() ||
         (timeBase.IsOnTrajectory() && (timeBase.GetIdx() != TrajectoryPlaybackTimeBase::kNoTime));
}

/** The two inputs of a row this row maps from: its source position and its time base. */
ListAddressSet MapFromPair(uint16 row) {
  // Built in one place so that ChangeMapFromRow removes exactly the pair it added.
  ListAddressSet pair;
  (void)pair.GetAddressList().AddTail(ControlPointAddress(CPK_MatrixRow, CPK_MapFrom, CPK_Source, CPK_Position, row));
  (void)pair.GetAddressList().AddTail(GetRowTrajectoryAddress(CPK_TimeBase, 0, row));
  return pair;
}

}  // namespace

// The matrix is kept between calls and rebuilt only when dirty is set, so whoever changes scale or
// rotation must set it. The offset is passed in and added last, outside the matrix, so a new
// offset needs no rebuild.
zorbel::Point MatrixRowPositionCallbackRecord::Transform::Apply(const zorbel::Point& p, const zorbel::Point& offset) {
  if (dirty) {
    // Turned by -rotation, then scaled.
    const float minus = -rotation;
    // With rotation 90 degrees and scale (2, 1), c is 0 and s is -1, so the matrix is (0, 2; -1,
    // 0). It takes (0, 1) to (2, 0) and (1, 0) to (0, -1), before the offset is added.
    const float c = static_cast<float>(std::cos(static_cast<double>(minus)));
    const float s = static_cast<float>(std::sin(static_cast<double>(minus)));
    m00 = scale.x * c;
    m01 = -(scale.x * s);
    m10 = scale.y * s;
    m11 = scale.y * c;
    dirty = false;
  }
  return zorbel::Point(m00 * p.x + m01 * p.y + offset.x, m10 * p.x + m11 * p.y + offset.y);
}

MatrixRowPositionCallbackRecord::MatrixRowPositionCallbackRecord(IAutomationUpdateGateway* automationGateway,
                                                                 TrajectoryWatcherHolder::Registry* registry)
    : TrajectoryWatcherHolder(automationGateway, registry),
      mRow(kNoRow),
      mMinimumX(0.0f),
      mMinimumY(0.0f),
      mMaximumX(0.0f),
      mMaximumY(0.0f),
      mTimeCodeEnabled(false),
      mMapFromRow(-1) {
  mMapFromTransform.scale = zorbel::Point(1.0f, 1.0f);
}

MatrixRowPositionCallbackRecord::~MatrixRowPositionCallbackRecord() = default;

void MatrixRowPositionCallbackRecord::Reset() {
  SetTrajectoryIndex(-1);
  // Opens the box to the whole float range, so clamping moves no finite position until limits
  // arrive.
  mMinimumX = mMinimumY = -FLT_MAX;
  mMaximumX = mMaximumY = FLT_MAX;
  // No source row is followed after a reset; ChangeMapFromRow then has no pair to remove for the
  // next one.
  mMapFromRow = -1;
  TimeBasedSyntheticCallbackRecord::Reset();  // leaving the gateway drops every input
}

void MatrixRowPositionCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                                    const ControlPointAddress& address) {
  TimeBasedSyntheticCallbackRecord::SetupCallback(gateway, address);
  mRow = address.GetIndex(0);
  ListAddressSet inputs;
  zorbel::Queue<ControlPointAddress>& list = inputs.GetAddressList();
  const uint16 n = mRow;
  const ControlPointAddress trajectoryInputs[] = {
      GetRowTrajectoryAddress(CPK_TimeCode, CPK_Enable, n), GetRowTrajectoryAddress(CPK_ID, 0, n),
      GetRowTrajectoryAddress(CPK_TimeBase, 0, n),          GetRowTrajectoryAddress(CPK_Rotation, 0, n),
      GetRowTrajectoryAddress(CPK_Offset, CPK_X, n),        GetRowTrajectoryAddress(CPK_Offset, CPK_Y, n),
      GetRowTrajectoryAddress(CPK_Scale, CPK_X, n),         GetRowTrajectoryAddress(CPK_Scale, CPK_Y, n),
      GetRowTrajectoryAddress(CPK_Minimum, CPK_X, n),       GetRowTrajectoryAddress(CPK_Minimum, CPK_Y, n),
      GetRowTrajectoryAddress(CPK_Maximum, CPK_X, n),       GetRowTrajectoryAddress(CPK_Maximum, CPK_Y, n),
      GetRowTrajectoryAddress(CPK_Position, 0, n)};
  for (const ControlPointAddress& a : trajectoryInputs) (void)list.AddTail(a);
  // Both address forms take the row's own inputs above; only this one adds the map-from inputs.
  // Without them mMapFromRow stays -1 in the source form, and ComputeMapFromPosition gives no
  // point. That keeps two rows that map from each other from feeding back.
  if (address.GetToken(1) == CPK_Position) {
    // The source form is the row's own position, which other rows map from: it maps from nobody.
    const ControlPointAddress mapFromInputs[] = {ControlPointAddress(CPK_MatrixRow, CPK_MapFrom, CPK_MatrixRow, n),
                                                 ControlPointAddress(CPK_MatrixRow, CPK_MapFrom, CPK_Rotation, n),
                                                 ControlPointAddress(CPK_MatrixRow, CPK_MapFrom, CPK_Offset, CPK_X, n),
                                                 ControlPointAddress(CPK_MatrixRow, CPK_MapFrom, CPK_Offset, CPK_Y, n),
                                                 ControlPointAddress(CPK_MatrixRow, CPK_MapFrom, CPK_Scale, CPK_X, n),
                                                 ControlPointAddress(CPK_MatrixRow, CPK_MapFrom, CPK_Scale, CPK_Y, n)};
    for (const ControlPointAddress& a : mapFromInputs) (void)list.AddTail(a);
  }
  (void)GetGateway()->AddMixerSubscription(inputs, this);
}

// ======== Inputs

void MatrixRowPositionCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                               const ControlPointValue& value) {
  // Clock values belong to the base class and must not fall through to the recompute below.
  if ((address.GetToken(0) == CPK_System) && (address.GetToken(1) == CPK_TimeBase)) {
    TimeBasedSyntheticCallbackRecord::ControlPointValueUpdated(address, value);
    return;
  }
  if (address.GetToken(0) == CPK_MatrixRow) {
    if (address.GetToken(1) == CPK_Trajectory) return HandleTrajectoryInput(address, value);
    if (address.GetToken(1) == CPK_MapFrom) return HandleMapFromInput(address, value);
  }
  RequestRecompute();
}

void MatrixRowPositionCallbackRecord::HandleTrajectoryInput(const ControlPointAddress& address,
                                                            const ControlPointValue& value) {
  // Token 3 is the axis for minimum, maximum, offset and scale. For the other inputs it means
  // something else and isY is not used.
  const bool isY = (address.GetToken(3) == CPK_Y);
  switch (address.GetToken(2)) {
    case CPK_Minimum:
      (isY ? mMinimumY : mMinimumX) = value.GetFloat(-1.0f);
      break;
    case CPK_Maximum:
      (isY ? mMaximumY : mMaximumX) = value.GetFloat(-1.0f);
      break;
    case CPK_TimeCode:
      mTimeCodeEnabled = value.GetBool(false);
      break;
    case CPK_TimeBase: {
      // The row's own time base and the source row's arrive under the same address form, and only
      // the row number tells them apart. A late value from a row no longer followed matches
      // neither and is not stored.
      const uint16 k = address.GetToken(3);
      if (k == mRow) {
        ReadTimeBaseValue(value, mTimeBase);
      } else if (int32(k) == mMapFromRow) {
        ReadTimeBaseValue(value, mMapFromTimeBase);
      }
      break;
    }
    case CPK_Position:
      // Kept with its type, because ComputeValue uses the trajectory only when this is an int64.
      mTrajectoryPosition = value;
      break;
    case CPK_Offset:
      (isY ? mTrajectoryOffset.y : mTrajectoryOffset.x) = value.GetFloat(-1.0f);
      break;
    case CPK_Scale:
      (isY ? mTrajectoryTransform.scale.y : mTrajectoryTransform.scale.x) = value.GetFloat(-1.0f);
      // The matrix holds the scale, so it has to be rebuilt before the next use.
      mTrajectoryTransform.dirty = true;
      break;
    case CPK_Rotation:
      mTrajectoryTransform.rotation = Radians(value.GetFloat(0.0f));
      mTrajectoryTransform.dirty = true;
      break;
    case CPK_ID:
      SetTrajectoryIndex(value.GetInt32(0));
      break;
    default:
      return;
  }
  RequestRecompute();
}

void MatrixRowPositionCallbackRecord::HandleMapFromInput(const ControlPointAddress& address,
                                                         const ControlPointValue& value) {
  const bool isY = (address.GetToken(3) == CPK_Y);
  switch (address.GetToken(2)) {
    case CPK_Scale:
      (isY ? mMapFromTransform.scale.y : mMapFromTransform.scale.x) = value.GetFloat(-1.0f);
      mMapFromTransform.dirty = true;
      break;
    case CPK_Rotation:
      mMapFromTransform.rotation = Radians(value.GetFloat(0.0f));
      mMapFromTransform.dirty = true;
      break;
    case CPK_Offset:
      (isY ? mMapFromOffset.y : mMapFromOffset.x) = value.GetFloat(-1.0f);
      break;
    case CPK_Source:
      // Only the position of the row now followed is kept; one still on its way from the previous
      // source row is ignored.
      if ((address.GetToken(3) == CPK_Position) && (int32(zorbel::int16(address.GetToken(4))) == mMapFromRow))
        mMapFromSourcePosition = value;
      break;
    case CPK_MatrixRow: {
      int32 m = value.GetInt32(-1);
      if (m == int32(mRow)) m = -1;  // a row is never mapped from itself
      // An unchanged number must not resubscribe, as that would clear the source position and time
      // base already received.
      if (m != mMapFromRow) ChangeMapFromRow(m);
      break;
    }
    default:
      return;
  }
  RequestRecompute();
}

void MatrixRowPositionCallbackRecord::ChangeMapFromRow(int32 row) {
  IControlPointValueUpdateGateway* gateway = GetGateway();
  // Unsubscribes with the old number, so this has to come before mMapFromRow changes.
  if (mMapFromRow >= 0) (void)gateway->RemoveMixerSubscription(MapFromPair(uint16(mMapFromRow)), this);
  // Set before the new pair is subscribed, because the input handlers compare incoming rows with
  // it and a value may arrive during that call.
  mMapFromRow = row;
  // The old row's inputs no longer describe anything; the new row's arrive with the subscription.
  mMapFromSourcePosition = ControlPointValue();
  mMapFromTimeBase.Reset();
  if (row >= 0) (void)gateway->AddMixerSubscription(MapFromPair(uint16(row)), this);
}

// ======== Computing

ControlPointValue MatrixRowPositionCallbackRecord::ClampToBox(const zorbel::Point& p) const {
  // Each axis is limited by itself, and an axis whose minimum exceeds its maximum is not limited
  // at all. With limits -1 and 1, x = 1.5 becomes 1; with limits 1 and -1 it stays 1.5.
  zorbel::Point q = p;
  if (!(mMinimumX > mMaximumX)) q.x = (q.x < mMinimumX) ? mMinimumX : ((q.x > mMaximumX) ? mMaximumX : q.x);
  if (!(mMinimumY > mMaximumY)) q.y = (q.y < mMinimumY) ? mMinimumY : ((q.y > mMaximumY) ? mMaximumY : q.y);
  return ControlPointValue(q);
}

ControlPointValue MatrixRowPositionCallbackRecord::ComputeMapFromPosition() {
  // An unset result means there is no usable source, and ComputeValue then turns to the row's own
  // time base.
  if ((mMapFromRow < 0) || (mMapFromRow == int32(mRow)) || (mMapFromSourcePosition.GetType() != CPV_TYPE_POINT))
    return ControlPointValue();
  // The source row's point goes through this row's map-from scale, rotation and offset, and then
  // into this row's box.
  return ClampToBox(mMapFromTransform.Apply(mMapFromSourcePosition.GetPoint(), mMapFromOffset));
}

bool MatrixRowPositionCallbackRecord::IsReadyToCompute() const {
  // The row's own placement is enough, whatever the source row does.
  if (PlacesRow(mTimeBase)) return true;
  if (!PlacesRow(mMapFromTimeBase)) return false;
  // Exactly when the map-from position is a point.
  return (mMapFromRow >= 0) && (mMapFromRow != int32(mRow)) && (mMapFromSourcePosition.GetType() == CPV_TYPE_POINT);
}

void MatrixRowPositionCallbackRecord::UpdateValue() {
  if (IsReadyToCompute()) {
    TimeBasedSyntheticCallbackRecord::UpdateValue();
  } else {
    // Unset says that nothing places the row. ComputeValue's false is different: the row counts as
    // placed, but no position could be worked out.
    SetValue(ControlPointValue());
  }
}

// Also true before the move starts, so the clock is already followed when it does. With start 100
// and end 300 it holds up to 299 and stops at 300. Only the row's own move is looked at, not the
// source row's.
bool MatrixRowPositionCallbackRecord::IsTimeVarying(int64 time) const {
  const int64 end = mTimeBase.GetMoveEndTime();
  return !(mTimeBase.GetOdB() > TrajectoryPlaybackTimeBase::kMoveEvaluableLevel) &&
         (end != TrajectoryPlaybackTimeBase::kNoTime) &&
         (static_cast<uint64>(mTimeBase.GetMoveStartTime()) <= static_cast<uint64>(end)) && (time < end);
}

void MatrixRowPositionCallbackRecord::ComputeValue(ControlPointValue& out) {
  const int64 t = GetClockTime();
  // Own 50 and other 70 use the source row, and so does a tie at 50; own 90 and other 70 use the
  // row itself. If only one of them has a creation time, that one is used.
  const int64 own = mTimeBase.GetCreationTime();
  const int64 other = mMapFromTimeBase.GetCreationTime();
  const int64 none = TrajectoryPlaybackTimeBase::kNoTime;
  // The time base changed last wins: a row follows the row it maps from while that row's time
  // base is at least as new as its own.
  if (((own == none) && (other != none)) || ((own != none) && (other != none) && (other >= own))) {
    const ControlPointValue mapped = ComputeMapFromPosition();
    // A newer source row without a point does not end the computation; the row's own time base is
    // tried next.
    if (mapped.GetType() == CPV_TYPE_POINT) {
      out = mapped;
      return;
    }
  }
  zorbel::Point at;
  // A fixed position takes precedence over the trajectory, so HasPosition must be false here. A
  // trajectory whose playback position has not arrived falls through to the fixed position test.
  if (mTimeBase.IsOnTrajectory() && !mTimeBase.HasPosition() && (mTimeBase.GetIdx() != none) &&
      (mTrajectoryPosition.GetType() == CPV_TYPE_INT64)) {
    zorbel::Point p;
    RefCountableTrajectoryWatcher* watcher = GetWatcher();
    // Time code and free running playback read different rows of the watcher.
    const zorbel::uint32 row = mTimeCodeEnabled ? TrajectoryWatcher::kTimeCodeRow : TrajectoryWatcher::kFreeRunningRow;
    const zorbel::status_t status =
        watcher ? watcher->GetPosition(row, static_cast<uint64>(mTrajectoryPosition.GetInt64(0)),
                                       static_cast<uint64>(mTimeBase.GetDuration()), p, GetSegmentHint())
                : zorbel::kBadObject;
    // A missing watcher and a failed lookup end alike: the value becomes false, not the last
    // position.
    if (status.IsError()) {
      out.SetBool(false);
      return;
    }
    // The order matters: the trajectory point is turned, scaled and offset first, then the move is
    // evaluated towards it at time t. The box comes last, so positions during a move are limited
    // too.
    out = ClampToBox(mTimeBase.GetPositionAtTime(at, mTrajectoryTransform.Apply(p, mTrajectoryOffset), t));
    return;
  }
  zorbel::Point fixed;
  if (mTimeBase.GetPosition(fixed).IsOK()) {
    // A fixed position skips the trajectory's transform; only the move and the box apply to it.
    out = ClampToBox(mTimeBase.GetPositionAtTime(at, fixed, t));
    return;
  }
  out.SetBool(false);
}

// ======== Writes

bool MatrixRowPositionCallbackRecord::HandleWrite(const ControlPointValue& value) {
  // Only the Position form can be written; a write to the source form does nothing.
  if (GetAddress().GetToken(1) != CPK_Position) return false;
  IControlPointValueUpdateGateway* gateway = GetGateway();
  TrajectoryPlaybackTimeBase written;
  // ComputeValue compares creation times, so the current system time makes this write newer than a
  // source row's earlier time base.
  written.SetCreationTime(gateway->GetSystemTimeBaseNanos());
  written.SetTrajectoryId(GetTrajectoryIndex());
  // A value that is not a point still writes a time base, one without a position set here, with
  // the current trajectory id.
  if (value.GetType() == CPV_TYPE_POINT) written.SetPosition(value.GetPoint());
  // If the write fails, the stored time base and the shown value stay as they were.
  if (WriteRowTimeBase(*gateway, mRow, written, this).IsOK()) {
    // Shown at the batch end, without waiting for the system's answer.
    mTimeBase = written;
    RequestRecompute();
  }
  // False on success as well, since the row's time base has carried the change and the written
  // value itself is not passed on.
  return false;
}

// Updates directly, without waiting for a requested recompute, and still passes the readiness test
// in UpdateValue.
void MatrixRowPositionCallbackRecord::TrajectoryChanged() { UpdateValue(); }

}  // namespace orvacommon
