// orvacommon::IAutomationUpdateGateway: what the automation side of a connection offers its
// subscribers (map and trajectory watchers, callback records, the plug-in's channel subscribers):
// subscriptions to entry paths of the system's automation database, one-shot reads, uploads and
// removals of entries, pings, named-message filters and cue-project commands.
//
// Entries are addressed by "/"-separated paths under "default/" ("default/maps/3",
// "default/traj/7/I12"); a path pattern has one simple-syntax StringMatcher pattern per segment
// ("default/maps/*"). Entries travel as MessageRef, a null reference meaning that the entry was
// removed; a null query filter matches everything.
//
// The gateways of one connection form a stack: requests go up from the gateway the subscribers see
// to the one that talks to the server, each gateway registered as the subscriber of the one above
// it, and the callbacks come down the same way. A subscriber registers (RegisterAutomationSubscriber)
// before its first subscription; unregistering removes everything the gateway holds for it.
//
// Implementations: ProxyAutomationUpdateGateway (and through it the Basic gateway), the Reducer and
// the Network gateway; CompleteAutomationUpdateGateway assembles them. Lives on the message thread
// only; takes no locks.
#ifndef ORVACOMMON_AUTOMATION_IAUTOMATIONUPDATEGATEWAY_H
#define ORVACOMMON_AUTOMATION_IAUTOMATIONUPDATEGATEWAY_H

#include "controlpoints/gateways/IUpdateGateway.h"
#include "message/Message.h"
#include "regex/QueryFilter.h"
#include "util/Queue.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

class IAutomationSubscriber;

class IAutomationUpdateGateway : public IUpdateGateway {
 public:
  /** Upload flag: the path ends with "/" and names an ordered index; the entry is inserted into it
   *  as a new child before the before key (at the end without one). */
  static constexpr zorbel::uint32 kUploadFlagInsertIntoIndex = 1u << 0;
  /** Upload flag: the server sends no reply to the uploader; the Basic gateway tells its other
   *  subscribers at once instead. */
  static constexpr zorbel::uint32 kUploadFlagSuppressReply = 1u << 1;
  /** The maximum depth of RequestAutomationData that means "no limit". */
  static constexpr zorbel::uint32 kNoDepthLimit = 0xFFFFFFFF;

  IAutomationUpdateGateway();
  ~IAutomationUpdateGateway() override;

  // SendServerMessage, Detach and IsConnected (IUpdateGateway) are every implementation's own.
  // SendServerMessage's subscriber is the automation subscriber a reply is for (may be null).

  /** From now on the subscriber hears of the entries whose path matches the pattern and whose
   *  Message passes the filter: those that exist when the server answers, then every change.
   *  Callers write patterns without a leading "/". quietly travels to the server (false here). */
  virtual zorbel::status_t AddAutomationSubscription(const zorbel::String& pathPattern,
                                                     const zorbel::ConstQueryFilterRef& filter,
                                                     IAutomationSubscriber* subscriber, bool quietly) = 0;
  /** Removes the one subscription made with that pattern text, that filter object and subscriber. */
  virtual zorbel::status_t RemoveAutomationSubscription(const zorbel::String& pathPattern,
                                                        const zorbel::ConstQueryFilterRef& filter,
                                                        IAutomationSubscriber* subscriber) = 0;
  /** Every subscription of the subscriber; with null every subscription the gateway holds. */
  virtual zorbel::status_t RemoveAllAutomationSubscriptions(IAutomationSubscriber* subscriber) = 0;

