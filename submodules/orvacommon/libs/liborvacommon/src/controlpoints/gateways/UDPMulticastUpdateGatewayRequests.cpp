// The UDP multicast gateway's one-shot requests: each is a subscriber of the gateway that collects
// one value per requested address and answers through the requester's own gateway, at once when
// the records already hold every value, else when the last one arrives or at the first batch end
// after its deadline.
#include <new>

#include "controlpoints/gateways/NullControlPointValueUpdateGateway.h"
#include "controlpoints/gateways/UDPMulticastUpdateGateway.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "controlpoints/sets/TableAddressSet.h"
#include "controlpoints/sets/TableValueSet.h"
#include "system/TimeUtilityFunctions.h"
#include "util/GatewayMessageFunctions.h"
#include "util/HashtableIterator.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

typedef UDPMulticastUpdateGateway::UDPControlPointsRequest Request;

// ======== The gateway's side

status_t UDPMulticastUpdateGateway::RequestControlPointValues(const zorbel::String& key,
                                                              const ConstControlPointAddressSetRef& addresses,
                                                              uint32&, IControlPointValueSubscriber* subscriber) {
  while (mRetiredRequests.HasItems()) {
    const UDPControlPointsRequestRef retired = mRetiredRequests.Tail();  // goes after the removal
    (void)mRetiredRequests.RemoveTail();
  }
  if (addresses() == nullptr) return zorbel::kBadArgument;

  Request* made = new (std::nothrow) Request(this, key, subscriber);
  if (made == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  const UDPControlPointsRequestRef request(made);
  ZRETURN_ON_ERROR(request()->Start(*addresses()));
  if (!request()->IsFinished()) ZRETURN_ON_ERROR(mActiveRequests.AddTail(request));
  return zorbel::kOK;
}

status_t UDPMulticastUpdateGateway::CancelControlPointValuesRequest(const zorbel::String& key,
                                                                    IControlPointValueSubscriber* subscriber) {
  for (uint32 i = 0; i < mActiveRequests.GetNumItems(); i++) {
    const UDPControlPointsRequestRef request = mActiveRequests[i];
    if ((request()->GetRequester() != subscriber) || (request()->GetKey() != key)) continue;
    request()->Forget();
    (void)mActiveRequests.RemoveItemAt(i);
    return zorbel::kOK;  // the request leaves with its subscriptions when its last reference goes
  }
  return zorbel::kDataNotFound;
}

// ======== The request

Request::UDPControlPointsRequest(UDPMulticastUpdateGateway* gateway, const zorbel::String& key,
                                 IControlPointValueSubscriber* requester)
    : mOwner(gateway),
      mDeadline(zorbel::GetRunTimeMicros() + kRequestTimeoutMicros),
      mKey(key),
      mRequester(requester),
      mReplyGateway((requester != nullptr) ? requester->GetGateway() : GetNullControlPointValueUpdateGateway()) {
  ChangeGateway(gateway, false);
}

Request::~UDPControlPointsRequest() {
  mResults.Clear();
  ChangeGateway(nullptr, false);  // unregistering takes its subscriptions away
}

status_t Request::Start(const IControlPointAddressSet& addresses) {
  const SingleValueSet empty((ControlPointValue()));
  ZRETURN_ON_ERROR(PutAddressesAndValues(addresses, empty, mResults, UINT32_MAX));
  for (ResultTable::IteratorType it(mResults, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    if (mUnanswered.Put(it.GetKey(), zorbel::Void()).IsError()) return zorbel::kOutOfMemory;
  }
  // One group: the subscriptions made here, and the ones that held values undo at once, rebuild
  // the socket set once.
  IControlPointValueUpdateGateway* gateway = GetGateway();
  gateway->BeginUndoGroup(nullptr);
  (void)gateway->AddMixerSubscription(addresses, this);
  gateway->EndUndoGroup(nullptr);
  return zorbel::kOK;
}

void Request::ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) {
  if (ControlPointValue* result = mResults.FindValue(address)) {
    *result = value;
    (void)mUnanswered.Remove(address);
  }
  // One use fewer: an address named twice is heard again through its second use, which then goes
  // the same way.
  (void)GetGateway()->RemoveMixerSubscription(SingleAddressSet(address), this);
  if (mUnanswered.IsEmpty()) Finish();
}

void Request::Finish() {
  const UDPControlPointsRequestRef hold(this);  // the answer may drop the gateway's references
  IControlPointValueUpdateGateway* replyGateway = mReplyGateway;
  if (replyGateway != nullptr) {
    mReplyGateway = nullptr;  // answered once, whatever the answer sets off
    if (replyGateway->IsSubscriberRegistered(mRequester)) Answer(replyGateway);
    if (GetRegisteredGateway() != nullptr) mOwner->RetireRequest(this);
  }
  (void)GetGateway()->RemoveAllMixerSubscriptions(this);
}

void Request::Forget() { mReplyGateway = nullptr; }

void Request::Answer(IControlPointValueUpdateGateway* replyGateway) {
  // The receiver may keep the sets, so they hold copies of the results of their own; should those
  // not be had, views over the results serve the call itself.
  const TableAddressSet<ControlPointValue> addressView(&mResults);
  const TableValueSet<ControlPointAddress> valueView(&mResults);
  const TableAddressSet<ControlPointValue>* addressCopy = new (std::nothrow) TableAddressSet<ControlPointValue>(addressView);
  const TableValueSet<ControlPointAddress>* valueCopy = new (std::nothrow) TableValueSet<ControlPointAddress>(valueView);
  ConstControlPointAddressSetRef addresses(addressCopy);
  ConstControlPointValueSetRef values(valueCopy);
  if ((addressCopy == nullptr) || (valueCopy == nullptr) || (addressCopy->GetTable().GetCount() != mResults.GetCount()) ||
      (valueCopy->GetTable().GetCount() != mResults.GetCount())) {
    ZWARN_OUT_OF_MEMORY;
    addresses.SetRef(&addressView, false);
    values.SetRef(&valueView, false);
  }
  replyGateway->DeliverRequestedControlPointValues(mKey, addresses, values);
}

}  // namespace orvacommon
