// orvacommon::UDPMulticastUpdateGateway: serves the control points that one Zonegram system meters
// over UDP multicast (one meter geometry) to control point subscribers. It is a meter packet
// receiver and a control point value gateway at once: subscribers register and subscribe
// addresses; the gateway keeps one callback record per subscribed address, joins only the meter
// streams whose address blocks somebody wants (the socket set is rebuilt once per subscription
// call, or once per outermost undo group), decodes every received packet into those records by
// the value category of each block and lets the records tell their subscribers. It also publishes
// two control points of its own making, the packets' system clock (System LowLevel TimeBase) and
// whether every joined stream has gone silent (System Meter Fault), and answers one-shot value
// requests from what arrives within three seconds.
//
// Gateways are shared process-wide: GetGatewayForGeometry hands out the one gateway of a geometry
// from a registry keyed by the geometry's multicast target and system key, and is the only way a
// gateway is made. The connection's hub gateway takes its UDP gateway from there, registers its
// metering face with it and lets PurgeUnusedGateways drop gateways nobody is registered with.
//
//   ControlPointValueUpdateGatewayRef udp = UDPMulticastUpdateGateway::GetGatewayForGeometry(geometry, provider);
//   face.ChangeGateway(udp(), true);
//   udp()->AddMixerSubscription(SingleAddressSet(meter), &face);   // joins the meter's stream
//
// Lives on the message thread only (the socket objects hand their packets over there) and takes
// no locks; so does the registry.
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_UDPMULTICASTUPDATEGATEWAY_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_UDPMULTICASTUPDATEGATEWAY_H

#include "controlpoints/gateways/IControlPointValueSubscriber.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/records/CallbackRecord.h"
#include "mcast/UDPPacketReceiver.h"
#include "support/Void.h"
#include "util/Hashtable.h"
#include "util/Queue.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

class UDPMulticastUpdateGateway : public UDPPacketReceiver, public IControlPointValueUpdateGateway {
 public:
  class UDPControlPointsRequest;
  typedef zorbel::Ref<UDPControlPointsRequest> UDPControlPointsRequestRef;
  typedef zorbel::Ref<UDPMulticastUpdateGateway> UDPMulticastUpdateGatewayRef;

  /** A one-shot request answers after this many run-time microseconds at the latest. */
  static constexpr zorbel::uint64 kRequestTimeoutMicros = 3000000;

  /** The control point of the packets' system clock, (System LowLevel TimeBase): int64 nanoseconds. */
  static const ControlPointAddress& GetTimeBaseAddress();
  /** The control point of the all-streams-panicked state, (System Meter Fault): bool. */
  static const ControlPointAddress& GetMeterFaultAddress();

  /** The value of one metered control point from the count bytes it takes in a packet, by the
   *  value category of its block (multi-byte values little-endian):
   *    3       1 byte   bool, non-zero is true
   *    12      1 byte   level in dB: the byte - 127 when the address's second or third token is
   *                     Dynamics, else (byte AND 0x7F) - 90
   *    40, 73  4 bytes  int32
   *    57      2 bytes  volts: the uint16 × 5 / 1023
   *  An empty value for any other category and for fewer bytes than the category needs. */
  static void DecodeMeterValue(const ControlPointAddress& address, zorbel::int32 category, const zorbel::uint8* bytes,
                               zorbel::uint32 count, ControlPointValue& out);

  // ======== The registry

  /** The gateway of an equal geometry from the registry; a gateway registered for the same target
   *  and system key but another geometry is detached (its subscribers are unregistered) and
   *  replaced by a new one, whose sockets come from provider (not owned; it must outlive the
   *  gateway). Null when no gateway can be made or entered. */
  static ControlPointValueUpdateGatewayRef GetGatewayForGeometry(const MeterGeometry& geometry,
                                                                 IMulticastUDPSocketProvider* provider);
  /** Drops the registry's reference to every gateway that has no registered subscriber; such a
   *  gateway ends when nobody else holds it. */
  static void PurgeUnusedGateways();
  /** Number of gateways in the registry. */
  static zorbel::uint32 GetNumRegisteredGateways();
  /** The gateway behind a value interface, or null when it is another kind of gateway. */
  static UDPMulticastUpdateGateway* FromGateway(IControlPointValueUpdateGateway* gateway);
  static const UDPMulticastUpdateGateway* FromGateway(const IControlPointValueUpdateGateway* gateway);

  /** Made only by GetGatewayForGeometry (public for tests that hold a gateway of their own). */
  UDPMulticastUpdateGateway(const MeterGeometry& geometry, IMulticastUDPSocketProvider* provider);
  /** Releases records and requests (the requests without replies), then the receiver's sockets. */
  ~UDPMulticastUpdateGateway() override;

