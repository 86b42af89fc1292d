// The hub's incoming values: value reports from the server, metered values from the UDP gateway,
// the hub's own pulse, the system time base (its periodic request rides on the reports) and the
// local queries of held values.
#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "controlpoints/sets/AddressValuePairWalk.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "system/TimeUtilityFunctions.h"

namespace orvacommon {

namespace {
// Built when the library loads: every hub requests under this key, and the reply is recognised by
// it.
const zorbel::String kTimeBaseRequestKey("___fake_time___");

constexpr char kRefusedServerValueLine[] =
    "BasicControlPointValueUpdateGateway:  Refused the value of [%s] from %s: %s; further refusals are not logged\n";
constexpr char kUnknownServerText[] = "the system";
}  // namespace

const zorbel::String& BasicControlPointValueUpdateGateway::GetTimeBaseRequestKey() { return kTimeBaseRequestKey; }

const ControlPointAddress& BasicControlPointValueUpdateGateway::GetTimeBaseAddress() {
  static const ControlPointAddress sAddress(CPK_System, CPK_TimeBase);
  return sAddress;
}

const ControlPointAddress& BasicControlPointValueUpdateGateway::GetPulseAddress() {
  static const ControlPointAddress sAddress(CPK_System, CPK_Pulse);
  return sAddress;
}

// ======== Values from the server

void BasicControlPointValueUpdateGateway::DeliverControlPointValues(const ConstControlPointAddressSetRef& addresses,
                                                                    const ConstControlPointValueSetRef& values) {
  // The report's own group: when no outer group is open, its values reach the subscribers together
  // when it closes, also inside an update batch.
  BeginUndoGroup(nullptr);
  AddressValuePairWalk walk;
  if (addresses() && values() && walk.Start(*addresses(), *values()).IsOK()) StoreServerValues(*addresses(), walk);
  const zorbel::int64 now = zorbel::int64(zorbel::GetRunTimeMicros());
  if (now - mTimeBaseRequestTimeMicros > kTimeBaseRequestIntervalMicros) RequestSystemTimeBase();
  EndUndoGroup(nullptr);
}

void BasicControlPointValueUpdateGateway::StoreServerValue(const ControlPointAddress& address,
                                                           const ControlPointValue& value) {
  const CallbackRecordRef* held = mCallbackRecordsTable.FindValue(&address);
  if (held != nullptr) StoreServerValueInRecord(*(*held)(), value);
}

void BasicControlPointValueUpdateGateway::StoreServerValueInRecord(CallbackRecord& held, const ControlPointValue& value) {
  const CallbackRecordRef record(&held);  // a subscriber's reaction may drop it from the table
  const bool awaitingReply = record()->IsAwaitingSubscriptionReply();
  record()->SetAwaitingSubscriptionReply(false);
  // The server answers a new subscription with the value it held when the request arrived; a
  // record that has a value by then (written locally meanwhile) would be set back by that answer.
  if (awaitingReply && record()->HoldsValue()) return;
  record()->StoreValue(value);  // as the server sends it, compared with nothing
  AddPendingNotification(record());
  if (!mUpdateBatchNestCount.IsInBatch()) DeliverPendingNotificationsInGroup();
}

void BasicControlPointValueUpdateGateway::StoreServerValues(const IControlPointAddressSet& addresses,
                                                            AddressValuePairWalk& walk) {
  // A walk costs what the sender says its set holds, up to the iteration bound (a block of two
  // corners states millions of addresses in 36 bytes); asking the set where the held addresses
  // stand costs what this hub holds. Both roads store the same values in the same order.
  zorbel::uint32 resumeAt = 0;
  if (StoreServerValuesByPlace(addresses, *walk.GetValueWalk(), resumeAt)) return;
  for (zorbel::uint32 i = 0; i < resumeAt; i++)
    if (walk.GetAddressWalk()->GetNext() == nullptr) return;
  const ControlPointAddress* address;
  const ControlPointValue* value;
  while (walk.Next(address, value)) StoreServerValue(*address, *value);
}

bool BasicControlPointValueUpdateGateway::StoreServerValuesByPlace(const IControlPointAddressSet& addresses,
                                                                   IControlPointValueSetIteratorImplementation& values,
                                                                   zorbel::uint32& resumeAt) {
  resumeAt = 0;
  if (mPlacedRecordsInUse || (addresses.GetPlaceLookupCost() == 0)) return false;
  struct InUse {
    explicit InUse(bool& flag) : mFlag(flag) { mFlag = true; }
    ~InUse() { mFlag = false; }
    bool& mFlag;
  } inUse(mPlacedRecordsInUse);

  zorbel::uint64 spent = 0;
  if (!CollectPlaces(addresses, 0, spent)) return false;
  zorbel::uint32 next = 0;  // the place the value walk stands at
  for (zorbel::uint32 i = 0; i < mPlacedRecords.GetNumItems();) {
    const PlacedRecord placed = mPlacedRecords[i++];  // a copy: the scratch may be filled again below
    const zorbel::uint32 gap = placed.place - next;
    // Values that run out end the report there, as they end the walk in step.
    if (values.Skip(gap) < gap) return true;
    const ControlPointValue* value = values.GetNext();
    if (value == nullptr) return true;
    next = placed.place + 1;
    const zorbel::uint32 changes = mRecordTableChanges;
    // The record is in the table: every record entering or leaving it is counted, and the
    // places are collected again after any change.
    StoreServerValueInRecord(*placed.record, *value);
    if (mRecordTableChanges == changes) continue;
    // Outside an update batch a subscriber that heard the value may have made or dropped records:
    // the places still to come are collected again, so that a record made meanwhile hears its
    // value as it would in step.
    resumeAt = next;
    if (!CollectPlaces(addresses, next, spent)) return false;
    i = 0;
  }
  return true;
}

bool BasicControlPointValueUpdateGateway::CollectPlaces(const IControlPointAddressSet& addresses,
                                                        zorbel::uint32 fromPlace, zorbel::uint64& spent) {
  mPlacedRecords.Clear();
  const zorbel::uint64 size = addresses.GetSize();
  const zorbel::uint32 records = mCallbackRecordsTable.GetCount();
  spent += zorbel::uint64(records) * addresses.GetPlaceLookupCost();
  if (spent >= size) return false;
  zorbel::uint32 room = (records > 0xFFFFFFFFu / kMaxPlacesPerRecord) ? 0xFFFFFFFFu : records * kMaxPlacesPerRecord;
  bool ascending = true;
  for (auto it = mCallbackRecordsTable.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    mPlaces.Clear();
    if (!addresses.FindPlaces(*it.GetKey(), 0, room, mPlaces)) return false;
    room -= mPlaces.GetNumItems();
    for (zorbel::uint32 p = 0; p < mPlaces.GetNumItems(); p++) {
      if (mPlaces[p] < fromPlace) continue;
      PlacedRecord placed;
      placed.place = mPlaces[p];
      placed.record = it.GetValue()();
      if (mPlacedRecords.HasItems() && (mPlacedRecords.Tail().place > placed.place)) ascending = false;
      if (mPlacedRecords.AddTail(placed).IsError()) return false;
    }
  }
  // Distinct addresses stand at distinct places: the order is the walk's. Records made in the
  // order of a report's addresses come in that order already.
  if (!ascending) {
    mPlacedRecords.Sort([](const PlacedRecord& a, const PlacedRecord& b, void*) {
      return (a.place < b.place) ? -1 : ((a.place > b.place) ? 1 : 0);
    });
  }
  return true;
}

void BasicControlPointValueUpdateGateway::RequestSystemTimeBase() {
  if (!mConnected) return;
  // One set for every hub of the process; the request is answered through the hub's own key.
  static const SingleAddressSet sTimeBaseAddressSet(GetTimeBaseAddress());
  const ConstControlPointAddressSetRef addresses(&sTimeBaseAddressSet, false);
  zorbel::uint32 flags = 0;
  if (ProxyControlPointValueUpdateGateway::RequestControlPointValues(kTimeBaseRequestKey, addresses, flags, nullptr)
          .IsOK()) {
    mTimeBaseRequestTimeMicros = zorbel::int64(zorbel::GetRunTimeMicros());
  }
}

zorbel::int64 BasicControlPointValueUpdateGateway::GetSystemTimeBaseNanos() const {
  if (IsUDPGatewayAttached()) {
    const zorbel::int64 udpClock = GetUDPGateway()->GetSystemTimeBaseNanos();
    if (udpClock != INT64_MAX) return udpClock;  // the multicast clock, once it has one
  }
  if (mLastTimeBaseSampleNanos != INT64_MAX && mLastTimeBaseSampleArrivalMicros >= 0) {
    const zorbel::int64 elapsedMicros = zorbel::int64(zorbel::GetRunTimeMicros()) - mLastTimeBaseSampleArrivalMicros;
    // The sample came from the wire: one near the end of the range stays there instead of wrapping.
    zorbel::int64 elapsedNanos, now;
    if (__builtin_mul_overflow(elapsedMicros, zorbel::int64(1000), &elapsedNanos) ||
        __builtin_add_overflow(mLastTimeBaseSampleNanos, elapsedNanos, &now)) {
      return elapsedMicros < 0 ? INT64_MIN : INT64_MAX - 1;
    }
    return now;
  }
  return ProxyControlPointValueUpdateGateway::GetSystemTimeBaseNanos();
}

// ======== The pulse

void BasicControlPointValueUpdateGateway::AdvanceSystemPulse(zorbel::uint32 beats) {
  BeginUpdateBatch();
  mPulseCounter += beats;  // counted whether or not anybody holds the pulse
  StoreServerValue(GetPulseAddress(), ControlPointValue(zorbel::int32(mPulseCounter)));
  EndUpdateBatch();  // delivers it
}

void BasicControlPointValueUpdateGateway::NoteRecordTableChange(const ControlPointAddress& address) {
  mRecordTableChanges++;
  if (address != GetPulseAddress()) return;
  const bool held = mCallbackRecordsTable.ContainsKey(&GetPulseAddress());
  if (held == mSystemPulseHeld.load(std::memory_order_relaxed)) return;
  mSystemPulseHeld.store(held, std::memory_order_release);
  if (held && mSystemPulseHeldCallback != nullptr) mSystemPulseHeldCallback(mSystemPulseHeldContext);
}

// ======== Values from the UDP gateway (the metering face)

void BasicControlPointValueUpdateGateway::ControlPointValueUpdated(const ControlPointAddress& address,
                                                                   const ControlPointValue& value) {
  // Meters arrive many times a second, mostly unchanged: an unchanged one costs one lookup.
  const CallbackRecordRef* held = mCallbackRecordsTable.FindValue(&address);
  if (held == nullptr || (*held)()->GetValue() == value) return;
  const CallbackRecordRef record = *held;
  record()->StoreValue(value);
  record()->NotifySubscribers(nullptr, BatchEndingRegistrations(), DueBatchEndings());
}

void BasicControlPointValueUpdateGateway::MixerUpdateBatchEnding() { DeliverPendingNotificationsInGroup(); }

// ======== Values the records refuse

void BasicControlPointValueUpdateGateway::ReportRefusedServerValue(const ControlPointAddress& address,
                                                                   zorbel::status_t why) {
  if (mRefusedServerValueLogged) return;
  mRefusedServerValueLogged = true;
  ZLOG(zorbel::ZORBEL_LOG_WARNING, kRefusedServerValueLine, address.ToString(true).GetChars(),
       mServerDescription.IsEmpty() ? kUnknownServerText : mServerDescription.GetChars(), why.GetText());
}

void BasicControlPointValueUpdateGateway::SetServerDescription(const zorbel::String& description) {
  mServerDescription = description;
  mRefusedServerValueLogged = false;
}

// ======== Queries

const ControlPointValue* BasicControlPointValueUpdateGateway::GetCachedControlPointValue(
    const ControlPointAddress& address) const {
  const CallbackRecord* record = GetCallbackRecord(address);
  return record ? &record->GetValue() : nullptr;
}

bool BasicControlPointValueUpdateGateway::IsControlPointValueTimeVarying(const ControlPointAddress& address,
                                                                         zorbel::int64 time) const {
  const CallbackRecord* record = GetCallbackRecord(address);
  return record != nullptr && record->IsTimeVarying(time);
}

bool BasicControlPointValueUpdateGateway::HasMixerSubscriptions(const IControlPointValueSubscriber* subscriber) const {
  const SubscriberTables* tables =
      mRegisteredSubscribersTable.FindValue(const_cast<IControlPointValueSubscriber*>(subscriber));
  return tables != nullptr && tables->mSubscribedCPs() != nullptr && tables->mSubscribedCPs()->GetTable().HasItems();
}

}  // namespace orvacommon
