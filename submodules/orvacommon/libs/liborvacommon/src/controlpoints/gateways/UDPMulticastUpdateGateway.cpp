// The UDP multicast gateway: the process-wide registry of gateways, subscriptions and the socket
// set that follows them, the decoding of meter packets into the subscribed records, the clock and
// panic control points, and the gateway side of the one-shot requests.
#include "controlpoints/gateways/UDPMulticastUpdateGateway.h"

#include <climits>
#include <cstdlib>
#include <new>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/NullControlPointValueUpdateGateway.h"
#include "controlpoints/records/CallbackRecordFactory.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "core/ControlPointAddressInfoTable.h"
#include "support/ByteOrder.h"
#include "syslog/SysLog.h"
#include "system/TimeUtilityFunctions.h"
#include "util/HashtableIterator.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

// The arguments are the add or remove text and then the subscriber's address. Their order has to
// match the ZLOG call in SetMixerSubscription.
const char* const kSetSubscriptionNotRegisteredLine =
    "UDPMulticastUpdateGateway:  SetMixerSubscription(%s) from a subscriber %p that is not registered!\n";
const char* const kRemoveAllNotRegisteredLine =
    "UDPMulticastUpdateGateway:  RemoveAllMixerSubscriptions from a subscriber %p that is not registered!\n";
const char* const kAddText = "add";
const char* const kRemoveText = "remove";

// Value categories that meter packets carry, and what their bytes hold.
constexpr zorbel::int32 kBoolCategory = 3;     // 1 byte, non-zero is true
constexpr zorbel::int32 kLevelCategory = 12;   // 1 byte, dB above a floor
constexpr zorbel::int32 kCountCategory = 40;   // 4 bytes, int32
constexpr zorbel::int32 kRateCategory = 73;    // 4 bytes, int32
constexpr zorbel::int32 kVoltageCategory = 57; // 2 bytes, 1023 steps per 5 volts

// Levels of dynamics meters use the whole byte above -127 dB; the others keep their top bit for
// other purposes and count above -90 dB.
constexpr float kDynamicsLevelFloor = -127.0f;
constexpr float kLevelFloor = -90.0f;
// Clears the top bit, which leaves 0 to 127, so the levels that use this mask run from -90 dB to
// 37 dB.
constexpr uint8 kLevelMask = 0x7F;
constexpr double kVoltsFullScale = 5.0;
constexpr double kVoltageSteps = 1023.0;

/** With "simulate_flaky_udp_clock", one clock sample in this many (by the draw) is published. */
constexpr int kFlakyClockPassRatio = 5;

/** The registry's key: the geometry's multicast target (address, interface index, port) and its
 *  system key. */
struct UDPGatewayKey {
  zorbel::IPAddressAndPort target;
  uint32 systemKey = 0;

  // A plain sum may give two different keys the same hash. That costs only a longer lookup,
  // because operator== compares target and system key separately.
  uint32 HashCode() const { return zorbel::HashCodeOf(target) + systemKey; }
  bool operator==(const UDPGatewayKey& o) const { return (target == o.target) && (systemKey == o.systemKey); }
};

// Only the target and the system key go in. Two geometries that differ in anything else, such as
// their block layout, share a key, which is why GetGatewayForGeometry still compares the whole
// geometry after a hit.
UDPGatewayKey KeyOf(const MeterGeometry& geometry) {
  UDPGatewayKey key;
  key.target = geometry.GetMulticastTarget();
  key.systemKey = geometry.GetSystemKey();
  return key;
}

// The references held here keep a gateway alive without any subscriber, until PurgeUnusedGateways
// or a changed geometry takes its entry out.
typedef zorbel::Hashtable<UDPGatewayKey, UDPMulticastUpdateGateway::UDPMulticastUpdateGatewayRef> GatewayRegistry;

// Made on first use, so that it goes at unload before the pools it was made after. The hubs purge
// it as they go, so it is normally empty by then.
GatewayRegistry& GetRegistry() {
  static GatewayRegistry sRegistry;
  return sRegistry;
}

/** Whether the address lies inside the block: every token, as a signed 16-bit number, between the
 *  block's corners. */
