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
constexpr char kRefusedReportLine[] =
    "BasicControlPointValueUpdateGateway:  Refused a value report from %s: %s (%s); further refusals are not logged\n";
constexpr char kTooManyPlacesReason[] = "a part of it holds the subscribed addresses at too many places";
constexpr char kTooMuchWorkReason[] = "its parts state more addresses than a report may cost to walk";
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
  // A walk costs what the sender says a part holds, up to the iteration bound (a block of two
  // corners states millions of addresses in 36 bytes); asking a part where the held addresses
  // stand costs what this hub holds. Taken part by part, a report costs the bytes that carry it
  // and the held records, whatever its parts state.
  ReportWalk report{*walk.GetValueWalk(), &addresses, walk.GetAddressWalk()};
  if (CompactPartsWork(addresses) > kMaxCompactPartsWork)
    return RefuseReport(report, zorbel::kTimedOut, kTooMuchWorkReason);
  StorePartValues(addresses, 0, report);
}

bool BasicControlPointValueUpdateGateway::TakesPlaces(zorbel::uint32 size, zorbel::uint32 lookupCost) const {
  return (lookupCost > 0) && (zorbel::uint64(mCallbackRecordsTable.GetCount()) * lookupCost < size);
}

zorbel::uint64 BasicControlPointValueUpdateGateway::CompactPartsWork(const IControlPointAddressSet& part) const {
  const zorbel::uint32 parts = part.GetNumParts();
  zorbel::uint64 work = 0;
  for (zorbel::uint32 i = 0; i < parts; i++)
    if (const IControlPointAddressSet* inner = part.GetPart(i)) work += CompactPartsWork(*inner);
  if (parts > 0) return work;
  // A part that tells places cheaper than it walks states more addresses than its bytes carry.
  const zorbel::uint32 size = part.GetSize();
  const zorbel::uint32 cost = part.GetPlaceLookupCost();
  if ((cost == 0) || (size <= cost)) return 0;
  return TakesPlaces(size, cost) ? zorbel::uint64(mCallbackRecordsTable.GetCount()) * cost : size;
}

void BasicControlPointValueUpdateGateway::StorePartValues(const IControlPointAddressSet& part,
                                                          zorbel::uint32 firstPlace, ReportWalk& report) {
  const zorbel::uint32 parts = part.GetNumParts();
  if (parts > 0) {
    zorbel::uint32 at = firstPlace;
    for (zorbel::uint32 i = 0; (i < parts) && !report.ended; i++) {
      const IControlPointAddressSet* inner = part.GetPart(i);
      if (inner == nullptr) continue;
      StorePartValues(*inner, at, report);
      at += inner->GetSize();  // inside a set that can be walked: no overflow
    }
    return;
  }
  const zorbel::uint32 size = part.GetSize();
  if (size == 0) return;
  if (TakesPlaces(size, part.GetPlaceLookupCost()))
    StorePartValuesByPlace(part, firstPlace, report);
  else
    StorePartValuesInStep(part, report);
}

void BasicControlPointValueUpdateGateway::StorePartValuesInStep(const IControlPointAddressSet& part,
                                                                ReportWalk& report) {
  ControlPointAddressSetIteratorRef own;
  IControlPointAddressSetIteratorImplementation* addresses = (&part == report.whole) ? report.wholeWalk : nullptr;
  if (addresses == nullptr) {
    // Only memory can be missing here; the places after it would no longer be the walk's.
    if (part.GetIterator(own).IsError()) {
      report.ended = true;
      return;
    }
    addresses = own();
  }
  while (const ControlPointAddress* address = addresses->GetNext()) {
    const ControlPointValue* value = report.values.GetNext();
    if (value == nullptr) {
      report.ended = true;
      return;
    }
    report.next++;
    StoreServerValue(*address, *value);
  }
}

