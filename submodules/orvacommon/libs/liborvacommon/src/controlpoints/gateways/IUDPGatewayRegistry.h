// orvacommon::IUDPGatewayRegistry: what the hub (BasicControlPointValueUpdateGateway) needs of the
// process-wide UDP multicast gateways beyond their value interface: one shared gateway per meter
// geometry, the purge of gateways nobody is registered with, and three facts of a gateway it made
// (its geometry, its table of clock users with the receiving switch that follows it, and whether
// its meter streams are declared panicked).
//
// The hub sees the UDP multicast gateway only as an IControlPointValueUpdateGateway; everything
// that belongs to the multicast side goes through this interface, so the hub neither builds nor
// casts to the multicast gateway itself. The owner of the hub installs one registry
// (BasicControlPointValueUpdateGateway::SetUDPGatewayRegistry); without one a geometry that names
// a stream attaches no gateway, and metered control points go to the server like all others.
//
// Implemented over the UDP multicast gateway's registry (GetGatewayForGeometry, PurgeUnusedGateways)
// and, in tests, by fakes. Called on the message thread only.
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_IUDPGATEWAYREGISTRY_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_IUDPGATEWAYREGISTRY_H

#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"

namespace orvacommon {

class IControlPointValueSubscriber;
class IMulticastUDPSocketProvider;
class MeterGeometry;

class IUDPGatewayRegistry {
 public:
  virtual ~IUDPGatewayRegistry() = default;

  /** The shared gateway of an equal geometry, made when there is none (its sockets come from
   *  provider); null when none can be had. */
  virtual ControlPointValueUpdateGatewayRef GetGatewayForGeometry(const MeterGeometry& geometry,
                                                                  IMulticastUDPSocketProvider* provider) = 0;
  /** Drops the gateways that have no registered subscriber left. */
  virtual void PurgeUnusedGateways() = 0;

  /** The geometry a gateway of this registry serves; null for any other gateway. */
  virtual const MeterGeometry* GetGeometry(const IControlPointValueUpdateGateway* gateway) const = 0;
  /** Puts user into the gateway's clock users (uses true) or takes it out, then lets the gateway
   *  receive its clock while that table is not empty. Nothing for a gateway of another kind. */
  virtual void SetClockUser(IControlPointValueUpdateGateway* gateway, IControlPointValueSubscriber* user,
                            bool uses) = 0;
  /** Whether the gateway's packet receiver has declared its meter streams panicked; false for a
   *  gateway of another kind. */
  virtual bool IsMeteringPanicked(const IControlPointValueUpdateGateway* gateway) const = 0;
};

}  // namespace orvacommon

#endif
