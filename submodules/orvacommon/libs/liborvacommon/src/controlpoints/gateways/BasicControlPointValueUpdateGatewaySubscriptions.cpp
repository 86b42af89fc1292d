// The hub's mixer subscriptions: one shared record per address, use counts kept equal in the
// subscriber's table and in the record, records parked inside change groups, the route of metered
// addresses, and the netted changes towards the server.
#include <new>

#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "controlpoints/records/CallbackRecordListAddressSet.h"
#include "controlpoints/sets/AddressSetUtilityFunctions.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/PointerTableAddressSet.h"
#include "core/ControlPointAddressInfoTable.h"
#include "syslog/SysLog.h"
#include "util/HashtableIterator.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kRemoveCountBelowZeroFormat = "RemoveMixerSubscription(%p):  UDP address count decreased to %i!";
const char* const kRemoveAllCountBelowZeroFormat =
    "RemoveAllMixerSubscriptionsFor(%p):  UDP address count decreased to %i!";

/** A read-only view of a route table, for the gateways the hub hands its collections to. */
typedef PointerTableAddressSet<CallbackRecordRef> RouteTableView;

}  // namespace

status_t BasicControlPointValueUpdateGateway::SubscribedCPsTable::DecrementCount(const ControlPointAddress& address) {
  uint32* count = mTable.FindValue(&address);
  if (count == nullptr) return zorbel::kDataNotFound;
  if (--*count == 0) (void)mTable.Remove(&address);
  return zorbel::kOK;
}

bool BasicControlPointValueUpdateGateway::IsMeteredAddress(const ControlPointAddress& address) {
  return GetControlPointAddressInfo(address).Flags.IsBitSet(CP_FLAG_MULTICAST_METERED);
}

bool BasicControlPointValueUpdateGateway::RoutesToUDPGateway(const ControlPointAddress& address) const {
  return IsUDPGatewayAttached() && !mMeterOverTCP && IsMeteredAddress(address);
}

bool BasicControlPointValueUpdateGateway::IsStillSubscribedWith(IControlPointValueSubscriber* subscriber,
                                                                const SubscribedCPsTable* table) const {
  const SubscriberTables* tables = mRegisteredSubscribersTable.FindValue(subscriber);
  return tables != nullptr && tables->mSubscribedCPs() == table;
}

// ======== AddMixerSubscription

bool BasicControlPointValueUpdateGateway::HoldRecordFor(const ControlPointAddress& address, RouteTable& toUDP,
                                                        RouteTable& toUpstream, CallbackRecordRef& record) {
  if (const CallbackRecordRef* held = mCallbackRecordsTable.FindValue(&address)) {
    record = *held;  // held already: nothing new from the UDP gateway or upstream
    return true;
  }
  if (mParkedRecordsTable.Remove(&address, &record).IsError()) {
    record = mRecordFactory(address, this, GetAutomationGatewayForRecords(), mAllowSyntheticRecords);
    if (record() == nullptr) return false;
    // A derived record subscribes its inputs here while it is built; should that have made a
    // record for this very address, that one is the address's record (two would share one key).
    if (const CallbackRecordRef* made = mCallbackRecordsTable.FindValue(&address)) {
      record()->Reset();
      RemovePendingNotification(record());
      record = *made;
      return true;
    }
  }
  if (mCallbackRecordsTable.Put(&record()->GetAddress(), record).IsError()) {
    record()->Reset();
    RemovePendingNotification(record());
    return false;
  }
  NoteRecordTableChange(address);
  if (!record()->NeedsUpstreamSubscription()) return true;
  if (IsMeteredAddress(address)) ++mMeteredAddressCount;
  RouteTable& route = RoutesToUDPGateway(address) ? toUDP : toUpstream;
  return route.Put(&record()->GetAddress(), record).IsOK();
}