  // ======== Receiving everything

  /** Puts subscriber into the receive-all set (member) or takes it out, then keeps reception (and
   *  with it the clock samples) on while the set is not empty. The hub does this while it needs
   *  the system's clock even without any metered subscription. */
  void SetReceiveAllMember(IControlPointValueSubscriber* subscriber, bool member);
  bool IsReceiveAllMember(const IControlPointValueSubscriber* subscriber) const;

  // ======== State

  /** The last state the receiver reported: every joined stream silent. */
  bool AreAllStreamsPanicked() const { return mStreamsPanicked; }
  /** Registered subscribers, and the one-shot requests still collecting or waiting to be dropped. */
  zorbel::uint32 GetNumRegisteredSubscribers() const { return mRegisteredSubscribers.GetCount(); }
  zorbel::uint32 GetNumActiveRequests() const { return mActiveRequests.GetNumItems(); }
  zorbel::uint32 GetNumRetiredRequests() const { return mRetiredRequests.GetNumItems(); }
  /** The record of a subscribed address, or null. */
  CallbackRecord* GetCallbackRecord(const ControlPointAddress& address) const;
  zorbel::uint32 GetNumSubscribedControlPoints() const { return mSubscribedControlPoints.GetCount(); }

  // ======== IUDPPacketReceiver

  /** The subscribers registered with batch endings hear MixerUpdateBatchEnding (for the values of
   *  the previous batch), requests past their deadline answer, then the batch's clock and packets
   *  are handed over. */
  void EndPacketBatch() override;
  /** Stale data handed over once more as expired (see UDPPacketReceiver). Like EndPacketBatch,
   *  it keeps the gateway alive while it tells subscribers, who may drop its last reference. */
  void ExpireMeterData() override;

  // ======== IUpdateGateway

  /** Socket-set changes wait until the outermost group ends; the title is ignored. */
  void BeginUndoGroup(const char* title) override;
  /** Ending more groups than were begun is an assertion failure. */
  void EndUndoGroup(const char* title) override;
  zorbel::status_t SendServerMessage(const zorbel::MessageRef& message, IUpdateGatewaySubscriber* subscriber) override;
  /** Leaves every stream, drops the requests without replies, unregisters every subscriber
   *  (clearing its gateway pointer) and drops every record: afterwards the gateway holds its
   *  geometry only, until NotifyUpstreamConnected and new subscriptions. */
  void Detach() override;
  bool IsConnected() const override { return true; }

  // ======== IControlPointValueUpdateGateway

  /** Each address gets one more use by the registered subscriber (a value already held is
   *  delivered at once); then the socket set follows. "Bad Argument" (logged critically) for a
   *  subscriber that is not registered; the iterator's refusal; "Out of Memory" when a record
   *  cannot be had or entered (the addresses before stay subscribed). */
  zorbel::status_t AddMixerSubscription(const IControlPointAddressSet& addresses,
                                        IControlPointValueSubscriber* subscriber) override;
  /** Each address loses one use by the subscriber (others are passed over); an address without
   *  subscribers is dropped. Errors as above. */
  zorbel::status_t RemoveMixerSubscription(const IControlPointAddressSet& addresses,
                                           IControlPointValueSubscriber* subscriber) override;
  /** Every use of a registered subscriber, or (null) every subscription of everyone, who stay
   *  registered and are not told. "Bad Argument" (logged) for a subscriber not registered. */
  zorbel::status_t RemoveAllMixerSubscriptions(IControlPointValueSubscriber* subscriber) override;
  zorbel::status_t SetControlPointValues(const IControlPointAddressSet& addresses, const IControlPointValueSet& values,
                                         IControlPointValueSubscriber* writer, zorbel::uint32& flags) override;
  zorbel::status_t AdjustControlPointValues(const IControlPointAddressSet& addresses,
                                            const IControlPointValueSet& deltas, const IControlPointValueSet* minimums,
                                            const IControlPointValueSet* maximums,
                                            IControlPointValueSubscriber* writer) override;
  /** Collects one value per distinct address from what the records hold and what arrives, and
   *  answers through the requester's own gateway (DeliverRequestedControlPointValues with the
   *  key) once every address has one, or at the first batch end after kRequestTimeoutMicros with
   *  empty values for the rest. A requester no longer registered with its gateway gets no reply.
   *  The flags are ignored. "Bad Argument" for a null set, "Out of Memory". */
  zorbel::status_t RequestControlPointValues(const zorbel::String& key, const ConstControlPointAddressSetRef& addresses,
                                             zorbel::uint32& flags, IControlPointValueSubscriber* subscriber) override;
  /** Drops the subscriber's collecting request of that key without a reply. "Data not Found"
   *  when there is none. A gateway that forwarded requests here and goes away must cancel them:
   *  a request keeps a plain pointer to the gateway it answers through. */
  zorbel::status_t CancelControlPointValuesRequest(const zorbel::String& key,
                                                   IControlPointValueSubscriber* subscriber) override;
  zorbel::status_t SendAddressSetPair(const ConstControlPointAddressSetRef& first,
                                      const ConstControlPointAddressSetRef& second) override;
  zorbel::status_t SendEvent(const zorbel::String& eventName) override;
  zorbel::status_t AddEventSubscription(const zorbel::String& pattern, IControlPointValueSubscriber* subscriber) override;
  zorbel::status_t RemoveEventSubscription(const zorbel::String& pattern,
                                           IControlPointValueSubscriber* subscriber) override;
  zorbel::status_t RemoveAllEventSubscriptions(IControlPointValueSubscriber* subscriber) override;

