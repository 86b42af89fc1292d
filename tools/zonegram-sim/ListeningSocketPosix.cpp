// The POSIX listening sockets of the simulator.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "ListeningSocket.h"

namespace zonegramsim {

namespace {

// ListenSession accepts 16 connections a turn, so a full queue of 64 takes it four turns.
constexpr int kBacklog = 64;

// IPv4 addresses, plain or mapped, become ::ffff:a.b.c.d on the dual-stack socket.
void ToSocketAddress(const zorbel::IPAddress& address, zorbel::uint16 port, sockaddr_in6& out) {
  memset(&out, 0, sizeof(out));
  out.sin6_family = AF_INET6;
  out.sin6_port = htons(port);
  if (!address.IsValid()) return;  // in6addr_any
  zorbel::IPAddress a = address;
  if (address.IsIPv4()) a.SetBits(0x0000FFFF00000000ull | (address.GetLowBits() & 0xFFFFFFFFull), 0);
  a.WriteNetworkBytes(out.sin6_addr.s6_addr);
  // A link-local address cannot be bound without the interface it belongs to.
  if (address.GetInterfaceIndex() != zorbel::kNoInterfaceIndex) out.sin6_scope_id = address.GetInterfaceIndex();
}

}  // namespace

zorbel::ConstSocketRef CreateListeningSocket(const zorbel::IPAddress& address, zorbel::uint16& port) {
  const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return zorbel::ConstSocketRef();
  zorbel::ConstSocketRef socket = zorbel::GetSocketRefFromPool(fd, true);  // closes fd on every failure below
  const int on = 1, off = 0;
  sockaddr_in6 sa;
  ToSocketAddress(address, port, sa);
  socklen_t len = sizeof(sa);
  // Both options must come before bind. IPV6_V6ONLY is cleared explicitly because its default is a
  // system setting. getsockname then overwrites sa with the address really bound.
  if ((socket() == nullptr) || (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) ||
      (setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off)) != 0) ||
      (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) || (listen(fd, kBacklog) != 0) ||
      (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0))
    return zorbel::ConstSocketRef();
  // Reached on success alone, so a failure leaves the caller's port as it was.
  port = ntohs(sa.sin6_port);
  return socket;
}

}  // namespace zonegramsim
