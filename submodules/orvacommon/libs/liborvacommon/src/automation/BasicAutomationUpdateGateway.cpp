/*
 * Shares one upstream gateway among many registered subscribers, to which this object itself is
 * the subscriber. Subscriptions to the same pattern go up as one, with a filter that admits what
 * any of them wants, while mPathSubscriptions keeps them apart in order of arrival and a record
 * per subscriber holds its own patterns. Registration comes first: subscribing and setting a name
 * filter are refused without it. While mConnected is false, subscriptions and name patterns are
 * only stored and go up at the next connection, whereas requests, pings and server messages fail.
 */
#include "automation/BasicAutomationUpdateGateway.h"

#include <new>

#include "automation/AutomationProtocol.h"
#include "automation/AutomationSubscriberTags.h"
#include "automation/NullAutomationUpdateGateway.h"
#include "regex/MinimumThresholdQueryFilter.h"
#include "syslog/SysLog.h"
#include "util/HashtableIterator.h"

namespace orvacommon {

using zorbel::ConstQueryFilterRef;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;

namespace {

/** A pattern the connection could not subscribe again stays held locally and is asked again at
 *  the next connection; the line only helps debugging. */
const char* const kResubscribeFailedFormat = "BasicAutomationUpdateGateway:  Couldn't subscribe [%s] again! [%s]\n";

/** Patterns are kept without one leading "/", as the matcher keeps them, so that the pattern
 *  table and the matchers always name a subscription by the same text. */
String WithoutLeadingSlash(const String& pattern) { return pattern.StartsWith('/') ? pattern.Substring(1) : pattern; }

/** The same filter object, or both none. */
bool IsSameFilter(const ConstQueryFilterRef& a, const ConstQueryFilterRef& b) { return a() == b(); }

}  // namespace

// The gateway starts as not connected, whatever state the upstream is in.
// AutomationGatewayConnectionStateChanged has to run before anything stored here is sent up.
BasicAutomationUpdateGateway::BasicAutomationUpdateGateway(IAccessPolicyProvider* policy,
                                                           IAutomationUpdateGateway* upstream,
                                                           zorbel::uint8 commandSetFlag)
    : ProxyAutomationUpdateGateway(upstream, zorbel::kUnimplemented),
      mPolicy(policy),
      mCommandSetFlag(commandSetFlag),
      mConnected(false) {}

// Passing false to ReleaseSubscribers means that subscribers are unlinked here without their
// AutomationGatewayDetached being called; Detach is the way that tells them.
BasicAutomationUpdateGateway::~BasicAutomationUpdateGateway() {
  // Locally only: the upstream learns of it when this gateway's subscriber part leaves it.
  for (auto it = mSubscribers.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry()) it.GetValue().Reset();
  mBatchMembers.Clear();
  mPathSubscriptions.Clear();
  // A subscriber still registered would otherwise keep a pointer to a gateway that is gone.
  ReleaseSubscribers(false);
  mPendingRequests.Clear();
  mNamePatterns.Clear();
  mDeliveryRestriction.Clear();
}

// Without a policy every operation is allowed.
bool BasicAutomationUpdateGateway::IsAccessAllowed(const char* operation) const {
  return mPolicy ? mPolicy->IsAccessAllowed(operation) : true;
}

// Null has two meanings here: the subscriber is not registered, or it is registered but has no
// record because it holds no subscription. Callers that must tell them apart ask
// IsAutomationSubscriberRegistered as well.
BasicAutomationUpdateGateway::BasicSubscriberInfo* BasicAutomationUpdateGateway::FindRecord(
    IAutomationSubscriber* subscriber) const {
  const BasicSubscriberInfoRef* slot = mSubscribers.FindValue(subscriber);
  return slot ? (*slot)() : nullptr;
}

const BasicAutomationUpdateGateway::BasicSubscriberInfo* BasicAutomationUpdateGateway::GetSubscriberInfo(
    IAutomationSubscriber* subscriber) const {
  return FindRecord(subscriber);
}

// ======== Registration ===========================================================================

bool BasicAutomationUpdateGateway::IsAutomationSubscriberRegistered(IAutomationSubscriber* subscriber) const {
  return (subscriber != nullptr) && mSubscribers.ContainsKey(subscriber);
}

// Registers with an empty record slot; the record itself is made by the first subscription. A
// second registration changes nothing, so an existing record survives it.
void BasicAutomationUpdateGateway::RegisterAutomationSubscriber(IAutomationSubscriber* subscriber) {
  if ((subscriber == nullptr) || mSubscribers.ContainsKey(subscriber)) return;
  if (mSubscribers.Put(subscriber, BasicSubscriberInfoRef()).IsError()) ZWARN_OUT_OF_MEMORY;
}

void BasicAutomationUpdateGateway::UnregisterAutomationSubscriber(IAutomationSubscriber* subscriber) {
  // This also keeps null from reaching RemoveAllAutomationSubscriptions, where null means the
  // subscriptions of everyone. The subscriptions must go while the subscriber is still in
  // mSubscribers, since that method does nothing for one that is not registered.
  if (!IsAutomationSubscriberRegistered(subscriber)) return;
  (void)RemoveAllAutomationSubscriptions(subscriber);
  (void)mBatchMembers.Remove(subscriber);
  (void)mSubscribers.Remove(subscriber);
  // Its requests stay open upstream; their replies find no one and are dropped.
  (void)mPendingRequests.Remove(subscriber);
  // The shorter list goes up only if the subscriber had a name pattern to lose.
  if (mNamePatterns.Remove(subscriber).IsOK()) (void)SendNamedMessagePatterns();
}

// Takes the first key afresh on each pass instead of iterating, because the callback may change
// the table.
void BasicAutomationUpdateGateway::ReleaseSubscribers(bool tell) {
  while (mSubscribers.HasItems()) {
    // The key is copied and removed before the callback, so a subscriber that unregisters itself
    // from there is no longer found and the call returns at once.
    IAutomationSubscriber* subscriber = *mSubscribers.GetFirstKey();
    (void)mSubscribers.Remove(subscriber);
    if (tell) subscriber->AutomationGatewayDetached();
    // The link is cleared only if it still points here; the callback may already have attached the
    // subscriber to another gateway.
    if (subscriber->GetRegisteredAutomationGateway() == this) subscriber->SetRegisteredAutomationGateway(nullptr);
  }
}

// ======== Subscriptions ==========================================================================

status_t BasicAutomationUpdateGateway::AddAutomationSubscription(const String& pathPattern,
                                                                 const ConstQueryFilterRef& filter,
                                                                 IAutomationSubscriber* subscriber, bool quietly) {
  if (!IsAutomationSubscriberRegistered(subscriber)) return zorbel::kBadArgument;
  const String pattern = WithoutLeadingSlash(pathPattern);
  if (pattern.IsEmpty()) return zorbel::kBadArgument;  // would subscribe to nothing, or to the root

  // The subscription enters the pattern's queue before the record is made and before anything goes
  // up, because SendUpstreamSubscription builds the source and the merged filter from that queue.
  // Each later failure therefore has to take it out again.
  SubscriptionQueue* queue = mPathSubscriptions.GetOrPut(pattern);
  if (queue == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  const SubscriberAndQueryFilter added(subscriber, filter, quietly);
  if (queue->AddTail(added).IsError()) {
    // The queue may have been created just above; an empty one must not stay, as the table would
    // then name a pattern nobody wants.
    if (queue->IsEmpty()) (void)mPathSubscriptions.Remove(pattern);
    return zorbel::kOutOfMemory;
  }

  // The slot exists, since registration was checked above. A null record in it marks a subscriber
  // without subscriptions so far.
  BasicSubscriberInfoRef* slot = mSubscribers.FindValue(subscriber);
  if ((*slot)() == nullptr) {
    BasicSubscriberInfoRef record(new (std::nothrow) BasicSubscriberInfo);
    if (record()) {
      *slot = record;  // in place: the registration order stays
      // A subscriber hears the state first, so that it knows what the coming entries mean.
      if (mConnected) subscriber->AutomationGatewayConnectionStateChanged();
    }
  }

  // The callback above may have changed any of the tables.
  status_t result;
  // Looked up anew instead of through slot, which the callback may have made invalid. A subscriber
  // that unregistered itself meanwhile gets kBadArgument, and one without a record gets
  // kOutOfMemory.
  BasicSubscriberInfo* record = FindRecord(subscriber);
  if (!IsAutomationSubscriberRegistered(subscriber)) {
    result = zorbel::kBadArgument;
  } else if (record == nullptr) {
    result = zorbel::kOutOfMemory;
  } else {
    // The local matcher learns the pattern before the upstream does, so entries that arrive during
    // the upstream call can already be matched. Without a connection the local part is enough for
    // success.
    result = record->AddPathPattern(pattern, filter);
    if (result.IsOK() && mConnected) result = SendUpstreamSubscription(pattern, subscriber, quietly);
  }
  if (result.IsOK()) return zorbel::kOK;
  UndoAddedSubscription(pattern, added);
  return result;
}

// Works from the tail, so that of several equal subscriptions the latest goes. The queue is looked
// up by pattern because a callback may have removed it since the subscription was added.
void BasicAutomationUpdateGateway::UndoAddedSubscription(const String& pattern, const SubscriberAndQueryFilter& added) {
  DropRecordIfEmpty(added.subscriber);
  SubscriptionQueue* queue = mPathSubscriptions.FindValue(pattern);
  if (queue == nullptr) return;
  for (uint32 i = queue->GetNumItems(); i-- > 0;) {
    if ((*queue)[i] == added) {
      (void)queue->RemoveItemAt(i);
      break;
    }
  }
  if (queue->IsEmpty()) (void)mPathSubscriptions.Remove(pattern);
}

// Frees the record but leaves the subscriber registered. Its next subscription makes a new record
// and, when connected, announces the connection state to it again.
void BasicAutomationUpdateGateway::DropRecordIfEmpty(IAutomationSubscriber* subscriber) {
  BasicSubscriberInfoRef* slot = mSubscribers.FindValue(subscriber);
  if (slot && (*slot)() && ((*slot)()->GetNumPatterns() == 0)) slot->Reset();
}

status_t BasicAutomationUpdateGateway::RemoveAutomationSubscription(const String& pathPattern,
                                                                    const ConstQueryFilterRef& filter,
                                                                    IAutomationSubscriber* subscriber) {
  // The same slash rule as when subscribing, so "/a/b" finds what was stored as "a/b". A pattern
  // nobody holds counts as success, while a held pattern without this subscriber and this very
  // filter object gives kDataNotFound.
  const String pattern = WithoutLeadingSlash(pathPattern);
  SubscriptionQueue* queue = mPathSubscriptions.FindValue(pattern);
  if (queue == nullptr) return zorbel::kOK;
  uint32 i = 0;
  while ((i < queue->GetNumItems()) &&
         (((*queue)[i].subscriber != subscriber) || !IsSameFilter((*queue)[i].filter, filter)))
    i++;
  if (i == queue->GetNumItems()) return zorbel::kDataNotFound;
  (void)queue->RemoveItemAt(i);

  // With subscribers left, the pattern is subscribed again on behalf of the one that left: the
  // answer reaches only it, after its pattern is gone, and so tells it of every entry it loses.
  (void)SendUpstreamSubscription(pattern, subscriber, false);

  // Fetched again, because the upstream call may have changed the table and left the earlier
  // pointer invalid.
  queue = mPathSubscriptions.FindValue(pattern);
  if (queue && queue->IsEmpty()) (void)mPathSubscriptions.Remove(pattern);
  if (BasicSubscriberInfo* record = FindRecord(subscriber)) {
    (void)record->RemovePathPattern(pattern);
    DropRecordIfEmpty(subscriber);
  }
  return zorbel::kOK;
}

status_t BasicAutomationUpdateGateway::RemoveAllAutomationSubscriptions(IAutomationSubscriber* subscriber) {
  if (subscriber == nullptr) {
    // Null drops the subscriptions of all subscribers with a single call upstream. The records are
    // freed, but the subscribers stay registered.
    if (mConnected) (void)GetUpstreamOrNull()->RemoveAllAutomationSubscriptions(this);
    for (auto it = mSubscribers.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry()) it.GetValue().Reset();
    mBatchMembers.Clear();
    mPathSubscriptions.Clear();
    return zorbel::kOK;
  }
  if (!IsAutomationSubscriberRegistered(subscriber)) return zorbel::kOK;

  // The pairs are collected first: each removal changes the matcher being read.
  zorbel::Queue<String> patterns;
  // Two parallel queues: patterns[i] belongs to filters[i]. If either cannot grow, the method
  // returns before anything has been removed.
  zorbel::Queue<ConstQueryFilterRef> filters;
  if (const BasicSubscriberInfo* record = FindRecord(subscriber)) {
    for (auto it = record->GetEntries().GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry())
      if (patterns.AddTail(it.GetKey()).IsError() || filters.AddTail(it.GetValue().mFilter).IsError())
        return zorbel::kOutOfMemory;
  }

  BeginUndoGroup(nullptr);
  status_t result;
  for (uint32 i = patterns.GetNumItems(); i-- > 0;) {
    const status_t r = RemoveAutomationSubscription(patterns[i], filters[i], subscriber);
    // One failure does not stop the others; of several errors the last one met is returned.
    if (r.IsError()) result = r;
  }
  // Subscriptions the matcher no longer names (one pattern subscribed twice, with two filters or
  // the same one) go too, so that nothing of the subscriber stays subscribed upstream. Each pass
  // removes one element, so the loop ends.
  String pattern;
  ConstQueryFilterRef filter;
  while (FindSubscription(subscriber, pattern, filter)) {
    const status_t r = RemoveAutomationSubscription(pattern, filter, subscriber);
    if (r.IsError()) {
      result = r;
      // Leaves the loop and not the method, so that EndUndoGroup still closes the group opened
      // above.
      break;
    }
  }
  EndUndoGroup(nullptr);
  return result;
}

// Answers the first subscription found, as copies. The caller removes it right away, which may
// delete the table entry that the pattern and filter came from.
bool BasicAutomationUpdateGateway::FindSubscription(IAutomationSubscriber* subscriber, String& retPattern,
                                                    ConstQueryFilterRef& retFilter) const {
  for (auto it = mPathSubscriptions.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const SubscriptionQueue& queue = it.GetValue();
    for (uint32 i = 0; i < queue.GetNumItems(); i++) {
      if (queue[i].subscriber != subscriber) continue;
      retPattern = it.GetKey();
      retFilter = queue[i].filter;
      return true;
    }
  }
  return false;
}

status_t BasicAutomationUpdateGateway::SendUpstreamSubscription(const String& pattern, IAutomationSubscriber* source,
                                                                bool quietly) {
  IAutomationUpdateGateway* upstream = GetUpstreamOrNull();
  const SubscriptionQueue* queue = mPathSubscriptions.FindValue(pattern);
  // The caller changes the queue first, and this method then brings the upstream in line with it:
  // no subscriber left means unsubscribe, otherwise the pattern is subscribed again with the
  // current merged filter.
  if ((queue == nullptr) || queue->IsEmpty())
    return upstream->RemoveAutomationSubscription(pattern, ConstQueryFilterRef(), this);

  String sources;
  // With a source, the subscription goes up on behalf of that subscriber alone. Without one, all
  // holders are named, latest first: subscriptions by S1 and then S2 give the id of S2, a comma
  // and the id of S1. A subscriber holding the pattern twice is named twice.
  if (source) {
    sources = GetSubscriberId(source);
  } else {
    for (uint32 i = queue->GetNumItems(); i-- > 0;) {
      if (sources.HasChars()) sources += ',';
      sources += GetSubscriberId((*queue)[i].subscriber);
    }
  }

  // The latest subscription's filter first; one subscription without filter means everything.
  ConstQueryFilterRef merged;
  zorbel::Ref<zorbel::OrQueryFilter> anyOf;
  for (uint32 i = queue->GetNumItems(); i-- > 0;) {
    const ConstQueryFilterRef& filter = (*queue)[i].filter;
    if (filter() == nullptr) {
      merged.Reset();
      break;
    }
    // A lone filter goes up unwrapped; the OrQueryFilter is made only when a second one turns up.
    if (merged() == nullptr) {
      merged = filter;
      continue;
    }
    if (anyOf() == nullptr) {
      zorbel::Ref<zorbel::OrQueryFilter> made(new (std::nothrow) zorbel::OrQueryFilter);
      if ((made() == nullptr) || made()->GetChildren().AddTail(merged).IsError()) {
        ZWARN_OUT_OF_MEMORY;
        continue;  // this element's filter is left out
      }
      anyOf = made;
      merged = anyOf;
    }
    if (anyOf()->GetChildren().AddTail(filter).IsError()) ZWARN_OUT_OF_MEMORY;
  }

  // The source belongs to the subscription that follows, so it must be set directly before it. The
  // null gateway is not given one.
  if (upstream != GetNullAutomationUpdateGateway()) upstream->SetSubscriptionSource(sources);
  return upstream->AddAutomationSubscription(pattern, merged, this, quietly);
}

// ======== Requests, uploads, pings ===============================================================

status_t BasicAutomationUpdateGateway::SendServerMessage(const MessageRef& message,
                                                         IUpdateGatewaySubscriber* subscriber) {
  if (!mConnected) return zorbel::kBadObject;
  if (message() == nullptr) return zorbel::kBadArgument;
  if (subscriber) {
    // The reply comes back to the automation subscriber whose id it carries.
    IAutomationSubscriber* automationSubscriber = dynamic_cast<IAutomationSubscriber*>(subscriber);
    if (automationSubscriber == nullptr) return zorbel::kBadArgument;
    // The tag is written into the caller's own Message, not into a copy, so the caller finds it
    // there afterwards.
    ZRETURN_ON_ERROR(message()->AddString(automationprotocol::kTagField, GetSubscriberId(automationSubscriber)));
  }
  return GetUpstreamOrNull()->SendServerMessage(message, static_cast<IAutomationSubscriber*>(this));
}

status_t BasicAutomationUpdateGateway::RequestAutomationData(const zorbel::Queue<String>& keyPatterns,
                                                             const zorbel::Queue<ConstQueryFilterRef>& filters,
                                                             const String& requestKey, uint32 maxDepth,
                                                             IAutomationSubscriber* subscriber) {
  if (subscriber == nullptr) return zorbel::kBadArgument;
  if (!mConnected) return zorbel::kBadObject;
  // The key is noted before the request goes up, so that it is already in the table should the
  // reply arrive during the call. A request that fails upstream is taken out again below.
  zorbel::Queue<String>* pending = mPendingRequests.GetOrPut(subscriber);
  if (pending == nullptr) return zorbel::kOutOfMemory;
  if (pending->AddTail(requestKey).IsError()) {
    if (pending->IsEmpty()) (void)mPendingRequests.Remove(subscriber);
    return zorbel::kOutOfMemory;
  }
  // The upstream sees this gateway as the requester. The caller's key travels behind its id: "k"
  // becomes sixteen letters followed by ":k", which keeps equal keys of two subscribers apart.
  const status_t result = GetUpstreamOrNull()->RequestAutomationData(
      keyPatterns, filters, MakeTaggedText(subscriber, requestKey), maxDepth, this);
  if (result.IsError()) (void)RemovePendingRequest(subscriber, requestKey, true);
  return result;
}

status_t BasicAutomationUpdateGateway::CancelAutomationDataRequest(const String& requestKey,
                                                                   IAutomationSubscriber* subscriber) {
  if (subscriber == nullptr) return zorbel::kBadArgument;
  if (!mConnected) return zorbel::kBadObject;
  // A key that is not pending stops here and nothing goes upstream. The tagged text sent below is
  // built just as in RequestAutomationData, so both calls name the same request.
  if (!RemovePendingRequest(subscriber, requestKey, false)) return zorbel::kDataNotFound;
  return GetUpstreamOrNull()->CancelAutomationDataRequest(MakeTaggedText(subscriber, requestKey), this);
}

// Removes one occurrence of the key, so a key requested twice stays pending once. The result tells
// whether it was pending at all.
bool BasicAutomationUpdateGateway::RemovePendingRequest(IAutomationSubscriber* subscriber, const String& requestKey,
                                                        bool dropEmptyQueue) {
  zorbel::Queue<String>* pending = mPendingRequests.FindValue(subscriber);
  if (pending == nullptr) return false;
  const zorbel::int32 index = pending->IndexOf(requestKey);
  if (index < 0) return false;
  (void)pending->RemoveItemAt(uint32(index));
  if (dropEmptyQueue && pending->IsEmpty()) (void)mPendingRequests.Remove(subscriber);
  return true;
}

status_t BasicAutomationUpdateGateway::UploadAutomationEntry(const String& path, const MessageRef& entry,
                                                             IAutomationSubscriber* uploader, uint32 uploadFlags,
                                                             const char* beforeKey, const char* copyKey) {
  if (uploadFlags & kUploadFlagSuppressReply) {
    // The server will not echo it: the other subscribers hear of it now, and the uploader counts
    // as told, so that a later removal reaches it.
    FanOutEntry(path, entry, uploader);
    if (BasicSubscriberInfo* record = FindRecord(uploader)) {
      // A null entry means that the path is removed, so the uploader no longer counts as knowing
      // it.
      if (entry()) {
        if (record->GetKnownEntries().Put(path, zorbel::Void()).IsError()) ZWARN_OUT_OF_MEMORY;
      } else {
        (void)record->GetKnownEntries().Remove(path);
      }
    }
  }
  // Here the uploader itself is passed up, unlike in requests and pings, which name this gateway.
  return GetUpstreamOrNull()->UploadAutomationEntry(path, entry, uploader, uploadFlags, beforeKey, copyKey);
}

status_t BasicAutomationUpdateGateway::PingAutomationServer(const String& tag, bool flag,
                                                            IAutomationSubscriber* subscriber) {
  if (!mConnected) return zorbel::kBadObject;
  // The subscriber is not checked: it need not be registered, and null gives the id of sixteen
  // 'A'.
  return GetUpstreamOrNull()->PingAutomationServer(MakeTaggedText(subscriber, tag), flag, this);
}

// ======== Named messages =========================================================================

status_t BasicAutomationUpdateGateway::SetNamedMessageFilter(const String& namePattern,
                                                             IAutomationSubscriber* subscriber) {
  if (!IsAutomationSubscriberRegistered(subscriber)) return zorbel::kBadArgument;
  const zorbel::StringMatcher* present = mNamePatterns.FindValue(subscriber);
  // Setting the pattern already held sends nothing. Neither does clearing when there is none,
  // because an absent pattern compares as the empty text.
  if (namePattern == (present ? present->GetPattern() : String())) return zorbel::kOK;
  if (namePattern.IsEmpty()) {
    (void)mNamePatterns.Remove(subscriber);
    return SendNamedMessagePatterns();
  }
  // A pattern that does not compile is refused, and the subscriber keeps the one it had.
  zorbel::StringMatcher matcher;
  ZRETURN_ON_ERROR(matcher.SetPattern(namePattern, true));
  zorbel::StringMatcher* slot = mNamePatterns.GetOrPut(subscriber);
  if (slot == nullptr) return zorbel::kOutOfMemory;
  // The swap happens only after the pattern compiled and a slot was obtained, so an earlier
  // failure leaves the table as it was.
  slot->SwapContents(matcher);
  return SendNamedMessagePatterns();
}

// Sends the union of all name patterns as one comma-separated list: "a*", "b*" and "a*" give
// "a*,b*". One "*" replaces the whole list, and no patterns at all give the empty text.
status_t BasicAutomationUpdateGateway::SendNamedMessagePatterns() {
  if (!mConnected) return zorbel::kOK;
  static constexpr char kEverything[] = "*";
  zorbel::Queue<String> collected;
  bool everything = false;
  for (auto it = mNamePatterns.GetIterator(); it.HasCurrentKey() && !everything; it.IterateToNextEntry()) {
    const String& pattern = it.GetValue().GetPattern();
    if (pattern == kEverything) {
      everything = true;
    } else if (pattern.HasChars() && !collected.Contains(pattern)) {
      ZRETURN_ON_ERROR(collected.AddTail(pattern));
    }
  }
  String list;
  if (everything) {
    list = kEverything;
  } else {
    for (uint32 i = 0; i < collected.GetNumItems(); i++) {
      if (i > 0) list += ',';
      // A backslash at the end of a pattern would stand right before the joining comma and could
      // be taken to escape it.
      list += collected[i].WithoutSuffix('\\');
    }
  }
  return GetUpstreamOrNull()->SetNamedMessageFilter(list, this);
}

// ======== Connection and detaching ===============================================================

void BasicAutomationUpdateGateway::AutomationGatewayConnectionStateChanged() {
  const IAutomationUpdateGateway* upstream = GetForwardingTarget();
  const bool connected = upstream ? upstream->IsConnected() : false;
  // Repeated notices of the same state end here; otherwise each would subscribe everything again
  // and tell all subscribers once more. mConnected is set before the work below because
  // SendNamedMessagePatterns and the subscribers' own calls depend on it.
  if (connected == mConnected) return;
  mConnected = connected;

  // The group spans the resubscribing, the subscribers' callbacks and the name patterns, so
  // whatever the subscribers send in answer falls into it too.
  BeginUndoGroup(nullptr);
  if (connected) {
    for (auto it = mPathSubscriptions.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry()) {
      bool quietly = true;
      const SubscriptionQueue& queue = it.GetValue();
      // The merged subscription is quiet only if all of its parts are: with true and false it is
      // sent as not quiet, so the subscriber that wants the present entries gets them.
      for (uint32 i = 0; i < queue.GetNumItems(); i++) quietly = quietly && queue[i].quietly;
      const status_t r = SendUpstreamSubscription(it.GetKey(), nullptr, quietly);
      if (r.IsError())
        ZLOG(zorbel::ZORBEL_LOG_DEBUG, kResubscribeFailedFormat, it.GetKey().GetChars(), r.GetText());
    }
  } else {
    (void)GetUpstreamOrNull()->RemoveAllAutomationSubscriptions(this);
    // Open requests do not outlive the connection, and unlike subscriptions they are not sent
    // again; a subscriber that still wants the data has to ask anew.
    mPendingRequests.Clear();
  }
  for (auto it = mSubscribers.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry())
    it.GetKey()->AutomationGatewayConnectionStateChanged();
  (void)SendNamedMessagePatterns();
  EndUndoGroup(nullptr);
}

// The qualified name calls this class's version directly, even if a derived class overrides
// AutomationGatewayDetached.
void BasicAutomationUpdateGateway::Detach() { BasicAutomationUpdateGateway::AutomationGatewayDetached(); }

void BasicAutomationUpdateGateway::AutomationGatewayDetached() {
  // Subscribers are told first, and the tables are cleared afterwards, which also removes anything
  // a callback put into them.
  ReleaseSubscribers(true);
  mNamePatterns.Clear();
  mBatchMembers.Clear();
  mPathSubscriptions.Clear();
  mPendingRequests.Clear();
  if (IAutomationUpdateGateway* upstream = GetRegisteredAutomationGateway()) {
    // The link is cleared before the upstream is called, so code that runs during the
    // unregistering finds this gateway already detached.
    SetRegisteredAutomationGateway(nullptr);
    upstream->UnregisterAutomationSubscriber(this);
  }
}

}  // namespace orvacommon