bool LiesInside(const ControlPointAddress& address, const BlockAddressSet& block) {
  const ControlPointAddress& low = block.GetCorner(0);
  const ControlPointAddress& high = block.GetCorner(1);
  for (uint32 i = 0; i < ControlPointAddress::kNumTokens; i++) {
    // Tokens compare as signed numbers so that a block may span zero. With corners 0xFFFE (-2) and
    // 3, the token 0xFFFF (-1) lies inside; compared unsigned it would lie above the high corner.
    // Both corners belong to the block.
    const zorbel::int16 t = zorbel::int16(address.GetToken(i));
    if ((t < zorbel::int16(low.GetToken(i))) || (t > zorbel::int16(high.GetToken(i)))) return false;
  }
  return true;
}

bool IsDynamicsAddress(const ControlPointAddress& address) {
  // Tokens count from 0, so the keyword is looked for in the second and third place only. The
  // answer picks the floor and the mask for level bytes in DecodeMeterValue.
  return (address.GetToken(1) == CPK_Dynamics) || (address.GetToken(2) == CPK_Dynamics);
}

}  // namespace

// HandleSystemClock publishes the clock samples under this address. It is subscribed like a meter
// and needs a record in the same table to reach anyone.
const ControlPointAddress& UDPMulticastUpdateGateway::GetTimeBaseAddress() {
  static const ControlPointAddress sAddress(CPK_System, CPK_LowLevel, CPK_TimeBase);
  return sAddress;
}

// Carries a bool that HandleAllStreamsPanicked publishes: true while all streams are panicked,
// false once that ends.
const ControlPointAddress& UDPMulticastUpdateGateway::GetMeterFaultAddress() {
  static const ControlPointAddress sAddress(CPK_System, CPK_Meter, CPK_Fault);
  return sAddress;
}

void UDPMulticastUpdateGateway::DecodeMeterValue(const ControlPointAddress& address, zorbel::int32 category,
                                                 const uint8* bytes, uint32 count, ControlPointValue& out) {
  // The result is emptied first, so a category not listed here, or fewer bytes than the category
  // needs, yields an empty value and not the one left from the caller's previous decode.
  out = ControlPointValue();
  switch (category) {
    case kBoolCategory:
      if (count >= 1) out.SetBool(bytes[0] != 0);
      break;
    case kLevelCategory:
      // A dynamics byte of 100 gives 100 - 127 = -27 dB. For another meter the byte 0xC6 (198)
      // loses its top bit, which leaves 70, and gives 70 - 90 = -20 dB.
      if (count >= 1)
        out.SetFloat(IsDynamicsAddress(address) ? float(bytes[0]) + kDynamicsLevelFloor
                                                : float(bytes[0] & kLevelMask) + kLevelFloor);
      break;
    case kCountCategory:
    case kRateCategory:
      // The four bytes are read low byte first and then taken as signed: FE FF FF FF gives -2.
      if (count >= 4) out.SetInt32(zorbel::int32(zorbel::ReadLittleEndian32(bytes)));
      break;
    case kVoltageCategory:
      // The full scale is a double, so the product and the division keep their fraction. The bytes
      // 00 02 read as 512 and give 512 * 5 / 1023, about 2.502 volts; 1023 gives exactly 5.
      if (count >= 2) out.SetFloat(float(zorbel::ReadLittleEndian16(bytes) * kVoltsFullScale / kVoltageSteps));
      break;
    default:
      break;
  }
}

// ======== The registry

