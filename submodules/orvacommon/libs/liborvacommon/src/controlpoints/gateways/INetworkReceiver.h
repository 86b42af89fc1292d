// orvacommon::INetworkReceiver: how the connection hands what one TCP session received to the
// gateway stack of that session. Each dispatch on the message thread is one delivery:
// BeginMessageBatch, then every Message the session queued since the last dispatch, in arrival
// order, then EndMessageBatch. ServerConnected and ServerDisconnected tell the stack that the
// session reached a server or lost it (a new server gives a disconnection for the old one first).
//
// The Messages were decoded for this stack alone; a receiver may keep references to them. Every
// slot but MessageReceived does nothing unless overridden. Called on the message thread only.
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_INETWORKRECEIVER_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_INETWORKRECEIVER_H

#include "message/Message.h"
#include "util/String.h"
#include "support/ZorbelSupport.h"

namespace orvacommon {

class INetworkReceiver {
 public:
  INetworkReceiver() = default;
  virtual ~INetworkReceiver() = default;

  /** A delivery begins. */
  virtual void BeginMessageBatch() {}
  /** One Message of the delivery; the status says whether the stack could use it (a Message it
   *  does not know is refused, never fatal). */
  virtual zorbel::status_t MessageReceived(const zorbel::ConstRef<zorbel::Message>& message) = 0;
  /** The delivery ends. */
  virtual void EndMessageBatch() {}
  /** The address of the server the session reached, as the stack's log names it; told before
   *  each ServerConnected. */
  virtual void SetServerDescription(const zorbel::String& /*description*/) {}
  /** The session reached a server. */
  virtual void ServerConnected() {}
  /** The session lost its server. */
  virtual void ServerDisconnected() {}

 protected:
  INetworkReceiver(const INetworkReceiver&) = default;
  INetworkReceiver& operator=(const INetworkReceiver&) = default;
};

}  // namespace orvacommon

#endif
