// orvacommon::BasicAutomationUpdateGateway: the end of a connection's automation stack that every
// local subscriber talks to. It keeps its subscribers' registrations and, per subscriber, the path
// patterns and filters it subscribed with; merges the subscriptions of all subscribers into one
// upstream subscription per pattern (sources listed and filters or-ed, the latest first); fans
// every entry update from upstream out to the subscribers whose patterns and filters select it,
// remembering which entries each was given so that only those hear of a removal; brackets what
// each subscriber receives as one batch per delivery; routes ping, request and tagged replies back
// to their subscriber by the id carried in the request, checked against the registered
// subscribers; and re-sends every subscription when the connection comes back.
//
// Its upstream is its proxy target (the Reducer in the complete stack); its own IAutomationSubscriber
// part is registered there and receives everything that comes down. Subscribers may subscribe,
// unsubscribe or unregister from inside their callbacks: every walk tolerates it.
//
// Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_AUTOMATION_BASICAUTOMATIONUPDATEGATEWAY_H
#define ORVACOMMON_AUTOMATION_BASICAUTOMATIONUPDATEGATEWAY_H

#include "automation/ProxyAutomationUpdateGateway.h"
#include "regex/PathMatcher.h"
#include "regex/StringMatcher.h"
#include "support/Void.h"
#include "util/Hashtable.h"
#include "util/Queue.h"

namespace orvacommon {

class BasicAutomationUpdateGateway : public ProxyAutomationUpdateGateway {
 public:
  /** One local subscription: who, with which filter (null: none), and how quietly. */
  struct SubscriberAndQueryFilter {
    SubscriberAndQueryFilter() : subscriber(nullptr), quietly(false) {}
    SubscriberAndQueryFilter(IAutomationSubscriber* s, const zorbel::ConstQueryFilterRef& f, bool q)
        : subscriber(s), filter(f), quietly(q) {}
    bool operator==(const SubscriberAndQueryFilter& o) const {
      return (subscriber == o.subscriber) && (filter() == o.filter()) && (quietly == o.quietly);
    }
    bool operator!=(const SubscriberAndQueryFilter& o) const { return !(*this == o); }

    IAutomationSubscriber* subscriber;
    zorbel::ConstQueryFilterRef filter;
    bool quietly;
  };

  /** A subscriber's patterns (each pattern text once, with the filter it was last given) and the
   *  entry paths it has been given a Message for and not yet a removal. */
  class BasicSubscriberInfo : public zorbel::PathMatcher {
   public:
    zorbel::Hashtable<zorbel::String, zorbel::Void>& GetKnownEntries() { return mKnownEntries; }
    const zorbel::Hashtable<zorbel::String, zorbel::Void>& GetKnownEntries() const { return mKnownEntries; }

   private:
    zorbel::Hashtable<zorbel::String, zorbel::Void> mKnownEntries;
  };
  typedef zorbel::Ref<BasicSubscriberInfo> BasicSubscriberInfoRef;

  /** policy (lent, may be null) answers the access question; upstream may be null (set it later
   *  with SetUpstreamGateway); commandSetFlag is kept for the stack's owner and not acted on. */
  BasicAutomationUpdateGateway(IAccessPolicyProvider* policy, IAutomationUpdateGateway* upstream,
                               zorbel::uint8 commandSetFlag);
  /** Drops every local subscription without telling the upstream, lets go of subscribers still
   *  registered (their gateway pointers are cleared; they are told nothing), then leaves the
   *  upstream. */
  ~BasicAutomationUpdateGateway() override;

  zorbel::uint8 GetCommandSetFlag() const { return mCommandSetFlag; }

  // ======== IAccessPolicyProvider
  bool IsAccessAllowed(const char* operation) const override;

  // ======== IUpdateGateway
  zorbel::status_t SendServerMessage(const zorbel::MessageRef& message, IUpdateGatewaySubscriber* subscriber) override;
  void Detach() override;
  bool IsConnected() const override { return mConnected; }

  // ======== IAutomationUpdateGateway
  zorbel::status_t AddAutomationSubscription(const zorbel::String& pathPattern,
                                             const zorbel::ConstQueryFilterRef& filter,
                                             IAutomationSubscriber* subscriber, bool quietly) override;
  zorbel::status_t RemoveAutomationSubscription(const zorbel::String& pathPattern,
                                                const zorbel::ConstQueryFilterRef& filter,
                                                IAutomationSubscriber* subscriber) override;
  zorbel::status_t RemoveAllAutomationSubscriptions(IAutomationSubscriber* subscriber) override;
  zorbel::status_t RequestAutomationData(const zorbel::Queue<zorbel::String>& keyPatterns,
                                         const zorbel::Queue<zorbel::ConstQueryFilterRef>& filters,
                                         const zorbel::String& requestKey, zorbel::uint32 maxDepth,
                                         IAutomationSubscriber* subscriber) override;
  zorbel::status_t CancelAutomationDataRequest(const zorbel::String& requestKey,
                                               IAutomationSubscriber* subscriber) override;
  zorbel::status_t UploadAutomationEntry(const zorbel::String& path, const zorbel::MessageRef& entry,
                                         IAutomationSubscriber* uploader, zorbel::uint32 uploadFlags,
                                         const char* beforeKey, const char* copyKey) override;
  zorbel::status_t PingAutomationServer(const zorbel::String& tag, bool flag,
                                        IAutomationSubscriber* subscriber) override;
  zorbel::status_t SetNamedMessageFilter(const zorbel::String& namePattern, IAutomationSubscriber* subscriber) override;
  bool IsAutomationSubscriberRegistered(IAutomationSubscriber* subscriber) const override;
  void RegisterAutomationSubscriber(IAutomationSubscriber* subscriber) override;
  void UnregisterAutomationSubscriber(IAutomationSubscriber* subscriber) override;