ControlPointValueUpdateGatewayRef UDPMulticastUpdateGateway::GetGatewayForGeometry(const MeterGeometry& geometry,
                                                                                   IMulticastUDPSocketProvider* provider) {
  GatewayRegistry& registry = GetRegistry();
  const UDPGatewayKey key = KeyOf(geometry);
  if (const UDPMulticastUpdateGatewayRef* held = registry.FindValue(key)) {
    // The provider given by the caller plays no part on a hit: the gateway keeps the one it was
    // made with.
    if ((*held)()->GetGeometry() == geometry) return ControlPointValueUpdateGatewayRef((*held)());
    // Another geometry of the same system: its subscribers leave it, and it ends when nobody
    // holds it any more.
    const UDPMulticastUpdateGatewayRef replaced = *held;
    // The local reference keeps the old gateway whole through Detach and through its removal from
    // the table. Without it, the removal could end the gateway while it is still in use here.
    replaced()->Detach();
    (void)registry.Remove(key);
  }

  UDPMulticastUpdateGateway* gateway = new (std::nothrow) UDPMulticastUpdateGateway(geometry, provider);
  if (gateway == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return ControlPointValueUpdateGatewayRef();
  }
  // The counting reference is taken before Put, so when the table cannot grow, the new gateway is
  // released on return and does not leak.
  const UDPMulticastUpdateGatewayRef made(gateway);
  if (registry.Put(key, made).IsError()) return ControlPointValueUpdateGatewayRef();
  return ControlPointValueUpdateGatewayRef(gateway);
}

void UDPMulticastUpdateGateway::PurgeUnusedGateways() {
  GatewayRegistry& registry = GetRegistry();
  for (GatewayRegistry::IteratorType it(registry); it.HasCurrentKey(); it.IterateToNextEntry()) {
    // Unused means without registered subscribers, whoever else still holds a reference. Such a
    // holder keeps its gateway, but the next request for that geometry makes a new one. The loop
    // removes entries as it walks, hence the default iterator and not the unregistered kind.
    if (it.GetValue()()->GetNumRegisteredSubscribers() == 0) (void)registry.Remove(it.GetKey());
  }
}

// Gateways that have lost their last subscriber still count until the next purge.
uint32 UDPMulticastUpdateGateway::GetNumRegisteredGateways() { return GetRegistry().GetCount(); }

// Gives null for a null gateway and for a gateway of another kind, so callers can pass whatever
// gateway they hold and test the result.
UDPMulticastUpdateGateway* UDPMulticastUpdateGateway::FromGateway(IControlPointValueUpdateGateway* gateway) {
  return dynamic_cast<UDPMulticastUpdateGateway*>(gateway);
}

const UDPMulticastUpdateGateway* UDPMulticastUpdateGateway::FromGateway(const IControlPointValueUpdateGateway* gateway) {
  return dynamic_cast<const UDPMulticastUpdateGateway*>(gateway);
}

// ======== Construction

UDPMulticastUpdateGateway::UDPMulticastUpdateGateway(const MeterGeometry& geometry, IMulticastUDPSocketProvider* provider)
    : UDPPacketReceiver(geometry, provider),
      mLastClockSampleNanos(INT64_MAX),
      mClockSampleReceiptMicros(zorbel::GetRunTimeMicros()),
      mStreamsPanicked(false) {}

UDPMulticastUpdateGateway::~UDPMulticastUpdateGateway() {
  // The requests go while the gateway is still whole, and without calling back into it.
  DropRequests(true);
  mSubscribedControlPoints.Clear();
}

void UDPMulticastUpdateGateway::DropRequests(bool forget) {
  RequestQueue* const queues[] = {&mActiveRequests, &mRetiredRequests};
  for (RequestQueue* queue : queues) {
    // One at a time from the queue's end: a request leaving may call into this gateway.
    while (queue->HasItems()) {
      // The local reference keeps the request alive past its removal from the queue, so that it
      // can still be told to forget the gateway. The destructor asks for that; Detach does not,
      // and a request leaving then may still call back into this gateway.
      const UDPControlPointsRequestRef request = queue->Tail();
      (void)queue->RemoveTail();
      if (forget) request()->SetRegisteredGateway(nullptr);
    }
  }
}

// ======== Receiving everything

void UDPMulticastUpdateGateway::SetReceiveAllMember(IControlPointValueSubscriber* subscriber, bool member) {
  if (member)
    (void)mReceiveAllSet.Put(subscriber, zorbel::Void());
  else
    (void)mReceiveAllSet.Remove(subscriber);
  // Reception follows the set: the first member switches it on and the last one to leave switches
  // it off, so the call is made after the set has changed.
  SetReceivingEnabled(mReceiveAllSet.HasItems());
}