status_t BasicControlPointValueUpdateGateway::AddMixerSubscription(const IControlPointAddressSet& addresses,
                                                                   IControlPointValueSubscriber* subscriber) {
  SubscriberTables* tables = mRegisteredSubscribersTable.FindValue(subscriber);
  if (tables == nullptr) {
    ZWARN_OUT_OF_MEMORY;  // the registration could not be made, or was never asked for
    return zorbel::kOutOfMemory;
  }
  if (tables->mSubscribedCPs() == nullptr) {
    SubscribedCPsTable* created = new (std::nothrow) SubscribedCPsTable;
    ZRETURN_OUT_OF_MEMORY_ON_NULL(created);
    tables->mSubscribedCPs.SetRef(created);
  }
  // Held through the walk: the registered table's entries move when it grows (derived records
  // register while they are built), and a callee may unregister the subscriber.
  const zorbel::Ref<SubscribedCPsTable> subscribed = tables->mSubscribedCPs;

  ControlPointAddressSetIteratorRef it;
  ZRETURN_ON_ERROR(addresses.GetIterator(it));

  RouteTable toUDP, toUpstream;
  while (const ControlPointAddress* next = it()->GetNext()) {
    const ControlPointAddress address = *next;  // callees may change what the iterator points into
    CallbackRecordRef record;
    if (!HoldRecordFor(address, toUDP, toUpstream, record)) break;
    uint32* count = subscribed()->GetTable().GetOrPut(&record()->GetAddress(), 0);
    if (count == nullptr) break;
    ++*count;
    if (record()->AddSubscriber(subscriber, &mBatchEndingSubscribersTable, &mDueBatchEndingsTable).IsError()) {
      (void)subscribed()->DecrementCount(address);
      break;
    }
    // The held value went to the subscriber just now; if it unregistered in reply, the records
    // must not learn of it again.
    if (!IsStillSubscribedWith(subscriber, subscribed())) break;
  }

  if (mUndoGroupNestCount == 0) {
    // New and revived records' values and the due batch endings go out before this returns.
    DeliverPendingNotificationsInGroup();
  }
  return HandOnRoutes(toUDP, toUpstream, true);
}

status_t BasicControlPointValueUpdateGateway::HandOnRoutes(const RouteTable& udp, const RouteTable& upstream,
                                                           bool subscribe) {
  if (!mConnected) return zorbel::kOK;  // the connection coming up subscribes everything held
  if (udp.HasItems()) {
    // Handed over at once, never netted here; the result is the UDP gateway's affair.
    const RouteTableView view(&udp);
    if (subscribe)
      (void)GetUDPGateway()->AddMixerSubscription(view, GetMeteringFace());
    else
      (void)GetUDPGateway()->RemoveMixerSubscription(view, GetMeteringFace());
  }
  if (upstream.IsEmpty()) return zorbel::kOK;
  const RouteTableView view(&upstream);
  return ChangeUpstreamSubscriptions(view, subscribe ? +1 : -1);
}

// ======== RemoveMixerSubscription

void BasicControlPointValueUpdateGateway::DecrementMeteredAddressCount(const char* logFormat,
                                                                       const IControlPointValueSubscriber* subscriber) {
  if (--mMeteredAddressCount < 0) {
    ZLOG(zorbel::ZORBEL_LOG_ERROR, logFormat, static_cast<const void*>(subscriber), int(mMeteredAddressCount));
  }
}

void BasicControlPointValueUpdateGateway::DisposeOfRecord(const CallbackRecordRef& record) {
  if (mUndoGroupNestCount == 0 || mParkedRecordsTable.Put(&record()->GetAddress(), record).IsError()) {
    record()->Reset();
  }
  RemovePendingNotification(record());
}

