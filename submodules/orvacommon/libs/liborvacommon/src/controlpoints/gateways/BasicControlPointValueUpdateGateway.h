// orvacommon::BasicControlPointValueUpdateGateway: the hub of a connection's control point value
// stack. Every value subscriber of the plug-in (channel subscribers, views) and every derived
// callback record registers here. The hub keeps one CallbackRecord per subscribed address, shared
// by all its subscribers with a use count each, and subscribes each address only once towards the
// server (its upstream, the network end). Changes of subscriptions are netted per address and sent
// when the outermost change group (undo group) closes: removals first, then additions, sets of 10
// or more compacted when that makes them smaller. Records whose last subscriber leaves inside a
// group wait, value included, until the group ends, so that a remove and add again in one group
// costs nothing. Addresses metered over multicast go to the UDP multicast gateway instead, when one
// is attached; while the hub is not connected nothing goes out at all, and the connection coming
// up subscribes everything held.
//
// It also keeps each subscriber's pending one-shot requests (their keys travel below the hub with
// the subscriber's identity in 16 letters, so that a reply finds its way back) and its event
// patterns (each pattern asked of the server once, however many subscribers hold it), and caches
// the shared map, trajectory and deck watchers of its records.
//
// It follows the connection: going down, every held value is cleared (its subscribers hear the
// unset value), every pending request is answered with null sets and then the subscribers hear of
// the change; coming up, they hear of it first, and then everything held and every event pattern
// is asked of the server again, once. The meter geometry decides whether metered addresses come by
// UDP multicast (a shared UDP multicast gateway, reached through an IUDPGatewayRegistry) or from
// the server; the hub knows the system's time base from that gateway's clock or by asking the
// server, keeps it subscribed while a clock watcher is enabled, and counts its own pulse control
// point.
//
// Values reach the subscribers by two roads. A value report from the server stores each value in
// its record and puts the record on the pending-notification list (at the head, once); the list is
// delivered when the report's own change group closes, or, inside an update batch that an outer
// group keeps open, when that group or the batch ends: each record's subscribers hear its latest
// value once, and then every subscriber registered for batch endings that heard something gets one
// MixerUpdateBatchEnding. A subscriber's write instead reaches the other subscribers of the address
// at once, inside the write call; the writer never hears its own write.
//
// Bases: the proxy (upstream reference, "Unimplemented" without one) and, privately, the metering
// face: the IControlPointValueSubscriber through which the hub subscribes metered addresses at the
// UDP gateway (that face's gateway pointer is the UDP gateway); and the automation face, an
// IAutomationSubscriber registered with the automation gateway given at construction, through
// which the hub knows that gateway for the records it makes (the gateway's Detach clears it).
//
// Owned by the connection implementation (as the base part of its complete gateway), which calls
// Detach before it destroys the hub; destroying a hub tells its subscribers nothing. Lives on the
// message thread only and takes no locks. Records, watchers and subscribers call back into the hub
// from inside its deliveries, so every walk over its tables survives entries removed under it.
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_BASICCONTROLPOINTVALUEUPDATEGATEWAY_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_BASICCONTROLPOINTVALUEUPDATEGATEWAY_H

#include <atomic>
#include <memory>

#include "automation/IAutomationSubscriber.h"
#include "controlpoints/MeterGeometry.h"
#include "controlpoints/gateways/CachedWatcher.h"
#include "controlpoints/gateways/DummyClockWatcher.h"
#include "controlpoints/gateways/IControlPointValueSubscriber.h"
#include "controlpoints/gateways/IUDPGatewayRegistry.h"
#include "controlpoints/gateways/ProxyControlPointValueUpdateGateway.h"
#include "controlpoints/records/CallbackRecord.h"
#include "controlpoints/records/CallbackRecordFactory.h"
#include "regex/StringMatcher.h"
#include "support/Void.h"
#include "util/HashFunctor.h"
#include "util/Hashtable.h"
#include "util/NestCount.h"
#include "util/Queue.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

class AddressValuePairWalk;
class IAutomationUpdateGateway;
class IMulticastUDPSocketProvider;
class MultiAddressSet;

