/*
 * Counts down to a published end time using the system clock. SetupCallback derives the end time's
 * address from the record's own and subscribes it; ControlPointValueUpdated stores each new end
 * time and judges on each clock value whether it has passed. That verdict, mExpired, makes
 * IsTimeVarying answer false, while ComputeValue works out the remaining time independently.
 */
#include "controlpoints/records/AutomationActiveDurationCallbackRecord.h"

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/records/TrajectoryRecordFunctions.h"
#include "controlpoints/sets/SingleAddressSet.h"

namespace orvacommon {

using zorbel::int64;
using zorbel::uint64;

namespace {

/** end - now, wrapping instead of overflowing (both come from the network). */
int64 TimeLeft(int64 end, int64 now) {
  // Signed overflow would be undefined, so the subtraction is done unsigned.
  return static_cast<int64>(static_cast<uint64>(end) - static_cast<uint64>(now));
}

}  // namespace

AutomationActiveDurationCallbackRecord::AutomationActiveDurationCallbackRecord() : mExpired(false) {}

AutomationActiveDurationCallbackRecord::~AutomationActiveDurationCallbackRecord() = default;

void AutomationActiveDurationCallbackRecord::Reset() {
  TimeBasedSyntheticCallbackRecord::Reset();
  mEndTime = ControlPointValue();
}

bool AutomationActiveDurationCallbackRecord::HandleWrite(const ControlPointValue&) { return false; }

void AutomationActiveDurationCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                                           const ControlPointAddress& address) {
  TimeBasedSyntheticCallbackRecord::SetupCallback(gateway, address);
  mEndTimeAddress = WithTokenReplaced(address, CPK_Duration, CPK_TimeBase);
  // The zero address marks an address without Duration; nothing is subscribed and the value rests
  // at 0.
  if (mEndTimeAddress == ControlPointAddress()) return;
  (void)GetGateway()->AddMixerSubscription(SingleAddressSet(mEndTimeAddress), this);
}

void AutomationActiveDurationCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                                      const ControlPointValue& value) {
  // The second test keeps an update for the zero address from being taken as an end time when none
  // is followed.
  if ((address == mEndTimeAddress) && (mEndTimeAddress != ControlPointAddress())) {
    // A new end time restarts the countdown, even after an earlier one ran out.
    mExpired = false;
    mEndTime = value;
    RequestRecompute();
    return;
  }
  TimeBasedSyntheticCallbackRecord::ControlPointValueUpdated(address, value);
  const bool isClock = (address.GetToken(0) == CPK_System) && (address.GetToken(1) == CPK_TimeBase);
  if (!isClock || (value.GetType() != CPV_TYPE_INT64)) return;
  const int64 now = GetClockTime();
  // Set only after the base has handled the clock value, so IsTimeVarying does not turn false
  // before that. With end 1000, clock 999 leaves 1 and continues; clock 1000 leaves 0 and expires.
  mExpired = (now <= 0) || (mEndTime.GetType() != CPV_TYPE_INT64) || (TimeLeft(mEndTime.GetInt64(0), now) < 1);
}

bool AutomationActiveDurationCallbackRecord::IsTimeVarying(int64) const {
  // An end time below 1 counts as none, as does a value that is not an int64, which reads as 0
  // here.
  return !mExpired && (mEndTime.GetInt64(0) >= 1);
}

void AutomationActiveDurationCallbackRecord::ComputeValue(ControlPointValue& out) {
  const int64 now = GetClockTime();
  if ((now < 1) || (mEndTime.GetType() != CPV_TYPE_INT64)) {
    out.SetInt64(0);
    return;
  }
  const int64 left = TimeLeft(mEndTime.GetInt64(0), now);
  // Clamped because the clock may already be past the end: end 1000 and now 1200 leave -200, shown
  // as 0.
  out.SetInt64((left > 0) ? left : 0);
}

}  // namespace orvacommon
