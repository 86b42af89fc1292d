// What comes down to the Basic automation gateway from its upstream: entry updates and index
// events fanned out to the matching subscribers, batch brackets, and replies routed to their
// subscriber by the id they carry.
#include "automation/AutomationProtocol.h"
#include "automation/AutomationSubscriberTags.h"
#include "automation/BasicAutomationUpdateGateway.h"
#include "util/HashtableIterator.h"
#include "util/StringTokenizer.h"

namespace orvacommon {

using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;

// ======== Fan-out ================================================================================

template <class Visit>
void BasicAutomationUpdateGateway::ForEachDeliveryTarget(Visit visit) {
  // Every walk goes through this lookup, so a subscriber that an earlier callback unregistered is
  // skipped when its turn comes, as is one that is registered but has no record.
  auto visitKey = [&](IAutomationSubscriber* key) {
    // The registered table's own key, never the number a "sub_src" Message named.
    IAutomationSubscriber* const* registered = mSubscribers.FindKey(key);
    if (registered == nullptr) return;
    // MarkInBatch runs subscriber code that may unsubscribe the last pattern and so drop the
    // record from the table. Without this reference FanOutEntry would then write the known entry
    // into a freed record.
    const BasicSubscriberInfoRef record = *mSubscribers.FindValue(key);  // held across the callbacks
    if (record() == nullptr) return;
    visit(*registered, record);
  };
  // Both walks survive removals from their table during the callbacks.
  if (mDeliveryRestriction.HasItems()) {
    // A restriction whose subscribers have all left still has items, so the update reaches nobody
    // rather than falling back to everyone.
    for (auto it = mDeliveryRestriction.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry())
      visitKey(it.GetKey());
  } else {
    for (auto it = mSubscribers.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry()) visitKey(it.GetKey());
  }
}

bool BasicAutomationUpdateGateway::MarkInBatch(IAutomationSubscriber* subscriber) {
  if (mBatchMembers.ContainsKey(subscriber)) return true;
  // Entered before the callback, so an update that arrives from inside
  // AutomationUpdateBatchBeginning finds the batch open and does not begin it twice.
  if (mBatchMembers.Put(subscriber, zorbel::Void()).IsError()) ZWARN_OUT_OF_MEMORY;
  subscriber->AutomationUpdateBatchBeginning();
  // The callback may have unregistered the subscriber. On false the callers return without
  // touching the pointer again.
  return IsAutomationSubscriberRegistered(subscriber);
}

void BasicAutomationUpdateGateway::FanOutEntry(const String& path, const MessageRef& entry,
                                               IAutomationSubscriber* leftOut) {
  ForEachDeliveryTarget([&](IAutomationSubscriber* subscriber, const BasicSubscriberInfoRef& record) {
    if (subscriber == leftOut) return;
    // Example: an entry passes the filter and is recorded as known. Its next version fails the
    // filter, so the path is taken out and the subscriber gets a null Message. A third version
    // that fails as well finds nothing to remove, and the subscriber hears nothing and gets no
    // batch.
    if (entry() && record()->MatchesPath(path.GetChars(), entry())) {
      if (!MarkInBatch(subscriber)) return;
      if (record()->GetKnownEntries().Put(path, zorbel::Void()).IsError()) ZWARN_OUT_OF_MEMORY;
      subscriber->AutomationEntryUpdated(path, entry);
    } else if (record()->GetKnownEntries().Remove(path).IsOK()) {
      // Removed, or no longer passing this subscriber's filter: only news to one that had it.
      if (!MarkInBatch(subscriber)) return;
      subscriber->AutomationEntryUpdated(path, MessageRef());
    }
  });
}

void BasicAutomationUpdateGateway::FanOutIndexEvent(IndexEvent event, const String& path, uint32 position,
                                                    const String& key) {
  ForEachDeliveryTarget([&](IAutomationSubscriber* subscriber, const BasicSubscriberInfoRef& record) {
    // An index event carries no entry, so the path alone decides. The match is tested first
    // because MarkInBatch would open a batch for a subscriber with nothing to receive.
    if (!record()->MatchesPath(path.GetChars()) || !MarkInBatch(subscriber)) return;
    switch (event) {
      case IndexEvent::kCleared: subscriber->OrderedIndexCleared(path); break;
      case IndexEvent::kInserted: subscriber->OrderedIndexEntryInserted(path, position, key); break;
      case IndexEvent::kRemoved: subscriber->OrderedIndexEntryRemoved(path, position, key); break;
    }
  });
}

void BasicAutomationUpdateGateway::AutomationEntryUpdated(const String& path, const MessageRef& entry) {
  FanOutEntry(path, entry, nullptr);
}

void BasicAutomationUpdateGateway::OrderedIndexCleared(const String& path) {
  // Position and key are fillers here; the kCleared case reads neither.
  FanOutIndexEvent(IndexEvent::kCleared, path, 0, String());
}

void BasicAutomationUpdateGateway::OrderedIndexEntryInserted(const String& path, uint32 position, const String& key) {
  FanOutIndexEvent(IndexEvent::kInserted, path, position, key);
}

void BasicAutomationUpdateGateway::OrderedIndexEntryRemoved(const String& path, uint32 position, const String& key) {
  FanOutIndexEvent(IndexEvent::kRemoved, path, position, key);
}

// ======== Batches ================================================================================

void BasicAutomationUpdateGateway::AutomationUpdateBatchBeginning() {}

void BasicAutomationUpdateGateway::AutomationUpdateBatchEnding() {
  // A subscriber reached from inside an ending is ended in the same loop.
  while (mBatchMembers.HasItems()) {
    // The pointer is copied out of the table before Remove takes its slot away. With the
    // membership gone before the call, news that reaches the subscriber during its ending opens a
    // fresh batch, which a later round of this loop ends.
    IAutomationSubscriber* subscriber = *mBatchMembers.GetFirstKey();
    (void)mBatchMembers.Remove(subscriber);
    subscriber->AutomationUpdateBatchEnding();
  }
  // Cleared only after the loop, so updates set off by an ending still go to the restricted set;
  // the next batch starts with everyone again.
  mDeliveryRestriction.Clear();
}

// ======== Replies ================================================================================

status_t BasicAutomationUpdateGateway::TaggedMessageReceived(const MessageRef& message) {
  if (message() == nullptr) return zorbel::kBadArgument;
  const String* sources = nullptr;
  // A Message with this field is consumed here and sets who hears the following updates. Any other
  // is a reply for one subscriber, found by its tag.
  if (message()->FindString(automationprotocol::kSubscriptionSourceField, 0, sources).IsOK()) {
    // The answer that follows belongs to these subscribers only (an empty list: to everyone).
    mDeliveryRestriction.Clear();
    zorbel::StringTokenizer pieces(sources->GetChars(), ",");
    while (const char* piece = pieces.NextToken()) {
      zorbel::uint64 id = 0;
      // Pieces that do not parse are skipped. If none parses, the restriction stays empty and the
      // updates go to everyone.
      if (!ParseSubscriberId(String(piece), id)) continue;
      if (mDeliveryRestriction
              .Put(reinterpret_cast<IAutomationSubscriber*>(static_cast<std::uintptr_t>(id)), zorbel::Void())
              .IsError())
        ZWARN_OUT_OF_MEMORY;
    }
    return zorbel::kOK;
  }

  const uint32 numTags = message()->CountFieldItems(automationprotocol::kTagField, zorbel::kStringTypeCode);
  if (numTags == 0) return zorbel::kBadData;
  // Tags work as a stack: with two of them, the one at index 1 is read and removed as the routing
  // id, and the subscriber sees only the one at index 0, its own.
  String tag;
  (void)message()->FindString(automationprotocol::kTagField, numTags - 1, tag);
  (void)message()->RemoveItem(automationprotocol::kTagField, numTags - 1);
  zorbel::uint64 id = 0;
  IAutomationSubscriber* subscriber = ParseSubscriberId(tag, id) ? FindSubscriberById(mSubscribers, id) : nullptr;
  return subscriber ? subscriber->TaggedMessageReceived(message) : zorbel::kBadData;
}

void BasicAutomationUpdateGateway::RequestedAutomationDataReceived(const String& requestKey, const MessageRef& result) {
  zorbel::uint64 id = 0;
  String callersKey;
  if (!ParseTaggedText(requestKey, id, callersKey)) return;
  // Looked up among the pending requests, so an id without an unanswered request finds nobody. The
  // key is removed before the callback, which may therefore issue a new request under the same
  // key.
  IAutomationSubscriber* subscriber = FindSubscriberById(mPendingRequests, id);
  if ((subscriber == nullptr) || !RemovePendingRequest(subscriber, callersKey, true)) return;
  subscriber->RequestedAutomationDataReceived(callersKey, result);
}

void BasicAutomationUpdateGateway::AutomationPingReplyReceived(const String& tag) {
  zorbel::uint64 id = 0;
  String callersTag;
  if (!ParseTaggedText(tag, id, callersTag)) return;
  // Pings leave no pending record, so being registered is the only condition for passing on the
  // reply.
  if (IAutomationSubscriber* subscriber = FindSubscriberById(mSubscribers, id))
    subscriber->AutomationPingReplyReceived(callersTag);
}

void BasicAutomationUpdateGateway::NamedMessageReceived(const MessageRef& message) {
  if (message() == nullptr) return;
  const String name = message()->GetString(automationprotocol::kMessageNameField);
  for (auto it = mNamePatterns.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry()) {
    IAutomationSubscriber* const subscriber = it.GetKey();
    // The delivery restriction plays no part here: each subscriber with a matching name pattern
    // gets the Message, inside the same batch as its entry updates.
    if (!it.GetValue().Match(name.GetChars()) || !MarkInBatch(subscriber)) continue;
    subscriber->NamedMessageReceived(message);
  }
}

}  // namespace orvacommon
