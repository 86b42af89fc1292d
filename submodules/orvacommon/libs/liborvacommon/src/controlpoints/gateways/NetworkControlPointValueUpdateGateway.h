// orvacommon::NetworkControlPointValueUpdateGateway: the end of the control point value stack that
// faces the connected system. Every operation that reaches it from the hub below becomes one or
// more requests of the value protocol ('qnt1' .. 'qntN'), handed to the connection through its
// INetworkTransmitter; every Message the connection received on the control point session comes
// in through the INetworkReceiver side and goes down as values ('qnr1'), as the reply to a request
// ('qnr2') or as events ('qnr5').
//
// Writes are coalesced: the latest value per address waits in a pending table, in the order in
// which the addresses were first written, with the OR of the writes' flags. When the table stops
// being empty the gateway asks the transmitter for a data-generation callback, and the connection
// then calls GenerateData, which sends the whole table as one 'qnt4' built from views of it (no
// copy) and empties it, keeping its memory. A write flagged CPV_WRITE_FLAG_STRAIGHT_UPSTREAM goes
// out at once, ahead of the pending ones; one flagged CPV_WRITE_FLAG_AFTER_PENDING_WRITES goes out
// right after them. Subscribing, adjusting and raw server Messages send the pending writes first.
//
// Subscriptions go out in chunks of at most the maximum addresses per Message. After a connection
// change, removals stay silent until the next subscription: the server forgot everything anyway.
//
// Its downstream is the gateway that receives what the server sends (the complete gateway); it has
// no upstream. Lives on the message thread only; takes no locks. Destroying it drops the pending
// writes without sending them.
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_NETWORKCONTROLPOINTVALUEUPDATEGATEWAY_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_NETWORKCONTROLPOINTVALUEUPDATEGATEWAY_H

#include "controlpoints/gateways/INetworkDataGenerator.h"
#include "controlpoints/gateways/INetworkReceiver.h"
#include "controlpoints/gateways/ProxyControlPointValueUpdateGateway.h"
#include "util/Hashtable.h"
#include "util/NestCount.h"
#include "util/String.h"

