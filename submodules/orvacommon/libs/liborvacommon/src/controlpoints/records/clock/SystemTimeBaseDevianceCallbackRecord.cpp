/*
 * Arrivals set the timing and a direct read gives the data: a new time base value only asks for a
 * recompute, and the computation then looks up the hub's time base record and reads its running
 * deviation sum. The delivered value itself is not used.
 */
#include "controlpoints/records/clock/SystemTimeBaseDevianceCallbackRecord.h"

#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "controlpoints/records/clock/SystemTimeBaseCallbackRecord.h"
#include "controlpoints/sets/SingleAddressSet.h"

namespace orvacommon {

SystemTimeBaseDevianceCallbackRecord::SystemTimeBaseDevianceCallbackRecord() = default;
SystemTimeBaseDevianceCallbackRecord::~SystemTimeBaseDevianceCallbackRecord() = default;

bool SystemTimeBaseDevianceCallbackRecord::HandleWrite(const ControlPointValue&) { return true; }

void SystemTimeBaseDevianceCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                                         const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  (void)GetGateway()->AddMixerSubscription(SingleAddressSet(BasicControlPointValueUpdateGateway::GetTimeBaseAddress()),
                                           this);
}

void SystemTimeBaseDevianceCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                                    const ControlPointValue&) {
  if (address == BasicControlPointValueUpdateGateway::GetTimeBaseAddress()) RequestRecompute();
}

void SystemTimeBaseDevianceCallbackRecord::ComputeValue(ControlPointValue& out) {
  // A gateway that is no hub and a hub without a record of the expected class at that address both
  // end as null, which gives 0.
  const BasicControlPointValueUpdateGateway* hub = dynamic_cast<BasicControlPointValueUpdateGateway*>(GetGateway());
  const SystemTimeBaseCallbackRecord* clock =
      hub ? dynamic_cast<const SystemTimeBaseCallbackRecord*>(
                hub->GetCallbackRecord(BasicControlPointValueUpdateGateway::GetTimeBaseAddress()))
          : nullptr;
  if (clock == nullptr) {
    out.SetInt64(0);
    return;
  }
  // The divisor stays the configured length while the history is still filling, so early results
  // read low: ten deviations of 2000 at length 200 give 20000 / 200 = 100.
  out.SetInt64(zorbel::int64(clock->GetIntervalDeviationSum() / SystemTimeBaseCallbackRecord::GetMaxHistoryLength()));
}

}  // namespace orvacommon
