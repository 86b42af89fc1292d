// The hub's event patterns: each subscriber's holds with a count, one server subscription per
// pattern however many subscribers share it (asked by the first holder, dropped with the last),
// one compiled matcher per pattern, and the delivery of each reported event to every matching
// subscriber once.
#include <new>

#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "util/HashtableIterator.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

namespace {
/** The field of an event report that holds the event names, one string per event. */
const zorbel::String kEventNameField("evn");
}  // namespace

status_t BasicControlPointValueUpdateGateway::DecrementEventCount(SubscribedEventsTable& events,
                                                                  const zorbel::String& pattern) {
  uint32* count = events.GetTable().FindValue(pattern);
  if (count == nullptr) return zorbel::kDataNotFound;
  if (--*count == 0) (void)events.GetTable().Remove(pattern);
  return zorbel::kOK;
}

status_t BasicControlPointValueUpdateGateway::AddEventSubscription(const zorbel::String& pattern,
                                                                   IControlPointValueSubscriber* subscriber) {
  SubscriberTables* tables = mRegisteredSubscribersTable.FindValue(subscriber);
  if (tables == nullptr) {
    ZWARN_OUT_OF_MEMORY;  // the registration could not be made, or was never asked for
    return zorbel::kOutOfMemory;
  }
  if (tables->mSubscribedEvents() == nullptr) {
    SubscribedEventsTable* created = new (std::nothrow) SubscribedEventsTable;
    ZRETURN_OUT_OF_MEMORY_ON_NULL(created);
    tables->mSubscribedEvents.SetRef(created);
  }
  const zorbel::Ref<SubscribedEventsTable> events = tables->mSubscribedEvents;
  uint32* ownCount = events()->GetTable().GetOrPut(pattern, 0);
  if (ownCount == nullptr) return zorbel::kOutOfMemory;
  ++*ownCount;

  bool newMatcher = false;
  if (!mEventMatchersTable.ContainsKey(pattern)) {
    // Compiled once, when first held, and shared by every holder. A pattern that does not compile
    // is held all the same: its matcher matches nothing (or everything when negated).
    const zorbel::StringMatcherRef matcher(zorbel::GetStringMatcherPool().ObtainObject());
    if (matcher() == nullptr) ZWARN_OUT_OF_MEMORY;
    if (matcher() != nullptr) (void)matcher()->SetPattern(pattern, true);
    if (matcher() == nullptr || mEventMatchersTable.Put(pattern, matcher).IsError()) {
      (void)DecrementEventCount(*events(), pattern);
      return zorbel::kOutOfMemory;
    }
    newMatcher = true;
  }

  if (EventHolderTable* holders = mEventSubscribersTable.GetOrPut(pattern)) {
    const uint32 holdersBefore = holders->GetCount();
    if (uint32* count = holders->GetOrPut(subscriber, 0)) {
      if (holdersBefore > 0 || !mConnected) {
        ++*count;
        return zorbel::kOK;
      }
      // The first holder while connected: the server is asked for the pattern.
      const status_t asked = ProxyControlPointValueUpdateGateway::AddEventSubscription(pattern, nullptr);
      holders = mEventSubscribersTable.FindValue(pattern);  // looked up afresh after the call
      count = holders ? holders->FindValue(subscriber) : nullptr;
      if (asked.IsOK() && count != nullptr) {
        ++*count;
        return zorbel::kOK;
      }
      if (count != nullptr && *count == 0) (void)holders->Remove(subscriber);
    }
    if (holders != nullptr && holders->IsEmpty()) (void)mEventSubscribersTable.Remove(pattern);
  }
  // Everything of this call is undone, whatever the upstream answered.
  (void)DecrementEventCount(*events(), pattern);
  if (newMatcher) (void)mEventMatchersTable.Remove(pattern);
  return zorbel::kError;
}