namespace orvacommon {

class INetworkTransmitter;

class NetworkControlPointValueUpdateGateway : public ProxyControlPointValueUpdateGateway,
                                              public INetworkReceiver,
                                              public INetworkDataGenerator {
 public:
  /** Latest unsent value per address, in first-write order. */
  typedef zorbel::Hashtable<ControlPointAddress, ControlPointValue> PendingWritesTable;

  /** transmitter (lent, may be null: every sending operation then answers "Bad Object");
   *  upstream is kept by the proxy part but never used (always empty here); transmitFlag goes
   *  with every transmitter call; maxAddressesPerMessage bounds one 'qnt1' or 'qnt2'. Starts not
   *  connected, with nothing pending and no subscription sent. */
  NetworkControlPointValueUpdateGateway(INetworkTransmitter* transmitter, const ControlPointValueUpdateGatewayRef& upstream,
                                        zorbel::uint32 transmitFlag, zorbel::uint32 maxAddressesPerMessage);
  ~NetworkControlPointValueUpdateGateway() override;

  // ======== IUpdateGateway

  /** Counts the group and tells the transmitter. The outermost group starts a fresh undo title
   *  unless writes of an earlier group are still pending; within a group the first title wins. */
  void BeginUndoGroup(const char* title) override;
  /** A title given to the outermost end replaces the collected one; then the transmitter is told.
   *  An end without a begin is logged and ignored. */
  void EndUndoGroup(const char* title) override;
  /** Sends the pending writes, then the Message unchanged. */
  zorbel::status_t SendServerMessage(const zorbel::MessageRef& message, IUpdateGatewaySubscriber* subscriber) override;
  /** Whether the control point session has a server. */
  bool IsConnected() const override { return mConnected; }

  // ======== Up operations as requests

  /** Sends the pending writes, then 'qnt1' in chunks; an empty set sends nothing. Either way a
   *  success marks the subscriptions sent. The subscriber is not used. */
  zorbel::status_t AddMixerSubscription(const IControlPointAddressSet& addresses,
                                        IControlPointValueSubscriber* subscriber) override;
  /** 'qnt2' in chunks; success without a Message while no subscription was sent since the last
   *  connection change. */
  zorbel::status_t RemoveMixerSubscription(const IControlPointAddressSet& addresses,
                                           IControlPointValueSubscriber* subscriber) override;
  /** Only for everyone (null; a subscriber is refused with "Bad Argument"): 'qnt3', or success
   *  without it while no subscription was sent; a success clears the mark. */
  zorbel::status_t RemoveAllMixerSubscriptions(IControlPointValueSubscriber* subscriber) override;
  /** Coalesces the pairs into the pending table (see the header comment), or sends them at once
   *  as 'qnt4' under the two ordering flags. An empty set: success, nothing kept. "Bad Object"
   *  without a transmitter; an iterator's refusal (nothing kept); "Out of Memory" when the table
   *  cannot grow (the pairs put before stay pending). */
  zorbel::status_t SetControlPointValues(const IControlPointAddressSet& addresses, const IControlPointValueSet& values,
                                         IControlPointValueSubscriber* writer, zorbel::uint32& flags) override;
  /** Sends the pending writes, then 'qntD'. */
  zorbel::status_t AdjustControlPointValues(const IControlPointAddressSet& addresses,
                                            const IControlPointValueSet& deltas, const IControlPointValueSet* minimums,
                                            const IControlPointValueSet* maximums,
                                            IControlPointValueSubscriber* writer) override;
  /** 'qnt7' with the key, which this gateway does not read. Pending writes are not sent first. */
  zorbel::status_t RequestControlPointValues(const zorbel::String& key, const ConstControlPointAddressSetRef& addresses,
                                             zorbel::uint32& flags, IControlPointValueSubscriber* subscriber) override;
  /** 'qnt;' with the key. */
  zorbel::status_t CancelControlPointValuesRequest(const zorbel::String& key,
                                                   IControlPointValueSubscriber* subscriber) override;
  /** 'qntA' with both sets under "a" (first, then second); "Bad Argument" unless both are given. */
  zorbel::status_t SendAddressSetPair(const ConstControlPointAddressSetRef& first,
                                      const ConstControlPointAddressSetRef& second) override;
  /** 'qntH'. */
  zorbel::status_t SendEvent(const zorbel::String& eventName) override;
  /** 'qntL'; the subscriber is not used. */
  zorbel::status_t AddEventSubscription(const zorbel::String& pattern, IControlPointValueSubscriber* subscriber) override;
  /** 'qntM'. */
  zorbel::status_t RemoveEventSubscription(const zorbel::String& pattern,
                                           IControlPointValueSubscriber* subscriber) override;
  /** 'qntN' every time, only for everyone (a subscriber is refused with "Bad Argument"). */
  zorbel::status_t RemoveAllEventSubscriptions(IControlPointValueSubscriber* subscriber) override;

  // ======== INetworkReceiver

  /** One update batch of the stack per delivery. */
  void BeginMessageBatch() override;
  /** 'qnr1' values, 'qnr2' a request's reply, 'qnr5' events, each handed down. A reply whose sets
   *  cannot be rebuilt, or a 'qnr2' without its key, is dropped with success; a null Message or
   *  any other what code is refused with "Bad Data". */
  zorbel::status_t MessageReceived(const zorbel::ConstRef<zorbel::Message>& message) override;
  void EndMessageBatch() override;
  /** Connected; no subscription counts as sent; the downstream hears of it. */
  void ServerConnected() override;
  /** Not connected; no subscription counts as sent; the downstream hears of it. Pending writes
   *  stay for the next flush. */
  void ServerDisconnected() override;

  // ======== INetworkDataGenerator

  bool HasDataToSend() const override { return mPendingWrites.HasItems(); }
  /** Sends the pending writes when a transmitter is there and ready. */
  void GenerateData() override;

  // ======== State

  zorbel::uint32 GetPendingWriteCount() const { return mPendingWrites.GetCount(); }
  /** OR of the flags of the writes now pending; 0 when none. */
  zorbel::uint32 GetPendingFlags() const { return mPendingFlags; }
  bool AreSubscriptionsSent() const { return mSubscriptionsSent; }
  zorbel::uint32 GetMaxAddressesPerMessage() const { return mMaxAddressesPerMessage; }

 private:
  /** Sends the pending table as one 'qnt4' when it is not empty, then empties it (keeping its
   *  memory) and clears the flags, whether or not the send succeeded. */
  void FlushPendingWrites();
  /** The pairs into the pending table, asking for data generation when it stops being empty. */
  zorbel::status_t CoalesceWrites(const IControlPointAddressSet& addresses, const IControlPointValueSet& values,
                                  zorbel::uint32 flags);
  /** what with "a" and "v" and "flags" (each when given), or an error: "Bad Object" without a
   *  transmitter, "Out of Memory" when the Message cannot be had. */
  zorbel::status_t NewRequest(zorbel::uint32 what, const IControlPointAddressSet* addresses,
                              const IControlPointValueSet* values, zorbel::uint32 flags, zorbel::MessageRef& out) const;
  /** Adds "uk" when the transmitter has a key text for the request (which takes the collected
   *  undo title), then sends it. */
  zorbel::status_t SendKeyedRequest(const zorbel::MessageRef& request, const IControlPointAddressSet* addresses,
                                    const IControlPointValueSet* values, const IControlPointValueSet* secondValues);
  /** NewRequest and SendKeyedRequest in one, for requests without fields of their own. */
  zorbel::status_t SendSetRequest(zorbel::uint32 what, const IControlPointAddressSet* addresses,
                                  const IControlPointValueSet* values, zorbel::uint32 flags);
  /** A request with one string field (the request key, or an event name or pattern) and no "uk". */
  zorbel::status_t SendStringRequest(zorbel::uint32 what, const char* fieldName, const zorbel::String& text);
  /** 'qnt1' or 'qnt2' per chunk of at most the maximum addresses; the first failure stops. */
  zorbel::status_t SendInChunks(zorbel::uint32 what, const IControlPointAddressSet& addresses);
  zorbel::status_t Transmit(const zorbel::MessageRef& message);
  zorbel::status_t DecodeValues(const zorbel::Message& message);
  zorbel::status_t DecodeRequestReply(const zorbel::Message& message);

  INetworkTransmitter* mTransmitter;  // lent; null: nothing can be sent
  const zorbel::uint32 mTransmitFlag;
  bool mConnected;
  PendingWritesTable mPendingWrites;
  zorbel::uint32 mPendingFlags;  // OR of the flags of the pending writes
  const zorbel::uint32 mMaxAddressesPerMessage;
  bool mSubscriptionsSent;  // a subscription went out since the last connection change
  zorbel::NestCount mUndoNestCount;
  zorbel::String mUndoTitle;  // collected for the next request key text
};

}  // namespace orvacommon

#endif
