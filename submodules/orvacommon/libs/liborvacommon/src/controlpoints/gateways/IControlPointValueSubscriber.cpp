/*
 * Keeps the stored gateway pointer and the registration in step. ChangeGateway and the destructor
 * leave the old gateway through UnregisterSubscriber, while SetRegisteredGateway moves the pointer
 * alone. Calls made through GetGateway need no null test, because the null gateway stands in when
 * nothing is stored.
 */
#include "controlpoints/gateways/IControlPointValueSubscriber.h"

#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/gateways/NullControlPointValueUpdateGateway.h"

namespace orvacommon {

// By now the derived parts are gone, so a notice the gateway sends while unregistering lands in
// the empty bodies below, not in an override.
IControlPointValueSubscriber::~IControlPointValueSubscriber() {
  if (IControlPointValueUpdateGateway* gateway = GetRegisteredGateway()) {
    gateway->UnregisterSubscriber(this);
    SetRegisteredGateway(nullptr);
  }
}

void IControlPointValueSubscriber::ControlPointValueUpdated(const ControlPointAddress& /*address*/,
                                                            const ControlPointValue& /*value*/) {}

void IControlPointValueSubscriber::MixerUpdateBatchEnding() {}

void IControlPointValueSubscriber::RequestedControlPointValuesReceived(
    const zorbel::String& /*key*/, const ConstControlPointAddressSetRef& /*addresses*/,
    const ConstControlPointValueSetRef& /*values*/) {}

void IControlPointValueSubscriber::MixerGatewayConnectionStateChanged() {}

void IControlPointValueSubscriber::EventReceived(const zorbel::String& /*eventName*/) {}

IControlPointValueUpdateGateway* IControlPointValueSubscriber::GetRegisteredGateway() const {
  // Only SetRegisteredGateway stores the pointer, always from a value gateway.
  return static_cast<IControlPointValueUpdateGateway*>(GetUpdateGateway());
}

IControlPointValueUpdateGateway* IControlPointValueSubscriber::GetGateway() const {
  IControlPointValueUpdateGateway* gateway = GetRegisteredGateway();
  return gateway ? gateway : GetNullControlPointValueUpdateGateway();
}

void IControlPointValueSubscriber::SetRegisteredGateway(IControlPointValueUpdateGateway* gateway) {
  SetUpdateGateway(gateway);
}

void IControlPointValueSubscriber::ChangeGateway(IControlPointValueUpdateGateway* gateway, bool wantsBatchEndings) {
  IControlPointValueUpdateGateway* old = GetRegisteredGateway();
  if (gateway == old) return;
  if (old) old->UnregisterSubscriber(this);
  // Stored before registering, so a call back from RegisterSubscriber already finds the new
  // gateway through GetGateway.
  SetRegisteredGateway(gateway);
  if (gateway) gateway->RegisterSubscriber(this, wantsBatchEndings);
}

}  // namespace orvacommon
