// orvacommon::CoreUDPGatewayRegistry: the connection's IUDPGatewayRegistry, through which its hub
// reaches the process-wide UDP multicast gateways (UDPMulticastUpdateGateway's registry). It holds
// nothing of its own: every call goes to the registry's class operations or to the gateway behind
// the value interface the hub holds.
//
// Owned by the connection implementation and lent to its hub. Message thread only, like the
// registry it fronts.
#ifndef ORVACOMMON_GLUE_COREUDPGATEWAYREGISTRY_H
#define ORVACOMMON_GLUE_COREUDPGATEWAYREGISTRY_H

#include "controlpoints/gateways/IUDPGatewayRegistry.h"

namespace orvacommon {

class CoreUDPGatewayRegistry : public IUDPGatewayRegistry {
 public:
  ControlPointValueUpdateGatewayRef GetGatewayForGeometry(const MeterGeometry& geometry,
                                                          IMulticastUDPSocketProvider* provider) override;
  void PurgeUnusedGateways() override;
  const MeterGeometry* GetGeometry(const IControlPointValueUpdateGateway* gateway) const override;
  void SetClockUser(IControlPointValueUpdateGateway* gateway, IControlPointValueSubscriber* user, bool uses) override;
  bool IsMeteringPanicked(const IControlPointValueUpdateGateway* gateway) const override;
};

}  // namespace orvacommon

#endif
