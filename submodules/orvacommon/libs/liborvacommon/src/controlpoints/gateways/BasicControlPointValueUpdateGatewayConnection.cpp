// The hub's connection state: what the subscribers see when the upstream goes down (every held
// value cleared, every pending request answered with nothing, then the notice) and comes up (the
// notice first, then everything held and every event pattern asked of the server again, once),
// and Detach, which lets every subscriber go.
#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "controlpoints/sets/PointerTableAddressSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "util/HashtableIterator.h"

namespace orvacommon {

using zorbel::status_t;

void BasicControlPointValueUpdateGateway::NotifyUpstreamDisconnected() {
  mUpstreamConnected = false;
  UpdateConnectionState();
}

void BasicControlPointValueUpdateGateway::NotifyUpstreamConnected() {
  mUpstreamConnected = true;
  UpdateConnectionState();
}

void BasicControlPointValueUpdateGateway::SetUpstreamGateway(const ControlPointValueUpdateGatewayRef& gateway) {
  ProxyControlPointValueUpdateGateway::SetUpstreamGateway(gateway);
  IControlPointValueUpdateGateway* upstream = GetUpstreamGateway();
  mUpstreamConnected = upstream != nullptr && upstream->IsConnected();
  UpdateConnectionState();
}

void BasicControlPointValueUpdateGateway::UpdateConnectionState() {
  if (mUpstreamConnected == mConnected) return;
  const bool goingUp = mUpstreamConnected;
  // The group also brackets the upstream and the UDP gateway; the subscriptions the connection
  // brings back go out when it closes.
  BeginUndoGroup(nullptr);
  if (!goingUp) {
    // The server forgets every subscription with the session, so what was netted against it is
    // void: a removal netted for it would cancel the subscription made again for the next one.
    mPendingSubscriptionChanges.Clear();
    (void)GetUDPGateway()->RemoveAllMixerSubscriptions(GetMeteringFace());
    (void)ProxyControlPointValueUpdateGateway::RemoveAllMixerSubscriptions(nullptr);
    ClearHeldValues(false);
    // Down before the requests are answered: one asked again from inside its empty answer would
    // otherwise go to a server that is gone and stay pending with no answer ever coming.
    mConnected = false;
    DropPendingRequests(true);
    NotifyConnectionStateChanged();
  } else {
    // Subscribers hear of the connection before anything is subscribed again.
    mConnected = true;
    NotifyConnectionStateChanged();
    // Going down took the panic state off the UDP gateway with everything else of the metering
    // face; a geometry that outlived the disconnection would not bring it back, and the hub would
    // no longer hear that multicast metering failed.
    if (IsUDPGatewayAttached()) {
      (void)GetUDPGateway()->AddMixerSubscription(SingleAddressSet(GetMeterFaultAddress()), GetMeteringFace());
    }
    if (NamesStream(GetMeterGeometry()) && !mMeterOverTCP) {
      // Metered addresses come by multicast, the rest from the server, as new subscriptions route
      // them. (With meter-over-TCP set everything held goes to the server, as it would had it been
      // subscribed now.)
      (void)ResubscribeRecords(GetUDPGateway(), true, true);
      (void)ResubscribeRecords(GetUpstreamGateway(), true, false);
    } else {
      // Netted, and sent when the group closes (derived records are left out there).
      for (RecordTable::IteratorType it(mCallbackRecordsTable); it.HasCurrentKey(); it.IterateToNextEntry()) {
        if (AddPendingSubscriptionChange(*it.GetKey(), +1).IsError()) break;
      }
    }
    for (EventSubscribersTable::IteratorType it(mEventSubscribersTable); it.HasCurrentKey(); it.IterateToNextEntry()) {
      (void)ProxyControlPointValueUpdateGateway::AddEventSubscription(it.GetKey(), nullptr);
    }
  }
  EndUndoGroup(nullptr);
  // Without a multicast clock the time base comes from the server.
  if (goingUp && !IsUDPGatewayAttached()) RequestSystemTimeBase();
}

void BasicControlPointValueUpdateGateway::ClearHeldValues(bool meteredOnly) {
  for (RecordTable::IteratorType it(mCallbackRecordsTable); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const CallbackRecordRef record = it.GetValue();  // held: a callee may drop it from the table
    if (meteredOnly && !RoutesToUDPGateway(record()->GetAddress())) continue;
    record()->StoreValue(ControlPointValue());  // assigned directly, past the record's own logic
    record()->NotifySubscribers(nullptr, &mBatchEndingSubscribersTable, &mDueBatchEndingsTable);
  }
  DeliverPendingNotifications();
}

void BasicControlPointValueUpdateGateway::DropPendingRequests(bool notify) {
  for (RegisteredSubscriberTable::IteratorType it(mRegisteredSubscribersTable); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    IControlPointValueSubscriber* subscriber = it.GetKey();
    zorbel::Ref<RequestsTable> requests;
    requests.SwapContents(it.GetValue().mRequests);  // the entry keeps a null reference
    CancelAtUDPGateway(subscriber, requests());
    if (!notify || requests() == nullptr) continue;
    // The table is the subscriber's no more: whatever it asks from inside its reply goes into a
    // new one.
    for (RequestsTable::TableType::IteratorType keys(requests()->GetTable()); keys.HasCurrentKey();
         keys.IterateToNextEntry()) {
      if (!mRegisteredSubscribersTable.ContainsKey(subscriber)) break;  // it left from inside a reply
      subscriber->RequestedControlPointValuesReceived(keys.GetKey(), ConstControlPointAddressSetRef(),
                                                      ConstControlPointValueSetRef());
    }
  }
}

void BasicControlPointValueUpdateGateway::NotifyConnectionStateChanged() {
  BeginUndoGroup(nullptr);
  for (RegisteredSubscriberTable::IteratorType it(mRegisteredSubscribersTable); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    it.GetKey()->MixerGatewayConnectionStateChanged();
  }
  AgeWatcherCaches();
  EndUndoGroup(nullptr);
}

status_t BasicControlPointValueUpdateGateway::ResubscribeRecords(IControlPointValueUpdateGateway* gateway,
                                                                 bool subscribe, bool metered) {
  // While not connected neither the server nor the UDP gateway holds anything of the hub's, and
  // the connection coming up subscribes everything held on its route: moved now as well, an
  // address would be subscribed twice (the UDP gateway counts uses) and outlive its last holder.
  if (!mConnected || gateway == nullptr || mCallbackRecordsTable.IsEmpty()) return zorbel::kOK;
  RouteTable collected;
  for (RecordTable::IteratorType it(mCallbackRecordsTable); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const CallbackRecordRef& record = it.GetValue();
    if (!record()->NeedsUpstreamSubscription()) continue;
    if (IsMeteredAddress(record()->GetAddress()) != metered) continue;
    if (collected.Put(&record()->GetAddress(), record).IsError()) {
      ZWARN_OUT_OF_MEMORY;
      break;  // what was collected still goes
    }
  }
  if (collected.IsEmpty()) return zorbel::kOK;
  const PointerTableAddressSet<CallbackRecordRef> view(&collected);
  return subscribe ? gateway->AddMixerSubscription(view, GetMeteringFace())
                   : gateway->RemoveMixerSubscription(view, GetMeteringFace());
}

void BasicControlPointValueUpdateGateway::Detach() {
  IControlPointValueUpdateGateway* udp = GetUDPGateway();
  udp->BeginUndoGroup(nullptr);
  DropAllLocalSubscriptions();
  for (RegisteredSubscriberTable::IteratorType it(mRegisteredSubscribersTable); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    IControlPointValueSubscriber* subscriber = it.GetKey();
    if (IControlPointValueUpdateGateway* gateway = subscriber->GetRegisteredGateway()) {
      gateway->UnregisterSubscriber(subscriber);  // normally this hub
      subscriber->SetRegisteredGateway(nullptr);
    }
    // One whose pointer names another gateway (or none) is let go here all the same.
    UnregisterSubscriber(subscriber);
  }
  udp->EndUndoGroup(nullptr);
}

}  // namespace orvacommon
