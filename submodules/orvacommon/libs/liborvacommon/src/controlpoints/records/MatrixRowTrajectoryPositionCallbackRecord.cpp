/*
 * Turns a row's time base, or a time code count, into a playback offset in nanoseconds or as a
 * fraction. Set-up fixes the form and row and subscribes the inputs; later updates store their
 * part and request a recomputation, which picks the time source, asks for the length of one pass
 * and then wraps, limits or scales the offset. A write runs the other way: it edits the stored
 * time base and sends that instead of the value.
 */
#include "controlpoints/records/MatrixRowTrajectoryPositionCallbackRecord.h"

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/records/TrajectoryRecordFunctions.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int64;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;

namespace {

constexpr uint16 kNoRow = 0xFFFF;
constexpr uint64 kNanosPerSecond = 1000000000;
constexpr uint64 kTimeCodeFramesPerSecond = 30;

// The address is built on the first call and then shared, so it does not depend on the order in
// which static objects are initialised.
const ControlPointAddress& GetTimeCodeCountAddress() {
  static const ControlPointAddress sAddress(CPK_System, CPK_TimeCode, CPK_Count);
  return sAddress;
}

bool IsTimeCodeCountAddress(const ControlPointAddress& a) { return a == GetTimeCodeCountAddress(); }

}  // namespace

MatrixRowTrajectoryPositionCallbackRecord::MatrixRowTrajectoryPositionCallbackRecord(
    IAutomationUpdateGateway* automationGateway, TrajectoryWatcherHolder::Registry* registry)
    : TrajectoryWatcherHolder(automationGateway, registry),
      mIsActive(false),
      mIsPercent(false),
      mTimeCodeEnabled(false),
      mRow(kNoRow) {}

MatrixRowTrajectoryPositionCallbackRecord::~MatrixRowTrajectoryPositionCallbackRecord() = default;

// The two form flags are left alone because SetupCallback assigns both from the next address.
void MatrixRowTrajectoryPositionCallbackRecord::Reset() {
  SetTrajectoryIndex(-1);
  mTimeBase.Reset();
  mRow = kNoRow;
  mTimeCodeEnabled = false;
  mTimeCodeCount = ControlPointValue();
  TimeBasedSyntheticCallbackRecord::Reset();
}

void MatrixRowTrajectoryPositionCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                                              const ControlPointAddress& address) {
  TimeBasedSyntheticCallbackRecord::SetupCallback(gateway, address);
  mIsActive = FindToken(address, CPK_Active) >= 0;
  mIsPercent = FindToken(address, CPK_PositionPercent) >= 0;
  // The row is taken as an index and not as a fixed token, because the extra Active token moves it
  // from token 3 to token 4.
  mRow = address.GetIndex(0);
  ListAddressSet inputs;
  zorbel::Queue<ControlPointAddress>& list = inputs.GetAddressList();
  (void)list.AddTail(GetRowTrajectoryAddress(CPK_TimeCode, CPK_Enable, mRow));
  (void)list.AddTail(GetRowTrajectoryAddress(CPK_ID, 0, mRow));
  (void)list.AddTail(GetRowTrajectoryAddress(CPK_TimeBase, 0, mRow));
  (void)GetGateway()->AddMixerSubscription(inputs, this);
}

void MatrixRowTrajectoryPositionCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                                         const ControlPointValue& value) {
  // This test has to come first: the count's address starts with System, so the check below would
  // pass it to the base class as clock news.
  if (IsTimeCodeCountAddress(address)) {
    mTimeCodeCount = value;
    RequestRecompute();
    return;
  }
  if ((address.GetToken(0) != CPK_MatrixRow) || (address.GetToken(1) != CPK_Trajectory)) {
    TimeBasedSyntheticCallbackRecord::ControlPointValueUpdated(address, value);  // the clock
    return;
  }
  switch (address.GetToken(2)) {
    case CPK_TimeCode: {
      const bool enabled = value.GetBool(false);
      // Only a real change gets past this line, so repeated switch values neither add nor remove
      // the count subscription again.
      if (enabled == mTimeCodeEnabled) return;
      mTimeCodeEnabled = enabled;
      // Cleared on both edges, so a count left from an earlier time code run is never used after
      // switching on again.
      mTimeCodeCount = ControlPointValue();
      const SingleAddressSet count(GetTimeCodeCountAddress());
      if (enabled) {
        (void)GetGateway()->AddMixerSubscription(count, this);
      } else {
        (void)GetGateway()->RemoveMixerSubscription(count, this);
      }
      break;
    }
    case CPK_TimeBase:
      ReadTimeBaseValue(value, mTimeBase);
      break;
    case CPK_ID:
      SetTrajectoryIndex(value.GetInt32(0));
      break;
    default:
      return;
  }
  RequestRecompute();
}

bool MatrixRowTrajectoryPositionCallbackRecord::IsTimeVarying(int64 time) const {
  return !mTimeCodeEnabled && IsPlaybackAdvancing(mTimeBase, time);
}