  /** Nothing comes from a server here: the three deliveries do nothing. */
  void DeliverControlPointValues(const ConstControlPointAddressSetRef& addresses,
                                 const ConstControlPointValueSetRef& values) override;
  void DeliverEvents(const zorbel::ConstMessageRef& events) override;
  void DeliverRequestedControlPointValues(const zorbel::String& key, const ConstControlPointAddressSetRef& addresses,
                                          const ConstControlPointValueSetRef& values) override;
  /** The connection's notices: streams are joined only while the upstream is connected. */
  void NotifyUpstreamDisconnected() override;
  void NotifyUpstreamConnected() override;

  bool IsApplyingSubscriberWrite() const override { return false; }
  /** Null: no value is cached for readers. */
  const ControlPointValue* GetCachedControlPointValue(const ControlPointAddress& address) const override;
  bool IsControlPointValueTimeVarying(const ControlPointAddress& address, zorbel::int64 time) const override;
  bool IsSubscriberRegistered(const IControlPointValueSubscriber* subscriber) const override;
  /** The maximum int64 until the first clock sample; then the last sample advanced by the local
   *  run time since it arrived. */
  zorbel::int64 GetSystemTimeBaseNanos() const override;

  /** Registers (a second call replaces the batch-ending choice); the subscriber's own gateway
   *  pointer is its affair. */
  void RegisterSubscriber(IControlPointValueSubscriber* subscriber, bool wantsBatchEndings) override;
  /** Removes its subscriptions, its registration and its place in the receive-all set; null
   *  removes every subscription of every subscriber, who all stay registered. */
  void UnregisterSubscriber(IControlPointValueSubscriber* subscriber) override;
  /** A gateway of its own: the wiring does nothing. */
  void SetUpstreamGateway(const ControlPointValueUpdateGatewayRef& gateway) override;
  void SetDownstreamGateway(const ControlPointValueUpdateGatewayRef& gateway) override;

 protected:
  // ======== The receiver's hooks
  /** Every block with "debug_meters"; otherwise a block that holds a subscribed address. */
  bool IsAddressBlockWanted(const BlockAddressSet& block) const override;
  /** Something is subscribed, or receiving is enabled. */
  bool IsReceptionWanted() const override;
  /** Decodes the locations of the packet's stream and role into the subscribed records (empty
   *  values for an expired packet). */
  void HandleMeterPacket(const zorbel::uint8* data, zorbel::uint32 numBytes, bool expired) override;
  /** Keeps the sample for GetSystemTimeBaseNanos and publishes it as (System LowLevel TimeBase). */
  void HandleSystemClock(zorbel::uint64 sysClock) override;
  /** Publishes the state as (System Meter Fault) and ends a batch at once. */
  void HandleAllStreamsPanicked(bool allPanicked) override;

 private:
  friend class UDPControlPointsRequest;

  typedef zorbel::Hashtable<ControlPointAddress, CallbackRecordRef> RecordTable;
  typedef zorbel::Hashtable<IControlPointValueSubscriber*, bool> RegisteredSubscriberTable;
  typedef zorbel::Hashtable<IControlPointValueSubscriber*, zorbel::Void> SubscriberSet;
  typedef zorbel::Queue<UDPControlPointsRequestRef> RequestQueue;

