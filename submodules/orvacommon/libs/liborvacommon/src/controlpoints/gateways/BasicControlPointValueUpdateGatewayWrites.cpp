// The hub's subscriber writes: the write hooks of the records, the write flags, the upstream call
// without the pairs a record took, the local application that tells every other subscriber at
// once, relative adjustments clamped to limits, and the address-set pairs held during a group.
#include <cstdint>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "controlpoints/sets/AddressValuePairWalk.h"
#include "controlpoints/sets/MultiAddressSet.h"
#include "controlpoints/sets/TableAddressSet.h"
#include "controlpoints/sets/TableValueSet.h"
#include "syslog/SysLog.h"
#include "util/GatewayMessageFunctions.h"
#include "util/HashtableIterator.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

namespace {

/** Addresses of the form (any, AVB, Source or Sink, ...): their records decide about writes even
 *  when nobody holds them. */
bool IsAVBSourceOrSinkAddress(const ControlPointAddress& address) {
  const zorbel::uint16 third = address.GetToken(2);
  return address.GetToken(1) == CPK_AVB && (third == CPK_Source || third == CPK_Sink);
}

/** The next item of a limit set, or the last one taken once the set has run out (none before the
 *  first). A limit set whose iterator is refused bounds nothing. */
class LimitWalk {
 public:
  explicit LimitWalk(const IControlPointValueSet* limits) {
    if (limits != nullptr) (void)limits->GetIterator(mIterator);
  }
  /** Moves on by one address; the limit in force for it, or null. */
  const ControlPointValue* Next() {
    if (mIterator() != nullptr) {
      if (const ControlPointValue* next = mIterator()->GetNext()) {
        mLimit = *next;  // a copy: an iterator may hand out its own storage, overwritten later
        mHasLimit = true;
      } else {
        mIterator.Reset();
      }
    }
    return mHasLimit ? &mLimit : nullptr;
  }

 private:
  ControlPointValueSetIteratorRef mIterator;
  ControlPointValue mLimit;
  bool mHasLimit = false;
};

}  // namespace

// ======== SetControlPointValues

status_t BasicControlPointValueUpdateGateway::SetControlPointValues(const IControlPointAddressSet& addresses,
                                                                    const IControlPointValueSet& values,
                                                                    IControlPointValueSubscriber* writer,
                                                                    uint32& flags) {
  if (flags & CPV_WRITE_FLAG_STRAIGHT_UPSTREAM) {
    if (!mConnected) return zorbel::kBadObject;
    return ProxyControlPointValueUpdateGateway::SetControlPointValues(addresses, values, writer, flags);
  }

  // The group gathers what the hooks and the notified subscribers cause (their own writes go out
  // at once; subscription changes and released records when the group ends).
  BeginUndoGroup(nullptr);
  AddressValueTable hooked;  // pairs a record took itself; on this call's stack, empty when unused
  status_t result = zorbel::kError;
  const status_t hookStatus =
      (flags & CPV_WRITE_FLAG_NO_WRITE_HOOKS) ? zorbel::kOK : AskWriteHooks(addresses, values, hooked);
  if (hookStatus.IsError()) {
    result = hookStatus;  // a taken pair could not be kept out: nothing goes upstream
  } else if (hooked.IsEmpty()) {
    result = mConnected ? ProxyControlPointValueUpdateGateway::SetControlPointValues(addresses, values, writer, flags)
                        : zorbel::kBadObject;
  } else if (mConnected) {
    result = SendUnhookedUpstream(addresses, values, writer, flags, hooked);
  }
  // Every pair, also those a record took, and whatever the upstream said.
  if (!(flags & CPV_WRITE_FLAG_NO_LOCAL_APPLY)) ApplyWriteLocally(addresses, values, writer);
  EndUndoGroup(nullptr);
  return result;
}

