// orvacommon::ReducerAutomationUpdateGateway: sits between the Basic gateway and the network end of
// the automation stack and serves exactly one subscriber, the Basic gateway's subscriber part,
// whose requests it passes upstream as its own. While an undo group is open it holds back
// subscription changes, merging subscriptions of the same pattern and filter object into one (a
// removal is never overtaken), and sends what is left when the outermost group closes or when any
// other request has to go first, so that nothing overtakes a subscription change asked for before
// it. On the way back it passes on only the ping and request replies tagged with its subscriber's
// id, without that id.
//
// The upstream is the gateway of its ProxyAutomationSubscriber part, which is registered there;
// the served subscriber is that part's target. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_AUTOMATION_REDUCERAUTOMATIONUPDATEGATEWAY_H
#define ORVACOMMON_AUTOMATION_REDUCERAUTOMATIONUPDATEGATEWAY_H

#include "automation/IAutomationUpdateGateway.h"
#include "automation/ProxyAutomationSubscriber.h"
#include "util/Queue.h"

namespace orvacommon {

class ReducerAutomationUpdateGateway : public IAutomationUpdateGateway, public ProxyAutomationSubscriber {
 public:
  /** A subscription change held back during an undo group. */
  struct SubscriptionEntry {
    enum Kind : zorbel::uint32 { kAdd = 0, kRemove = 1, kRemoveAll = 2 };

    SubscriptionEntry() : kind(kAdd), quietly(true) {}
    SubscriptionEntry(const zorbel::String& p, const zorbel::String& s, const zorbel::ConstQueryFilterRef& f, Kind k,
                      bool q)
        : path(p), subscriptionSource(s), filter(f), kind(k), quietly(q) {}

    zorbel::String path;                // pattern; empty for remove-all
    zorbel::String subscriptionSource;  // comma-separated ids for an add; empty for removals
    zorbel::ConstQueryFilterRef filter;
    Kind kind;
    bool quietly;  // an add: quiet only while every request merged into it was; removals: true
  };

  /** upstream may be null (the complete gateway sets it later through the subscriber part). */
  explicit ReducerAutomationUpdateGateway(IAutomationUpdateGateway* upstream);
  /** Drops what is held back without sending it; the served subscriber, when still registered,
   *  is let go (its gateway pointer cleared, nothing told); then the subscriber part leaves the
   *  upstream. */
  ~ReducerAutomationUpdateGateway() override;

  /** Replaces the upstream: the subscriber part leaves the present one and registers with the new
   *  one. Nothing happens when it is the same. */
  void SetUpstreamGateway(IAutomationUpdateGateway* upstream);
  /** The subscription changes held back, oldest first. */
  const zorbel::Queue<SubscriptionEntry>& GetQueuedRequests() const { return mQueuedRequests; }

  // ======== IUpdateGateway
  void BeginUndoGroup(const char* title) override;
  void EndUndoGroup(const char* title) override;
  zorbel::status_t SendServerMessage(const zorbel::MessageRef& message, IUpdateGatewaySubscriber* subscriber) override;
  void Detach() override;
  bool IsConnected() const override;

  // ======== IAutomationUpdateGateway
  zorbel::status_t AddAutomationSubscription(const zorbel::String& pathPattern,
                                             const zorbel::ConstQueryFilterRef& filter,
                                             IAutomationSubscriber* subscriber, bool quietly) override;
  zorbel::status_t RemoveAutomationSubscription(const zorbel::String& pathPattern,
                                                const zorbel::ConstQueryFilterRef& filter,
                                                IAutomationSubscriber* subscriber) override;
  zorbel::status_t RemoveAllAutomationSubscriptions(IAutomationSubscriber* subscriber) override;
  zorbel::status_t RemoveAutomationData(const zorbel::String& pathPattern,
                                        const zorbel::ConstQueryFilterRef& filter) override;
  zorbel::status_t RequestAutomationData(const zorbel::Queue<zorbel::String>& keyPatterns,
                                         const zorbel::Queue<zorbel::ConstQueryFilterRef>& filters,
                                         const zorbel::String& requestKey, zorbel::uint32 maxDepth,
                                         IAutomationSubscriber* subscriber) override;
  zorbel::status_t CancelAutomationDataRequest(const zorbel::String& requestKey,
                                               IAutomationSubscriber* subscriber) override;
  zorbel::status_t SendCueProjectMessage(const zorbel::String& fieldName, const zorbel::MessageRef& message) override;
  zorbel::status_t UploadAutomationEntry(const zorbel::String& path, const zorbel::MessageRef& entry,
                                         IAutomationSubscriber* uploader, zorbel::uint32 uploadFlags,
                                         const char* beforeKey, const char* copyKey) override;
  zorbel::status_t RemoveAutomationEntries(const zorbel::String& keyPattern,
                                           const zorbel::ConstQueryFilterRef& filter) override;
  zorbel::status_t SendCueProjectKeyMessage(const zorbel::MessageRef& message) override;
  zorbel::status_t MoveOrderedIndexEntry(const zorbel::String& entryPath, const char* beforeKey) override;
  zorbel::status_t PingAutomationServer(const zorbel::String& tag, bool flag,
                                        IAutomationSubscriber* subscriber) override;
  zorbel::status_t SetNamedMessageFilter(const zorbel::String& namePattern, IAutomationSubscriber* subscriber) override;
  zorbel::uint32 GetReceivedEntryCount() const override;
  /** Whether it is the served subscriber. */
  bool IsAutomationSubscriberRegistered(IAutomationSubscriber* subscriber) const override;
  /** The subscriber becomes the served one (one served before is unregistered first). */
  void RegisterAutomationSubscriber(IAutomationSubscriber* subscriber) override;
  void UnregisterAutomationSubscriber(IAutomationSubscriber* subscriber) override;

  // ======== The subscriber part: what the upstream reports
  /** Passed on only when tagged with the served subscriber's id, without it. */
  void RequestedAutomationDataReceived(const zorbel::String& requestKey, const zorbel::MessageRef& result) override;
  /** Passed on only when tagged with the served subscriber's id, without it. */
  void AutomationPingReplyReceived(const zorbel::String& tag) override;

 private:
  /** The upstream, or the null gateway: never null. */
  IAutomationUpdateGateway* GetUpstream() const;
  bool IsServed(IAutomationSubscriber* subscriber) const {
    return (subscriber != nullptr) && (subscriber == GetTargetSubscriber());
  }
  /** Sends the held-back changes in order; the status of the last that failed. */
  zorbel::status_t Flush();
  zorbel::status_t QueueAdd(const zorbel::String& path, const zorbel::ConstQueryFilterRef& filter, bool quietly);

  zorbel::uint32 mUndoNestCount;
  zorbel::Queue<SubscriptionEntry> mQueuedRequests;  // oldest first; only non-empty inside a group
};

}  // namespace orvacommon

#endif