void BasicControlPointValueUpdateGateway::StorePartValuesByPlace(const IControlPointAddressSet& part,
                                                                 zorbel::uint32 firstPlace, ReportWalk& report) {
  PlaceScratch own;
  const bool outerInUse = mPlaceScratchInUse;
  PlaceScratch& scratch = outerInUse ? own : mPlaceScratch;
  mPlaceScratchInUse = true;
  struct Restore {
    ~Restore() { flag = outer; }
    bool& flag;
    bool outer;
  } restore{mPlaceScratchInUse, outerInUse};

  if (!CollectPlaces(part, firstPlace, report.next, scratch))
    return RefuseReport(report, zorbel::kBadData, kTooManyPlacesReason);
  for (zorbel::uint32 i = 0; i < scratch.placed.GetNumItems();) {
    const PlacedRecord placed = scratch.placed[i++];  // a copy: the scratch may be filled again below
    const zorbel::uint32 gap = placed.place - report.next;
    // Values that run out end the report there, as they end the walk in step.
    const ControlPointValue* value = (report.values.Skip(gap) < gap) ? nullptr : report.values.GetNext();
    if (value == nullptr) {
      report.ended = true;
      return;
    }
    report.next = placed.place + 1;
    const zorbel::uint32 changes = mRecordTableChanges;
    // The record is in the table: every record entering or leaving it is counted, and the
    // places are collected again after any change.
    StoreServerValueInRecord(*placed.record, *value);
    if (mRecordTableChanges == changes) continue;
    // Outside an update batch a subscriber that heard the value may have made or dropped records:
    // the places still to come are collected again, so that a record made meanwhile hears its
    // value as it would in step.
    if (!CollectPlaces(part, firstPlace, report.next, scratch))
      return RefuseReport(report, zorbel::kBadData, kTooManyPlacesReason);
    i = 0;
  }
  const zorbel::uint32 rest = firstPlace + part.GetSize() - report.next;
  if (report.values.Skip(rest) < rest) report.ended = true;
  report.next += rest;
}

bool BasicControlPointValueUpdateGateway::CollectPlaces(const IControlPointAddressSet& part, zorbel::uint32 firstPlace,
                                                        zorbel::uint32 fromPlace, PlaceScratch& scratch) const {
  scratch.placed.Clear();
  const zorbel::uint32 records = mCallbackRecordsTable.GetCount();
  zorbel::uint32 room = (records > 0xFFFFFFFFu / kMaxPlacesPerRecord) ? 0xFFFFFFFFu : records * kMaxPlacesPerRecord;
  bool ascending = true;
  for (auto it = mCallbackRecordsTable.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    scratch.places.Clear();
    if (!part.FindPlaces(*it.GetKey(), firstPlace, room, scratch.places)) return false;
    room -= scratch.places.GetNumItems();
    for (zorbel::uint32 p = 0; p < scratch.places.GetNumItems(); p++) {
      if (scratch.places[p] < fromPlace) continue;
      PlacedRecord placed;
      placed.place = scratch.places[p];
      placed.record = it.GetValue()();
      if (scratch.placed.HasItems() && (scratch.placed.Tail().place > placed.place)) ascending = false;
      if (scratch.placed.AddTail(placed).IsError()) return false;
    }
  }
  // Distinct addresses stand at distinct places: the order is the walk's. Records made in the
  // order of a report's addresses come in that order already.
  if (!ascending) {
    scratch.placed.Sort([](const PlacedRecord& a, const PlacedRecord& b, void*) {
      return (a.place < b.place) ? -1 : ((a.place > b.place) ? 1 : 0);
    });
  }
  return true;
}

void BasicControlPointValueUpdateGateway::RefuseReport(ReportWalk& report, zorbel::status_t why, const char* reason) {
  report.ended = true;
  if (mRefusedServerValueLogged) return;
  mRefusedServerValueLogged = true;
  ZLOG(zorbel::ZORBEL_LOG_WARNING, kRefusedReportLine, ServerText(), why.GetText(), reason);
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
  ZLOG(zorbel::ZORBEL_LOG_WARNING, kRefusedServerValueLine, address.ToString(true).GetChars(), ServerText(),
       why.GetText());
}

const char* BasicControlPointValueUpdateGateway::ServerText() const {
  return mServerDescription.IsEmpty() ? kUnknownServerText : mServerDescription.GetChars();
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
