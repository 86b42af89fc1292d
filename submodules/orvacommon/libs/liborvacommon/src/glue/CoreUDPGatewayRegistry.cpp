/*
 * Forwards the gateway registry interface to UDPMulticastUpdateGateway. Getting and purging
 * gateways go to its static functions, while the other methods first turn the interface pointer
 * they are given into the concrete class with FromGateway. Where that yields null, they fall back
 * to a harmless answer: no geometry, no change of clock user, or not panicked.
 */
#include "glue/CoreUDPGatewayRegistry.h"

#include "controlpoints/gateways/UDPMulticastUpdateGateway.h"

namespace orvacommon {

ControlPointValueUpdateGatewayRef CoreUDPGatewayRegistry::GetGatewayForGeometry(const MeterGeometry& geometry,
                                                                                IMulticastUDPSocketProvider* provider) {
  return UDPMulticastUpdateGateway::GetGatewayForGeometry(geometry, provider);
}

void CoreUDPGatewayRegistry::PurgeUnusedGateways() { UDPMulticastUpdateGateway::PurgeUnusedGateways(); }

const MeterGeometry* CoreUDPGatewayRegistry::GetGeometry(const IControlPointValueUpdateGateway* gateway) const {
  const UDPMulticastUpdateGateway* udp = UDPMulticastUpdateGateway::FromGateway(gateway);
  // This is the address of what the gateway's accessor refers to, not of a copy, so don't keep it
  // longer than the gateway.
  return udp ? &udp->GetGeometry() : nullptr;
}

void CoreUDPGatewayRegistry::SetClockUser(IControlPointValueUpdateGateway* gateway, IControlPointValueSubscriber* user,
                                          bool uses) {
  if (UDPMulticastUpdateGateway* udp = UDPMulticastUpdateGateway::FromGateway(gateway))
    udp->SetReceiveAllMember(user, uses);
}

bool CoreUDPGatewayRegistry::IsMeteringPanicked(const IControlPointValueUpdateGateway* gateway) const {
  const UDPMulticastUpdateGateway* udp = UDPMulticastUpdateGateway::FromGateway(gateway);
  return udp && udp->AreAllStreamsPanicked();
}

}  // namespace orvacommon