bool UDPMulticastUpdateGateway::IsReceiveAllMember(const IControlPointValueSubscriber* subscriber) const {
  return mReceiveAllSet.ContainsKey(const_cast<IControlPointValueSubscriber*>(subscriber));
}

// The pointer carries no reference. It is null when nobody subscribes to the address and may go
// stale once the last subscriber leaves, since the table then drops the record.
CallbackRecord* UDPMulticastUpdateGateway::GetCallbackRecord(const ControlPointAddress& address) const {
  const CallbackRecordRef* record = mSubscribedControlPoints.FindValue(address);
  return record ? (*record)() : nullptr;
}

// ======== The receiver's hooks

bool UDPMulticastUpdateGateway::IsAddressBlockWanted(const BlockAddressSet& block) const {
  // With debug meters on, each block counts as wanted, subscribed or not. Otherwise a single
  // subscribed address inside the block is enough, and the scan stops at the first one found.
  if (IsDebugMetersEnabled()) return true;
  for (RecordTable::IteratorType it(mSubscribedControlPoints, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    if (LiesInside(it.GetKey(), block)) return true;
  }
  return false;
}

bool UDPMulticastUpdateGateway::IsReceptionWanted() const {
  // Members of the receive-all set keep reception going even when no address is subscribed.
  return mSubscribedControlPoints.HasItems() || IsReceivingEnabled();
}

void UDPMulticastUpdateGateway::HandleMeterPacket(const uint8* data, uint32 numBytes, bool expired) {
  UDPPacketHeaderInfo header;
  // A packet whose header does not parse is dropped here, before any record changes.
  if (ParsePacketHeader(data, numBytes, header).IsError()) return;
  for (MeterGeometry::LocationTable::IteratorType it =
           GetGeometry().GetMeterDataLocations().GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    // One packet can serve several blocks, so the loop goes on after a match. A block is skipped
    // when it belongs to another stream or packet role, or when its values would run past the
    // packet's end: an offset of 16 with 10 values of 2 bytes needs at least 36 bytes. This check
    // is what lets DecodeLocation read without testing lengths again.
    const MeterDataLocation& location = it.GetValue();
    if ((location.group != header.meterStreamID) || (location.page != header.packetRoleID) ||
        (location.bytesPerValue == 0) ||
        (uint32(location.byteOffset) + uint32(location.numValues) * location.bytesPerValue > numBytes))
      continue;
    DecodeLocation(it.GetKey(), location, data, expired);
  }
}

void UDPMulticastUpdateGateway::DecodeLocation(const BlockAddressSet& block, const MeterDataLocation& location,
                                               const uint8* data, bool expired) {
  ControlPointAddressSetIteratorRef addresses;
  if (block.GetIterator(addresses).IsError()) return;
  // The category of the block's first corner stands for the whole block, so a block must not mix
  // addresses of different categories.
  const zorbel::int32 category = GetControlPointAddressInfo(block.GetCorner(0)).ValueCat;
  ControlPointValue value;
  for (uint32 k = 0; k < location.numValues; k++) {
    // The values lie in the order in which the block's iterator yields its addresses, so each turn
    // must take the next address, even if it is then skipped as unsubscribed. With a byte offset
    // of 20 and 2 bytes per value, the value for k = 3 starts at byte 26. A block with fewer
    // addresses than values ends the loop early.
    const ControlPointAddress* address = addresses()->GetNext();
    if (address == nullptr) break;
    // Most addresses of a block are not subscribed: one lookup each, and nothing is decoded for
    // them.
    const CallbackRecordRef* held = mSubscribedControlPoints.FindValue(*address);
    if (held == nullptr) continue;
    // Expired data is not decoded: the subscribers receive an empty value, so they do not go on
    // showing the last level.
    if (expired)
      value = ControlPointValue();
    else
      DecodeMeterValue(*address, category, data + location.byteOffset + k * location.bytesPerValue,
                       location.bytesPerValue, value);
    NotifyRecord(*held, value);
  }
}

void UDPMulticastUpdateGateway::UpdateControlPointValue(const ControlPointAddress& address,
                                                        const ControlPointValue& value) {
  // Values for addresses without a record are dropped. No record is made here, so a later
  // subscriber does not get them from this table.
  if (const CallbackRecordRef* held = mSubscribedControlPoints.FindValue(address)) NotifyRecord(*held, value);
}

void UDPMulticastUpdateGateway::NotifyRecord(CallbackRecordRef record, const ControlPointValue& value) {
  // A copy of the reference: a subscriber may drop the address while it is told.
  record()->StoreValue(value);
  // The record holds the new value before anyone is told, so a subscriber that looks at the record
  // during the notice finds the value it is being told about.
  record()->NotifySubscribers(nullptr, nullptr, nullptr);
}

void UDPMulticastUpdateGateway::HandleSystemClock(uint64 sysClock) {
  // The time base follows every sample, published or not.
  mLastClockSampleNanos = zorbel::int64(sysClock);
  mClockSampleReceiptMicros = zorbel::GetRunTimeMicros();
  // The draw lets a sample through when it divides evenly by 5, so about four in five are held
  // back. Only the notice is skipped, as the time base has been set above.
  if (IsFlakyUDPClockSimulated() && ((rand() % kFlakyClockPassRatio) != 0)) return;
  ControlPointValue value;
  value.SetInt64(zorbel::int64(sysClock));
  UpdateControlPointValue(GetTimeBaseAddress(), value);
}

void UDPMulticastUpdateGateway::HandleAllStreamsPanicked(bool allPanicked) {
  const UDPMulticastUpdateGatewayRef hold(this);  // the hook is the receiver's last step
  mStreamsPanicked = allPanicked;
  UpdateControlPointValue(GetMeterFaultAddress(), ControlPointValue(allPanicked));
  // The fault value may change when no packet arrives, so the batch is closed here. Otherwise
  // subscribers that wait for the batch ending would hold the fault back until the next packet.
  EndPacketBatch();
}

void UDPMulticastUpdateGateway::EndPacketBatch() {
  // Whoever is told may let the last reference to this gateway go (a hub switching its geometry
  // purges the registry): the gateway stays whole until its hand-over is done.
  const UDPMulticastUpdateGatewayRef hold(this);
  // The batch endings go out before the due requests are answered, so subscribers have finished
  // with the packet's values by then. The base class comes last.
  SendBatchEndings();
  FinishDueRequests();
  UDPPacketReceiver::EndPacketBatch();
}

void UDPMulticastUpdateGateway::ExpireMeterData() {
  const UDPMulticastUpdateGatewayRef hold(this);  // as in EndPacketBatch
  UDPPacketReceiver::ExpireMeterData();
}

void UDPMulticastUpdateGateway::SendBatchEndings() {
  for (RegisteredSubscriberTable::IteratorType it(mRegisteredSubscribers); it.HasCurrentKey(); it.IterateToNextEntry()) {
    // The table's value is the flag given at registration, so only subscribers that asked for
    // batch endings are called. A subscriber may unregister during the call, which is why the
    // iterator is not of the unregistered kind.
    if (it.GetValue()) it.GetKey()->MixerUpdateBatchEnding();
  }
}

void UDPMulticastUpdateGateway::FinishDueRequests() {
  if (mActiveRequests.IsEmpty()) return;
  const uint64 now = zorbel::GetRunTimeMicros();
  // The due ones are collected first: answering one may make or drop others.
  RequestQueue due;
  for (uint32 i = mActiveRequests.GetNumItems(); i > 0; i--) {
    const UDPControlPointsRequestRef& request = mActiveRequests[i - 1];
    // Due means that the deadline has been reached, equality included. The references in the local
    // queue keep the requests alive until they are answered, even if they leave the active queue
    // meanwhile.
    if ((request()->GetDeadline() <= now) && due.AddTail(request).IsError()) break;  // the rest next time
  }
  for (uint32 i = 0; i < due.GetNumItems(); i++) due[i]()->Finish();
}

void UDPMulticastUpdateGateway::RetireRequest(UDPControlPointsRequest* request) {
  // A request that is not in the active queue is left alone, so retiring one twice does nothing.
  for (uint32 i = 0; i < mActiveRequests.GetNumItems(); i++) {
    if (mActiveRequests[i]() != request) continue;
    // Still held by the retired queue when the active one lets go (unless that cannot grow: the
    // request then goes with its caller's reference).
    (void)mRetiredRequests.AddTail(mActiveRequests[i]);
    (void)mActiveRequests.RemoveItemAt(i);
    return;
  }
}

// ======== IUpdateGateway

void UDPMulticastUpdateGateway::BeginUndoGroup(const char*) { BeginSocketChangeGroup(); }

void UDPMulticastUpdateGateway::EndUndoGroup(const char*) { EndSocketChangeGroup(); }

status_t UDPMulticastUpdateGateway::SendServerMessage(const zorbel::MessageRef&, IUpdateGatewaySubscriber*) {
  return zorbel::kUnimplemented;
}

void UDPMulticastUpdateGateway::Detach() {
  SetUpstreamConnected(false);
  // The requests leave before the subscribers are unregistered, while the tables that they may
  // call into are still filled.
  DropRequests(false);
  for (RegisteredSubscriberTable::IteratorType it(mRegisteredSubscribers); it.HasCurrentKey(); it.IterateToNextEntry()) {
    IControlPointValueSubscriber* subscriber = it.GetKey();
    // The subscriber names the gateway it is registered with, and the call goes to that one, which
    // need not be this. Clearing the subscriber's gateway afterwards keeps the second loop below
    // from unregistering it again.
    if (IControlPointValueUpdateGateway* gateway = subscriber->GetRegisteredGateway()) {
      gateway->UnregisterSubscriber(subscriber);
      subscriber->SetRegisteredGateway(nullptr);
    }
  }
  mRegisteredSubscribers.Clear();
  // Catches members of the receive-all set that the first loop did not reach because they are not
  // in the registered table.
  for (SubscriberSet::IteratorType it(mReceiveAllSet); it.HasCurrentKey(); it.IterateToNextEntry()) {
    IControlPointValueSubscriber* subscriber = it.GetKey();
    if (IControlPointValueUpdateGateway* gateway = subscriber->GetRegisteredGateway()) {
      gateway->UnregisterSubscriber(subscriber);
      subscriber->SetRegisteredGateway(nullptr);
    }
  }
  mReceiveAllSet.Clear();
  mSubscribedControlPoints.Clear();
}

// ======== Subscriptions

status_t UDPMulticastUpdateGateway::AddMixerSubscription(const IControlPointAddressSet& addresses,
                                                         IControlPointValueSubscriber* subscriber) {
  return SetMixerSubscription(addresses, subscriber, true);
}

status_t UDPMulticastUpdateGateway::RemoveMixerSubscription(const IControlPointAddressSet& addresses,
                                                            IControlPointValueSubscriber* subscriber) {
  return SetMixerSubscription(addresses, subscriber, false);
}

status_t UDPMulticastUpdateGateway::SetMixerSubscription(const IControlPointAddressSet& addresses,
                                                         IControlPointValueSubscriber* subscriber, bool add) {
  // A subscriber has to call RegisterSubscriber first. Otherwise nothing changes: the addresses
  // are printed after the log line and the call fails with kBadArgument.
  if (!IsSubscriberRegistered(subscriber)) {
    ZLOG(zorbel::ZORBEL_LOG_CRITICAL_ERROR, kSetSubscriptionNotRegisteredLine, add ? kAddText : kRemoveText,
         static_cast<const void*>(subscriber));
    addresses.PrintToStream();
    return zorbel::kBadArgument;
  }
  ControlPointAddressSetIteratorRef it;
  ZRETURN_ON_ERROR(addresses.GetIterator(it));
  while (const ControlPointAddress* next = it()->GetNext()) {
    const ControlPointAddress address = *next;  // the subscriber may be told things meanwhile
    if (add)
      ZRETURN_ON_ERROR(AddSubscriberToAddress(address, subscriber));
    else
      RemoveSubscriberFromAddress(address, subscriber);
  }
  // Called once after the whole set and not for each address, so the sockets are matched against
  // the finished table.
  SocketSetChanged();
  return zorbel::kOK;
}

status_t UDPMulticastUpdateGateway::AddSubscriberToAddress(const ControlPointAddress& address,
                                                           IControlPointValueSubscriber* subscriber) {
  CallbackRecordRef record;
  if (const CallbackRecordRef* held = mSubscribedControlPoints.FindValue(address)) {
    // Subscribers to the same address share one record, so a meter value is decoded once however
    // many listen.
    record = *held;
  } else {
    record = GetCallbackRecordFromPool(address, nullptr, nullptr, true);
    if (record() == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return zorbel::kOutOfMemory;
    }
    if (mSubscribedControlPoints.Put(address, record).IsError()) return zorbel::kOutOfMemory;
  }
  const status_t added = record()->AddSubscriber(subscriber, nullptr, nullptr);
  // Undoes the Put above, so that no record without subscribers stays behind and makes its block
  // look wanted. The table is searched again because its entry may have changed during
  // AddSubscriber; only this very record is removed.
  if (added.IsError() && !record()->HasSubscribers()) {
    const CallbackRecordRef* held = mSubscribedControlPoints.FindValue(address);
    if ((held != nullptr) && ((*held)() == record())) (void)mSubscribedControlPoints.Remove(address);
  }
  return added;
}

void UDPMulticastUpdateGateway::RemoveSubscriberFromAddress(const ControlPointAddress& address,
                                                            IControlPointValueSubscriber* subscriber) {
  const CallbackRecordRef* held = mSubscribedControlPoints.FindValue(address);
  if (held == nullptr) return;
  // The copy keeps the record alive until the end of the function. The pointer into the table is
  // not used after RemoveSubscriber, which may lead to changes in the table.
  const CallbackRecordRef record = *held;
  (void)record()->RemoveSubscriber(subscriber);  // one that never subscribed is no error
  if (!record()->HasSubscribers()) (void)mSubscribedControlPoints.Remove(address);
}

status_t UDPMulticastUpdateGateway::RemoveAllMixerSubscriptions(IControlPointValueSubscriber* subscriber) {
  if (subscriber == nullptr) {
    // Null stands for everyone: all records go at once and no registration is checked.
    mSubscribedControlPoints.Clear();
  } else {
    if (!IsSubscriberRegistered(subscriber)) {
      ZLOG(zorbel::ZORBEL_LOG_CRITICAL_ERROR, kRemoveAllNotRegisteredLine, static_cast<const void*>(subscriber));
      return zorbel::kBadArgument;
    }
    for (RecordTable::IteratorType it(mSubscribedControlPoints); it.HasCurrentKey(); it.IterateToNextEntry()) {
      const CallbackRecordRef record = it.GetValue();
      // Each successful call takes out one subscription, so the loop repeats until the record
      // reports that none of this subscriber is left.
      while (record()->RemoveSubscriber(subscriber).IsOK()) {
      }
      if (!record()->HasSubscribers()) (void)mSubscribedControlPoints.Remove(it.GetKey());
    }
  }
  SocketSetChanged();
  return zorbel::kOK;
}

// ======== What a meter gateway does not do

status_t UDPMulticastUpdateGateway::SetControlPointValues(const IControlPointAddressSet&, const IControlPointValueSet&,
                                                          IControlPointValueSubscriber*, uint32&) {
  // Values come only from received packets here, so writes are refused and flags is left as the
  // caller set it.
  return zorbel::kUnimplemented;
}

status_t UDPMulticastUpdateGateway::AdjustControlPointValues(const IControlPointAddressSet&,
                                                             const IControlPointValueSet&, const IControlPointValueSet*,
                                                             const IControlPointValueSet*, IControlPointValueSubscriber*) {
  return zorbel::kUnimplemented;
}

status_t UDPMulticastUpdateGateway::SendAddressSetPair(const ConstControlPointAddressSetRef&,
                                                       const ConstControlPointAddressSetRef&) {
  return zorbel::kUnimplemented;
}

status_t UDPMulticastUpdateGateway::SendEvent(const zorbel::String&) { return zorbel::kUnimplemented; }

status_t UDPMulticastUpdateGateway::AddEventSubscription(const zorbel::String&, IControlPointValueSubscriber*) {
  return zorbel::kUnimplemented;
}

status_t UDPMulticastUpdateGateway::RemoveEventSubscription(const zorbel::String&, IControlPointValueSubscriber*) {
  return zorbel::kUnimplemented;
}

status_t UDPMulticastUpdateGateway::RemoveAllEventSubscriptions(IControlPointValueSubscriber*) {
  return zorbel::kUnimplemented;
}

// The deliveries from an upstream gateway are dropped, because subscribers here are fed by
// HandleMeterPacket and the clock and panic hooks.
void UDPMulticastUpdateGateway::DeliverControlPointValues(const ConstControlPointAddressSetRef&,
                                                          const ConstControlPointValueSetRef&) {}

void UDPMulticastUpdateGateway::DeliverEvents(const zorbel::ConstMessageRef&) {}

void UDPMulticastUpdateGateway::DeliverRequestedControlPointValues(const zorbel::String&,
                                                                   const ConstControlPointAddressSetRef&,
                                                                   const ConstControlPointValueSetRef&) {}

const ControlPointValue* UDPMulticastUpdateGateway::GetCachedControlPointValue(const ControlPointAddress&) const {
  // Reports no cached value even for a subscribed address. The last value is kept in the address's
  // callback record, which GetCallbackRecord finds.
  return nullptr;
}

bool UDPMulticastUpdateGateway::IsControlPointValueTimeVarying(const ControlPointAddress&, zorbel::int64) const {
  return false;
}

// Both directions are ignored: this gateway ends a stack and does not forward.
void UDPMulticastUpdateGateway::SetUpstreamGateway(const ControlPointValueUpdateGatewayRef&) {}

void UDPMulticastUpdateGateway::SetDownstreamGateway(const ControlPointValueUpdateGatewayRef&) {}

// ======== Connection, registration and the time base

void UDPMulticastUpdateGateway::NotifyUpstreamDisconnected() { SetUpstreamConnected(false); }

void UDPMulticastUpdateGateway::NotifyUpstreamConnected() { SetUpstreamConnected(true); }

bool UDPMulticastUpdateGateway::IsSubscriberRegistered(const IControlPointValueSubscriber* subscriber) const {
  // The cast only fits the table's key type. The pointer is compared and the subscriber is not
  // touched.
  return mRegisteredSubscribers.ContainsKey(const_cast<IControlPointValueSubscriber*>(subscriber));
}

zorbel::int64 UDPMulticastUpdateGateway::GetSystemTimeBaseNanos() const {
  // INT64_MAX means that no clock sample has arrived yet. It is passed on as it is, because adding
  // the elapsed time would overflow.
  if (mLastClockSampleNanos == INT64_MAX) return INT64_MAX;
  // The time runs on between samples by the local run time. A sample of 5,000,000,000 ns received
  // at 1,000,000 microseconds and asked for at 1,002,500 gives 2,500 microseconds more, which
  // makes 5,002,500,000 ns.
  const uint64 elapsedMicros = zorbel::GetRunTimeMicros() - mClockSampleReceiptMicros;
  return mLastClockSampleNanos + zorbel::int64(elapsedMicros) * 1000;
}

void UDPMulticastUpdateGateway::RegisterSubscriber(IControlPointValueSubscriber* subscriber, bool wantsBatchEndings) {
  (void)mRegisteredSubscribers.Put(subscriber, wantsBatchEndings);
}

// The subscriptions go before the registration, because RemoveAllMixerSubscriptions refuses a
// subscriber that is no longer registered and its records would stay behind.
void UDPMulticastUpdateGateway::UnregisterSubscriber(IControlPointValueSubscriber* subscriber) {
  // A null subscriber takes everyone's subscriptions, as RemoveAllMixerSubscriptions does; nobody
  // is unregistered then.
  (void)RemoveAllMixerSubscriptions(subscriber);
  (void)mRegisteredSubscribers.Remove(subscriber);
  (void)mReceiveAllSet.Remove(subscriber);
  // The subscriber may have been the last one in the receive-all set, so reception is worked out
  // again, as in SetReceiveAllMember.
  SetReceivingEnabled(mReceiveAllSet.HasItems());
}

}  // namespace orvacommon
