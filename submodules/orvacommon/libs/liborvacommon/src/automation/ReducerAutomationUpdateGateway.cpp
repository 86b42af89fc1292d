/*
 * Stands in for one subscriber towards an upstream gateway: subscription calls are checked against
 * the served subscriber and then made in this gateway's own name. The nest count decides where a
 * subscription change goes, straight upstream at zero, into the queue above it. Flush empties that
 * queue in order, when the outermost group closes and ahead of the messages, uploads, removals,
 * moves, data requests and pings passed on here. Request keys and ping tags go out tagged for the
 * subscriber, and the two reply methods use that tag to sort out what comes back.
 */
#include "automation/ReducerAutomationUpdateGateway.h"

#include "automation/AutomationSubscriberTags.h"
#include "automation/NullAutomationUpdateGateway.h"

namespace orvacommon {

using zorbel::ConstQueryFilterRef;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;

// Until a subscriber is registered IsServed is false for everybody: subscription changes get
// kBadArgument, while data requests and pings return kOK without going out.
ReducerAutomationUpdateGateway::ReducerAutomationUpdateGateway(IAutomationUpdateGateway* upstream)
    : ProxyAutomationSubscriber(upstream, nullptr), mUndoNestCount(0) {}

ReducerAutomationUpdateGateway::~ReducerAutomationUpdateGateway() {
  mQueuedRequests.Clear(true);
  // The served subscriber would otherwise keep a pointer to a gateway that is gone.
  IAutomationSubscriber* served = GetTargetSubscriber();
  // The pointer is compared first because the served subscriber may have moved to another gateway,
  // and its new pointer must then stay.
  if (served && (served->GetRegisteredAutomationGateway() == this)) served->SetRegisteredAutomationGateway(nullptr);
  SetTargetSubscriber(nullptr);
}

void ReducerAutomationUpdateGateway::SetUpstreamGateway(IAutomationUpdateGateway* upstream) {
  ChangeAutomationGateway(upstream);
}

// Looked up anew for each call, so a changed upstream takes effect at once, also for changes that
// were queued before it changed.
IAutomationUpdateGateway* ReducerAutomationUpdateGateway::GetUpstream() const {
  IAutomationUpdateGateway* upstream = GetRegisteredAutomationGateway();
  return upstream ? upstream : GetNullAutomationUpdateGateway();
}

// ======== Holding back and sending =================================================================

status_t ReducerAutomationUpdateGateway::QueueAdd(const String& path, const ConstQueryFilterRef& filter, bool quietly) {
  // Merged into a held-back subscription of the same pattern and filter object, but never across a
  // removal: what was removed after it must stay removed.
  for (uint32 i = mQueuedRequests.GetNumItems(); i-- > 0;) {
    SubscriptionEntry& entry = mQueuedRequests[i];
    // The walk starts at the newest entry, so the first removal met ends it. Add, remove, add of
    // one pattern stays three entries; without the break the last add would be folded into the
    // first, and the removal would then undo it.
    if (entry.kind != SubscriptionEntry::kAdd) break;
    if ((entry.path != path) || (entry.filter() != filter())) continue;
    const String& source = GetSubscriptionSource();
    if (source.HasChars()) {  // a request on no one's behalf adds no empty id to the list
      // Ids are joined in the order of asking: "x" held back and "y" merged in gives "x,y". A
      // repeated id is not looked for and appears twice.
      if (entry.subscriptionSource.HasChars()) entry.subscriptionSource += ',';
      entry.subscriptionSource += source;
    }
    if (!quietly) entry.quietly = false;
    return zorbel::kOK;
  }
  return mQueuedRequests.AddTail(
      SubscriptionEntry(path, GetSubscriptionSource(), filter, SubscriptionEntry::kAdd, quietly));
}

// Goes through the whole queue even after an error, so one refused change does not hold up the
// later ones. A failed change is not queued again.
status_t ReducerAutomationUpdateGateway::Flush() {
  if (mQueuedRequests.IsEmpty()) return zorbel::kOK;
  // Taken out first: whatever the upstream's answers cause is held back anew, not lost.
  zorbel::Queue<SubscriptionEntry> sending;
  sending.SwapContents(mQueuedRequests);
  IAutomationUpdateGateway* upstream = GetUpstream();
  IAutomationSubscriber* self = this;
  status_t result;
  for (uint32 i = 0; i < sending.GetNumItems(); i++) {
    const SubscriptionEntry& entry = sending[i];
    status_t r;
    switch (entry.kind) {
      case SubscriptionEntry::kAdd:
        // Each entry carries the source noted when it was asked for, which may differ from the
        // present one and from its neighbour's, so it is set before each add.
        if (upstream != GetNullAutomationUpdateGateway()) upstream->SetSubscriptionSource(entry.subscriptionSource);
        r = upstream->AddAutomationSubscription(entry.path, entry.filter, self, entry.quietly);
        break;
      case SubscriptionEntry::kRemove:
        r = upstream->RemoveAutomationSubscription(entry.path, entry.filter, self);
        break;
      case SubscriptionEntry::kRemoveAll: r = upstream->RemoveAllAutomationSubscriptions(self); break;
    }
    if (r.IsError()) result = r;
  }
  sending.Clear();
  // Only done when nothing was queued during the sending: the swap would otherwise move the new
  // entries into the local queue, which is gone after the return.
  if (mQueuedRequests.IsEmpty()) mQueuedRequests.SwapContents(sending);  // keeps the memory
  return result;
}

// ======== Undo groups ============================================================================

void ReducerAutomationUpdateGateway::BeginUndoGroup(const char* title) {
  // Nested groups are only counted, so the upstream sees one group under the outermost title.
  // Begin, Begin, End, End takes the count through 1, 2, 1, 0 and sends one begin at the first
  // call and one end at the last.
  if (mUndoNestCount++ == 0) GetUpstream()->BeginUndoGroup(title);
}

void ReducerAutomationUpdateGateway::EndUndoGroup(const char* title) {
  // Without this return the unsigned count would wrap from 0 to its largest value, and later
  // subscription changes would be held back.
  if (mUndoNestCount == 0) return;  // not opened here
  // The count is 0 before the flush starts, so a subscription change made while the queue is being
  // sent goes straight upstream.
  if (--mUndoNestCount > 0) return;
  (void)Flush();  // a failure here has no caller to go to
  // Comes after the flush so that the held-back changes still fall inside the upstream's group.
  GetUpstream()->EndUndoGroup(title);
}

// ======== Subscriptions ==========================================================================

status_t ReducerAutomationUpdateGateway::AddAutomationSubscription(const String& pathPattern,
                                                                   const ConstQueryFilterRef& filter,
                                                                   IAutomationSubscriber* subscriber, bool quietly) {
  // The subscription is made under this gateway's name, so one taken for a stranger would bring
  // its updates to the served subscriber.
  if (!IsServed(subscriber)) return zorbel::kBadArgument;
  if (mUndoNestCount > 0) return QueueAdd(pathPattern, filter, quietly);
  IAutomationUpdateGateway* upstream = GetUpstream();
  if (upstream != GetNullAutomationUpdateGateway()) upstream->SetSubscriptionSource(GetSubscriptionSource());
  return upstream->AddAutomationSubscription(pathPattern, filter, this, quietly);
}

status_t ReducerAutomationUpdateGateway::RemoveAutomationSubscription(const String& pathPattern,
                                                                      const ConstQueryFilterRef& filter,
                                                                      IAutomationSubscriber* subscriber) {
  if (!IsServed(subscriber)) return zorbel::kBadArgument;
  // Outside a group nothing waits in the queue, so the removal needs no flush ahead of it.
  if (mUndoNestCount == 0) return GetUpstream()->RemoveAutomationSubscription(pathPattern, filter, this);
  // Queued even when an add of the same pattern waits ahead of it. The two are not cancelled
  // against each other, because the upstream may hold that subscription from before the group.
  return mQueuedRequests.AddTail(SubscriptionEntry(pathPattern, String(), filter, SubscriptionEntry::kRemove, true));
}

status_t ReducerAutomationUpdateGateway::RemoveAllAutomationSubscriptions(IAutomationSubscriber* subscriber) {
  if (!IsServed(subscriber)) return zorbel::kBadArgument;
  if (mUndoNestCount == 0) return GetUpstream()->RemoveAllAutomationSubscriptions(this);
  mQueuedRequests.Clear();  // the removal of everything makes them moot
  // The removal itself must still go out, for the subscriptions the upstream already had when the
  // group began.
  return mQueuedRequests.AddTail(
      SubscriptionEntry(String(), String(), ConstQueryFilterRef(), SubscriptionEntry::kRemoveAll, true));
}

// ======== Everything else: held-back subscription changes go first ===============================

status_t ReducerAutomationUpdateGateway::SendServerMessage(const MessageRef& message,
                                                           IUpdateGatewaySubscriber* subscriber) {
  // A failed flush ends the call with its error, here and in the methods below, and the request
  // itself is then not sent.
  ZRETURN_ON_ERROR(Flush());
  return GetUpstream()->SendServerMessage(message, subscriber);
}

status_t ReducerAutomationUpdateGateway::RemoveAutomationData(const String& pathPattern,
                                                              const ConstQueryFilterRef& filter) {
  ZRETURN_ON_ERROR(Flush());
  return GetUpstream()->RemoveAutomationData(pathPattern, filter);
}

status_t ReducerAutomationUpdateGateway::RequestAutomationData(const zorbel::Queue<String>& keyPatterns,
                                                               const zorbel::Queue<ConstQueryFilterRef>& filters,
                                                               const String& requestKey, uint32 maxDepth,
                                                               IAutomationSubscriber* subscriber) {
  // A request for anyone but the served subscriber is dropped with kOK, so the status does not
  // tell the caller that no reply will come.
  if (!IsServed(subscriber)) return zorbel::kOK;
  ZRETURN_ON_ERROR(Flush());
  // The upstream sees this gateway as the one asking; the tag on the key is what lets
  // RequestedAutomationDataReceived tell whose answer it is.
  return GetUpstream()->RequestAutomationData(keyPatterns, filters, MakeTaggedText(subscriber, requestKey), maxDepth,
                                              this);
}

status_t ReducerAutomationUpdateGateway::CancelAutomationDataRequest(const String& requestKey,
                                                                     IAutomationSubscriber* subscriber) {
  if (!IsServed(subscriber)) return zorbel::kOK;
  ZRETURN_ON_ERROR(Flush());
  // Tagged just as in RequestAutomationData, or the key would not match the one the request went
  // out with.
  return GetUpstream()->CancelAutomationDataRequest(MakeTaggedText(subscriber, requestKey), this);
}

status_t ReducerAutomationUpdateGateway::SendCueProjectMessage(const String& fieldName, const MessageRef& message) {
  ZRETURN_ON_ERROR(Flush());
  return GetUpstream()->SendCueProjectMessage(fieldName, message);
}

status_t ReducerAutomationUpdateGateway::UploadAutomationEntry(const String& path, const MessageRef& entry,
                                                               IAutomationSubscriber* uploader, uint32 uploadFlags,
                                                               const char* beforeKey, const char* copyKey) {
  ZRETURN_ON_ERROR(Flush());
  // The uploader is passed on as given, not replaced by this gateway as in the subscription calls.
  return GetUpstream()->UploadAutomationEntry(path, entry, uploader, uploadFlags, beforeKey, copyKey);
}

status_t ReducerAutomationUpdateGateway::RemoveAutomationEntries(const String& keyPattern,
                                                                 const ConstQueryFilterRef& filter) {
  ZRETURN_ON_ERROR(Flush());
  return GetUpstream()->RemoveAutomationEntries(keyPattern, filter);
}

status_t ReducerAutomationUpdateGateway::SendCueProjectKeyMessage(const MessageRef& message) {
  ZRETURN_ON_ERROR(Flush());
  return GetUpstream()->SendCueProjectKeyMessage(message);
}

status_t ReducerAutomationUpdateGateway::MoveOrderedIndexEntry(const String& entryPath, const char* beforeKey) {
  ZRETURN_ON_ERROR(Flush());
  return GetUpstream()->MoveOrderedIndexEntry(entryPath, beforeKey);
}

status_t ReducerAutomationUpdateGateway::PingAutomationServer(const String& tag, bool flag,
                                                              IAutomationSubscriber* subscriber) {
  if (!IsServed(subscriber)) return zorbel::kOK;
  ZRETURN_ON_ERROR(Flush());
  return GetUpstream()->PingAutomationServer(MakeTaggedText(subscriber, tag), flag, this);
}

status_t ReducerAutomationUpdateGateway::SetNamedMessageFilter(const String& namePattern,
                                                               IAutomationSubscriber* subscriber) {
  if (!IsServed(subscriber)) return zorbel::kOK;
  return GetUpstream()->SetNamedMessageFilter(namePattern, this);
}

// ======== Questions, registration, detaching =====================================================

bool ReducerAutomationUpdateGateway::IsConnected() const { return GetUpstream()->IsConnected(); }

uint32 ReducerAutomationUpdateGateway::GetReceivedEntryCount() const { return GetUpstream()->GetReceivedEntryCount(); }

bool ReducerAutomationUpdateGateway::IsAutomationSubscriberRegistered(IAutomationSubscriber* subscriber) const {
  return IsServed(subscriber);
}

void ReducerAutomationUpdateGateway::RegisterAutomationSubscriber(IAutomationSubscriber* subscriber) {
  // The present subscriber is taken out while it is still the target; later its removal would be
  // refused and its subscriptions would feed the new one. Registering the same subscriber again
  // therefore drops its subscriptions too.
  if (IAutomationSubscriber* served = GetTargetSubscriber()) UnregisterAutomationSubscriber(served);
  SetTargetSubscriber(subscriber);
}

void ReducerAutomationUpdateGateway::UnregisterAutomationSubscriber(IAutomationSubscriber* subscriber) {
  if (!IsServed(subscriber)) return;
  (void)RemoveAllAutomationSubscriptions(subscriber);
  // Cleared last, because RemoveAllAutomationSubscriptions checks the target. Inside a group that
  // removal is only queued, and Flush can send it without a target.
  SetTargetSubscriber(nullptr);
}

void ReducerAutomationUpdateGateway::Detach() {
  if (IAutomationUpdateGateway* upstream = GetRegisteredAutomationGateway()) {
    // Cleared before the upstream is told, so a call that comes back here during the unregistering
    // finds the null gateway.
    SetRegisteredAutomationGateway(nullptr);
    upstream->UnregisterAutomationSubscriber(this);
  }
  IAutomationSubscriber* served = GetTargetSubscriber();
  // Cleared before the notice, so a subscriber that registers again from inside it is not wiped
  // out afterwards.
  SetTargetSubscriber(nullptr);
  if (served) served->AutomationGatewayDetached();
}

// ======== Replies ================================================================================

void ReducerAutomationUpdateGateway::RequestedAutomationDataReceived(const String& requestKey,
                                                                     const MessageRef& result) {
  // Receives the key as the subscriber first gave it. With no target the reply is dropped.
  String callersKey;
  if (IsTaggedFor(requestKey, GetTargetSubscriber(), callersKey) && GetTargetSubscriber())
    ProxyAutomationSubscriber::RequestedAutomationDataReceived(callersKey, result);
}

void ReducerAutomationUpdateGateway::AutomationPingReplyReceived(const String& tag) {
  String callersTag;
  if (IsTaggedFor(tag, GetTargetSubscriber(), callersTag) && GetTargetSubscriber())
    ProxyAutomationSubscriber::AutomationPingReplyReceived(callersTag);
}

}  // namespace orvacommon
