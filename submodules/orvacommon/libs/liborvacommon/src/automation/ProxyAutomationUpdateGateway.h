// orvacommon::ProxyAutomationUpdateGateway: an automation gateway that forwards every operation,
// arguments unchanged, to a replaceable target gateway, with which it is registered as a
// subscriber through its own IAutomationSubscriber part (that part's gateway pointer is the
// target). While it has no target, or its target is the null gateway, status operations answer
// the default status given at construction, the two questions false, the entry count 0, and the
// other operations do nothing. Update batches are counted on the proxy itself, never forwarded.
//
// The subscriber part keeps the defaults: the target's callbacks go nowhere, and the target's
// detach clears the target. The Basic gateway derives from it; with no target and
// "Unimplemented" it is the process-wide null gateway. Lives on the message thread only.
#ifndef ORVACOMMON_AUTOMATION_PROXYAUTOMATIONUPDATEGATEWAY_H
#define ORVACOMMON_AUTOMATION_PROXYAUTOMATIONUPDATEGATEWAY_H

#include "automation/IAutomationSubscriber.h"
#include "automation/IAutomationUpdateGateway.h"

namespace orvacommon {

class ProxyAutomationUpdateGateway : public IAutomationUpdateGateway, public IAutomationSubscriber {
 public:
  /** target may be null; when it is not, the subscriber part registers with it. */
  ProxyAutomationUpdateGateway(IAutomationUpdateGateway* target, zorbel::status_t defaultStatus);
  /** Unregisters the subscriber part from the target, if any. */
  ~ProxyAutomationUpdateGateway() override;

  /** Replaces the target (null: none): the subscriber part leaves the present one and registers
   *  with the new one. Nothing happens when it is the same. */
  void SetUpstreamGateway(IAutomationUpdateGateway* gateway);
  /** The target, or null. */
  IAutomationUpdateGateway* GetUpstreamGateway() const { return GetRegisteredAutomationGateway(); }
  zorbel::status_t GetDefaultStatus() const { return mDefaultStatus; }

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
  bool IsAutomationSubscriberRegistered(IAutomationSubscriber* subscriber) const override;
  void RegisterAutomationSubscriber(IAutomationSubscriber* subscriber) override;
  void UnregisterAutomationSubscriber(IAutomationSubscriber* subscriber) override;

 protected:
  /** The target when it is a gateway of its own, null when there is none or it is the null
   *  gateway: the one test every forwarding makes. */
  IAutomationUpdateGateway* GetForwardingTarget() const;
  /** The target, or the null gateway: never null. For layers that answer the null gateway's
   *  answers rather than their own default status. */
  IAutomationUpdateGateway* GetUpstreamOrNull() const;

 private:
  const zorbel::status_t mDefaultStatus;  // answer of status operations without a target
};

}  // namespace orvacommon

#endif
