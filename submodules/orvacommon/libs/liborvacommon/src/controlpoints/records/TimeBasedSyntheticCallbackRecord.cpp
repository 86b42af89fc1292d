/*
 * Keeps a computed record's clock subscription in step with whether its value currently changes
 * with time. UpdateValue first switches the subscription, then runs the base computation, and last
 * forgets a clock time that is no longer followed. Clock values return through
 * ControlPointValueUpdated, which stores the time and requests the next recompute.
 */
#include "controlpoints/records/TimeBasedSyntheticCallbackRecord.h"

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/sets/SingleAddressSet.h"

namespace orvacommon {

namespace {

const ControlPointAddress& GetClockAddress() {
  static const ControlPointAddress sAddress(CPK_System, CPK_TimeBase);
  return sAddress;
}

// Compares the first two tokens only, so a longer address that begins with them matches as well.
bool IsClockAddress(const ControlPointAddress& address) {
  return address.GetToken(0) == CPK_System && address.GetToken(1) == CPK_TimeBase;
}

}  // namespace

TimeBasedSyntheticCallbackRecord::TimeBasedSyntheticCallbackRecord() : mClockSubscribed(false), mClockTime(0) {}

TimeBasedSyntheticCallbackRecord& TimeBasedSyntheticCallbackRecord::operator=(
    const TimeBasedSyntheticCallbackRecord& other) {
  if (this == &other) return *this;
  SyntheticCallbackRecord::operator=(other);  // leaves the gateway, and with it the clock
  mClockSubscribed = false;
  mClockTime = other.mClockTime;
  return *this;
}

TimeBasedSyntheticCallbackRecord::~TimeBasedSyntheticCallbackRecord() = default;

void TimeBasedSyntheticCallbackRecord::Reset() {
  SyntheticCallbackRecord::Reset();  // unregistering drops the clock subscription too
  mClockSubscribed = false;
  mClockTime = 0;
}

// A seed of 0 from the gateway holds the record back until a positive clock value arrives.
bool TimeBasedSyntheticCallbackRecord::IsReadyToCompute() const { return !mClockSubscribed || mClockTime > 0; }

void TimeBasedSyntheticCallbackRecord::UpdateValue() {
  const bool varying = IsTimeVarying(mClockTime);
  bool clearClock = false;
  if (varying != mClockSubscribed) {
    const SingleAddressSet clock(GetClockAddress());
    IControlPointValueUpdateGateway* gateway = GetGateway();
    if (varying) {
      // Both fields are set before subscribing: a value delivered inside the call must find the
      // record following, and a seed stored afterwards would overwrite that newer time.
      mClockSubscribed = true;
      mClockTime = gateway->GetSystemTimeBaseNanos();
      // A clock record that already holds a value delivers it from inside this call.
      if (gateway->AddMixerSubscription(clock, this).IsError()) {
        mClockSubscribed = false;
        clearClock = true;
      }
    } else {
      (void)gateway->RemoveMixerSubscription(clock, this);
      mClockSubscribed = false;
      clearClock = true;
    }
  }
  SyntheticCallbackRecord::UpdateValue();
  // Cleared only after the computation, so the final value still has its time: if a fade ends at
  // 5000 and the clock brings 5200, the value is computed at 5200 and the time then returns to 0.
  if (clearClock) mClockTime = 0;
}

void TimeBasedSyntheticCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                                const ControlPointValue& value) {
  if (!IsClockAddress(address)) return;
  mClockTime = value.GetInt64(0);
  RequestRecompute();
}

}  // namespace orvacommon
