/*
 * Publishes a bool for one row by combining its time code switch with its time base. Set-up
 * subscribes both inputs; each change is stored and a recomputation requested, while other
 * addresses go on to the base class as clock news. The published value and the time-varying answer
 * come from the same test.
 */
#include "controlpoints/records/MatrixRowTrajectoryMovingCallbackRecord.h"

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/records/TrajectoryRecordFunctions.h"
#include "controlpoints/sets/ListAddressSet.h"

namespace orvacommon {

namespace {
constexpr zorbel::uint16 kNoRow = 0xFFFF;
}

MatrixRowTrajectoryMovingCallbackRecord::MatrixRowTrajectoryMovingCallbackRecord()
    : mTimeCodeEnabled(false), mRow(kNoRow) {}

MatrixRowTrajectoryMovingCallbackRecord::~MatrixRowTrajectoryMovingCallbackRecord() = default;

void MatrixRowTrajectoryMovingCallbackRecord::Reset() {
  mTimeBase.Reset();
  mTimeCodeEnabled = false;
  mRow = kNoRow;
  TimeBasedSyntheticCallbackRecord::Reset();
}

bool MatrixRowTrajectoryMovingCallbackRecord::HandleWrite(const ControlPointValue&) { return false; }

void MatrixRowTrajectoryMovingCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                                            const ControlPointAddress& address) {
  TimeBasedSyntheticCallbackRecord::SetupCallback(gateway, address);
  // The row must be known before the input addresses below are built from it.
  mRow = address.GetToken(3);  // (MatrixRow Trajectory Moving n)
  ListAddressSet inputs;
  (void)inputs.GetAddressList().AddTail(GetRowTrajectoryAddress(CPK_TimeCode, CPK_Enable, mRow));
  (void)inputs.GetAddressList().AddTail(GetRowTrajectoryAddress(CPK_TimeBase, 0, mRow));
  (void)GetGateway()->AddMixerSubscription(inputs, this);
}

void MatrixRowTrajectoryMovingCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                                       const ControlPointValue& value) {
  if ((address.GetToken(0) != CPK_MatrixRow) || (address.GetToken(1) != CPK_Trajectory)) {
    TimeBasedSyntheticCallbackRecord::ControlPointValueUpdated(address, value);  // the clock
    return;
  }
  if (address.GetToken(2) == CPK_TimeCode) {
    const bool enabled = value.GetBool(false);
    // A repeated switch value ends here and costs no recomputation.
    if (enabled == mTimeCodeEnabled) return;
    mTimeCodeEnabled = enabled;
  } else if (address.GetToken(2) == CPK_TimeBase) {
    // Stored even while time code drives the row, so switching time code off tests the latest time
    // base.
    ReadTimeBaseValue(value, mTimeBase);
  } else {
    return;
  }
  RequestRecompute();
}

bool MatrixRowTrajectoryMovingCallbackRecord::IsTimeVarying(zorbel::int64 time) const {
  return !mTimeCodeEnabled && IsPlaybackAdvancing(mTimeBase, time);
}

void MatrixRowTrajectoryMovingCallbackRecord::ComputeValue(ControlPointValue& out) {
  // Testing at the held clock time makes the value turn false at the same clock value that ends
  // the time variation.
  out.SetBool(IsTimeVarying(GetClockTime()));
}

}  // namespace orvacommon
