// orvacommon::ProxyAutomationSubscriber: a subscriber that forwards every callback it gets to a
// target subscriber and brackets what it forwards as batches of its own: the first callback
// forwarded after a batch end (connection changes and detaching excepted) is preceded by the
// target's AutomationUpdateBatchBeginning, and AutomationUpdateBatchEnding reaches the target only
// when something was forwarded since the last one. The beginnings it receives itself are not
// forwarded. Without target, TaggedMessageReceived answers "Bad Object" and the rest is dropped.
//
// The subscriber side of the Reducer gateway. The target is lent and may be null. Lives on the
// message thread only.
#ifndef ORVACOMMON_AUTOMATION_PROXYAUTOMATIONSUBSCRIBER_H
#define ORVACOMMON_AUTOMATION_PROXYAUTOMATIONSUBSCRIBER_H

#include "automation/IAutomationSubscriber.h"

namespace orvacommon {

class ProxyAutomationSubscriber : public IAutomationSubscriber {
 public:
  /** Registers with gateway when it is not null; target may be null. */
  ProxyAutomationSubscriber(IAutomationUpdateGateway* gateway, IAutomationSubscriber* target);
  ~ProxyAutomationSubscriber() override = default;

  /** A new target closes the batch silently (no ending goes to either target); the same one
   *  changes nothing. */
  void SetTargetSubscriber(IAutomationSubscriber* target);
  IAutomationSubscriber* GetTargetSubscriber() const { return mTarget; }
  /** Whether something was forwarded since the last batch end. */
  bool IsBatchBegun() const { return mBatchBegun; }

  zorbel::status_t TaggedMessageReceived(const zorbel::MessageRef& message) override;
  /** Ignored: the proxy makes its own beginnings. */
  void AutomationUpdateBatchBeginning() override;
  void AutomationEntryUpdated(const zorbel::String& path, const zorbel::MessageRef& entry) override;
  void RequestedAutomationDataReceived(const zorbel::String& requestKey, const zorbel::MessageRef& result) override;
  void AutomationUpdateBatchEnding() override;
  /** Forwarded at once, outside the batch brackets. */
  void AutomationGatewayConnectionStateChanged() override;
  /** Forwarded at once; the proxy keeps its own gateway pointer (its owner clears it). */
  void AutomationGatewayDetached() override;
  void OrderedIndexCleared(const zorbel::String& path) override;
  void OrderedIndexEntryInserted(const zorbel::String& path, zorbel::uint32 position,
                                 const zorbel::String& key) override;
  void OrderedIndexEntryRemoved(const zorbel::String& path, zorbel::uint32 position,
                                const zorbel::String& key) override;
  void AutomationPingReplyReceived(const zorbel::String& tag) override;
  void NamedMessageReceived(const zorbel::MessageRef& message) override;

 protected:
  /** The target after opening the batch towards it when needed; null when there is none. */
  IAutomationSubscriber* BeginBatchIfNeeded();

 private:
  IAutomationSubscriber* mTarget;  // lent; null: callbacks are dropped
  bool mBatchBegun;                // something was forwarded since the last batch end
};

}  // namespace orvacommon

#endif
