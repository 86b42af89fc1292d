/*
 * Keeps a subscriber and its automation gateway in step and supplies the default callbacks. The
 * base class stores the one gateway pointer, and the methods here read and write it as an
 * automation gateway. Changing gateways unregisters, stores and registers in that order, while
 * destruction unregisters and clears.
 */
#include "automation/IAutomationSubscriber.h"

#include "automation/IAutomationUpdateGateway.h"
#include "automation/NullAutomationUpdateGateway.h"

namespace orvacommon {

// By now the derived parts are gone, so a callback made while unregistering reaches the versions
// in this class, not a subclass's override.
IAutomationSubscriber::~IAutomationSubscriber() {
  if (IAutomationUpdateGateway* gateway = GetRegisteredAutomationGateway()) {
    gateway->UnregisterAutomationSubscriber(this);
    SetRegisteredAutomationGateway(nullptr);
  }
}

zorbel::status_t IAutomationSubscriber::ServerMessageReceived(const zorbel::MessageRef& message) {
  return TaggedMessageReceived(message);
}

zorbel::status_t IAutomationSubscriber::TaggedMessageReceived(const zorbel::MessageRef& /*message*/) {
  return zorbel::kUnimplemented;
}

void IAutomationSubscriber::AutomationUpdateBatchBeginning() {}

void IAutomationSubscriber::AutomationEntryUpdated(const zorbel::String& /*path*/,
                                                   const zorbel::MessageRef& /*entry*/) {}

void IAutomationSubscriber::RequestedAutomationDataReceived(const zorbel::String& /*requestKey*/,
                                                            const zorbel::MessageRef& /*result*/) {}

void IAutomationSubscriber::AutomationUpdateBatchEnding() {}

void IAutomationSubscriber::AutomationGatewayConnectionStateChanged() {}

// Clears the pointer without unregistering, as the gateway has already let go. An override must
// clear it too, or the destructor would later call a gateway that may no longer exist.
void IAutomationSubscriber::AutomationGatewayDetached() { SetRegisteredAutomationGateway(nullptr); }

void IAutomationSubscriber::OrderedIndexCleared(const zorbel::String& /*path*/) {}

void IAutomationSubscriber::OrderedIndexEntryInserted(const zorbel::String& /*path*/, zorbel::uint32 /*position*/,
                                                      const zorbel::String& /*key*/) {}

void IAutomationSubscriber::OrderedIndexEntryRemoved(const zorbel::String& /*path*/, zorbel::uint32 /*position*/,
                                                     const zorbel::String& /*key*/) {}

void IAutomationSubscriber::AutomationPingReplyReceived(const zorbel::String& /*tag*/) {}

void IAutomationSubscriber::NamedMessageReceived(const zorbel::MessageRef& /*message*/) {}

IAutomationUpdateGateway* IAutomationSubscriber::GetRegisteredAutomationGateway() const {
  // Only SetRegisteredAutomationGateway stores the pointer, always from an automation gateway.
  return static_cast<IAutomationUpdateGateway*>(GetUpdateGateway());
}

// For callers that want to send without a null check. Code that must know whether a gateway is set
// uses GetRegisteredAutomationGateway instead.
IAutomationUpdateGateway* IAutomationSubscriber::GetAutomationGateway() const {
  IAutomationUpdateGateway* gateway = GetRegisteredAutomationGateway();
  return gateway ? gateway : GetNullAutomationUpdateGateway();
}

void IAutomationSubscriber::SetRegisteredAutomationGateway(IAutomationUpdateGateway* gateway) {
  SetUpdateGateway(gateway);
}

void IAutomationSubscriber::ChangeAutomationGateway(IAutomationUpdateGateway* gateway) {
  IAutomationUpdateGateway* old = GetRegisteredAutomationGateway();
  // Going on with the same gateway would unregister first and so drop the subscriptions it holds
  // for this subscriber.
  if (gateway == old) return;
  if (old) old->UnregisterAutomationSubscriber(this);
  // Stored before registering, so that a callback made during registration already finds the new
  // gateway.
  SetRegisteredAutomationGateway(gateway);
  if (gateway) gateway->RegisterAutomationSubscriber(this);
}

}  // namespace orvacommon