status_t BasicControlPointValueUpdateGateway::RemoveMixerSubscription(const IControlPointAddressSet& addresses,
                                                                      IControlPointValueSubscriber* subscriber) {
  if (!addresses.HasMoreThan(0)) return zorbel::kOK;  // too large to count is not empty
  const SubscriberTables* tables = mRegisteredSubscribersTable.FindValue(subscriber);
  if (tables == nullptr || tables->mSubscribedCPs() == nullptr) return zorbel::kDataNotFound;
  const zorbel::Ref<SubscribedCPsTable> subscribed = tables->mSubscribedCPs;

  ControlPointAddressSetIteratorRef it;
  ZRETURN_ON_ERROR(addresses.GetIterator(it));

  // The references keep the dropped records (and so the keys' addresses) alive until the other
  // gateways have been told.
  RouteTable fromUDP, fromUpstream;
  while (const ControlPointAddress* next = it()->GetNext()) {
    const ControlPointAddress address = *next;
    if (subscribed()->DecrementCount(address).IsError()) continue;  // never subscribed: skipped
    const CallbackRecordRef* held = mCallbackRecordsTable.FindValue(&address);
    if (held == nullptr) continue;
    const CallbackRecordRef record = *held;
    (void)record()->RemoveSubscriber(subscriber);
    if (record()->HasSubscribers()) continue;

    (void)mCallbackRecordsTable.Remove(&address);
    NoteRecordTableChange(address);
    if (record()->NeedsUpstreamSubscription()) {
      if (IsMeteredAddress(address)) DecrementMeteredAddressCount(kRemoveCountBelowZeroFormat, subscriber);
      RouteTable& route = RoutesToUDPGateway(address) ? fromUDP : fromUpstream;
      (void)route.Put(&record()->GetAddress(), record);  // not handed on when it cannot be kept
    }
    DisposeOfRecord(record);
  }

  return HandOnRoutes(fromUDP, fromUpstream, false);
}

// ======== RemoveAllMixerSubscriptions

status_t BasicControlPointValueUpdateGateway::RemoveAllMixerSubscriptions(IControlPointValueSubscriber* subscriber) {
  BeginUndoGroup(nullptr);
  const status_t result =
      subscriber ? RemoveAllMixerSubscriptionsOf(subscriber) : RemoveAllMixerSubscriptionsOfEveryone();
  EndUndoGroup(nullptr);
  return result;
}

status_t BasicControlPointValueUpdateGateway::RemoveAllMixerSubscriptionsOfEveryone() {
  DropAllLocalSubscriptions();
  return ProxyControlPointValueUpdateGateway::RemoveAllMixerSubscriptions(nullptr);
}

void BasicControlPointValueUpdateGateway::DropAllLocalSubscriptions() {
  ClearPendingNotifications();
  for (RegisteredSubscriberTable::IteratorType it(mRegisteredSubscribersTable); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    if (SubscribedCPsTable* subscribed = it.GetValue().mSubscribedCPs()) subscribed->GetTable().Clear();
  }
  // One at a time from the front: resetting a derived record unregisters it from this hub.
  CallbackRecordRef record;
  while (mCallbackRecordsTable.HasItems()) {
    const ControlPointAddress* key = *mCallbackRecordsTable.GetFirstKey();
    (void)mCallbackRecordsTable.Remove(key, &record);
    record()->Reset();
    record.Reset();
  }
  NoteRecordTableChange(GetPulseAddress());
  mMeteredAddressCount = 0;
  // Every record is gone and the upstream drops everything: a change still netted for the flush
  // would subscribe an address that nobody holds.
  mPendingSubscriptionChanges.Clear();
  (void)GetUDPGateway()->RemoveAllMixerSubscriptions(GetMeteringFace());
}

status_t BasicControlPointValueUpdateGateway::RemoveAllMixerSubscriptionsOf(IControlPointValueSubscriber* subscriber) {
  const SubscriberTables* tables = mRegisteredSubscribersTable.FindValue(subscriber);
  if (tables == nullptr || tables->mSubscribedCPs() == nullptr) return zorbel::kOK;
  const zorbel::Ref<SubscribedCPsTable> subscribed = tables->mSubscribedCPs;
  SubscribedCPsTable::TableType& table = subscribed()->GetTable();

  CallbackRecordListAddressSet::RecordQueue dropped;
  while (table.HasItems()) {  // in the order of first subscription
    const ControlPointAddress address = **table.GetFirstKey();
    (void)table.Remove(&address);
    const CallbackRecordRef* held = mCallbackRecordsTable.FindValue(&address);
    if (held == nullptr) continue;
    const CallbackRecordRef record = *held;
    const CallbackRecord::SubscriberTable& users = record()->GetSubscribers();
    if (users.GetCount() == 1 && users.ContainsKey(subscriber)) {
      (void)mCallbackRecordsTable.Remove(&address);
      NoteRecordTableChange(address);
      if (record()->NeedsUpstreamSubscription()) {
        if (IsMeteredAddress(address)) DecrementMeteredAddressCount(kRemoveAllCountBelowZeroFormat, subscriber);
        (void)dropped.AddTail(record);
      }
      DisposeOfRecord(record);  // parked: this operation's own group is open
    }
    while (record()->RemoveSubscriber(subscriber).IsOK()) {
      // every use of the subscriber goes, whatever its count
    }
  }

  if (!mConnected || dropped.IsEmpty()) return zorbel::kOK;
  const CallbackRecordListAddressSet view(&dropped);
  (void)GetUDPGateway()->RemoveMixerSubscription(view, GetMeteringFace());
  return UpdatePendingSubscriptions(view, -1);  // sent when the outermost group closes
}

