/*
 * Asks the registered gateway for its metering panic state; a null gateway or one of another type
 * fails the cast and gives false.
 */
#include "controlpoints/records/UDPPanicCallbackRecord.h"

#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"

namespace orvacommon {

void UDPPanicCallbackRecord::ComputeValue(ControlPointValue& out) {
  const BasicControlPointValueUpdateGateway* hub =
      dynamic_cast<const BasicControlPointValueUpdateGateway*>(GetRegisteredGateway());
  out.SetBool((hub != nullptr) && hub->IsUDPMeteringPanicked());
}

}  // namespace orvacommon
