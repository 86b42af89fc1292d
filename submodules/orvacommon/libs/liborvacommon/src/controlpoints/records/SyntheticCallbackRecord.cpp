#include "controlpoints/records/SyntheticCallbackRecord.h"

#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "settings/CoreSettings.h"

namespace orvacommon {

namespace {

/** The hub the record is registered with, or null for another gateway or none. */
BasicControlPointValueUpdateGateway* GetHubOf(const IControlPointValueSubscriber& subscriber) {
  return dynamic_cast<BasicControlPointValueUpdateGateway*>(subscriber.GetRegisteredGateway());
}

}  // namespace

SyntheticCallbackRecord::SyntheticCallbackRecord() : mRecomputePending(false) {}

bool SyntheticCallbackRecord::IsIdenticalValue(const ControlPointValue& a, const ControlPointValue& b) {
  return a.GetTimeStamp() == b.GetTimeStamp() && a.GetCueListPlayerIndex() == b.GetCueListPlayerIndex() &&
         a.GetSubcueIndex() == b.GetSubcueIndex() && a == b;
}

SyntheticCallbackRecord& SyntheticCallbackRecord::operator=(const SyntheticCallbackRecord& other) {
  if (this == &other) return *this;
  LeaveGateway();
  CallbackRecord::operator=(other);
  mRecomputePending = other.mRecomputePending;
  return *this;
}

// The face's own destructor would unregister too, but only after this record's kind is gone;
// leaving here lets the gateway see a whole record while it drops the input subscriptions.
SyntheticCallbackRecord::~SyntheticCallbackRecord() { LeaveGateway(); }

void SyntheticCallbackRecord::LeaveGateway() { ChangeGateway(nullptr, false); }

void SyntheticCallbackRecord::Reset() {
  LeaveGateway();
  CallbackRecord::Reset();
  mRecomputePending = false;
}

bool SyntheticCallbackRecord::NeedsUpstreamSubscription() const { return false; }

void SyntheticCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                            const ControlPointAddress& address) {
  SetAddress(address);
  // With batch endings: the record recomputes at the end of every batch that brings it a value.
  ChangeGateway(gateway, true);
}

bool SyntheticCallbackRecord::IsReadyToCompute() const { return true; }

void SyntheticCallbackRecord::UpdateValue() {
  if (!IsReadyToCompute()) return;  // still pending: a later batch end tries again
  mRecomputePending = false;
  ControlPointValue value;
  ComputeValue(value);
  SetValue(value);
}

void SyntheticCallbackRecord::SetValue(const ControlPointValue& value) {
  if (IsIdenticalValue(GetValue(), value)) return;
  StoreValue(value);
  if (BasicControlPointValueUpdateGateway* hub = GetHubOf(*this)) hub->ScheduleNotification(this);
}

void SyntheticCallbackRecord::ReportRefusedInput(const ControlPointAddress& input, zorbel::status_t why) const {
  if (BasicControlPointValueUpdateGateway* hub = GetHubOf(*this)) hub->ReportRefusedServerValue(input, why);
}

void SyntheticCallbackRecord::RequestRecompute() {
  if (!IsRescheduleRequestsEnabled()) {
    mRecomputePending = true;
    return;
  }
  if (mRecomputePending) return;
  mRecomputePending = true;
  if (BasicControlPointValueUpdateGateway* hub = GetHubOf(*this)) hub->RequestBatchEnding(this);
}

void SyntheticCallbackRecord::MixerUpdateBatchEnding() {
  if (mRecomputePending) UpdateValue();
}

}  // namespace orvacommon
