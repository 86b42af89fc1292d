/*
 * Pulls a value by repeated requests, paced by the system clock. Each clock value runs
 * PollWhenDue, which sends a request if none is pending, the gateway is connected and the interval
 * has passed. The answer comes back through RequestedControlPointValuesReceived, which keeps its
 * first value and asks for a recompute; ComputeValue then hands that value out. The pending mark
 * and the time of the last answer tie the two halves together.
 */
#include "controlpoints/records/PollingCallbackRecord.h"

#include <new>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/sets/IControlPointValueSet.h"
#include "controlpoints/sets/SingleAddressSet.h"

namespace orvacommon {

PollingCallbackRecord::PollingCallbackRecord() : mRequestPending(false), mLastReplyNanos(0), mPollInterval(-1) {}

PollingCallbackRecord::~PollingCallbackRecord() = default;

bool PollingCallbackRecord::HandleWrite(const ControlPointValue& /*value*/) { return false; }

bool PollingCallbackRecord::IsTimeVarying(zorbel::int64 /*time*/) const { return true; }

void PollingCallbackRecord::ComputeValue(ControlPointValue& out) { out = mPolledValue; }

void PollingCallbackRecord::SetupPolling(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address,
                                         zorbel::int64 pollIntervalNanos) {
  // The polling state is renewed before the base set-up registers the record, so nothing from an
  // earlier address or interval is left when clock values start to arrive.
  mRequestPending = false;
  mLastReplyNanos = 0;
  mPollInterval = pollIntervalNanos;
  mPolledValue = ControlPointValue();
  // One set is built here and reused for each poll, since the record asks only for its own
  // address.
  SingleAddressSet* own = new (std::nothrow) SingleAddressSet(address);
  if (own == nullptr) ZWARN_OUT_OF_MEMORY;
  mPollAddresses.SetRef(own);
  TimeBasedSyntheticCallbackRecord::SetupCallback(gateway, address);
  UpdateValue();
}

void PollingCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                     const ControlPointValue& value) {
  // Clock values are the only pushed input; the polled value itself arrives as an answer to a
  // request, not here.
  if ((address.GetToken(0) != CPK_System) || (address.GetToken(1) != CPK_TimeBase)) return;
  TimeBasedSyntheticCallbackRecord::ControlPointValueUpdated(address, value);
  PollWhenDue();
}

void PollingCallbackRecord::PollWhenDue() {
  IControlPointValueUpdateGateway* gateway = GetGateway();
  // With an interval of 500000000 and an answer at 1200000000, the next request goes out at the
  // first tick from 1700000000 on. A last answer of 0 makes a poll due once the clock time itself
  // reaches the interval.
  if (mRequestPending || !gateway->IsConnected() || (GetClockTime() - mLastReplyNanos < mPollInterval)) return;
  // Marked before the call: an answer that comes back from inside it clears the mark again.
  mRequestPending = true;
  zorbel::uint32 flags = 0;
  if (gateway->RequestControlPointValues(zorbel::String(kPollRequestKey), mPollAddresses, flags, this).IsError()) {
    mRequestPending = false;
  }
}

void PollingCallbackRecord::RequestedControlPointValuesReceived(const zorbel::String& key,
                                                                const ConstControlPointAddressSetRef& addresses,
                                                                const ConstControlPointValueSetRef& values) {
  if (key != kPollRequestKey) return;
  mRequestPending = false;
  // The interval runs from the answer, not from the request, so slow answers stretch the polling
  // period. The time is taken before the checks below, so an answer without a usable value also
  // waits a full interval before the next poll.
  mLastReplyNanos = GetGateway()->GetSystemTimeBaseNanos();
  if ((addresses() == nullptr) || (values() == nullptr)) return;
  ControlPointValueSetIteratorRef it;
  if (values()->GetIterator(it).IsError()) return;
  const ControlPointValue* first = it()->GetNext();
  if (first == nullptr) return;  // an answer without a value keeps the previous one
  mPolledValue = *first;
  RequestRecompute();
}

void PollingCallbackRecord::MixerGatewayConnectionStateChanged() {
  // A request sent over the earlier connection may never be answered, and a mark left set would
  // stop PollWhenDue for good.
  mRequestPending = false;
  mLastReplyNanos = 0;
}

}  // namespace orvacommon