  // ======== IAutomationSubscriber: what comes down from the upstream
  zorbel::status_t TaggedMessageReceived(const zorbel::MessageRef& message) override;
  void AutomationUpdateBatchBeginning() override;
  void AutomationEntryUpdated(const zorbel::String& path, const zorbel::MessageRef& entry) override;
  void RequestedAutomationDataReceived(const zorbel::String& requestKey, const zorbel::MessageRef& result) override;
  void AutomationUpdateBatchEnding() override;
  void AutomationGatewayConnectionStateChanged() override;
  void AutomationGatewayDetached() override;
  void OrderedIndexCleared(const zorbel::String& path) override;
  void OrderedIndexEntryInserted(const zorbel::String& path, zorbel::uint32 position,
                                 const zorbel::String& key) override;
  void OrderedIndexEntryRemoved(const zorbel::String& path, zorbel::uint32 position,
                                const zorbel::String& key) override;
  void AutomationPingReplyReceived(const zorbel::String& tag) override;
  void NamedMessageReceived(const zorbel::MessageRef& message) override;

  // ======== Views of the bookkeeping (read-only)
  /** The subscriber's record; null when it has none or is not registered. */
  const BasicSubscriberInfo* GetSubscriberInfo(IAutomationSubscriber* subscriber) const;
  /** Per pattern, the local subscriptions in the order they were made. */
  const zorbel::Hashtable<zorbel::String, zorbel::Queue<SubscriberAndQueryFilter>>& GetPathSubscriptions() const {
    return mPathSubscriptions;
  }
  /** The request keys of the subscriber's unanswered requests; null when it has none. */
  const zorbel::Queue<zorbel::String>* GetPendingRequests(IAutomationSubscriber* subscriber) const {
    return mPendingRequests.FindValue(subscriber);
  }
  /** Whether entry updates go only to a restricted set of subscribers now. */
  bool IsDeliveryRestricted() const { return mDeliveryRestriction.HasItems(); }

 private:
  typedef zorbel::Queue<SubscriberAndQueryFilter> SubscriptionQueue;

  /** One index event, told to every subscriber whose patterns match its path. */
  enum class IndexEvent { kCleared, kInserted, kRemoved };

  BasicSubscriberInfo* FindRecord(IAutomationSubscriber* subscriber) const;
  /** The upstream subscription of one pattern (source null: all its subscribers). */
  zorbel::status_t SendUpstreamSubscription(const zorbel::String& pattern, IAutomationSubscriber* source, bool quietly);
  /** Takes back the element an AddAutomationSubscription appended, after a later step failed. */
  void UndoAddedSubscription(const zorbel::String& pattern, const SubscriberAndQueryFilter& added);
  /** The first local subscription of the subscriber in table order; false when it has none. */
  bool FindSubscription(IAutomationSubscriber* subscriber, zorbel::String& retPattern,
                        zorbel::ConstQueryFilterRef& retFilter) const;
  /** Drops the record when its matcher holds no pattern any more (the registration stays). */
  void DropRecordIfEmpty(IAutomationSubscriber* subscriber);

  /** The subscribers an entry update or index event goes to: the delivery restriction's
   *  registered members when it is set, otherwise everyone registered; each visited with its
   *  record, which visit may not keep. */
  template <class Visit>
  void ForEachDeliveryTarget(Visit visit);
  void FanOutEntry(const zorbel::String& path, const zorbel::MessageRef& entry, IAutomationSubscriber* leftOut);
  void FanOutIndexEvent(IndexEvent event, const zorbel::String& path, zorbel::uint32 position,
                        const zorbel::String& key);
  /** Opens the batch towards the subscriber unless it is open already; false when the subscriber
   *  left the gateway during its AutomationUpdateBatchBeginning. */
  bool MarkInBatch(IAutomationSubscriber* subscriber);

  /** Removes the key from the subscriber's pending requests (and the queue when it empties, if
   *  dropEmptyQueue); false when it was not pending. */
  bool RemovePendingRequest(IAutomationSubscriber* subscriber, const zorbel::String& requestKey, bool dropEmptyQueue);
  zorbel::status_t SendNamedMessagePatterns();

  /** Forgets every subscriber; clears each one's gateway pointer when it still names this gateway,
   *  telling it AutomationGatewayDetached first when tell is set. */
  void ReleaseSubscribers(bool tell);

  IAccessPolicyProvider* const mPolicy;  // lent; null: everything is allowed
  const zorbel::uint8 mCommandSetFlag;
  zorbel::Hashtable<IAutomationSubscriber*, BasicSubscriberInfoRef> mSubscribers;  // registration order
  zorbel::Hashtable<IAutomationSubscriber*, zorbel::Void> mBatchMembers;           // order of first callback
  zorbel::Hashtable<IAutomationSubscriber*, zorbel::Queue<zorbel::String>> mPendingRequests;
  zorbel::Hashtable<zorbel::String, SubscriptionQueue> mPathSubscriptions;  // by pattern text
  bool mConnected;
  // Subscribers named by the last "sub_src" Message, kept as keys only: a key that names no
  // registered subscriber is skipped, never called.
  zorbel::Hashtable<IAutomationSubscriber*, zorbel::Void> mDeliveryRestriction;
  zorbel::Hashtable<IAutomationSubscriber*, zorbel::StringMatcher> mNamePatterns;  // order of first setting
};

}  // namespace orvacommon

#endif
