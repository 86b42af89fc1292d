// The hub's one-shot requests: the subscriber's pending keys, the upstream key that names the
// subscriber, the split between the UDP gateway and upstream, cancels, and the routing of replies
// back to the subscriber that asked (or into the hub's own time-base sample).
#include <cstdint>
#include <new>

#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "controlpoints/sets/AddressValuePairWalk.h"
#include "controlpoints/sets/TableAddressSet.h"
#include "system/TimeUtilityFunctions.h"
#include "util/CoreUtilityFunctions.h"
#include "util/HashtableIterator.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

namespace {

/** The letters of the identity come first, then this separator, then the subscriber's own key. */
constexpr char kRequestKeySeparator = ':';
/** Length of the identity's letters, and so the place of the separator in every key the hub
 *  composes (the letters 'A' to 'P' never hold it). */
constexpr zorbel::int32 kIdentityLetters = 16;

typedef TableAddressSet<zorbel::Void> RequestPart;

}  // namespace

zorbel::String BasicControlPointValueUpdateGateway::GetUpstreamRequestKey(const IControlPointValueSubscriber* subscriber,
                                                                          const zorbel::String& key) {
  zorbel::String upstreamKey = UInt64ToLetterString(zorbel::uint64(reinterpret_cast<std::uintptr_t>(subscriber)));
  upstreamKey += kRequestKeySeparator;
  upstreamKey += key;
  return upstreamKey;
}

bool BasicControlPointValueUpdateGateway::IsRequestPending(const IControlPointValueSubscriber* subscriber,
                                                           const zorbel::String& key) const {
  const SubscriberTables* tables =
      mRegisteredSubscribersTable.FindValue(const_cast<IControlPointValueSubscriber*>(subscriber));
  return tables != nullptr && tables->mRequests() != nullptr && tables->mRequests()->GetTable().ContainsKey(key);
}

status_t BasicControlPointValueUpdateGateway::RequestControlPointValues(const zorbel::String& key,
                                                                        const ConstControlPointAddressSetRef& addresses,
                                                                        uint32& flags,
                                                                        IControlPointValueSubscriber* subscriber) {
  if (!mConnected) return zorbel::kError;
  SubscriberTables* tables = mRegisteredSubscribersTable.FindValue(subscriber);
  if (tables == nullptr || addresses() == nullptr) return zorbel::kError;
  ControlPointAddressSetIteratorRef it;
  if (addresses()->GetIterator(it).IsError()) return zorbel::kError;

  // Only a UDP gateway that serves metered addresses splits a request; otherwise the set given
  // goes upstream as it is.
  zorbel::Ref<RequestPart> udpPart;
  zorbel::Ref<RequestPart> upstreamPart;
  if (IsUDPGatewayAttached() && !mMeterOverTCP) {
    udpPart.SetRef(new (std::nothrow) RequestPart());
    upstreamPart.SetRef(new (std::nothrow) RequestPart());
    if (udpPart() == nullptr || upstreamPart() == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return zorbel::kOutOfMemory;
    }
  }

  if (tables->mRequests() == nullptr) {
    tables->mRequests.SetRef(new (std::nothrow) RequestsTable());
    if (tables->mRequests() == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return zorbel::kError;
    }
  }
  const bool askedAgain = tables->mRequests()->GetTable().ContainsKey(key);
  if (tables->mRequests()->GetTable().Put(key, zorbel::Void()).IsError()) return zorbel::kError;

  if (udpPart()) {
    while (const ControlPointAddress* address = it()->GetNext()) {
      RequestPart& part = RoutesToUDPGateway(*address) ? *udpPart() : *upstreamPart();
      if (part.GetTable().Put(*address, zorbel::Void()).IsError()) {
        ForgetRequestKey(subscriber, key);
        return zorbel::kOutOfMemory;
      }
    }
  }

  // The key stays pending once: so does what collects for it at the UDP gateway.
  if (askedAgain) CancelAtUDPGateway(subscriber, key);
  const zorbel::String upstreamKey = GetUpstreamRequestKey(subscriber, key);
  uint32 flagsCopy = flags;
  status_t result;
  if (udpPart() == nullptr || udpPart()->GetSize() == 0) {
    result = ProxyControlPointValueUpdateGateway::RequestControlPointValues(upstreamKey, addresses, flagsCopy, subscriber);
  } else if (upstreamPart()->GetSize() == 0) {
    result = GetUDPGateway()->RequestControlPointValues(upstreamKey, ConstControlPointAddressSetRef(udpPart()),
                                                        flagsCopy, subscriber);
  } else {
    result = ProxyControlPointValueUpdateGateway::RequestControlPointValues(
        upstreamKey, ConstControlPointAddressSetRef(upstreamPart()), flagsCopy, subscriber);
    if (result.IsOK()) {
      flagsCopy = flags;
      result = GetUDPGateway()->RequestControlPointValues(upstreamKey, ConstControlPointAddressSetRef(udpPart()),
                                                          flagsCopy, subscriber);
    }
  }
  if (result.IsError()) ForgetRequestKey(subscriber, key);
  return result;
}

