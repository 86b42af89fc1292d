#include "ListenSession.h"

#include "net/SocketFunctions.h"

namespace zonegramsim {

zorbel::int32 ListenSession::DoInput(zorbel::AbstractGatewayMessageReceiver&, zorbel::uint32) {
  zorbel::int32 accepted = 0;
  while (static_cast<zorbel::uint32>(accepted) < kMaxAcceptsPerTurn) {
    const zorbel::ConstSocketRef socket = zorbel::Accept(GetSessionReadSelectSocket());
    if (socket() == nullptr) break;  // none waiting (or a failed accept: nothing to hand on)
    accepted++;
    mOnAccepted(socket);
  }
  return accepted;
}

}  // namespace zonegramsim
