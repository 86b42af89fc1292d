// orvacommon::IAutomationSubscriber: what an automation gateway tells its subscribers: changed
// entries (a null Message when an entry was removed or no longer passes the subscriber's filter),
// ordered-index changes, replies to requests and pings, named and tagged server messages, batch
// brackets, connection changes and detaching. Every callback does nothing by default, so a
// subscriber overrides only what it uses.
//
// Within one delivery a subscriber of the Basic gateway gets AutomationUpdateBatchBeginning before
// its first entry, index or named-message callback and AutomationUpdateBatchEnding after the
// delivery; ping and request replies, tagged messages, connection changes and detaching come
// outside those brackets.
//
// A subscriber registers with one gateway before it subscribes (ChangeAutomationGateway does both
// steps in the right order) and may be deleted while registered: the destructor unregisters it.
// While it has no gateway, GetAutomationGateway answers the process-wide null gateway, which
// refuses everything with "Unimplemented". Lives on the message thread only.
//
//   class MapList : public IAutomationSubscriber {
//     void AutomationEntryUpdated(const zorbel::String& path, const zorbel::MessageRef& entry) override;
//   };
//   list.ChangeAutomationGateway(gateway);
//   list.GetAutomationGateway()->AddAutomationSubscription("default/maps/*", zorbel::ConstQueryFilterRef(), &list,
//   false);
#ifndef ORVACOMMON_AUTOMATION_IAUTOMATIONSUBSCRIBER_H
#define ORVACOMMON_AUTOMATION_IAUTOMATIONSUBSCRIBER_H

#include "controlpoints/gateways/IUpdateGatewaySubscriber.h"
#include "message/Message.h"
#include "util/String.h"

namespace orvacommon {

class IAutomationUpdateGateway;

class IAutomationSubscriber : public IUpdateGatewaySubscriber {
 public:
  IAutomationSubscriber() = default;
  /** Unregisters from the gateway when one is set, then clears the pointer. */
  ~IAutomationSubscriber() override;

  /** The shared base's server-message slot is this subscriber's TaggedMessageReceived. */
  zorbel::status_t ServerMessageReceived(const zorbel::MessageRef& message) override;

  /** A server message that carried this subscriber's tag (SendServerMessage), without the tag.
   *  "Unimplemented" by default. */
  virtual zorbel::status_t TaggedMessageReceived(const zorbel::MessageRef& message);
  /** Before the first entry, index or named-message callback of a delivery. */
  virtual void AutomationUpdateBatchBeginning();
  /** An entry the subscriber's patterns and filters select was delivered or changed; entry is
   *  null when it was removed or no longer passes the filter. */
  virtual void AutomationEntryUpdated(const zorbel::String& path, const zorbel::MessageRef& entry);
  /** The reply to RequestAutomationData with the caller's own request key. */
  virtual void RequestedAutomationDataReceived(const zorbel::String& requestKey, const zorbel::MessageRef& result);
  /** After the last callback of a delivery that reached this subscriber. */
  virtual void AutomationUpdateBatchEnding();
  /** The gateway's connection state changed; ask its IsConnected. */
  virtual void AutomationGatewayConnectionStateChanged();
  /** The gateway let go of this subscriber. Clears the gateway pointer by default. */
  virtual void AutomationGatewayDetached();
  /** The ordered index at path was emptied. */
  virtual void OrderedIndexCleared(const zorbel::String& path);
  /** key was inserted into the ordered index at path, at position. */
  virtual void OrderedIndexEntryInserted(const zorbel::String& path, zorbel::uint32 position,
                                         const zorbel::String& key);
  /** key was removed from the ordered index at path, from position. */
  virtual void OrderedIndexEntryRemoved(const zorbel::String& path, zorbel::uint32 position, const zorbel::String& key);
  /** The reply to PingAutomationServer, with the tag as the subscriber gave it. */
  virtual void AutomationPingReplyReceived(const zorbel::String& tag);
  /** A server message whose name matches this subscriber's named-message pattern. */
  virtual void NamedMessageReceived(const zorbel::MessageRef& message);

  /** The gateway this subscriber is registered with, or null. */
  IAutomationUpdateGateway* GetRegisteredAutomationGateway() const;
  /** The registered gateway, or the process-wide null gateway when there is none: never null. */
  IAutomationUpdateGateway* GetAutomationGateway() const;
  /** Stores the pointer only, registering nowhere (for a gateway that lets go of its subscribers
   *  and for set-ups that register by other means). */
  void SetRegisteredAutomationGateway(IAutomationUpdateGateway* gateway);
  /** Moves this subscriber to gateway (null: to none). When it differs from the registered one:
   *  unregisters from the old one (if any), stores the new pointer and registers with it (unless
   *  null). Nothing happens when it is the same. Subscribe only after this call. */
  void ChangeAutomationGateway(IAutomationUpdateGateway* gateway);
};

}  // namespace orvacommon

#endif
