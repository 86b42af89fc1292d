// orvacommon::IUpdateGatewaySubscriber: the base of every gateway subscriber, of control point
// values and of automation data alike. It holds the one thing they share: a plain (non-owning)
// pointer to the gateway the subscriber is registered with, null when none. The subscriber sets it
// before it registers and clears it when it leaves; a gateway's Detach clears it too.
//
// The gateway pointer is typed by the derived interfaces, which alone store it. Subscribers are
// not copyable: a copy would carry the pointer without being registered. Lives on the message
// thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_IUPDATEGATEWAYSUBSCRIBER_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_IUPDATEGATEWAYSUBSCRIBER_H

#include "message/Message.h"
#include "support/NotCopyable.h"
#include "support/ZorbelSupport.h"

namespace orvacommon {

class IUpdateGateway;

class IUpdateGatewaySubscriber : private zorbel::NotCopyable {
 public:
  IUpdateGatewaySubscriber() : mGateway(nullptr) {}
  virtual ~IUpdateGatewaySubscriber();

  /** A Message from the server side handed to this subscriber. "Unimplemented" here; no control
   *  point subscriber overrides it. */
  virtual zorbel::status_t ServerMessageReceived(const zorbel::MessageRef& message);

 protected:
  IUpdateGateway* GetUpdateGateway() const { return mGateway; }
  void SetUpdateGateway(IUpdateGateway* gateway) { mGateway = gateway; }

 private:
  IUpdateGateway* mGateway;  // not owned; null when not registered
};

}  // namespace orvacommon

#endif
