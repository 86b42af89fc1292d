// orvacommon::UDPMulticastGatewayRegistry: the hub's view (IUDPGatewayRegistry) of the process-wide
// registry of UDP multicast gateways that UDPMulticastUpdateGateway keeps: one shared gateway per
// meter geometry, the purge of unused ones, and a gateway's geometry, clock users (its receive-all
// set) and panic state. The connection installs Get() in its hub
// (BasicControlPointValueUpdateGateway::SetUDPGatewayRegistry) so that a meter geometry that names
// a stream brings metered control points by multicast.
//
// Stateless; one process-wide instance. Used on the message thread only, like the gateways.
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_UDPMULTICASTGATEWAYREGISTRY_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_UDPMULTICASTGATEWAYREGISTRY_H

#include "controlpoints/gateways/IUDPGatewayRegistry.h"

namespace orvacommon {

class UDPMulticastGatewayRegistry : public IUDPGatewayRegistry {
 public:
  /** The process-wide instance. */
  static UDPMulticastGatewayRegistry& Get();

  ControlPointValueUpdateGatewayRef GetGatewayForGeometry(const MeterGeometry& geometry,
                                                          IMulticastUDPSocketProvider* provider) override;
  void PurgeUnusedGateways() override;
  const MeterGeometry* GetGeometry(const IControlPointValueUpdateGateway* gateway) const override;
  void SetClockUser(IControlPointValueUpdateGateway* gateway, IControlPointValueSubscriber* user, bool uses) override;
  bool IsMeteringPanicked(const IControlPointValueUpdateGateway* gateway) const override;
};

}  // namespace orvacommon

#endif