  /** Asks the server to remove the entries that match pattern and filter. */
  virtual zorbel::status_t RemoveAutomationData(const zorbel::String& pathPattern,
                                                const zorbel::ConstQueryFilterRef& filter) = 0;
  /** Reads once the entries that match the key patterns (filter i belongs to pattern i; missing or
   *  null filters match everything) down to maxDepth; the reply comes to the subscriber's
   *  RequestedAutomationDataReceived with the same request key. */
  virtual zorbel::status_t RequestAutomationData(const zorbel::Queue<zorbel::String>& keyPatterns,
                                                 const zorbel::Queue<zorbel::ConstQueryFilterRef>& filters,
                                                 const zorbel::String& requestKey, zorbel::uint32 maxDepth,
                                                 IAutomationSubscriber* subscriber) = 0;
  /** Withdraws a request that has not been answered. */
  virtual zorbel::status_t CancelAutomationDataRequest(const zorbel::String& requestKey,
                                                       IAutomationSubscriber* subscriber) = 0;
  /** Sends the Message as one cue-project command under the field name. */
  virtual zorbel::status_t SendCueProjectMessage(const zorbel::String& fieldName,
                                                 const zorbel::MessageRef& message) = 0;
  /** Stores the entry at the path, or removes the entry when it is null (kUploadFlag* bits).
   *  uploader may be null; beforeKey names the index child to insert before (null: at the end);
   *  copyKey (may be null) goes to the server as the entry to copy from. */
  virtual zorbel::status_t UploadAutomationEntry(const zorbel::String& path, const zorbel::MessageRef& entry,
                                                 IAutomationSubscriber* uploader, zorbel::uint32 uploadFlags,
                                                 const char* beforeKey, const char* copyKey) = 0;
  /** Asks the server to remove the entries named by the key pattern and filter. */
  virtual zorbel::status_t RemoveAutomationEntries(const zorbel::String& keyPattern,
                                                   const zorbel::ConstQueryFilterRef& filter) = 0;
  /** Sends the Message as the key of a cue-project command. */
  virtual zorbel::status_t SendCueProjectKeyMessage(const zorbel::MessageRef& message) = 0;
  /** Moves an entry of an ordered index before the child beforeKey names (null: to the end). */
  virtual zorbel::status_t MoveOrderedIndexEntry(const zorbel::String& entryPath, const char* beforeKey) = 0;
  /** Sends a ping carrying the tag; the reply comes to the subscriber's AutomationPingReplyReceived
   *  with the same tag. flag picks the ping's form at the network end. */
  virtual zorbel::status_t PingAutomationServer(const zorbel::String& tag, bool flag,
                                                IAutomationSubscriber* subscriber) = 0;
  /** Gives the subscriber one simple-syntax pattern for the names (field "mlname") of server
   *  messages that reach its NamedMessageReceived; the empty pattern removes it. */
  virtual zorbel::status_t SetNamedMessageFilter(const zorbel::String& namePattern,
                                                 IAutomationSubscriber* subscriber) = 0;
  /** The number of entries the network end has received in result Messages during the delivery in
   *  progress; 0 between deliveries. */
  virtual zorbel::uint32 GetReceivedEntryCount() const = 0;

  virtual bool IsAutomationSubscriberRegistered(IAutomationSubscriber* subscriber) const = 0;
  /** Must precede the subscriber's first subscription; registering twice changes nothing. Sets no
   *  gateway pointer: the subscriber's owner does that (IAutomationSubscriber::ChangeAutomationGateway). */
  virtual void RegisterAutomationSubscriber(IAutomationSubscriber* subscriber) = 0;
  /** Removes everything the gateway holds for the subscriber. */
  virtual void UnregisterAutomationSubscriber(IAutomationSubscriber* subscriber) = 0;

  /** The comma-separated subscriber ids on whose behalf the next AddAutomationSubscription on this
   *  gateway is made; the gateway below writes it just before that call, the network end sends it
   *  to the server ahead of the subscription so that the answer reaches only those subscribers. */
  const zorbel::String& GetSubscriptionSource() const { return mSubscriptionSource; }
  void SetSubscriptionSource(const zorbel::String& source) { mSubscriptionSource = source; }

 private:
  zorbel::String mSubscriptionSource;
};

/** How an owner holds an automation gateway; non-counting for one embedded in its owner. */
typedef zorbel::Ref<IAutomationUpdateGateway> AutomationUpdateGatewayRef;

}  // namespace orvacommon

#endif
