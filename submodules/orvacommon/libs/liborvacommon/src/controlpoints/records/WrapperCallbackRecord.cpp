/*
 * Translates values between a wrapper address and the address behind it, in both directions.
 * SetupCallback derives the wrapped address, picks a normalizer for it and subscribes, in that
 * order. Incoming values are stored raw and normalized only in ComputeValue, while writes pass
 * through Denormalize and go straight to the wrapped address.
 */
#include "controlpoints/records/WrapperCallbackRecord.h"

#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "core/ControlPointAddressInfoTable.h"

namespace orvacommon {

WrapperCallbackRecord::WrapperCallbackRecord() = default;

WrapperCallbackRecord::~WrapperCallbackRecord() = default;

void WrapperCallbackRecord::Reset() {
  SyntheticCallbackRecord::Reset();
  mWrappedAddress = ControlPointAddress();
  mWrappedValue = ControlPointValue();
  mNormalizer.Reset();
}

void WrapperCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  // Removing the first token shifts the rest forward and leaves the eighth token 0.
  mWrappedAddress = address.WithTokenRemoved(address.GetToken(0));
  // Chosen before subscribing, since a value may be delivered inside that call and its computation
  // needs the normalizer in place.
  mNormalizer = ChooseNormalizer(zorbel::uint32(GetControlPointAddressInfo(mWrappedAddress).ValueCat));
  (void)GetGateway()->AddMixerSubscription(SingleAddressSet(mWrappedAddress), this);
}

void WrapperCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) {
  if (address != mWrappedAddress) return;
  mWrappedValue = value;
  RequestRecompute();
}

void WrapperCallbackRecord::ComputeValue(ControlPointValue& out) {
  const zorbel::uint32 flags = 0;
  out = mNormalizer() ? mNormalizer()->Normalize(mWrappedValue, flags) : mWrappedValue;
}

bool WrapperCallbackRecord::HandleWrite(const ControlPointValue& value) {
  // Checked before the conversion, so Denormalize receives only the type that the kind accepts.
  if (value.GetType() != GetAcceptedWriteType()) return false;
  const zorbel::uint32 normalizerFlags = 0;
  const ControlPointValue raw = mNormalizer() ? mNormalizer()->Denormalize(value, normalizerFlags) : value;
  zorbel::uint32 flags = 0;
  (void)GetGateway()->SetControlPointValues(SingleAddressSet(mWrappedAddress), SingleValueSet(raw), this, flags);
  return false;
}

}  // namespace orvacommon