  zorbel::status_t SetMixerSubscription(const IControlPointAddressSet& addresses,
                                        IControlPointValueSubscriber* subscriber, bool add);
  zorbel::status_t AddSubscriberToAddress(const ControlPointAddress& address, IControlPointValueSubscriber* subscriber);
  void RemoveSubscriberFromAddress(const ControlPointAddress& address, IControlPointValueSubscriber* subscriber);
  /** A subscribed address takes the value and its record tells every subscriber. */
  void UpdateControlPointValue(const ControlPointAddress& address, const ControlPointValue& value);
  /** The record takes the value and tells every subscriber. */
  void NotifyRecord(CallbackRecordRef record, const ControlPointValue& value);
  /** Decodes one location of a packet into the subscribed addresses of its block. */
  void DecodeLocation(const BlockAddressSet& block, const MeterDataLocation& location, const zorbel::uint8* data,
                      bool expired);
  void SendBatchEndings();
  void FinishDueRequests();
  /** A finished request moves from the active to the retired requests. */
  void RetireRequest(UDPControlPointsRequest* request);
  /** Empties both request queues; with forget, the requests first stop pointing at this gateway,
   *  so that they do not call back into it as they go. */
  void DropRequests(bool forget);

  // ======== Members (in this order)
  RequestQueue mActiveRequests;   // still collecting
  RequestQueue mRetiredRequests;  // finished; dropped at the next request or Detach
  RegisteredSubscriberTable mRegisteredSubscribers;  // subscriber -> wants batch endings
  SubscriberSet mReceiveAllSet;                      // subscribers for which reception stays on
  RecordTable mSubscribedControlPoints;              // one record per subscribed address
  zorbel::int64 mLastClockSampleNanos;               // the maximum int64: none yet
  zorbel::uint64 mClockSampleReceiptMicros;          // run-time clock when it arrived
  bool mStreamsPanicked;                             // as the receiver last reported
};

/** One one-shot request of a UDPMulticastUpdateGateway: a subscriber of that gateway, registered
 *  without batch endings, that subscribes the requested addresses, keeps the first value of each
 *  (and any later one) and answers the requester once every distinct address has one or its
 *  deadline has passed. Made and held by the gateway only. Message thread only. */
class UDPMulticastUpdateGateway::UDPControlPointsRequest : public zorbel::RefCountable,
                                                           public IControlPointValueSubscriber {
 public:
  typedef zorbel::Hashtable<ControlPointAddress, ControlPointValue> ResultTable;

  /** Registers with gateway and takes the requester's own gateway (the null gateway when it has
   *  none) as the one to answer through. Subscribes nothing yet: Start does. */
  UDPControlPointsRequest(UDPMulticastUpdateGateway* gateway, const zorbel::String& key,
                          IControlPointValueSubscriber* requester);
  /** Empties the results and leaves the gateway. */
  ~UDPControlPointsRequest() override;

  /** Fills the results with every address and an empty value and subscribes them in one undo
   *  group, so the socket set is rebuilt once; values already held arrive (and may finish the
   *  request) during the call. "Out of Memory" when the results cannot be filled. */
  zorbel::status_t Start(const IControlPointAddressSet& addresses);

  /** The first value of an address counts it answered; every value is kept and unsubscribes one
   *  use of the address. */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;

  /** Answers the requester (when it is still registered with its gateway) with the results, moves
   *  the request to the gateway's retired requests and unsubscribes everything. A finished
   *  request only unsubscribes. */
  void Finish();
  /** Stops the request from answering (a cancel): what it collects from now on goes nowhere. */
  void Forget();

  bool IsFinished() const { return mReplyGateway == nullptr; }
  zorbel::uint64 GetDeadline() const { return mDeadline; }
  const zorbel::String& GetKey() const { return mKey; }
  IControlPointValueSubscriber* GetRequester() const { return mRequester; }
  /** Distinct requested addresses still without a value. */
  zorbel::int32 GetPending() const { return zorbel::int32(mUnanswered.GetCount()); }
  const ResultTable& GetResults() const { return mResults; }

 private:
  void Answer(IControlPointValueUpdateGateway* replyGateway);

  UDPMulticastUpdateGateway* mOwner;  // the gateway that made it; queues and subscriptions live there
  zorbel::uint64 mDeadline;           // run-time microseconds
  zorbel::String mKey;
  ResultTable mResults;   // every requested address once, its value empty until one arrives
  // The requested addresses still without a value. A request that names an address twice
  // subscribes it twice and so may hear it twice: only its first value counts it answered.
  zorbel::Hashtable<ControlPointAddress, zorbel::Void> mUnanswered;
  IControlPointValueSubscriber* mRequester;
  IControlPointValueUpdateGateway* mReplyGateway;  // null once finished
};

}  // namespace orvacommon

#endif
