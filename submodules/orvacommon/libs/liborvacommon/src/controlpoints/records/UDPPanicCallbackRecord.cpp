#include "controlpoints/records/UDPPanicCallbackRecord.h"

#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"

namespace orvacommon {

bool UDPPanicCallbackRecord::HandleWrite(const ControlPointValue& /*value*/) { return false; }

void UDPPanicCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                           const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  UpdateValue();
}

void UDPPanicCallbackRecord::ComputeValue(ControlPointValue& out) {
  const BasicControlPointValueUpdateGateway* hub =
      dynamic_cast<const BasicControlPointValueUpdateGateway*>(GetRegisteredGateway());
  out.SetBool((hub != nullptr) && hub->IsUDPMeteringPanicked());
}

}  // namespace orvacommon
