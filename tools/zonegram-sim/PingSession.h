// zonegramsim::PingSession: the system's UDP ping port (37000 + 100 x processor index): each framed
// datagram is a ping, answered (when the callback gives an answer) with one framed datagram to its
// sender.
//
// Lives on the simulator's loop thread.
#ifndef ZONEGRAMSIM_PINGSESSION_H
#define ZONEGRAMSIM_PINGSESSION_H

#include <functional>

#include "net/IPAddress.h"
#include "reflector/AbstractReflectSession.h"

namespace zonegramsim {

class PingSession : public zorbel::AbstractReflectSession {
 public:
  /** The answer to a ping from the sender (null: none). */
  typedef std::function<zorbel::MessageRef(const zorbel::Message& ping, const zorbel::IPAddressAndPort& sender)>
      PingCallback;

  /** Add it to the server with a bound UDP socket. */
  explicit PingSession(PingCallback onPing) : mOnPing(std::move(onPing)) {}

  /** A non-blocking UDP DataIO on the socket. */
  zorbel::DataIORef CreateDataIO(const zorbel::ConstSocketRef& socket) override;
  /** The framed channel in packet mode, with each datagram's sender in "_rl". */
  zorbel::AbstractMessageIOGatewayRef CreateGateway() override;
  void MessageReceivedFromGateway(const zorbel::MessageRef& msg, void* userData) override;

  /** A UDP socket bound to address and port (0: any free port, then written to port); null on
   *  failure. */
  static zorbel::ConstSocketRef Bind(const zorbel::IPAddress& address, zorbel::uint16& port);

 private:
  PingCallback mOnPing;
};

}  // namespace zonegramsim

#endif
