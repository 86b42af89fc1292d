#include "controlpoints/gateways/CompleteControlPointValueUpdateGateway.h"

namespace orvacommon {

CompleteControlPointValueUpdateGateway::CompleteControlPointValueUpdateGateway(
    IAccessPolicyProvider* provider, IAutomationUpdateGateway* automationGateway, INetworkTransmitter* transmitter,
    zorbel::uint32 transmitFlag, zorbel::uint32 maxAddressesPerMessage)
    : BasicControlPointValueUpdateGateway(provider, ControlPointValueUpdateGatewayRef(), automationGateway),
      mNetwork(transmitter, ControlPointValueUpdateGatewayRef(), transmitFlag, maxAddressesPerMessage) {
  SetUpstreamGateway(ControlPointValueUpdateGatewayRef(&mNetwork, false));
  mNetwork.SetDownstreamGateway(ControlPointValueUpdateGatewayRef(this, false));
}

CompleteControlPointValueUpdateGateway::~CompleteControlPointValueUpdateGateway() {
  // The hub outlives the member by its own destructor, which releases records that may still
  // call upstream (a derived record leaving drops its input subscriptions): from here on those
  // calls meet no upstream instead of a destroyed one. The proxy's setter, not the hub's, so that
  // nobody is told of a disconnection while the stack is being taken apart.
  ProxyControlPointValueUpdateGateway::SetUpstreamGateway(ControlPointValueUpdateGatewayRef());
  mNetwork.SetDownstreamGateway(ControlPointValueUpdateGatewayRef());
}

}  // namespace orvacommon
