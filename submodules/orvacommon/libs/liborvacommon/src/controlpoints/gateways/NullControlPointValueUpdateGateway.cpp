/*
 * Keeps one function-local proxy gateway with an empty upstream, so its status operations fall
 * through to the unset status, kUnimplemented.
 */
#include "controlpoints/gateways/NullControlPointValueUpdateGateway.h"

#include "controlpoints/gateways/ProxyControlPointValueUpdateGateway.h"

namespace orvacommon {

IControlPointValueUpdateGateway* GetNullControlPointValueUpdateGateway() {
  static ProxyControlPointValueUpdateGateway sNullGateway(ControlPointValueUpdateGatewayRef(), zorbel::kUnimplemented);
  return &sNullGateway;
}

}  // namespace orvacommon
