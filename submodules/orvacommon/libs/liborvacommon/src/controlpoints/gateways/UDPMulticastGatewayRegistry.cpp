/*
 * Serves the hub's registry calls from the static functions of UDPMulticastUpdateGateway, so the
 * gateways themselves are kept there and not in this object. Calls about one gateway first cast it
 * to the UDP type. A gateway of another kind is no error: it has no geometry, takes no clock user
 * and does not count as panicked.
 */
#include "controlpoints/gateways/UDPMulticastGatewayRegistry.h"

#include "controlpoints/gateways/UDPMulticastUpdateGateway.h"

namespace orvacommon {

UDPMulticastGatewayRegistry& UDPMulticastGatewayRegistry::Get() {
  static UDPMulticastGatewayRegistry sRegistry;
  return sRegistry;
}

ControlPointValueUpdateGatewayRef UDPMulticastGatewayRegistry::GetGatewayForGeometry(
    const MeterGeometry& geometry, IMulticastUDPSocketProvider* provider) {
  return UDPMulticastUpdateGateway::GetGatewayForGeometry(geometry, provider);
}

void UDPMulticastGatewayRegistry::PurgeUnusedGateways() { UDPMulticastUpdateGateway::PurgeUnusedGateways(); }

const MeterGeometry* UDPMulticastGatewayRegistry::GetGeometry(const IControlPointValueUpdateGateway* gateway) const {
  // A null gateway needs no check of its own: dynamic_cast turns null into null, so the answer is
  // null too.
  const UDPMulticastUpdateGateway* udp = UDPMulticastUpdateGateway::FromGateway(gateway);
  return udp ? &udp->GetGeometry() : nullptr;
}

void UDPMulticastGatewayRegistry::SetClockUser(IControlPointValueUpdateGateway* gateway,
                                               IControlPointValueSubscriber* user, bool uses) {
  if (UDPMulticastUpdateGateway* udp = UDPMulticastUpdateGateway::FromGateway(gateway)) {
    udp->SetReceiveAllMember(user, uses);
  }
}

bool UDPMulticastGatewayRegistry::IsMeteringPanicked(const IControlPointValueUpdateGateway* gateway) const {
  const UDPMulticastUpdateGateway* udp = UDPMulticastUpdateGateway::FromGateway(gateway);
  return udp != nullptr && udp->AreAllStreamsPanicked();
}

}  // namespace orvacommon
