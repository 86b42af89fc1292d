/*
 * Hands gateway operations to a target gateway that can be replaced at run time. The target is not
 * stored here but is the gateway pointer of the subscriber part, so registration and forwarding
 * share one pointer. Operations look the target up through GetForwardingTarget on each call and
 * fall back to mDefaultStatus, false, 0 or doing nothing when it returns null. Callers'
 * subscribers are handed through as they are, so the target deals with them directly, and the
 * proxy keeps no list of them.
 */
#include "automation/ProxyAutomationUpdateGateway.h"

#include "automation/NullAutomationUpdateGateway.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::String;

ProxyAutomationUpdateGateway::ProxyAutomationUpdateGateway(IAutomationUpdateGateway* target, status_t defaultStatus)
    : mDefaultStatus(defaultStatus) {
  // The pointer is set before registering, so the subscriber part already knows its gateway should
  // the target call back at once.
  SetRegisteredAutomationGateway(target);
  if (target) target->RegisterAutomationSubscriber(this);
}

ProxyAutomationUpdateGateway::~ProxyAutomationUpdateGateway() {
  // Takes the registered gateway rather than the forwarding target, matching the constructor,
  // which registers with whatever target it is given. For the null gateway the unregistering does
  // nothing.
  if (IAutomationUpdateGateway* target = GetRegisteredAutomationGateway()) {
    target->UnregisterAutomationSubscriber(this);
    // Cleared so that nothing running later in the destruction finds the old target.
    SetRegisteredAutomationGateway(nullptr);
  }
}

void ProxyAutomationUpdateGateway::SetUpstreamGateway(IAutomationUpdateGateway* gateway) {
  // The subscriber part does the work, because its gateway pointer is the target; there is no
  // second pointer to keep in step.
  ChangeAutomationGateway(gateway);
}

IAutomationUpdateGateway* ProxyAutomationUpdateGateway::GetForwardingTarget() const {
  IAutomationUpdateGateway* target = GetRegisteredAutomationGateway();
  // Without this test a proxy on the null gateway would return that gateway's kUnimplemented
  // instead of its own mDefaultStatus. Just the null gateway is singled out: another proxy that
  // has no target counts as a real one and answers with its own default. In the null gateway
  // itself the target is null, so its calls end here and cannot loop.
  return (target == GetNullAutomationUpdateGateway()) ? nullptr : target;
}

IAutomationUpdateGateway* ProxyAutomationUpdateGateway::GetUpstreamOrNull() const {
  IAutomationUpdateGateway* target = GetForwardingTarget();
  // A status operation called on this result without a real target answers kUnimplemented,
  // whatever mDefaultStatus is.
  return target ? target : GetNullAutomationUpdateGateway();
}

void ProxyAutomationUpdateGateway::BeginUndoGroup(const char* title) {
  // The target is looked up anew on each call, so the beginning and the end of a group reach the
  // same gateway only if the target is not replaced in between.
  if (IAutomationUpdateGateway* t = GetForwardingTarget()) t->BeginUndoGroup(title);
}

void ProxyAutomationUpdateGateway::EndUndoGroup(const char* title) {
  if (IAutomationUpdateGateway* t = GetForwardingTarget()) t->EndUndoGroup(title);
}

status_t ProxyAutomationUpdateGateway::SendServerMessage(const zorbel::MessageRef& message,
                                                         IUpdateGatewaySubscriber* subscriber) {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  // The target's own status is returned unchanged, errors included; mDefaultStatus stands only for
  // the lack of a target.
  return t ? t->SendServerMessage(message, subscriber) : mDefaultStatus;
}

void ProxyAutomationUpdateGateway::Detach() {
  // Detaches the target, not the proxy: the pointer to the target is not touched here.
  if (IAutomationUpdateGateway* t = GetForwardingTarget()) t->Detach();
}

bool ProxyAutomationUpdateGateway::IsConnected() const {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  return t ? t->IsConnected() : false;
}

status_t ProxyAutomationUpdateGateway::AddAutomationSubscription(const String& pathPattern,
                                                                 const zorbel::ConstQueryFilterRef& filter,
                                                                 IAutomationSubscriber* subscriber, bool quietly) {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  // Returns before the subscription source is passed on, so without a target nothing but the
  // status results from the call.
  if (t == nullptr) return mDefaultStatus;
  // The source written into this gateway belongs to this very call: it travels with it.
  t->SetSubscriptionSource(GetSubscriptionSource());
  return t->AddAutomationSubscription(pathPattern, filter, subscriber, quietly);
}

status_t ProxyAutomationUpdateGateway::RemoveAutomationSubscription(const String& pathPattern,
                                                                    const zorbel::ConstQueryFilterRef& filter,
                                                                    IAutomationSubscriber* subscriber) {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  // Unlike adding, removing passes no source along; pattern, filter and subscriber are all the
  // target gets.
  return t ? t->RemoveAutomationSubscription(pathPattern, filter, subscriber) : mDefaultStatus;
}

