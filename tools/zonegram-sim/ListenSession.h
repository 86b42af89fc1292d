// zonegramsim::ListenSession: a session on a listening TCP socket that accepts every waiting
// connection and hands it on (the simulator gives it to a worker thread).
//
// Unlike an accept factory it leaves the accepted socket to its receiver instead of attaching a
// session to this loop. Lives on the simulator's loop thread.
#ifndef ZONEGRAMSIM_LISTENSESSION_H
#define ZONEGRAMSIM_LISTENSESSION_H

#include <functional>

#include "reflector/AbstractReflectSession.h"

namespace zonegramsim {

class ListenSession : public zorbel::AbstractReflectSession {
 public:
  /** Connections accepted in one turn of the loop at most, so that a flood cannot hold it up. */
  static constexpr zorbel::uint32 kMaxAcceptsPerTurn = 16;

  typedef std::function<void(const zorbel::ConstSocketRef& accepted)> AcceptCallback;

  /** Add it to the server with a listening socket (CreateListeningSocket). */
  explicit ListenSession(AcceptCallback onAccepted) : mOnAccepted(std::move(onAccepted)) {}

  /** Accepts up to kMaxAcceptsPerTurn connections: their number. */
  zorbel::int32 DoInput(zorbel::AbstractGatewayMessageReceiver& receiver, zorbel::uint32 maxBytes) override;
  void MessageReceivedFromGateway(const zorbel::MessageRef&, void*) override {}

 private:
  AcceptCallback mOnAccepted;
};

}  // namespace zonegramsim

#endif
