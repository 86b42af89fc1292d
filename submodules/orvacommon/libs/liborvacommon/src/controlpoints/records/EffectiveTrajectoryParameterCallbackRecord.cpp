/*
 * Adds a trajectory's offset to a matrix row's own level, crossfade or spread and clamps the sum.
 * SetupCallback reads the parameter and row from the address and subscribes four inputs, which
 * ControlPointValueUpdated stores in members before it asks for a recompute. ComputeValue works
 * from those members and the watcher that the ID input selects through SetTrajectoryIndex, so
 * inputs may arrive in any order.
 */
#include "controlpoints/records/EffectiveTrajectoryParameterCallbackRecord.h"

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/records/TrajectoryRecordFunctions.h"
#include "controlpoints/sets/ListAddressSet.h"

namespace orvacommon {

using zorbel::uint16;

namespace {

/** The range a row's parameter is kept in; the lower end is tested first and NaN passes. */
float ClampParameter(uint16 parameter, float v) {
  float low = 0.0f, high = 0.0f;
  switch (parameter) {
    case CPK_Level:
      low = -90.0f;
      high = 20.0f;
      break;
    case CPK_Crossfade:
      low = -1.0f;
      high = 1.0f;
      break;
    case CPK_Spread:
      low = 0.0f;
      high = 1.0f;
      break;
    // A parameter without a known range passes through unclamped.
    default:
      return v;
  }
  if (v < low) return low;
  if (v > high) return high;
  return v;
}

}  // namespace

EffectiveTrajectoryParameterCallbackRecord::EffectiveTrajectoryParameterCallbackRecord(
    IAutomationUpdateGateway* automationGateway, TrajectoryWatcherHolder::Registry* registry)
    : TrajectoryWatcherHolder(automationGateway, registry), mParameter(0), mTimeCodeEnabled(false) {}

EffectiveTrajectoryParameterCallbackRecord::~EffectiveTrajectoryParameterCallbackRecord() = default;

void EffectiveTrajectoryParameterCallbackRecord::Reset() {
  SetTrajectoryIndex(-1);
  mTimeCodeEnabled = false;
  SyntheticCallbackRecord::Reset();
}

bool EffectiveTrajectoryParameterCallbackRecord::HandleWrite(const ControlPointValue&) { return false; }

void EffectiveTrajectoryParameterCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                                               const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  // (MatrixRow Trajectory Active <parameter> n)
  mParameter = address.GetToken(3);
  const uint16 row = address.GetToken(4);
  ListAddressSet inputs;
  zorbel::Queue<ControlPointAddress>& list = inputs.GetAddressList();
  (void)list.AddTail(GetRowTrajectoryAddress(CPK_TimeCode, CPK_Enable, row));
  (void)list.AddTail(GetRowTrajectoryAddress(CPK_ID, 0, row));
  (void)list.AddTail(GetRowTrajectoryAddress(CPK_Position, 0, row));
  (void)list.AddTail(GetRowTrajectoryAddress(mParameter, 0, row));
  (void)GetGateway()->AddMixerSubscription(inputs, this);
}

void EffectiveTrajectoryParameterCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                                          const ControlPointValue& value) {
  const uint16 input = address.GetToken(2);
  // The parameter is known only at run time, so it is compared here and cannot be a switch label.
  if (input == mParameter) {
    mBaseValue = value;
  } else if (input == CPK_TimeCode) {
    mTimeCodeEnabled = value.GetBool(false);
  } else if (input == CPK_Position) {
    mTrajectoryPosition = value;
  } else if (input == CPK_ID) {
    SetTrajectoryIndex(value.GetInt32(0));
  } else {
    // An input that matches nothing stored leaves the value alone, so no recompute is requested.
    return;
  }
  RequestRecompute();
}

void EffectiveTrajectoryParameterCallbackRecord::ComputeValue(ControlPointValue& out) {
  RefCountableTrajectoryWatcher* watcher = GetWatcher();
  // The position must be an integer time and a trajectory must be followed; otherwise the base
  // value goes out below.
  if ((mTrajectoryPosition.GetType() == CPV_TYPE_INT64) && (watcher != nullptr)) {
    // The same node row supplies the loop length and the offset, so the two belong together.
    const zorbel::uint32 row = mTimeCodeEnabled ? TrajectoryWatcher::kTimeCodeRow : TrajectoryWatcher::kFreeRunningRow;
    const zorbel::uint64 loopEnd = GetTrajectoryDuration(row);
    float offset = 0.0f;
    if (watcher
            ->GetTrajectoryParameters(row, mParameter, static_cast<zorbel::uint64>(mTrajectoryPosition.GetInt64(0)),
                                      loopEnd, offset, GetSegmentHint())
            .IsOK()) {
      // The nodes carry offsets to the row's own value.
      const float sum = (mBaseValue.GetType() == CPV_TYPE_FLOAT) ? (mBaseValue.GetFloat(-1.0f) + offset) : offset;
      // With a base level of 15 and an offset of 10 the sum 25 goes out as 20. Without a float
      // base the bare offset goes out unclamped.
      out.SetFloat((mBaseValue.GetType() == CPV_TYPE_FLOAT) ? ClampParameter(mParameter, sum) : sum);
      return;
    }
  }
  // Also reached when the lookup fails. The base is copied whole, so an unset base gives an unset
  // value.
  out = mBaseValue;
}

void EffectiveTrajectoryParameterCallbackRecord::TrajectoryChanged() { UpdateValue(); }

}  // namespace orvacommon
