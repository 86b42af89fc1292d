/*
 * Passes a gateway's callbacks on to one target subscriber and delays the batch beginning until
 * there is something to pass on. Data callbacks go through BeginBatchIfNeeded, which opens the
 * batch and returns the target to call; the ending closes the batch only if it was opened.
 * Connection changes and detaching go straight to the target. The target pointer and the batch
 * flag are all the state this class adds, and replacing the target resets the flag.
 */
#include "automation/ProxyAutomationSubscriber.h"

#include "automation/IAutomationUpdateGateway.h"

namespace orvacommon {

using zorbel::String;

ProxyAutomationSubscriber::ProxyAutomationSubscriber(IAutomationUpdateGateway* gateway, IAutomationSubscriber* target)
    : mTarget(target), mBatchBegun(false) {
  // The pointer is set before registering, so it is already in place should the gateway call back
  // at once.
  SetRegisteredAutomationGateway(gateway);
  if (gateway) gateway->RegisterAutomationSubscriber(this);
}

void ProxyAutomationSubscriber::SetTargetSubscriber(IAutomationSubscriber* target) {
  if (target == mTarget) return;
  mTarget = target;
  // The flag told of the old target's batch; once cleared, the next forwarded callback opens a
  // batch for the new target.
  mBatchBegun = false;
}

IAutomationSubscriber* ProxyAutomationSubscriber::BeginBatchIfNeeded() {
  IAutomationSubscriber* target = mTarget;
  if ((target != nullptr) && !mBatchBegun) {
    // Set before the call, so a callback forwarded from within the beginning does not start a
    // second one.
    mBatchBegun = true;
    target->AutomationUpdateBatchBeginning();
    // The beginning may have changed the target; the callback goes to the one that is now set.
    target = mTarget;
  }
  return target;
}

zorbel::status_t ProxyAutomationSubscriber::TaggedMessageReceived(const zorbel::MessageRef& message) {
  IAutomationSubscriber* target = BeginBatchIfNeeded();
  return target ? target->TaggedMessageReceived(message) : zorbel::kBadObject;
}

// Not passed on here, because at this point it is unknown whether the batch will bring anything
// for the target.
void ProxyAutomationSubscriber::AutomationUpdateBatchBeginning() {}

void ProxyAutomationSubscriber::AutomationEntryUpdated(const String& path, const zorbel::MessageRef& entry) {
  // The call must use the returned pointer, not a copy of mTarget taken earlier, because the
  // beginning may replace or clear the target.
  if (IAutomationSubscriber* target = BeginBatchIfNeeded()) target->AutomationEntryUpdated(path, entry);
}

void ProxyAutomationSubscriber::RequestedAutomationDataReceived(const String& requestKey,
                                                                const zorbel::MessageRef& result) {
  if (IAutomationSubscriber* target = BeginBatchIfNeeded()) target->RequestedAutomationDataReceived(requestKey, result);
}

void ProxyAutomationSubscriber::AutomationUpdateBatchEnding() {
  const bool begun = mBatchBegun;
  // Cleared before the target is called, so a callback forwarded during the ending opens a new
  // batch instead of joining the one being closed.
  mBatchBegun = false;
  if (begun && (mTarget != nullptr)) mTarget->AutomationUpdateBatchEnding();
}

void ProxyAutomationSubscriber::AutomationGatewayConnectionStateChanged() {
  if (mTarget) mTarget->AutomationGatewayConnectionStateChanged();
}

void ProxyAutomationSubscriber::AutomationGatewayDetached() {
  // Leaves mTarget and the batch flag alone, so an open batch still gets its ending afterwards.
  if (mTarget) mTarget->AutomationGatewayDetached();
}

void ProxyAutomationSubscriber::OrderedIndexCleared(const String& path) {
  if (IAutomationSubscriber* target = BeginBatchIfNeeded()) target->OrderedIndexCleared(path);
}

void ProxyAutomationSubscriber::OrderedIndexEntryInserted(const String& path, zorbel::uint32 position,
                                                          const String& key) {
  if (IAutomationSubscriber* target = BeginBatchIfNeeded()) target->OrderedIndexEntryInserted(path, position, key);
}

void ProxyAutomationSubscriber::OrderedIndexEntryRemoved(const String& path, zorbel::uint32 position,
                                                         const String& key) {
  if (IAutomationSubscriber* target = BeginBatchIfNeeded()) target->OrderedIndexEntryRemoved(path, position, key);
}

void ProxyAutomationSubscriber::AutomationPingReplyReceived(const String& tag) {
  if (IAutomationSubscriber* target = BeginBatchIfNeeded()) target->AutomationPingReplyReceived(tag);
}

void ProxyAutomationSubscriber::NamedMessageReceived(const zorbel::MessageRef& message) {
  if (IAutomationSubscriber* target = BeginBatchIfNeeded()) target->NamedMessageReceived(message);
}

}  // namespace orvacommon