int64 MatrixRowTrajectoryPositionCallbackRecord::GetPlaybackTime(uint64 trajectoryDuration) const {
  if (!mTimeCodeEnabled) return mTimeBase.GetPlaybackOffset(GetClockTime(), trajectoryDuration);
  // The cast through uint32 keeps the frame count non-negative: a stored -1 is read as 4294967295.
  // Multiplying before dividing keeps part seconds, so 45 frames give 1500000000 ns, and even the
  // largest 32-bit count times 1000000000 fits in 64 bits.
  const uint64 frames = static_cast<zorbel::uint32>(mTimeCodeCount.GetInt32(0));
  return static_cast<int64>(frames * kNanosPerSecond / kTimeCodeFramesPerSecond);
}

void MatrixRowTrajectoryPositionCallbackRecord::ComputeValue(ControlPointValue& out) {
  if (!mTimeBase.IsOnTrajectory() || mTimeBase.HasPosition() ||
      (mTimeBase.GetIdx() == TrajectoryPlaybackTimeBase::kNoTime))
    return;  // not playing a trajectory: unset
  // The length is asked for on every computation, with a row constant that depends on whether time
  // code or the clock drives the row.
  const uint64 d = GetTrajectoryDuration(mTimeCodeEnabled ? TrajectoryWatcher::kTimeCodeRow
                                                          : TrajectoryWatcher::kFreeRunningRow);
  const int64 t = GetPlaybackTime(d);

  if (mIsActive) {
    if (!mIsPercent) {
      out.SetInt64(t);
      return;
    }
    const int64 playback = mTimeBase.GetDuration();
    // A playback length below 1 or equal to INT64_MAX gives no usable fraction, so the result is
    // 0. Otherwise 3 s into a 4 s playback gives 0.75.
    const bool bounded = (playback >= 1) && (playback <= INT64_MAX - 1);
    out.SetFloat(bounded ? static_cast<float>(static_cast<double>(t) / static_cast<double>(playback)) : 0.0f);
    return;
  }
  // Only time code stops at the end; a clock-driven offset wraps below. With a length of 0 this
  // branch also takes every count, giving 1.0 or 0 ns.
  if (mTimeCodeEnabled && (static_cast<uint64>(t) >= d)) {
    // Time code past the end of the trajectory rests at its end.
    if (mIsPercent) {
      out.SetFloat(1.0f);
    } else {
      out.SetInt64(static_cast<int64>(d));
    }
    return;
  }
  uint64 w = 0;
  // Wraps the offset into 0 to d - 1; a zero length skips the modulo and leaves 0. With d = 10, t
  // = 23 gives 3 and t = -3 gives 10 - 3 = 7. The outer modulo matters for t = -10, where 10 - 0
  // would otherwise give 10 instead of 0.
  if (d != 0) w = (t >= 0) ? (static_cast<uint64>(t) % d) : (d - (uint64(0) - static_cast<uint64>(t)) % d) % d;
  if (mIsPercent) {
    out.SetFloat((d == 0) ? 0.0f : static_cast<float>(static_cast<double>(w) / static_cast<double>(d)));
  } else {
    out.SetInt64(static_cast<int64>(w));
  }
}

bool MatrixRowTrajectoryPositionCallbackRecord::HandleWrite(const ControlPointValue& value) {
  if (mTimeCodeEnabled || mIsActive) return false;
  const uint64 d = GetTrajectoryDuration(TrajectoryWatcher::kFreeRunningRow);
  int64 target = 0;
  if (static_cast<int64>(d) > 0) {
    const int64 requested =
        mIsPercent ? TruncateToInt64(value.GetFloat(0.0f) * static_cast<float>(d)) : value.GetInt64(0);
    // The last reachable offset is one below the length, since an offset equal to the length would
    // wrap to 0. With a length of 10, a request for 10 or for the fraction 1.0 becomes 9, and a
    // negative one becomes 0.
    const int64 last = static_cast<int64>(d) - 1;
    target = (requested < 0) ? 0 : ((requested > last) ? last : requested);
  }

  IControlPointValueUpdateGateway* gateway = GetGateway();
  const int64 now = gateway->GetSystemTimeBaseNanos();
  // Must be decided before the lines below overwrite the offset and clear the moving flag, both of
  // which belong to the time base being tested.
  const bool restart = mTimeBase.IsMoving() && IsPlaybackAdvancing(mTimeBase, now);
  mTimeBase.SetIdx(target);
  // Without a restart the flag stays cleared, so a seek on a row that is not advancing leaves it
  // resting at the target.
  mTimeBase.SetFlags(mTimeBase.GetFlags() & ~TrajectoryPlaybackTimeBase::kFlagIsMoving);
  if (restart) {
    // Playing on from the target: the start moves back by the target at the row's rate.
    const uint32 options = TrajectoryPlaybackTimeBase::kPlaybackRestartPastEnd;
    mTimeBase.SetPlayback(now, 1.0f, mTimeBase.GetDuration(), options);
  }
  (void)WriteRowTimeBase(*gateway, mRow, mTimeBase, this);
  return false;  // the system answers with the new time base
}

// A new trajectory can change the pass length without any subscribed value changing, so this does
// not go through RequestRecompute.
void MatrixRowTrajectoryPositionCallbackRecord::TrajectoryChanged() { UpdateValue(); }

}  // namespace orvacommon
