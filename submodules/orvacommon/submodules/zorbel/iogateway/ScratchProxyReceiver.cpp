/*
 * Routes each delivery back through the gateway's hooks; mTarget is only passed along, so a null
 * target needs no check here. mGateway is dereferenced on every call and must be non-null and
 * outlive this object.
 */
#include "iogateway/ScratchProxyReceiver.h"

#include "iogateway/AbstractMessageIOGateway.h"

namespace zorbel {

void ScratchProxyReceiver::MessageReceivedFromGateway(const MessageRef& msg, void* userData) {
  mGateway->CallMessageReceivedFromGateway(msg, userData, mTarget);
}

void ScratchProxyReceiver::AfterMessageReceivedFromGateway(const MessageRef& msg, void* userData) {
  mGateway->CallAfterMessageReceivedFromGateway(msg, userData, mTarget);
}

void ScratchProxyReceiver::BeginMessageReceivedFromGatewayBatch() {
  mGateway->CallBeginMessageReceivedFromGatewayBatch(mTarget);
}

void ScratchProxyReceiver::EndMessageReceivedFromGatewayBatch() {
  mGateway->CallEndMessageReceivedFromGatewayBatch(mTarget);
}

}  // namespace zorbel