void BasicControlPointValueUpdateGateway::ForgetRequestKey(IControlPointValueSubscriber* subscriber,
                                                           const zorbel::String& key) {
  // Looked up afresh: the gateways asked may have changed the registrations meanwhile.
  SubscriberTables* tables = mRegisteredSubscribersTable.FindValue(subscriber);
  if (tables != nullptr && tables->mRequests() != nullptr) (void)tables->mRequests()->GetTable().Remove(key);
}

status_t BasicControlPointValueUpdateGateway::CancelControlPointValuesRequest(const zorbel::String& key,
                                                                              IControlPointValueSubscriber* subscriber) {
  SubscriberTables* tables = mRegisteredSubscribersTable.FindValue(subscriber);
  if (tables == nullptr || tables->mRequests() == nullptr || tables->mRequests()->GetTable().Remove(key).IsError()) {
    return zorbel::kDataNotFound;
  }
  CancelAtUDPGateway(subscriber, key);
  if (mConnected) {
    (void)ProxyControlPointValueUpdateGateway::CancelControlPointValuesRequest(GetUpstreamRequestKey(subscriber, key),
                                                                             subscriber);
  }
  return zorbel::kOK;
}

// ======== Replies

void BasicControlPointValueUpdateGateway::DeliverRequestedControlPointValues(
    const zorbel::String& key, const ConstControlPointAddressSetRef& addresses,
    const ConstControlPointValueSetRef& values) {
  // A subscriber hears the values it subscribed before the reply it asked for.
  DeliverPendingNotificationsInGroup();
  if (key == GetTimeBaseRequestKey()) {
    RecordTimeBaseSample(addresses, values);
    return;
  }
  IControlPointValueSubscriber* subscriber = FindRequestingSubscriber(key);
  if (subscriber == nullptr) return;
  SubscriberTables* tables = mRegisteredSubscribersTable.FindValue(subscriber);
  if (tables == nullptr || tables->mRequests() == nullptr) return;
  zorbel::String ownKey;
  if (ownKey.SetFromSubstring(key, uint32(kIdentityLetters + 1)).IsError()) return;
  // Ended before the subscriber hears it: it may ask again under the same key from inside.
  if (tables->mRequests()->GetTable().Remove(ownKey).IsError()) return;
  CancelAtUDPGateway(subscriber, ownKey);  // the other half of a split request, still collecting
  subscriber->RequestedControlPointValuesReceived(ownKey, addresses, values);
}

void BasicControlPointValueUpdateGateway::CancelAtUDPGateway(IControlPointValueSubscriber* subscriber,
                                                             const zorbel::String& key) {
  if (IsUDPGatewayAttached()) {
    (void)GetUDPGateway()->CancelControlPointValuesRequest(GetUpstreamRequestKey(subscriber, key), subscriber);
  }
}

void BasicControlPointValueUpdateGateway::CancelAtUDPGateway(IControlPointValueSubscriber* subscriber,
                                                             const RequestsTable* requests) {
  if (requests == nullptr || !IsUDPGatewayAttached()) return;
  for (RequestsTable::TableType::IteratorType keys(requests->GetTable()); keys.HasCurrentKey();
       keys.IterateToNextEntry()) {
    CancelAtUDPGateway(subscriber, keys.GetKey());
  }
}

void BasicControlPointValueUpdateGateway::CancelAllAtUDPGateway() {
  if (!IsUDPGatewayAttached()) return;
  for (RegisteredSubscriberTable::IteratorType it(mRegisteredSubscribersTable); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    CancelAtUDPGateway(it.GetKey(), it.GetValue().mRequests());
  }
}

IControlPointValueSubscriber* BasicControlPointValueUpdateGateway::FindRequestingSubscriber(
    const zorbel::String& upstreamKey) const {
  if (upstreamKey.IndexOf(kRequestKeySeparator) != kIdentityLetters) return nullptr;
  const zorbel::uint64 identity = LetterStringToUInt64(upstreamKey);
  if (identity == 0) return nullptr;
  // The decoded value is only compared with the registered pointers (the table hashes and
  // compares keys by value); what is returned is the registered key itself.
  IControlPointValueSubscriber* const candidate =
      reinterpret_cast<IControlPointValueSubscriber*>(static_cast<std::uintptr_t>(identity));
  IControlPointValueSubscriber* const* registered = mRegisteredSubscribersTable.FindKey(candidate);
  return registered ? *registered : nullptr;
}

void BasicControlPointValueUpdateGateway::RecordTimeBaseSample(const ConstControlPointAddressSetRef& addresses,
                                                               const ConstControlPointValueSetRef& values) {
  if (addresses() == nullptr || values() == nullptr) return;
  AddressValuePairWalk walk;
  const ControlPointAddress* address;
  const ControlPointValue* value;
  if (walk.Start(*addresses(), *values()).IsError() || !walk.Next(address, value)) return;
  if (!(*address == GetTimeBaseAddress())) return;
  mLastTimeBaseSampleArrivalMicros = zorbel::int64(zorbel::GetRunTimeMicros());
  mLastTimeBaseSampleNanos = value->GetInt64(INT64_MAX);
}

// ======== Batch endings asked for by derived records

void BasicControlPointValueUpdateGateway::RequestBatchEnding(IControlPointValueSubscriber* subscriber) {
  if (subscriber != nullptr) (void)mDueBatchEndingsTable.Put(subscriber, zorbel::Void());
}

}  // namespace orvacommon
