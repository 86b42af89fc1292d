/*
 * Counts down to the start or the end of a matrix row's move. SetupCallback picks the form and the
 * row and subscribes the row's time base, which ControlPointValueUpdated stores while it hands the
 * clock's values to the base class. IsTimeVarying tells whether the result still changes at a
 * given time, and ComputeValue reads the stored time base at the current clock time.
 */
#include "controlpoints/records/IntroDurationCallbackRecord.h"

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/records/TrajectoryRecordFunctions.h"
#include "controlpoints/sets/SingleAddressSet.h"

namespace orvacommon {

using zorbel::int64;
using zorbel::uint64;

namespace {
constexpr zorbel::uint16 kNoRow = 0xFFFF;
}

IntroDurationCallbackRecord::IntroDurationCallbackRecord() : mIsWaitTime(false), mRow(kNoRow) {}

IntroDurationCallbackRecord::~IntroDurationCallbackRecord() = default;

void IntroDurationCallbackRecord::Reset() {
  mTimeBase.Reset();
  mIsWaitTime = false;
  mRow = kNoRow;
  TimeBasedSyntheticCallbackRecord::Reset();
}

bool IntroDurationCallbackRecord::HandleWrite(const ControlPointValue&) { return false; }

void IntroDurationCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                                const ControlPointAddress& address) {
  TimeBasedSyntheticCallbackRecord::SetupCallback(gateway, address);
  // An address without the WaitTime token is taken as the FadeTime form.
  mIsWaitTime = FindToken(address, CPK_WaitTime) >= 0;
  mRow = address.GetIndex(0);
  (void)GetGateway()->AddMixerSubscription(SingleAddressSet(GetRowTrajectoryAddress(CPK_TimeBase, 0, mRow)), this);
}

void IntroDurationCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                           const ControlPointValue& value) {
  if ((address.GetToken(0) != CPK_MatrixRow) || (address.GetToken(2) != CPK_TimeBase)) {
    TimeBasedSyntheticCallbackRecord::ControlPointValueUpdated(address, value);  // the clock
    return;
  }
  ReadTimeBaseValue(value, mTimeBase);
  RequestRecompute();
}

bool IntroDurationCallbackRecord::IsTimeVarying(int64 time) const {
  const int64 start = mTimeBase.GetMoveStartTime();
  const int64 end = mTimeBase.GetMoveEndTime();
  // No countdown without an end, or when the start lies after it. The level test is a negated <=,
  // so a NaN would fail it too.
  if (!(mTimeBase.GetOdB() <= TrajectoryPlaybackTimeBase::kMoveEvaluableLevel) ||
      (end == TrajectoryPlaybackTimeBase::kNoTime) || (static_cast<uint64>(start) > static_cast<uint64>(end)))
    return false;
  if (!mTimeBase.HasPosition() && (mTimeBase.GetOdB() > TrajectoryPlaybackTimeBase::kMoveSuppressedLevel)) {
    // A row on its trajectory: the wait lasts until the playback starts.
    if (!IsPlaybackAdvancing(mTimeBase, time)) return false;
    const uint64 limit = static_cast<uint64>(mIsWaitTime ? mTimeBase.GetIdx() : end);
    return static_cast<uint64>(time) < limit;
  }
  // With start 100 and end 300, at time 200 the wait is over but the fade still counts down; at
  // 300 both have stopped.
  return time < (mIsWaitTime ? start : end);
}

void IntroDurationCallbackRecord::ComputeValue(ControlPointValue& out) {
  const int64 now = GetClockTime();
  out.SetInt64(mIsWaitTime ? mTimeBase.GetTimeUntilMoveStart(now)
                           : static_cast<int64>(mTimeBase.GetRemainingMoveTime(now)));
}

}  // namespace orvacommon