status_t ProxyAutomationUpdateGateway::RemoveAllAutomationSubscriptions(IAutomationSubscriber* subscriber) {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  return t ? t->RemoveAllAutomationSubscriptions(subscriber) : mDefaultStatus;
}

status_t ProxyAutomationUpdateGateway::RemoveAutomationData(const String& pathPattern,
                                                            const zorbel::ConstQueryFilterRef& filter) {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  return t ? t->RemoveAutomationData(pathPattern, filter) : mDefaultStatus;
}

status_t ProxyAutomationUpdateGateway::RequestAutomationData(const zorbel::Queue<String>& keyPatterns,
                                                             const zorbel::Queue<zorbel::ConstQueryFilterRef>& filters,
                                                             const String& requestKey, zorbel::uint32 maxDepth,
                                                             IAutomationSubscriber* subscriber) {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  // The two queues go on by reference and their lengths are not compared here; pairing patterns
  // with filters is left to the target.
  return t ? t->RequestAutomationData(keyPatterns, filters, requestKey, maxDepth, subscriber) : mDefaultStatus;
}

status_t ProxyAutomationUpdateGateway::CancelAutomationDataRequest(const String& requestKey,
                                                                   IAutomationSubscriber* subscriber) {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  // Goes to the present target, even if the request was made through an earlier one.
  return t ? t->CancelAutomationDataRequest(requestKey, subscriber) : mDefaultStatus;
}

status_t ProxyAutomationUpdateGateway::SendCueProjectMessage(const String& fieldName,
                                                             const zorbel::MessageRef& message) {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  return t ? t->SendCueProjectMessage(fieldName, message) : mDefaultStatus;
}

status_t ProxyAutomationUpdateGateway::UploadAutomationEntry(const String& path, const zorbel::MessageRef& entry,
                                                             IAutomationSubscriber* uploader,
                                                             zorbel::uint32 uploadFlags, const char* beforeKey,
                                                             const char* copyKey) {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  // beforeKey and copyKey are passed on as raw pointers without being read, so a null arrives at
  // the target as null.
  return t ? t->UploadAutomationEntry(path, entry, uploader, uploadFlags, beforeKey, copyKey) : mDefaultStatus;
}

status_t ProxyAutomationUpdateGateway::RemoveAutomationEntries(const String& keyPattern,
                                                               const zorbel::ConstQueryFilterRef& filter) {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  return t ? t->RemoveAutomationEntries(keyPattern, filter) : mDefaultStatus;
}

status_t ProxyAutomationUpdateGateway::SendCueProjectKeyMessage(const zorbel::MessageRef& message) {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  return t ? t->SendCueProjectKeyMessage(message) : mDefaultStatus;
}

status_t ProxyAutomationUpdateGateway::MoveOrderedIndexEntry(const String& entryPath, const char* beforeKey) {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  // beforeKey is not read here either; what a null means is up to the target.
  return t ? t->MoveOrderedIndexEntry(entryPath, beforeKey) : mDefaultStatus;
}

status_t ProxyAutomationUpdateGateway::PingAutomationServer(const String& tag, bool flag,
                                                            IAutomationSubscriber* subscriber) {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  // The tag goes on as given, together with the caller's subscriber and not this proxy.
  return t ? t->PingAutomationServer(tag, flag, subscriber) : mDefaultStatus;
}

status_t ProxyAutomationUpdateGateway::SetNamedMessageFilter(const String& namePattern,
                                                             IAutomationSubscriber* subscriber) {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  return t ? t->SetNamedMessageFilter(namePattern, subscriber) : mDefaultStatus;
}

zorbel::uint32 ProxyAutomationUpdateGateway::GetReceivedEntryCount() const {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  // The proxy has no counter of its own, so the number can jump when the target is replaced.
  return t ? t->GetReceivedEntryCount() : 0;
}

bool ProxyAutomationUpdateGateway::IsAutomationSubscriberRegistered(IAutomationSubscriber* subscriber) const {
  IAutomationUpdateGateway* t = GetForwardingTarget();
  // Asks the target because registrations are kept there. After a change of target the answer is
  // the new target's.
  return t ? t->IsAutomationSubscriberRegistered(subscriber) : false;
}

void ProxyAutomationUpdateGateway::RegisterAutomationSubscriber(IAutomationSubscriber* subscriber) {
  // Without a target the registration is dropped, not stored for later. As the proxy keeps no
  // list, it has none to carry over when SetUpstreamGateway installs another gateway.
  if (IAutomationUpdateGateway* t = GetForwardingTarget()) t->RegisterAutomationSubscriber(subscriber);
}

void ProxyAutomationUpdateGateway::UnregisterAutomationSubscriber(IAutomationSubscriber* subscriber) {
  // Reaches the present target only, so a subscriber should unregister before the target it
  // registered with is replaced.
  if (IAutomationUpdateGateway* t = GetForwardingTarget()) t->UnregisterAutomationSubscriber(subscriber);
}

}  // namespace orvacommon
