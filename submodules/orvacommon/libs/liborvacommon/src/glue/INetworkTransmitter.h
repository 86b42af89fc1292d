// orvacommon::INetworkTransmitter: the connection's side that the network ends of both gateway
// stacks send through. A gateway passes its transmit flag with every call: 0 names the control
// point session, where a Message goes out as it is; any other value names the automation session,
// where the connection wraps the Message before it leaves. The connection moves the Message to its
// own thread and returns at once; it never blocks the caller on the network.
//
// Lent to the gateways by the connection, which outlives them. Called on the message thread only.
#ifndef ORVACOMMON_GLUE_INETWORKTRANSMITTER_H
#define ORVACOMMON_GLUE_INETWORKTRANSMITTER_H

#include "message/Message.h"
#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace orvacommon {

class IControlPointAddressSet;
class IControlPointValueSet;

class INetworkTransmitter {
 public:
  INetworkTransmitter() = default;
  virtual ~INetworkTransmitter() = default;

  /** The gateway of that session opened an undo group. */
  virtual void UndoGroupBegun(zorbel::uint32 transmitFlag) = 0;
  /** Queues the Message for the session that transmitFlag names; the status is that of queueing
   *  it, not of its delivery. */
  virtual zorbel::status_t SendMessageToServer(const zorbel::MessageRef& message, zorbel::uint32 transmitFlag) = 0;
  /** The gateway of that session closed an undo group. */
  virtual void UndoGroupEnded(zorbel::uint32 transmitFlag) = 0;
  /** Whether held-back data may be sent now (the value gateway asks with 0). */
  virtual bool IsReadyToSend(zorbel::uint32 which) = 0;
  /** The title of the oldest undo group the server has not yet confirmed; empty when none. */
  virtual void SetPendingUndoTitle(const zorbel::String& title) = 0;
  /** The gateway of that session holds data back and asks to be called to send it. */
  virtual void RequestDataGeneration(zorbel::uint32 transmitFlag) = 0;
  /** A key text for a request about to be sent, from its what code, its sets (each may be null)
   *  and the undo title collected for it; the empty text means no key. */
  virtual zorbel::String GetRequestKeyText(zorbel::uint32 what, const IControlPointAddressSet* addresses,
                                           const IControlPointValueSet* values,
                                           const IControlPointValueSet* secondValues,
                                           const zorbel::String& undoTitle) = 0;

 protected:
  INetworkTransmitter(const INetworkTransmitter&) = default;
  INetworkTransmitter& operator=(const INetworkTransmitter&) = default;
};

}  // namespace orvacommon

#endif
