#include "controlpoints/records/CallbackRecord.h"

#include "controlpoints/gateways/IControlPointValueSubscriber.h"
#include "settings/CoreSettings.h"
#include "util/HashtableIterator.h"

namespace orvacommon {

using zorbel::status_t;

namespace {
// Derived records follow "enable_reschedule_requests" when they ask for a recompute. It is read
// when the library loads, here, so that every program with records reads the settings folder
// then and never on the message thread in the middle of a delivery.
[[maybe_unused]] const bool kRescheduleRequestsReadAtLoad = IsRescheduleRequestsEnabled();
}  // namespace

CallbackRecord::CallbackRecord() : mPendingPrev(nullptr), mPendingNext(nullptr), mAwaitingSubscriptionReply(false) {}

CallbackRecord::CallbackRecord(const CallbackRecord& other) : zorbel::RefCountable(other) { *this = other; }

CallbackRecord& CallbackRecord::operator=(const CallbackRecord& other) {
  if (this == &other) return *this;
  mPendingPrev = other.mPendingPrev;
  mPendingNext = other.mPendingNext;
  mAddress = other.mAddress;
  mValue = other.mValue;
  mSubscribers = other.mSubscribers;  // empties this table first; an empty source frees a large array
  mAwaitingSubscriptionReply = other.mAwaitingSubscriptionReply;
  return *this;
}

CallbackRecord::~CallbackRecord() = default;

void CallbackRecord::Reset() {
  mValue = ControlPointValue();
  mSubscribers.Clear();
  mAwaitingSubscriptionReply = false;
}

bool CallbackRecord::NeedsUpstreamSubscription() const { return true; }

bool CallbackRecord::HandleWrite(const ControlPointValue& /*value*/) { return true; }

bool CallbackRecord::IsTimeVarying(zorbel::int64 /*time*/) const { return false; }

status_t CallbackRecord::AddSubscriber(IControlPointValueSubscriber* subscriber, const SubscriberSet* fromSet,
                                       SubscriberSet* toSet) {
  zorbel::uint32* count = mSubscribers.GetOrPut(subscriber, 0);
  if (count == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  ++*count;
  EnterBatchEnding(subscriber, fromSet, toSet);
  if (HoldsValue()) subscriber->ControlPointValueUpdated(mAddress, mValue);
  return zorbel::kOK;
}

status_t CallbackRecord::RemoveSubscriber(IControlPointValueSubscriber* subscriber) {
  zorbel::uint32* count = mSubscribers.FindValue(subscriber);
  if (count == nullptr) return zorbel::kDataNotFound;
  if (--*count == 0) (void)mSubscribers.Remove(subscriber);
  return zorbel::kOK;
}

void CallbackRecord::NotifySubscribers(IControlPointValueSubscriber* excluded, const SubscriberSet* fromSet,
                                       SubscriberSet* toSet) {
  // A registered iterator: callees may subscribe and unsubscribe (themselves and others), and a
  // Reset from inside a callee detaches it, which ends the walk.
  for (SubscriberTable::IteratorType it(mSubscribers); it.HasCurrentKey(); it.IterateToNextEntry()) {
    IControlPointValueSubscriber* subscriber = it.GetKey();
    if (subscriber == excluded) continue;
    EnterBatchEnding(subscriber, fromSet, toSet);
    subscriber->ControlPointValueUpdated(mAddress, mValue);
  }
}

void CallbackRecord::EnterBatchEnding(IControlPointValueSubscriber* subscriber, const SubscriberSet* fromSet,
                                      SubscriberSet* toSet) const {
  if (fromSet == nullptr || toSet == nullptr || fromSet == toSet) return;
  // Only membership counts, and an entry that cannot be made costs one batch ending, nothing else.
  if (fromSet->ContainsKey(subscriber)) (void)toSet->Put(subscriber, zorbel::Void());
}

}  // namespace orvacommon