status_t BasicControlPointValueUpdateGateway::RemoveEventSubscription(const zorbel::String& pattern,
                                                                      IControlPointValueSubscriber* subscriber) {
  SubscriberTables* tables = mRegisteredSubscribersTable.FindValue(subscriber);
  if (tables == nullptr || tables->mSubscribedEvents() == nullptr) return zorbel::kDataNotFound;
  ZRETURN_ON_ERROR(DecrementEventCount(*tables->mSubscribedEvents(), pattern));
  EventHolderTable* holders = mEventSubscribersTable.FindValue(pattern);
  uint32* count = holders ? holders->FindValue(subscriber) : nullptr;
  if (count == nullptr) return zorbel::kDataNotFound;
  if (--*count > 0) return zorbel::kOK;
  (void)holders->Remove(subscriber);
  if (holders->HasItems()) return zorbel::kOK;

  // The last holder left. The pattern may be a key of the tables it leaves now.
  const zorbel::String gone = pattern;
  (void)mEventSubscribersTable.Remove(gone);
  (void)mEventMatchersTable.Remove(gone);
  return mConnected ? ProxyControlPointValueUpdateGateway::RemoveEventSubscription(gone, nullptr) : zorbel::kOK;
}

status_t BasicControlPointValueUpdateGateway::RemoveAllEventSubscriptions(IControlPointValueSubscriber* subscriber) {
  BeginUndoGroup(nullptr);
  const status_t result =
      subscriber ? RemoveAllEventSubscriptionsOf(subscriber) : RemoveAllEventSubscriptionsOfEveryone();
  EndUndoGroup(nullptr);
  return result;
}

status_t BasicControlPointValueUpdateGateway::RemoveAllEventSubscriptionsOf(IControlPointValueSubscriber* subscriber) {
  const SubscriberTables* tables = mRegisteredSubscribersTable.FindValue(subscriber);
  if (tables == nullptr) return zorbel::kError;
  const zorbel::Ref<SubscribedEventsTable> events = tables->mSubscribedEvents;
  if (events() == nullptr) return zorbel::kOK;
  // In the order of first addition; a pattern held twice is taken twice, one hold per call.
  while (const zorbel::String* first = events()->GetTable().GetFirstKey()) {
    const zorbel::String pattern = *first;
    if (RemoveEventSubscription(pattern, subscriber).IsError()) return zorbel::kError;
  }
  return zorbel::kOK;
}

status_t BasicControlPointValueUpdateGateway::RemoveAllEventSubscriptionsOfEveryone() {
  while (EventHolderTable* holders = mEventSubscribersTable.GetFirstValue()) {
    IControlPointValueSubscriber* const* first = holders->GetFirstKey();
    if (first == nullptr) return zorbel::kError;
    const uint32 patternsBefore = mEventSubscribersTable.GetCount();
    IControlPointValueSubscriber* const holder = *first;
    if (RemoveAllEventSubscriptions(holder).IsError()) return zorbel::kError;
    // Tables that disagree would keep the same holder in front forever.
    EventHolderTable* now = mEventSubscribersTable.GetFirstValue();
    if (now != nullptr && mEventSubscribersTable.GetCount() == patternsBefore && now->GetFirstKey() != nullptr &&
        *now->GetFirstKey() == holder) {
      return zorbel::kError;
    }
  }
  return zorbel::kOK;
}

void BasicControlPointValueUpdateGateway::CollectEventRecipients(const char* name) {
  for (EventSubscribersTable::IteratorType it(mEventSubscribersTable); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const zorbel::StringMatcherRef* matcher = mEventMatchersTable.FindValue(it.GetKey());
    if (matcher == nullptr || (*matcher)() == nullptr || !(*matcher)()->Match(name)) continue;
    for (EventHolderTable::IteratorType holder(it.GetValue()); holder.HasCurrentKey(); holder.IterateToNextEntry()) {
      if (!mEventRecipientsTable.ContainsKey(holder.GetKey())) (void)mEventRecipientsTable.Put(holder.GetKey(), 0);
    }
  }
}

void BasicControlPointValueUpdateGateway::DeliverEvents(const zorbel::ConstMessageRef& events) {
  if (events() == nullptr) return;
  const zorbel::String* found = nullptr;
  for (uint32 i = 0; events()->FindString(kEventNameField, i, found).IsOK() && found != nullptr; i++) {
    const zorbel::String& name = *found;  // the report is read-only and held by the caller
    CollectEventRecipients(name.GetChars());
    // A callee may unregister others (or itself), or change the patterns: that affects only the
    // next event, and nobody unregistered meanwhile is called.
    for (EventHolderTable::IteratorType it(mEventRecipientsTable); it.HasCurrentKey(); it.IterateToNextEntry()) {
      IControlPointValueSubscriber* const recipient = it.GetKey();
      if (mRegisteredSubscribersTable.ContainsKey(recipient)) recipient->EventReceived(name);
    }
    mEventRecipientsTable.Clear();  // emptied, its memory kept for the next event
  }
}

}  // namespace orvacommon
