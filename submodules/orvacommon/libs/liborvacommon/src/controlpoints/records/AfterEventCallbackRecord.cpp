/*
 * Derives a bool from two inputs, the system clock and a published event time. SetupAfterEvent
 * stores the window and subscribes the event address; ControlPointValueUpdated keeps event times
 * and passes other addresses to the time-based base. ComputeValue tests the elapsed time against
 * the window, and IsTimeVarying tells whether the clock still matters.
 */
#include "controlpoints/records/AfterEventCallbackRecord.h"

#include <cstdint>

#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "db/FreeReelsUtilityFunctions.h"

namespace orvacommon {

using zorbel::int64;

AfterEventCallbackRecord::AfterEventCallbackRecord() : mSourceValue(int64(INT64_MAX)), mWindowStart(0), mWindowEnd(0) {}

AfterEventCallbackRecord::~AfterEventCallbackRecord() = default;

void AfterEventCallbackRecord::Reset() {
  TimeBasedSyntheticCallbackRecord::Reset();
  // An unset value also reads as no event, through the INT64_MAX fallback in GetEventTime.
  mSourceValue = ControlPointValue();
}

bool AfterEventCallbackRecord::HandleWrite(const ControlPointValue& /*value*/) { return false; }

int64 AfterEventCallbackRecord::GetEventTime() const { return mSourceValue.GetInt64(INT64_MAX); }

bool AfterEventCallbackRecord::IsTimeVarying(int64 time) const {
  const int64 event = GetEventTime();
  // Up to and including the window's last instant: the value computed there is still true, and
  // only the next clock value, past the window, turns it false.
  return (event != INT64_MAX) && (time <= SaturatingAdd(event, mWindowEnd));
}

void AfterEventCallbackRecord::ComputeValue(ControlPointValue& out) {
  const int64 event = GetEventTime();
  const int64 elapsed = SaturatingSubtract(GetClockTime(), event);
  // Both ends are inclusive. With an event at 5 s and a window of 0 to 2 s, clock 7 s gives
  // elapsed 2 s and true; any later clock gives false.
  out = ControlPointValue((event != INT64_MAX) && (mWindowStart <= elapsed) && (elapsed <= mWindowEnd));
}

void AfterEventCallbackRecord::SetupAfterEvent(IControlPointValueUpdateGateway* gateway,
                                               const ControlPointAddress& address,
                                               const ControlPointAddress& eventAddress, int64 windowStart,
                                               int64 windowEnd) {
  // The event address, value and window are in place before the set-up and the subscription, since
  // a subscription can deliver a held value at once.
  mSourceAddress = eventAddress;
  mSourceValue = ControlPointValue(int64(INT64_MAX));
  mWindowStart = windowStart;
  mWindowEnd = windowEnd;
  TimeBasedSyntheticCallbackRecord::SetupCallback(gateway, address);
  (void)GetGateway()->AddMixerSubscription(SingleAddressSet(mSourceAddress), this);
}

void AfterEventCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                        const ControlPointValue& value) {
  if (address == mSourceAddress) {
    mSourceValue = value;
    RequestRecompute();
    return;
  }
  TimeBasedSyntheticCallbackRecord::ControlPointValueUpdated(address, value);  // the clock
}

}  // namespace orvacommon