class BasicControlPointValueUpdateGateway : public ProxyControlPointValueUpdateGateway,
                                            private IControlPointValueSubscriber,
                                            private IAutomationSubscriber {
 public:
  // ======== The per-subscriber tables, each made on the first operation that needs it

  /** The subscriber's pending request keys. */
  class RequestsTable : public zorbel::RefCountable {
   public:
    typedef zorbel::Hashtable<zorbel::String, zorbel::Void> TableType;
    TableType& GetTable() { return mTable; }
    const TableType& GetTable() const { return mTable; }

   private:
    TableType mTable;
  };

  /** The subscriber's subscribed addresses with a use count each. A key points at the address
   *  inside the address's record (no copy) and is compared by the address's value. */
  class SubscribedCPsTable : public zorbel::RefCountable {
   public:
    typedef zorbel::Hashtable<const ControlPointAddress*, zorbel::uint32,
                              zorbel::DereferencingHashFunctor<ControlPointAddress>>
        TableType;
    TableType& GetTable() { return mTable; }
    const TableType& GetTable() const { return mTable; }
    /** One use fewer; the address leaves the table at 0. "Data not Found" when it is absent. */
    zorbel::status_t DecrementCount(const ControlPointAddress& address);

   private:
    TableType mTable;
  };

  /** The subscriber's event patterns with a use count each. */
  class SubscribedEventsTable : public zorbel::RefCountable {
   public:
    typedef zorbel::Hashtable<zorbel::String, zorbel::uint32> TableType;
    TableType& GetTable() { return mTable; }
    const TableType& GetTable() const { return mTable; }

   private:
    TableType mTable;
  };

  /** What the hub keeps per registered subscriber: three tables, each null until needed. */
  struct SubscriberTables {
    zorbel::Ref<RequestsTable> mRequests;
    zorbel::Ref<SubscribedCPsTable> mSubscribedCPs;
    zorbel::Ref<SubscribedEventsTable> mSubscribedEvents;
  };

  // ======== Table types

  /** Address to record; the key points at the address inside the record, compared by value, so a
   *  lookup with any address object finds the record. */
  typedef zorbel::Hashtable<const ControlPointAddress*, CallbackRecordRef,
                            zorbel::DereferencingHashFunctor<ControlPointAddress>>
      RecordTable;
  typedef zorbel::Hashtable<IControlPointValueSubscriber*, SubscriberTables> RegisteredSubscriberTable;
  typedef CallbackRecord::SubscriberSet SubscriberSet;
  /** Trajectory number to watcher. */
  typedef zorbel::Hashtable<zorbel::int32, CachedWatcherRef> TrajectoryWatcherCacheTable;
  /** Map number to watcher. */
  typedef zorbel::Hashtable<zorbel::int32, CachedWatcherRef> ZoneGramWatcherCacheTable;
  /** Unit × 65536 + deck to watcher. */
  typedef zorbel::Hashtable<zorbel::uint32, CachedWatcherRef> FreeReelsDeckWatcherCacheTable;

  /** A table of address and value pairs, as the writes build them on their stack. */
  typedef zorbel::Hashtable<ControlPointAddress, ControlPointValue> AddressValueTable;

  /** Subscription sets of at least this many addresses are sent compacted when that is smaller. */
  static constexpr zorbel::uint32 kCompactionThreshold = 10;
  /** The watcher housekeeping runs at most once per this many run-time microseconds... */
  static constexpr zorbel::uint64 kHousekeepingIntervalMicros = 1000000;
  /** ...and drops map and trajectory watchers whose last holder left longer ago than this. */
  static constexpr zorbel::uint64 kIdleWatcherLifetimeMicros = 2000000;
  /** A delivery of server values asks for the system time base again once this many run-time
   *  microseconds have passed since the last request that was accepted. */
  static constexpr zorbel::int64 kTimeBaseRequestIntervalMicros = 600000000;

  /** The key under which the hub requests the system time base for itself. */
  static const zorbel::String& GetTimeBaseRequestKey();
  /** The address of the system time base, (System TimeBase). */
  static const ControlPointAddress& GetTimeBaseAddress();
  /** The hub's pulse control point, (System Pulse). */
  static const ControlPointAddress& GetPulseAddress();
  /** The UDP multicast gateway's panic state, (System Meter Fault). */
  static const ControlPointAddress& GetMeterFaultAddress();
  /** Whether a geometry names a meter stream: its target address is not the invalid one (all
   *  bytes 0, no interface) and its port is not 0. */
  static bool NamesStream(const MeterGeometry& geometry);

  /** provider (not owned, may be null) answers the access question; upstream (may be null) is the
   *  gateway towards the server; automationGateway (not owned, may be null) is handed to the
   *  record factory. Starts disconnected whatever the upstream says; announces nothing. */
  BasicControlPointValueUpdateGateway(IAccessPolicyProvider* provider, const ControlPointValueUpdateGatewayRef& upstream,
                                      IAutomationUpdateGateway* automationGateway);
  /** Leaves the UDP gateway and releases the records while the watcher caches still exist.
   *  Registered subscribers are not told and keep their pointers: call Detach first. */
  ~BasicControlPointValueUpdateGateway() override;

  /** The provider's answer, yes without one. */
  bool IsAccessAllowed(const char* operation) const override;

  // ======== Change groups

  /** The outermost group also opens one on the upstream and on the UDP gateway. */
  void BeginUndoGroup(const char* title) override;
  /** The outermost end releases the parked records and delivers pending notifications, then
   *  closes the UDP gateway's group, sends the netted subscription changes (and a held address-set
   *  pair), runs the watcher housekeeping and closes the upstream's group. An end without a
   *  matching begin is logged and ignored. */
  void EndUndoGroup(const char* title) override;

  // ======== Update batches and values from the server

  /** The outermost batch also opens the proxy's (its serial, and the downstream's batch). While a
   *  batch is open, server values and scheduled records wait for the end of the outermost change
   *  group or of the batch. */
  void BeginUpdateBatch() override;
  /** The outermost end delivers what is pending, runs the watcher housekeeping and closes the
   *  proxy's batch. An end without a matching begin is logged and ignored. */
  void EndUpdateBatch() override;
  /** Stores each value of the report in its address's record (addresses nobody holds are
   *  ignored) and delivers them when the report's own change group closes; the first value after
   *  a new upstream subscription is dropped when the record already holds one. Every such delivery
   *  also renews the time-base request once kTimeBaseRequestIntervalMicros have passed. A part of
   *  the report's set (a multi set's subsets, or the whole set) larger than the held records could
   *  cost to look up in it (GetPlaceLookupCost) is not walked: the part tells where each held
   *  address stands and that place's value is taken, so that what the report costs follows its
   *  bytes and the records held, not the size its sender states. A part that holds the held
   *  addresses at more places than kMaxPlacesPerRecord each is refused (one warning, as for
   *  ReportRefusedServerValue), with whatever of the report follows it; a report whose compact
   *  parts would cost more than kMaxCompactPartsWork is refused whole. */
  void DeliverControlPointValues(const ConstControlPointAddressSetRef& addresses,
                                 const ConstControlPointValueSetRef& values) override;
  /** A record whose value changed by its own doing: put on the pending-notification list and,
   *  outside an update batch, delivered before this returns. Ignored for a record the hub does not
   *  hold. */
  void ScheduleNotification(CallbackRecord* record);

  // ======== Writes

  /** Writes values[i] to addresses[i]. Each address's record is asked whether the write goes on
   *  to the server (CPV_WRITE_FLAG_NO_WRITE_HOOKS: none is asked); the rest goes upstream; then,
   *  unless CPV_WRITE_FLAG_NO_LOCAL_APPLY, every held record takes its value and tells its other
   *  subscribers before this returns. CPV_WRITE_FLAG_STRAIGHT_UPSTREAM only forwards. Results:
   *  the upstream's; "Bad Object" while not connected, or "Error" when not connected and a record
   *  took a pair (the local application happens all the same). */
  zorbel::status_t SetControlPointValues(const IControlPointAddressSet& addresses, const IControlPointValueSet& values,
                                         IControlPointValueSubscriber* writer, zorbel::uint32& flags) override;
  /** Sends the relative change upstream ("Bad Object" while not connected) and applies it at once
   *  to the held records that have a value, clamped to the minimums and maximums (the last of a
   *  shorter set stays in force); the other subscribers are told even when nothing changed. */
  zorbel::status_t AdjustControlPointValues(const IControlPointAddressSet& addresses,
                                            const IControlPointValueSet& deltas, const IControlPointValueSet* minimums,
                                            const IControlPointValueSet* maximums,
                                            IControlPointValueSubscriber* writer) override;
  /** Inside a change group the pairs are collected per side and leave as one upstream call when
   *  the outermost group ends; otherwise (or with a null reference) passed on at once. */
  zorbel::status_t SendAddressSetPair(const ConstControlPointAddressSetRef& first,
                                      const ConstControlPointAddressSetRef& second) override;

  // ======== One-shot requests

  /** Asks once for the values of the addresses under the subscriber's own key, which stays
   *  pending until the first reply, a cancel, or the subscriber's unregistration. The request
   *  goes upstream (and, for metered addresses with a UDP gateway attached, to that gateway) under
   *  the upstream key: the subscriber's identity in 16 letters, ":", then its key. "Error" while
   *  not connected, for a subscriber not registered, a null set or a set without iterator; the
   *  failure of the gateway asked (the key is then not pending). */
  zorbel::status_t RequestControlPointValues(const zorbel::String& key, const ConstControlPointAddressSetRef& addresses,
                                             zorbel::uint32& flags, IControlPointValueSubscriber* subscriber) override;
  /** Forgets a pending key, cancels what collects for it at the UDP gateway and, while connected,
   *  tells upstream. "Data not Found" when the key is not pending. */
  zorbel::status_t CancelControlPointValuesRequest(const zorbel::String& key,
                                                   IControlPointValueSubscriber* subscriber) override;
  /** A reply from below, under an upstream key. Delivers what is pending first. The hub's own
   *  time-base key records the sample; any other key reaches a subscriber only when its 16
   *  letters name a subscriber registered here and the rest is one of its pending keys, which the
   *  reply then ends. The identity in a key is never used as a pointer before it was found among
   *  the registered subscribers: a key from the wire may name anything. Every other reply is
   *  dropped without a trace. */
  void DeliverRequestedControlPointValues(const zorbel::String& key, const ConstControlPointAddressSetRef& addresses,
                                          const ConstControlPointValueSetRef& values) override;
  /** The key under which requests of subscriber with its own key travel below the hub. */
  static zorbel::String GetUpstreamRequestKey(const IControlPointValueSubscriber* subscriber, const zorbel::String& key);
  /** Whether the subscriber has key pending. */
  bool IsRequestPending(const IControlPointValueSubscriber* subscriber, const zorbel::String& key) const;
  /** The latest system time base sample (nanoseconds; the maximum int64 when none) and the
   *  run-time clock at its arrival (microseconds; -1 when none). */
  zorbel::int64 GetLastTimeBaseSampleNanos() const { return mLastTimeBaseSampleNanos; }
  zorbel::int64 GetLastTimeBaseSampleArrivalMicros() const { return mLastTimeBaseSampleArrivalMicros; }

  // ======== Queries

  /** True while a write with a writer is being applied, inside every notice it causes. */
  bool IsApplyingSubscriberWrite() const override { return mWriteNestCount > 0; }
  /** The value held in the address's record (possibly unset; it follows the record's value while
   *  the record lives), or null when nobody holds the address. */
  const ControlPointValue* GetCachedControlPointValue(const ControlPointAddress& address) const override;
  /** The record's answer; false when nobody holds the address. */
  bool IsControlPointValueTimeVarying(const ControlPointAddress& address, zorbel::int64 time) const override;
  /** Whether the subscriber is registered and holds at least one subscription. */
  bool HasMixerSubscriptions(const IControlPointValueSubscriber* subscriber) const;

  // ======== Subscriptions

  /** Each address gets one more use by the (registered) subscriber; a value the hub already holds
   *  reaches the subscriber before this returns. "Out of Memory" (logged) for a subscriber that is
   *  not registered; the refusal of the set's iterator. Failures inside the walk stop it
   *  unreported: the addresses before stay subscribed. */
  zorbel::status_t AddMixerSubscription(const IControlPointAddressSet& addresses,
                                        IControlPointValueSubscriber* subscriber) override;
  /** Each address the subscriber holds loses one use; others are skipped. An empty set succeeds;
   *  otherwise "Data not Found" for a subscriber that never subscribed anything. */
  zorbel::status_t RemoveMixerSubscription(const IControlPointAddressSet& addresses,
                                           IControlPointValueSubscriber* subscriber) override;
  /** Every use of the subscriber (which stays registered), or with null of everyone (and the
   *  upstream is told to drop everything). */
  zorbel::status_t RemoveAllMixerSubscriptions(IControlPointValueSubscriber* subscriber) override;

  // ======== Events

  /** The subscriber holds the pattern once more (simple syntax of zorbel::StringMatcher). The
   *  first holder of a pattern asks the server for it, while connected; later holders only count.
   *  "Out of Memory" (logged) for a subscriber not registered or a table that cannot grow; "Error"
   *  when the server's side refuses a new pattern (the tables are then as before). */
  zorbel::status_t AddEventSubscription(const zorbel::String& pattern,
                                        IControlPointValueSubscriber* subscriber) override;
  /** One hold fewer; the last holder's removal drops the pattern, and upstream too while
   *  connected (its answer is the result). "Data not Found" for a pattern the subscriber does not
   *  hold. */
  zorbel::status_t RemoveEventSubscription(const zorbel::String& pattern,
                                           IControlPointValueSubscriber* subscriber) override;
  /** Every hold of one subscriber ("Error" for one not registered), or of everyone (null), each
   *  pattern that loses its last holder removed upstream on its own; never a remove-all upstream. */
  zorbel::status_t RemoveAllEventSubscriptions(IControlPointValueSubscriber* subscriber) override;
  /** Each event name of the report (field "evn", in index order) reaches every registered
   *  subscriber with a matching pattern once, however many of its patterns match. */
  void DeliverEvents(const zorbel::ConstMessageRef& events) override;

  // ======== Connection

  bool IsConnected() const override { return mConnected; }
  void NotifyUpstreamDisconnected() override;
  void NotifyUpstreamConnected() override;
  /** Sets the upstream reference; its connection state then becomes the hub's. */
  void SetUpstreamGateway(const ControlPointValueUpdateGatewayRef& gateway) override;
  /** Removes every local subscription (the upstream is not told: call it after the connection is
   *  down) and unregisters every subscriber, clearing its gateway pointer. */
  void Detach() override;

  // ======== Metering, time base and pulse

  /** Routes metered addresses: to the shared UDP multicast gateway of a geometry that names a
   *  stream (unless meterOverTCP), else to the server; attaches or drops that gateway (its sockets
   *  come from provider) and moves the metered subscriptions between the two routes, clearing the
   *  held values that the new route will bring again. Nothing when geometry and flag are as they
   *  are. */
  void SetMeterGeometry(const MeterGeometry& geometry, bool meterOverTCP, IMulticastUDPSocketProvider* provider);
  /** The attached UDP gateway's geometry, else the empty geometry. */
  const MeterGeometry& GetMeterGeometry() const;
  bool IsMeterOverTCP() const { return mMeterOverTCP; }
  /** Where SetMeterGeometry gets its UDP gateways (lent; null: none, the default). */
  void SetUDPGatewayRegistry(IUDPGatewayRegistry* registry) { mUDPGatewayRegistry = registry; }
  /** True while an attached UDP gateway reports its meter streams panicked. */
  bool IsUDPMeteringPanicked() const;
  /** The system's time base now (nanoseconds): the UDP gateway's clock when it has one, else the
   *  last sample the server answered advanced by the local time since, else the upstream's answer
   *  (0 from the network end). */
  zorbel::int64 GetSystemTimeBaseNanos() const override;
  /** Creates or deletes the clock watcher that keeps the system time base subscribed. */
  void SetClockWatcherEnabled(bool enable);
  bool IsClockWatcherEnabled() const { return mClockWatcher != nullptr; }
  /** Publishes the next pulse number (the first is 1) as (System Pulse), as if the server had
   *  reported it; counted even while nobody holds the address. */
  void IncrementSystemPulse() { AdvanceSystemPulse(1); }
  /** The same for several beats at once (those that passed while nobody held the address): the
   *  number grows by beats and is published once. */
  void AdvanceSystemPulse(zorbel::uint32 beats);
  zorbel::uint32 GetPulseCounter() const { return mPulseCounter; }
  /** True while a record holds (System Pulse), so that a pulse reaches somebody. Any thread. */
  bool IsSystemPulseHeld() const { return mSystemPulseHeld.load(std::memory_order_acquire); }
  /** Called on this gateway's thread each time (System Pulse) gets a holder after having none
   *  (null: nothing is called). */
  void SetSystemPulseHeldCallback(void (*callback)(void* context), void* context) {
    mSystemPulseHeldCallback = callback;
    mSystemPulseHeldContext = context;
  }

  // ======== Registration

  /** Registers the subscriber (an existing registration keeps its tables) with the given
   *  batch-ending choice. When the table cannot grow the subscriber stays unregistered and its
   *  subscriptions later fail. */
  void RegisterSubscriber(IControlPointValueSubscriber* subscriber, bool wantsBatchEndings) override;
  /** Removes its subscriptions, event patterns, pending requests (without replies) and
   *  registration; its own gateway pointer is its affair. Nothing for one not registered. */
  void UnregisterSubscriber(IControlPointValueSubscriber* subscriber) override;
  bool IsSubscriberRegistered(const IControlPointValueSubscriber* subscriber) const override;

  // ======== For callback records and watcher holders

  /** The record held for the address, or null. Good until the record is dropped. */
  CallbackRecord* GetCallbackRecord(const ControlPointAddress& address) const;
  /** Live system time base records of this hub: their set-up adds 1, their reset takes 1. The
   *  hub is a clock user of its UDP gateway while the count is above 0. */
  void AdjustSystemTimeBaseRecordCount(zorbel::int32 delta);
  zorbel::uint32 GetSystemTimeBaseRecordCount() const { return mSystemTimeBaseRecordCount; }
  /** Held plain records whose address is metered over multicast: a consistency check only. */
  zorbel::int32 GetMeteredAddressCount() const { return mMeteredAddressCount; }

  /** The shared watchers of this hub's records, lent to the watcher holders. */
  TrajectoryWatcherCacheTable& GetTrajectoryWatcherCache() { return mTrajectoryWatcherCache; }
  ZoneGramWatcherCacheTable& GetZoneGramWatcherCache() { return mZoneGramWatcherCache; }
  FreeReelsDeckWatcherCacheTable& GetFreeReelsDeckWatcherCache() { return mFreeReelsDeckWatcherCache; }
  /** Once a second at most: drops the map and trajectory watchers whose last holder left more
   *  than two seconds ago. Deck watchers are removed by their holders. */
  void AgeWatcherCaches();

  /** The subscriber through which the hub subscribes metered addresses at the UDP gateway, and
   *  through which that gateway delivers their values. */
  IControlPointValueSubscriber* GetMeteringFace() { return this; }

  /** A record could not use a value the server sent (a text naming more than any value of its
   *  kind holds): the first such refusal since the server was last described is logged at the
   *  warning level with the server's address, the address and why; later ones are not, so that a
   *  server repeating such values costs no log. A refused value report counts as such a refusal. */
  void ReportRefusedServerValue(const ControlPointAddress& address, zorbel::status_t why);
  /** The server's address as the log names it (the connection sets it when it reaches a server;
   *  empty: not known). A new description re-arms the refusal warning. */
  void SetServerDescription(const zorbel::String& description);

  /** A derived record that wants to recompute at the next batch end even without a new input
   *  enters its subscriber face here; it is called with the other due batch endings when the hub
   *  next delivers. */
  void RequestBatchEnding(IControlPointValueSubscriber* subscriber);

  /** How new records are made (null: GetCallbackRecordFromPool, the default). */
  void SetCallbackRecordFactory(CallbackRecordFactoryFunction factory);

 protected:
  /** Attaches the UDP multicast gateway's value face (null: none). The metering face leaves the
   *  old gateway and registers with the new one, with batch endings. The hub keeps the gateway
   *  alive only when it holds it by a counting reference (SetMeterGeometry's does). */
  void SetUDPGateway(IControlPointValueUpdateGateway* gateway);
  void SetUDPGateway(const ControlPointValueUpdateGatewayRef& gateway);
  /** With the flag set, metered addresses go upstream like all others even with a UDP gateway. */
  void SetMeterOverTCP(bool meterOverTCP) { mMeterOverTCP = meterOverTCP; }
  bool IsUDPGatewayAttached() const;
  /** The UDP gateway, or the null gateway when none is attached: never null. */
  IControlPointValueUpdateGateway* GetUDPGateway() const { return IControlPointValueSubscriber::GetGateway(); }

 private:
  /** A local collection of addresses (keys pointing into the records) whose records it holds. */
  typedef zorbel::Hashtable<const ControlPointAddress*, CallbackRecordRef> RouteTable;
  typedef zorbel::Hashtable<IControlPointValueSubscriber*, zorbel::uint32> EventHolderTable;

  // ---- Subscription steps
  /** The record of a newly subscribed address in record: the held one, else the parked one
   *  (revived with its value), else a new one from the factory, entered in the record table and,
   *  when the server feeds it, in one of the two route tables. False when that fails. */
  bool HoldRecordFor(const ControlPointAddress& address, RouteTable& toUDP, RouteTable& toUpstream,
                     CallbackRecordRef& record);
  /** The automation gateway handed to the records the hub makes: the automation face's, null once
   *  that gateway let go of the hub. */
  IAutomationUpdateGateway* GetAutomationGatewayForRecords() const {
    return IAutomationSubscriber::GetRegisteredAutomationGateway();
  }
  /** Whether the address's facts say it is metered over multicast. */
  static bool IsMeteredAddress(const ControlPointAddress& address);
  /** Whether a new subscription of a record with this address goes to the UDP gateway. */
  bool RoutesToUDPGateway(const ControlPointAddress& address) const;
  /** Takes a held record away from the tables' sight: parked while a group is open (reset when
   *  that fails), else reset; and off the pending list in both cases. */
  void DisposeOfRecord(const CallbackRecordRef& record);
  /** After the record table gained or lost the record of address: keeps IsSystemPulseHeld true. */
  void NoteRecordTableChange(const ControlPointAddress& address);
  void DecrementMeteredAddressCount(const char* logFormat, const IControlPointValueSubscriber* subscriber);
  zorbel::status_t RemoveAllMixerSubscriptionsOfEveryone();
  zorbel::status_t RemoveAllMixerSubscriptionsOf(IControlPointValueSubscriber* subscriber);
  /** Hands the addresses newly held (subscribe) or dropped to the UDP gateway and upstream; nothing
   *  while not connected. The upstream step's status. */
  zorbel::status_t HandOnRoutes(const RouteTable& udp, const RouteTable& upstream, bool subscribe);
  /** Whether the subscriber is still registered with this very table (a callee may have
   *  unregistered it during a walk). */
  bool IsStillSubscribedWith(IControlPointValueSubscriber* subscriber, const SubscribedCPsTable* table) const;

  // ---- Netted upstream changes
  zorbel::status_t UpdatePendingSubscriptions(const IControlPointAddressSet& addresses, zorbel::int32 delta);
  zorbel::status_t AddPendingSubscriptionChange(const ControlPointAddress& address, zorbel::int32 delta);
  void FlushPendingSubscriptions();
  /** Subscribes (+1) or unsubscribes (-1) upstream: netted, and sent at once when no group is
   *  open. The status of the netting. */
  zorbel::status_t ChangeUpstreamSubscriptions(const IControlPointAddressSet& addresses, zorbel::int32 delta);
  void SendSubscriptionChange(const IControlPointAddressSet& addresses, bool subscribe);

  // ---- The metering face: values from the UDP gateway
  /** A metered value: stored and told to the record's subscribers at once, when it differs from
   *  the held one. */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;
  /** The UDP gateway's delivery ended: what is pending goes out, with the batch endings. */
  void MixerUpdateBatchEnding() override;

  // ---- Values from the server
  /** Stores one server value as a value report does: into the address's record (none: ignored),
   *  which goes on the pending list and, outside an update batch, is delivered at once. */
  void StoreServerValue(const ControlPointAddress& address, const ControlPointValue& value);
  /** StoreServerValue for a record of the table, already found. */
  void StoreServerValueInRecord(CallbackRecord& record, const ControlPointValue& value);
  /** Every pair of a report's walk (started) through StoreServerValue, in the walk's order. The
   *  set is taken part by part (a multi set's subsets, nested ones included) and each part by the
   *  cheaper road: in step when it holds no more addresses than looking up the held records in it
   *  costs (or it cannot tell places), else by the places of the held records in it, each value
   *  skipped to. Both roads store the same values in the same order. */
  void StoreServerValues(const IControlPointAddressSet& addresses, AddressValuePairWalk& walk);
  /** Where a report's walk stands: the value walk, the place whose value it gives next, and
   *  whether the report has ended (its values ran out, or it was refused). The walk over the
   *  whole set serves a part that is the whole set. */
  struct ReportWalk {
    IControlPointValueSetIteratorImplementation& values;
    const IControlPointAddressSet* whole;
    IControlPointAddressSetIteratorImplementation* wholeWalk;
    zorbel::uint32 next = 0;
    bool ended = false;
  };
  /** The values of one part, whose first address stands at firstPlace (where the walk stands). */
  void StorePartValues(const IControlPointAddressSet& part, zorbel::uint32 firstPlace, ReportWalk& report);
  void StorePartValuesInStep(const IControlPointAddressSet& part, ReportWalk& report);
  /** Ends with the value walk at the part's end. A part that holds the held addresses at more
   *  places than kMaxPlacesPerRecord each, on average, refuses the report from there on. */
  void StorePartValuesByPlace(const IControlPointAddressSet& part, zorbel::uint32 firstPlace, ReportWalk& report);
  /** Where a part holds the held records, kept between reports so that steady reports allocate
   *  nothing (a report delivered from inside a notice of another uses one of its own). */
  struct PlacedRecord {
    zorbel::uint32 place = 0;
    CallbackRecord* record = nullptr;  // in mCallbackRecordsTable while the places are current
  };
  struct PlaceScratch {
    zorbel::Queue<PlacedRecord> placed;  // ascending
    zorbel::Queue<zorbel::uint32> places;
  };
  /** Fills scratch.placed with the places from fromPlace on of every held record's address in the
   *  part, whose first address stands at firstPlace, in ascending order. False when a lookup
   *  fails, above all for more places than kMaxPlacesPerRecord per held record. */
  bool CollectPlaces(const IControlPointAddressSet& part, zorbel::uint32 firstPlace, zorbel::uint32 fromPlace,
                     PlaceScratch& scratch) const;
  /** Whether a part of size addresses is cheaper to ask for the held records' places than to
   *  walk; a part that cannot tell places (lookupCost 0) is walked. */
  bool TakesPlaces(zorbel::uint32 size, zorbel::uint32 lookupCost) const;
  /** What walking a report's compact parts costs by the cheaper road, counted in addresses
   *  walked and lookup steps: the parts that state more addresses than their lookup cost (blocks,
   *  indexed blocks), whose cost the bytes carrying them do not bound. Lists and tables hold
   *  every address they state in their bytes and count nothing. */
  zorbel::uint64 CompactPartsWork(const IControlPointAddressSet& part) const;
  /** Logs the first refusal of a report since the server was last described (see
   *  ReportRefusedServerValue) with why and the reason; the report stores nothing from there on. */
  void RefuseReport(ReportWalk& report, zorbel::status_t why, const char* reason);
  /** The server as the log names it. */
  const char* ServerText() const;
  /** Asks the upstream, while connected, for the system time base under the hub's own key, and
   *  remembers when the request was accepted. */
  void RequestSystemTimeBase();

  // ---- Requests
  /** The registered subscriber whose identity the upstream key's letters give, or null; never
   *  dereferences what the key names. */
  IControlPointValueSubscriber* FindRequestingSubscriber(const zorbel::String& upstreamKey) const;
  void RecordTimeBaseSample(const ConstControlPointAddressSetRef& addresses, const ConstControlPointValueSetRef& values);
  void ForgetRequestKey(IControlPointValueSubscriber* subscriber, const zorbel::String& key);
  /** The UDP gateway keeps a request it collects for, and answers it through this hub: whenever
   *  the hub lets go of a pending key (or of the gateway, or goes), that request is cancelled
   *  there, so that none outlives the key. A key that never went there costs a refused cancel. */
  void CancelAtUDPGateway(IControlPointValueSubscriber* subscriber, const zorbel::String& key);
  void CancelAtUDPGateway(IControlPointValueSubscriber* subscriber, const RequestsTable* requests);
  void CancelAllAtUDPGateway();

  // ---- Writes
  /** Puts into hooked every pair whose record took the write itself. "Out of Memory" when hooked
   *  cannot grow. */
  zorbel::status_t AskWriteHooks(const IControlPointAddressSet& addresses, const IControlPointValueSet& values,
                                 AddressValueTable& hooked);
  /** Whether a write of value to address goes on to the server, by the address's record, or by a
   *  temporary record for an address of the form (any, AVB, Source or Sink, ...) nobody holds. */
  bool AskWriteHook(const ControlPointAddress& address, const ControlPointValue& value);
  /** Passes the pairs no record took upstream, as views of one table on this call's stack. */
  zorbel::status_t SendUnhookedUpstream(const IControlPointAddressSet& addresses, const IControlPointValueSet& values,
                                        IControlPointValueSubscriber* writer, zorbel::uint32& flags,
                                        const AddressValueTable& hooked);
  /** Stores each differing value in its held record and tells the record's subscribers but the
   *  writer; with exactly one update batch open the due batch endings go out right after. */
  void ApplyWriteLocally(const IControlPointAddressSet& addresses, const IControlPointValueSet& values,
                         IControlPointValueSubscriber* writer);
  void ApplyAdjustLocally(const IControlPointAddressSet& addresses, const IControlPointValueSet& deltas,
                          const IControlPointValueSet* minimums, const IControlPointValueSet* maximums,
                          IControlPointValueSubscriber* writer);

  /** One side of the address-set pair held during a change group: the set that goes upstream,
   *  which is the one given when only one was given, else the hub's own collection of the given
   *  sets (the given sets are never changed: callers may keep and reuse them). */
  struct HeldAddressSet {
    ConstControlPointAddressSetRef mSet;
    MultiAddressSet* mCollection = nullptr;  // mSet's object when it is the hub's collection
  };
  static zorbel::status_t HoldAddressSet(HeldAddressSet& held, const ConstControlPointAddressSetRef& given);

  // ---- Change groups and delivery
  void ReleaseParkedRecords();
  void DeliverPendingNotifications();
  void SendBatchEndings();
  void RemovePendingNotification(CallbackRecord* record);
  /** Links the record in at the head of the pending list, unless it is on the list already (it
   *  then keeps its place). */
  void AddPendingNotification(CallbackRecord* record);
  /** Begins a group, delivers the pending notifications with their batch endings, ends the group. */
  void DeliverPendingNotificationsInGroup();
  /** Unlinks the head of the pending list and returns it; null when the list is empty. */
  CallbackRecord* TakePendingHead();
  void ClearPendingNotifications();
  /** The batch-ending tables to hand to a record, or nulls when nobody asked for batch endings. */
  const SubscriberSet* BatchEndingRegistrations() const;
  SubscriberSet* DueBatchEndings();

  // ---- Connection state
  void UpdateConnectionState();
  /** Gives held records the unset value and tells their subscribers (all records, or only the
   *  metered ones that the UDP gateway serves), then delivers what is pending. */
  void ClearHeldValues(bool meteredOnly);
  /** Takes every subscriber's pending request keys away and, with notify, answers each key with
   *  null sets, in the order the keys were asked. */
  void DropPendingRequests(bool notify);
  void NotifyConnectionStateChanged();
  /** Subscribes (or unsubscribes) the records the server or the UDP gateway feeds whose metering
   *  flag equals metered, as one set, at gateway, for the metering face. Nothing while not
   *  connected: the connection coming up subscribes everything held. The gateway's status. */
  zorbel::status_t ResubscribeRecords(IControlPointValueUpdateGateway* gateway, bool subscribe, bool metered);
  /** Everything RemoveAllMixerSubscriptions(null) does here, without telling upstream. */
  void DropAllLocalSubscriptions();

  // ---- Metering and time base
  /** Lets the UDP gateway's clock-user table follow the count of system time base records. */
  void UpdateClockRegistration();
  void ForgetTimeBaseSample();

  // ---- Events
  typedef zorbel::Hashtable<zorbel::String, EventHolderTable> EventSubscribersTable;
  /** One hold fewer in a subscriber's own pattern table (gone at 0). "Data not Found" when absent. */
  static zorbel::status_t DecrementEventCount(SubscribedEventsTable& events, const zorbel::String& pattern);
  zorbel::status_t RemoveAllEventSubscriptionsOf(IControlPointValueSubscriber* subscriber);
  zorbel::status_t RemoveAllEventSubscriptionsOfEveryone();
  /** Adds the subscribers of every pattern that matches name to the recipients, once each. */
  void CollectEventRecipients(const char* name);

  /** A part of a report that holds the held addresses at more places than this many per held
   *  record, on average, is refused: a few bytes of overlapping ranges state any number of places,
   *  and a real report holds an address once per part. */
  static constexpr zorbel::uint32 kMaxPlacesPerRecord = 16;
  /** A report whose compact parts cost more than this to walk (CompactPartsWork) is refused
   *  before anything is stored: a few milliseconds of lookups. An instance holds tens of records,
   *  so a report may hold thousands of blocks, and every address a list names. */
  static constexpr zorbel::uint64 kMaxCompactPartsWork = 1u << 18;

  // ======== Members (in this order; the destructor relies on it)
  RecordTable mCallbackRecordsTable;  // one record per address some subscriber holds
  RecordTable mParkedRecordsTable;    // dropped inside an open group; kept with their value
  zorbel::int32 mMeteredAddressCount;
  CallbackRecord* mPendingNotificationHead;  // records whose new value is still to be delivered
  zorbel::NestCount mUpdateBatchNestCount;   // the hub's own open update batches
  RegisteredSubscriberTable mRegisteredSubscribersTable;
  SubscriberSet mBatchEndingSubscribersTable;  // registered subscribers that want batch endings
  SubscriberSet mDueBatchEndingsTable;         // owed a MixerUpdateBatchEnding, oldest first
  TrajectoryWatcherCacheTable mTrajectoryWatcherCache;
  ZoneGramWatcherCacheTable mZoneGramWatcherCache;
  FreeReelsDeckWatcherCacheTable mFreeReelsDeckWatcherCache;
  EventSubscribersTable mEventSubscribersTable;  // pattern to holders, in first-hold order
  zorbel::Hashtable<zorbel::String, zorbel::Ref<zorbel::StringMatcher>> mEventMatchersTable;
  EventHolderTable mEventRecipientsTable;  // working set of one event delivery
  zorbel::uint32 mUndoGroupNestCount;
  bool mUpstreamConnected;  // the upstream's state as last reported
  bool mConnected;          // the state last announced to the subscribers
  zorbel::int32 mWriteNestCount;  // above 0 while a subscriber's write is being applied
  IAccessPolicyProvider* mAccessPolicyProvider;  // not owned; may be null
  zorbel::uint32 mSystemTimeBaseRecordCount;
  bool mMeterOverTCP;
  const bool mAllowSyntheticRecords;               // handed to the record factory; always true
  zorbel::int64 mLastTimeBaseSampleNanos;          // the maximum int64: none
  zorbel::int64 mLastTimeBaseSampleArrivalMicros;  // run-time clock at its arrival; -1: none
  zorbel::int64 mTimeBaseRequestTimeMicros;        // last successful time-base request; 0: never
  zorbel::Hashtable<ControlPointAddress, zorbel::int32> mPendingSubscriptionChanges;  // net, never 0
  HeldAddressSet mHeldAddressSetPairFirst;  // SendAddressSetPair held in a group
  HeldAddressSet mHeldAddressSetPairSecond;
  zorbel::uint64 mHousekeepingTimeMicros;  // last AgeWatcherCaches run; 0: never
  zorbel::uint32 mPulseCounter;
  std::atomic<bool> mSystemPulseHeld{false};  // written here only, read by the pulse timer's thread
  void (*mSystemPulseHeldCallback)(void* context) = nullptr;
  void* mSystemPulseHeldContext = nullptr;
  std::unique_ptr<DummyClockWatcher> mClockWatcher;  // null: disabled
  CallbackRecordFactoryFunction mRecordFactory;      // never null
  IUDPGatewayRegistry* mUDPGatewayRegistry;          // lent; null: no UDP gateway can be had
  ControlPointValueUpdateGatewayRef mUDPGatewayHold;  // keeps an attached UDP gateway alive
  zorbel::uint32 mRecordTableChanges = 0;  // counts records entering or leaving the record table
  zorbel::String mServerDescription;       // for the log; empty: not known
  bool mRefusedServerValueLogged = false;   // since the server was last described
  PlaceScratch mPlaceScratch;               // of the report being delivered by place
  bool mPlaceScratchInUse = false;          // a report delivered from inside its notices uses its own
};

}  // namespace orvacommon

#endif
