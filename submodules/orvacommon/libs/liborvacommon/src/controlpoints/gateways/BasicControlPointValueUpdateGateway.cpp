// The hub's structure: construction and destruction, the access question, registration, the UDP
// gateway's attachment and the watcher housekeeping.
#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"

#include <cstdint>

#include "controlpoints/gateways/NullControlPointValueUpdateGateway.h"
#include "system/TimeUtilityFunctions.h"
#include "util/HashtableIterator.h"

namespace orvacommon {

using zorbel::uint32;
using zorbel::uint64;

BasicControlPointValueUpdateGateway::BasicControlPointValueUpdateGateway(
    IAccessPolicyProvider* provider, const ControlPointValueUpdateGatewayRef& upstream,
    IAutomationUpdateGateway* automationGateway)
    : ProxyControlPointValueUpdateGateway(upstream, zorbel::kUnimplemented),
      mMeteredAddressCount(0),
      mPendingNotificationHead(nullptr),
      mUndoGroupNestCount(0),
      mUpstreamConnected(upstream() != nullptr && upstream()->IsConnected()),
      mConnected(false),
      mWriteNestCount(0),
      mAccessPolicyProvider(provider),
      mSystemTimeBaseRecordCount(0),
      mMeterOverTCP(false),
      mAllowSyntheticRecords(true),
      mLastTimeBaseSampleNanos(INT64_MAX),
      mLastTimeBaseSampleArrivalMicros(-1),
      mTimeBaseRequestTimeMicros(0),
      mHousekeepingTimeMicros(0),
      mPulseCounter(0),
      mRecordFactory(&GetCallbackRecordFromPool),
      mUDPGatewayRegistry(nullptr) {
  // The automation face only lets the hub know its automation gateway, for the records it makes.
  IAutomationSubscriber::ChangeAutomationGateway(automationGateway);
}

BasicControlPointValueUpdateGateway::~BasicControlPointValueUpdateGateway() {
  DropPendingRequests(false);  // forgotten without a reply
  // The metering face leaves the UDP gateway before anything of the hub goes; the gateway goes too
  // when nobody else is registered with it.
  if (IControlPointValueUpdateGateway* udp = IControlPointValueSubscriber::GetRegisteredGateway()) {
    udp->UnregisterSubscriber(GetMeteringFace());
    IControlPointValueSubscriber::SetRegisteredGateway(nullptr);
    mUDPGatewayHold.Reset();
    if (mUDPGatewayRegistry) mUDPGatewayRegistry->PurgeUnusedGateways();
  }
  mClockWatcher.reset();  // unregisters from the hub, which still has all its tables

  // Records leave their watchers when they go, so they are released while the caches (declared
  // after the record tables, hence destroyed before them) still exist. One at a time from the
  // front: a record that goes may call back into the hub.
  ClearPendingNotifications();
  // The subscribers' tables of subscribed addresses key on the addresses inside the records, so
  // they are emptied before any record goes: a derived record that leaves the hub while the
  // records go (its inputs first, perhaps) then finds nothing to walk, instead of keys whose
  // records are already gone.
  for (RegisteredSubscriberTable::IteratorType it(mRegisteredSubscribersTable); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    if (SubscribedCPsTable* subscribed = it.GetValue().mSubscribedCPs()) subscribed->GetTable().Clear();
  }
  CallbackRecordRef record;
  while (mCallbackRecordsTable.HasItems()) (void)mCallbackRecordsTable.Remove(*mCallbackRecordsTable.GetFirstKey(), &record);
  while (mParkedRecordsTable.HasItems()) (void)mParkedRecordsTable.Remove(*mParkedRecordsTable.GetFirstKey(), &record);
  record.Reset();
}

bool BasicControlPointValueUpdateGateway::IsAccessAllowed(const char* operation) const {
  return mAccessPolicyProvider ? mAccessPolicyProvider->IsAccessAllowed(operation) : true;
}

// ======== Registration

void BasicControlPointValueUpdateGateway::RegisterSubscriber(IControlPointValueSubscriber* subscriber,
                                                             bool wantsBatchEndings) {
  if (!mRegisteredSubscribersTable.ContainsKey(subscriber) &&
      mRegisteredSubscribersTable.Put(subscriber, SubscriberTables()).IsError()) {
    return;  // stays unregistered: its subscriptions will fail with "Out of Memory"
  }
  if (wantsBatchEndings) {
    (void)mBatchEndingSubscribersTable.Put(subscriber, zorbel::Void());
  } else {
    (void)mBatchEndingSubscribersTable.Remove(subscriber);
    (void)mDueBatchEndingsTable.Remove(subscriber);
  }
}

void BasicControlPointValueUpdateGateway::UnregisterSubscriber(IControlPointValueSubscriber* subscriber) {
  if (!mRegisteredSubscribersTable.ContainsKey(subscriber)) return;
  (void)RemoveAllMixerSubscriptions(subscriber);
  (void)RemoveAllEventSubscriptions(subscriber);
  if (const SubscriberTables* tables = mRegisteredSubscribersTable.FindValue(subscriber)) {
    CancelAtUDPGateway(subscriber, tables->mRequests());
  }
  (void)mBatchEndingSubscribersTable.Remove(subscriber);
  (void)mDueBatchEndingsTable.Remove(subscriber);
  // Dropping the entry releases its three tables: pending requests are forgotten without a reply.
  (void)mRegisteredSubscribersTable.Remove(subscriber);
}

bool BasicControlPointValueUpdateGateway::IsSubscriberRegistered(const IControlPointValueSubscriber* subscriber) const {
  return mRegisteredSubscribersTable.ContainsKey(const_cast<IControlPointValueSubscriber*>(subscriber));
}

// ======== For records and holders

CallbackRecord* BasicControlPointValueUpdateGateway::GetCallbackRecord(const ControlPointAddress& address) const {
  const CallbackRecordRef* record = mCallbackRecordsTable.FindValue(&address);
  return record ? (*record)() : nullptr;
}

void BasicControlPointValueUpdateGateway::AdjustSystemTimeBaseRecordCount(zorbel::int32 delta) {
  mSystemTimeBaseRecordCount += uint32(delta);
  UpdateClockRegistration();
}

void BasicControlPointValueUpdateGateway::SetCallbackRecordFactory(CallbackRecordFactoryFunction factory) {
  mRecordFactory = factory ? factory : &GetCallbackRecordFromPool;
}

namespace {

/** Removes the cache's watchers whose last holder left before limit (held ones carry kNever). */
template <class Cache>
void RemoveIdleWatchers(Cache& cache, uint64 limit) {
  for (typename Cache::IteratorType it(cache); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const CachedWatcher* watcher = it.GetValue()();
    if (watcher == nullptr || watcher->GetLastHolderLeftTime() < limit) {
      const typename Cache::KeyType key = it.GetKey();  // the entry goes; the iterator moves on
      (void)cache.Remove(key);
    }
  }
}

}  // namespace

void BasicControlPointValueUpdateGateway::AgeWatcherCaches() {
  const uint64 now = zorbel::GetRunTimeMicros();
  if (now < mHousekeepingTimeMicros + kHousekeepingIntervalMicros) return;
  mHousekeepingTimeMicros = now;
  const uint64 limit = now - kIdleWatcherLifetimeMicros;  // unsigned, as the holders' times are
  RemoveIdleWatchers(mZoneGramWatcherCache, limit);
  RemoveIdleWatchers(mTrajectoryWatcherCache, limit);
}

// ======== The UDP gateway

void BasicControlPointValueUpdateGateway::SetUDPGateway(IControlPointValueUpdateGateway* gateway) {
  if (gateway != IControlPointValueSubscriber::GetRegisteredGateway()) CancelAllAtUDPGateway();
  IControlPointValueSubscriber::ChangeGateway(gateway, true);
  if (mUDPGatewayHold() != gateway) mUDPGatewayHold.Reset();
}

void BasicControlPointValueUpdateGateway::SetUDPGateway(const ControlPointValueUpdateGatewayRef& gateway) {
  // The old gateway stays held until the face has left it; the new one is held before the face
  // joins it.
  if (gateway() != IControlPointValueSubscriber::GetRegisteredGateway()) CancelAllAtUDPGateway();
  const ControlPointValueUpdateGatewayRef old = mUDPGatewayHold;
  mUDPGatewayHold = gateway;
  IControlPointValueSubscriber::ChangeGateway(gateway(), true);
}

bool BasicControlPointValueUpdateGateway::IsUDPGatewayAttached() const {
  IControlPointValueUpdateGateway* udp = IControlPointValueSubscriber::GetRegisteredGateway();
  return udp != nullptr && udp != GetNullControlPointValueUpdateGateway();
}

}  // namespace orvacommon