status_t BasicControlPointValueUpdateGateway::AskWriteHooks(const IControlPointAddressSet& addresses,
                                                            const IControlPointValueSet& values,
                                                            AddressValueTable& hooked) {
  AddressValuePairWalk walk;
  if (walk.Start(addresses, values).IsError()) return zorbel::kOK;  // no hook is asked
  const ControlPointAddress* address;
  const ControlPointValue* value;
  while (walk.Next(address, value)) {
    if (!AskWriteHook(*address, *value)) {
      ZRETURN_ON_ERROR(hooked.Put(*address, *value));
    }
  }
  return zorbel::kOK;
}

bool BasicControlPointValueUpdateGateway::AskWriteHook(const ControlPointAddress& address,
                                                       const ControlPointValue& value) {
  if (const CallbackRecordRef* held = mCallbackRecordsTable.FindValue(&address)) {
    const CallbackRecordRef record = *held;  // a hook that writes may make the record go
    return record()->HandleWrite(value);
  }
  if (!IsAVBSourceOrSinkAddress(address)) return true;
  // Such a record decides from what it watches, so one is made for the question and dropped again,
  // the way the hub drops every record (it may have registered and subscribed its inputs).
  const CallbackRecordRef temporary = mRecordFactory(address, this, GetAutomationGatewayForRecords(), true);
  if (temporary() == nullptr) return true;
  const bool goesOn = temporary()->HandleWrite(value);
  temporary()->Reset();
  RemovePendingNotification(temporary());
  return goesOn;
}

status_t BasicControlPointValueUpdateGateway::SendUnhookedUpstream(const IControlPointAddressSet& addresses,
                                                                   const IControlPointValueSet& values,
                                                                   IControlPointValueSubscriber* writer,
                                                                   uint32& flags, const AddressValueTable& hooked) {
  AddressValueTable rest;
  ZRETURN_ON_ERROR(PutAddressesAndValues(addresses, values, rest, UINT32_MAX));
  for (auto it = hooked.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
    (void)rest.Remove(it.GetKey());
  }
  // Possibly nothing: the upstream then receives empty sets.
  const TableAddressSet<ControlPointValue> restAddresses(&rest);
  const TableValueSet<ControlPointAddress> restValues(&rest);
  return ProxyControlPointValueUpdateGateway::SetControlPointValues(restAddresses, restValues, writer, flags);
}

void BasicControlPointValueUpdateGateway::ApplyWriteLocally(const IControlPointAddressSet& addresses,
                                                            const IControlPointValueSet& values,
                                                            IControlPointValueSubscriber* writer) {
  BeginUndoGroup(nullptr);
  if (writer) ++mWriteNestCount;  // IsApplyingSubscriberWrite, also inside the batch endings below
  AddressValuePairWalk walk;
  if (walk.Start(addresses, values).IsOK()) {
    const ControlPointAddress* address;
    const ControlPointValue* value;
    while (walk.Next(address, value)) {
      // An equal value (type and payload) costs this lookup and the comparison, and is not stored:
      // the record keeps its time information.
      const CallbackRecordRef* held = mCallbackRecordsTable.FindValue(address);
      if (held == nullptr || (*held)()->GetValue() == *value) continue;
      const CallbackRecordRef record = *held;  // a subscriber's reaction may drop it
      record()->StoreValue(*value);
      record()->NotifySubscribers(writer, BatchEndingRegistrations(), DueBatchEndings());
    }
  }
  // Inside the one batch of a dispatch the batch endings follow the write at once; with no batch,
  // the write's own group delivers them when it closes.
  if (mUpdateBatchNestCount.GetCount() == 1) SendBatchEndings();
  if (writer) --mWriteNestCount;
  EndUndoGroup(nullptr);
}

// ======== AdjustControlPointValues