// ======== Netted changes towards the server

status_t BasicControlPointValueUpdateGateway::AddPendingSubscriptionChange(const ControlPointAddress& address,
                                                                           int32 delta) {
  int32* net = mPendingSubscriptionChanges.GetOrPut(address, 0);
  if (net == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  *net += delta;
  if (*net == 0) (void)mPendingSubscriptionChanges.Remove(address);
  return zorbel::kOK;
}

status_t BasicControlPointValueUpdateGateway::UpdatePendingSubscriptions(const IControlPointAddressSet& addresses,
                                                                         int32 delta) {
  ControlPointAddressSetIteratorRef it;
  ZRETURN_ON_ERROR(addresses.GetIterator(it));
  while (const ControlPointAddress* address = it()->GetNext()) ZRETURN_ON_ERROR(AddPendingSubscriptionChange(*address, delta));
  return zorbel::kOK;
}

status_t BasicControlPointValueUpdateGateway::ChangeUpstreamSubscriptions(const IControlPointAddressSet& addresses,
                                                                         int32 delta) {
  const status_t result = UpdatePendingSubscriptions(addresses, delta);
  if (mUndoGroupNestCount == 0) FlushPendingSubscriptions();
  return result;
}

void BasicControlPointValueUpdateGateway::FlushPendingSubscriptions() {
  if (mPendingSubscriptionChanges.HasItems()) {
    ListAddressSet additions, removals;
    for (auto it = mPendingSubscriptionChanges.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
         it.IterateToNextEntry()) {
      const int32 net = it.GetValue();
      const CallbackRecordRef* held = mCallbackRecordsTable.FindValue(&it.GetKey());
      if (held && !(*held)()->NeedsUpstreamSubscription()) continue;  // derived locally: never sent
      ListAddressSet& target = net > 0 ? additions : removals;
      if (target.GetAddressList().AddTail(it.GetKey()).IsError()) ZWARN_OUT_OF_MEMORY;
      if (held) (*held)()->SetAwaitingSubscriptionReply(net > 0);
    }
    mPendingSubscriptionChanges.Clear();
    if (removals.GetSize() > 0) SendSubscriptionChange(removals, false);
    if (additions.GetSize() > 0) SendSubscriptionChange(additions, true);
  }

  // The pair SendAddressSetPair held back during the group goes out with the group's other work.
  ConstControlPointAddressSetRef first, second;
  first.SwapContents(mHeldAddressSetPairFirst.mSet);
  second.SwapContents(mHeldAddressSetPairSecond.mSet);
  mHeldAddressSetPairFirst.mCollection = nullptr;
  mHeldAddressSetPairSecond.mCollection = nullptr;
  if (first() && second()) (void)ProxyControlPointValueUpdateGateway::SendAddressSetPair(first, second);
}

void BasicControlPointValueUpdateGateway::SendSubscriptionChange(const IControlPointAddressSet& addresses,
                                                                 bool subscribe) {
  const IControlPointAddressSet* chosen = &addresses;
  ControlPointAddressSetRef compact;
  if (addresses.GetSize() >= kCompactionThreshold) {
    compact = GetCompactAddressSet(addresses);
    if (compact() && compact()->FlattenedSize() < addresses.FlattenedSize()) chosen = compact();
  }
  // The upstream's answer is not used: without one the proxy says "Unimplemented", and the network
  // end reports its own failures.
  if (subscribe)
    (void)ProxyControlPointValueUpdateGateway::AddMixerSubscription(*chosen, nullptr);
  else
    (void)ProxyControlPointValueUpdateGateway::RemoveMixerSubscription(*chosen, nullptr);
}

}  // namespace orvacommon
