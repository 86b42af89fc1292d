#include "ListenSession.h"

#include "net/SocketFunctions.h"

namespace zonegramsim {

namespace {
constexpr zorbel::uint32 kListenBacklog = 64;
}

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

zorbel::ConstSocketRef ListenSession::Listen(const zorbel::IPAddress& address, zorbel::uint16& port) {
  zorbel::uint16 bound = 0;
  const zorbel::IPAddress* local = address.IsValid() ? &address : nullptr;
  zorbel::ConstSocketRef socket = zorbel::CreateAcceptingSocket(port, kListenBacklog, &bound, local);
  if ((socket() == nullptr) || zorbel::SetSocketBlockingEnabled(socket, false).IsError()) return zorbel::ConstSocketRef();
  port = bound;
  return socket;
}

}  // namespace zonegramsim
