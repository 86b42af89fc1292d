/*
 * Turns what arrives on the companion address into the value shown at the plain one. Set-up
 * subscribes the companion, deliveries and writes both land in mSourceValue, and ComputeValue and
 * IsTimeVarying read it back through GetFadedValueAt. A subclass changes the curve of a fade by
 * overriding GetInterpolationNormalizer.
 */
#include "controlpoints/records/fading/FadingValueCallbackRecord.h"

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"

namespace orvacommon {

FadingValueCallbackRecord::FadingValueCallbackRecord() = default;
FadingValueCallbackRecord::~FadingValueCallbackRecord() = default;

ControlPointAddress FadingValueCallbackRecord::GetCompanionAddress(const ControlPointAddress& address) {
  ControlPointAddress companion(CPK_TimeBase);
  // Token i moves to place i + 1; the bound stops one short so that SetToken stays within the
  // address.
  for (zorbel::uint32 i = 0; i + 1 < ControlPointAddress::kNumTokens; i++) companion.SetToken(i + 1, address.GetToken(i));
  return companion;
}

void FadingValueCallbackRecord::Reset() {
  TimeBasedSyntheticCallbackRecord::Reset();
  mSourceValue = ControlPointValue();
}

void FadingValueCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                              const ControlPointAddress& address) {
  TimeBasedSyntheticCallbackRecord::SetupCallback(gateway, address);
  // Set before subscribing: a held value can be delivered from inside the subscription call, and
  // ControlPointValueUpdated takes it only if it matches mSourceAddress.
  mSourceAddress = GetCompanionAddress(address);
  (void)GetGateway()->AddMixerSubscription(SingleAddressSet(mSourceAddress), this);
}

void FadingValueCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                         const ControlPointValue& value) {
  if (address.GetToken(0) == CPK_System && address.GetToken(1) == CPK_TimeBase) {
    TimeBasedSyntheticCallbackRecord::ControlPointValueUpdated(address, value);  // the clock
  } else if (address == mSourceAddress) {
    mSourceValue = value;
    RequestRecompute();
  }
}

bool FadingValueCallbackRecord::HandleWrite(const ControlPointValue& value) {
  mSourceValue = value;
  zorbel::uint32 flags = 0;
  (void)GetGateway()->SetControlPointValues(SingleAddressSet(mSourceAddress), SingleValueSet(value), this, flags);
  // Needed here because the send leaves this record out of the echo, so no delivery comes back to
  // trigger the recompute.
  RequestRecompute();
  return false;
}

zorbel::int64 FadingValueCallbackRecord::OrGatewayTime(zorbel::int64 time) const {
  // Without a clock value (0) the gateway's own time base stands in: at time 0 every fade looks
  // yet to come, so a fade that ended long ago would take the clock for a tick and show its start.
  return (time != 0) ? time : GetGateway()->GetSystemTimeBaseNanos();
}

ControlPointValue FadingValueCallbackRecord::GetFadedValueAt(zorbel::int64 time, bool& stillChanging) const {
  stillChanging = false;
  // A plain value leaves stillChanging false, so it does not count as time-varying.
  if (mSourceValue.GetType() != CPV_TYPE_VALUE_SET) return mSourceValue;
  // The local reference keeps the normalizer alive during the call; an empty one passes null, and
  // raw values are blended.
  const ConstControlPointValueNormalizerRef normalizer = GetInterpolationNormalizer();
  return mSourceValue.GetInterpolatedValueAtTime(time, stillChanging, normalizer());
}

bool FadingValueCallbackRecord::IsTimeVarying(zorbel::int64 time) const {
  bool stillChanging = false;
  (void)GetFadedValueAt(OrGatewayTime(time), stillChanging);
  return stillChanging;
}

void FadingValueCallbackRecord::ComputeValue(ControlPointValue& out) {
  bool stillChanging = false;
  out = GetFadedValueAt(OrGatewayTime(GetClockTime()), stillChanging);
}

ConstControlPointValueNormalizerRef FadingValueCallbackRecord::GetInterpolationNormalizer() const {
  return ConstControlPointValueNormalizerRef();
}

}  // namespace orvacommon
