/*
 * Gives subscribers a default answer to server messages: they are refused as unimplemented unless
 * overridden.
 */
#include "controlpoints/gateways/IUpdateGatewaySubscriber.h"

namespace orvacommon {

IUpdateGatewaySubscriber::~IUpdateGatewaySubscriber() = default;

zorbel::status_t IUpdateGatewaySubscriber::ServerMessageReceived(const zorbel::MessageRef& /*message*/) {
  return zorbel::kUnimplemented;
}

}  // namespace orvacommon
