// zorbel::ScratchProxyReceiver: the receiver a synchronous exchange gives its gateway's input, so
// that the gateway sees (and may filter) everything it delivers before the real receiver does.
//
// Each of the four receiver operations becomes the gateway's matching Call... hook with the
// target receiver added. Lives on the stack of AbstractMessageIOGateway::ExecuteSynchronousMessaging;
// it has its own batch flag and input-call count.
#ifndef ZORBEL_IOGATEWAY_SCRATCHPROXYRECEIVER_H
#define ZORBEL_IOGATEWAY_SCRATCHPROXYRECEIVER_H

#include "iogateway/AbstractGatewayMessageReceiver.h"

namespace zorbel {

class AbstractMessageIOGateway;

class ScratchProxyReceiver : public AbstractGatewayMessageReceiver {
 public:
  /** Neither pointer is owned; target may be null (the hooks then deliver nowhere). */
  ScratchProxyReceiver(AbstractMessageIOGateway* gateway, AbstractGatewayMessageReceiver* target)
      : mGateway(gateway), mTarget(target) {}

  void MessageReceivedFromGateway(const MessageRef& msg, void* userData) override;
  void AfterMessageReceivedFromGateway(const MessageRef& msg, void* userData) override;
  void BeginMessageReceivedFromGatewayBatch() override;
  void EndMessageReceivedFromGatewayBatch() override;

 private:
  AbstractMessageIOGateway* mGateway;
  AbstractGatewayMessageReceiver* mTarget;
};

}  // namespace zorbel

#endif