status_t BasicControlPointValueUpdateGateway::AdjustControlPointValues(const IControlPointAddressSet& addresses,
                                                                       const IControlPointValueSet& deltas,
                                                                       const IControlPointValueSet* minimums,
                                                                       const IControlPointValueSet* maximums,
                                                                       IControlPointValueSubscriber* writer) {
  const status_t result =
      mConnected ? ProxyControlPointValueUpdateGateway::AdjustControlPointValues(addresses, deltas, minimums, maximums,
                                                                                 writer)
                 : zorbel::kBadObject;
  ApplyAdjustLocally(addresses, deltas, minimums, maximums, writer);
  return result;
}

void BasicControlPointValueUpdateGateway::ApplyAdjustLocally(const IControlPointAddressSet& addresses,
                                                             const IControlPointValueSet& deltas,
                                                             const IControlPointValueSet* minimums,
                                                             const IControlPointValueSet* maximums,
                                                             IControlPointValueSubscriber* writer) {
  BeginUndoGroup(nullptr);
  AddressValuePairWalk walk;
  if (walk.Start(addresses, deltas).IsOK()) {
    LimitWalk minimum(minimums), maximum(maximums);
    const ControlPointAddress* address;
    const ControlPointValue* delta;
    while (walk.Next(address, delta)) {
      // Every address uses up its limit items, held or not.
      const ControlPointValue* low = minimum.Next();
      const ControlPointValue* high = maximum.Next();
      const CallbackRecordRef* held = mCallbackRecordsTable.FindValue(address);
      // A record that holds no value yet has nothing to change relatively: clamping the unset
      // value (which orders below every value) would show the minimum until the server answers.
      if (held == nullptr || !(*held)()->HoldsValue()) continue;
      const CallbackRecordRef record = *held;
      ControlPointValue adjusted = record()->GetValue();
      adjusted += *delta;
      if (low && adjusted < *low) adjusted = *low;
      if (high && adjusted > *high) adjusted = *high;
      adjusted.SetTimeStamp(delta->GetTimeStamp());
      adjusted.SetCueListPlayerIndex(delta->GetCueListPlayerIndex());
      adjusted.SetSubcueIndex(delta->GetSubcueIndex());
      // Told even when nothing changed: the adjustment itself is the news.
      record()->StoreValue(adjusted);
      record()->NotifySubscribers(writer, BatchEndingRegistrations(), DueBatchEndings());
    }
  }
  DeliverPendingNotifications();
  EndUndoGroup(nullptr);
}

// ======== SendAddressSetPair

status_t BasicControlPointValueUpdateGateway::SendAddressSetPair(const ConstControlPointAddressSetRef& first,
                                                                 const ConstControlPointAddressSetRef& second) {
  if (mUndoGroupNestCount == 0 || first() == nullptr || second() == nullptr) {
    return ProxyControlPointValueUpdateGateway::SendAddressSetPair(first, second);
  }
  // Sent by FlushPendingSubscriptions when the outermost group ends, as one upstream call.
  const status_t firstResult = HoldAddressSet(mHeldAddressSetPairFirst, first);
  const status_t secondResult = HoldAddressSet(mHeldAddressSetPairSecond, second);
  return firstResult.IsError() ? firstResult : secondResult;
}

status_t BasicControlPointValueUpdateGateway::HoldAddressSet(HeldAddressSet& held,
                                                             const ConstControlPointAddressSetRef& given) {
  if (held.mSet() == nullptr) {
    held.mSet = given;
    return zorbel::kOK;
  }
  if (held.mCollection == nullptr) {
    // A second set: both go into a set of the hub's own, one after the other. Merging into either
    // given set would change a set its caller still holds.
    const ControlPointAddressSetRef collected =
        ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(MultiAddressSet::kTypeCode);
    MultiAddressSet* collection = dynamic_cast<MultiAddressSet*>(collected());
    if (collection == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return zorbel::kOutOfMemory;
    }
    ZRETURN_ON_ERROR(collection->GetSubsets().AddTail(held.mSet));
    held.mSet = collected;
    held.mCollection = collection;
  }
  return held.mCollection->GetSubsets().AddTail(given);
}

}  // namespace orvacommon
