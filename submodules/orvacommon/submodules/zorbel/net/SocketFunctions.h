// The socket functions: the only place where the library talks to the system's socket interface.
//
// Every socket is an IPv6 socket in dual-stack mode (IPv4 peers are reached through IPv4-mapped
// addresses) held as a ConstSocketRef; a null reference or a negative descriptor is an invalid
// socket. Status functions answer kBadArgument for an invalid socket and otherwise the system's
// error text. The byte functions answer a count by one convention:
//   > 0  bytes moved;
//   0    nothing could be moved now (a non-blocking socket would block, was interrupted or had no
//        buffer space), or a request of 0 bytes, or an empty datagram;
//   -1   invalid socket, the peer closed the stream, or a hard error.
// Interrupted calls are repeated; sends never raise SIGPIPE. The functions keep no state and take
// no locks; a socket is used by one thread at a time.
#ifndef ZORBEL_NET_SOCKETFUNCTIONS_H
#define ZORBEL_NET_SOCKETFUNCTIONS_H

#include "net/IPAddress.h"
#include "support/ZorbelSupport.h"
#include "util/ByteRange.h"
#include "util/Socket.h"

namespace zorbel {

/** Kinds of socket for CreateZorbelSocket. */
enum SocketType : uint32 { SOCKET_TYPE_STREAM = 0, SOCKET_TYPE_DATAGRAM };

/** The socket's descriptor; -1 for a null reference (as for the default Socket). */
inline int32 GetSocketDescriptor(const ConstSocketRef& socket) {
  return socket() ? socket()->GetFileDescriptor() : -1;
}

/** A platform send/receive result r for a request of size bytes mapped by the convention above;
 *  the error of a failed call is the thread's last socket error. */
int32 MapSocketResult(int64 r, uint32 size, bool blocking);

// ---- Creating and connecting (null on failure) ---------------------------------------------------

/** A new IPv6 socket of the given type with dual-stack mode on. */
ConstSocketRef CreateZorbelSocket(SocketType type);

/** A new IPv6 datagram socket whose receives are not failed by port-unreachable reports. */
ConstSocketRef CreateUDPSocket();

/** A stream socket connected (blocking) to address and port (0 = none), left blocking. */
ConstSocketRef Connect(const IPAddress& address, uint16 port);

/** A non-blocking stream socket whose connect has started; connectedAtOnce tells whether it is
 *  already complete. Otherwise wait until the socket is writable (success or failure) and call
 *  CompleteAsyncConnect. Never blocks. */
ConstSocketRef ConnectAsync(const IPAddress& address, uint16 port, bool& connectedAtOnce);

/** Success when the connect started by ConnectAsync succeeded; its error otherwise. */
status_t CompleteAsyncConnect(const ConstSocketRef& socket);

/** A stream socket bound to localAddress (any when null or invalid) and port (0 = chosen by the
 *  system) and listening; the bound port goes to optRetPort when given. Blocking mode as created.
 *  Without reuseAddress the port is refused while connections of it are still open or closing.
 *  With it (SO_REUSEADDR) the socket binds all the same, so that a server that must open its port
 *  again at once can; a port another socket listens on stays refused either way. */
ConstSocketRef CreateAcceptingSocket(uint16 port, uint32 backlog = 20, uint16* optRetPort = nullptr,
                                     const IPAddress* optLocalAddress = nullptr, bool reuseAddress = false);

/** The next connection of a listening socket; its local address goes to optRetLocalAddress. */
ConstSocketRef Accept(const ConstSocketRef& listeningSocket, IPAddress* optRetLocalAddress = nullptr);

/** Two stream sockets connected to each other over ::1: first the accepted end, second the
 *  connecting one, both in the requested blocking mode with Nagle's algorithm off. kIOError (both
 *  outputs null) on any failure. */
status_t CreateConnectedSocketPair(ConstSocketRef& retFirst, ConstSocketRef& retSecond, bool blocking = true);

/** A wake-up signal: one descriptor that any thread raises and the thread that waits on it (for
 *  reading, in a multiplexer beside its sockets) takes. Raising it wakes the waiter without a
 *  byte passing through a network stack, the cheapest hand-over the platform has (an event
 *  counter where the system offers one). Non-blocking; kIOError (output null) on failure. */
status_t CreateWakeupSignal(ConstSocketRef& retSignal);
/** Raises the signal: 1 when raised, 0 when it could take no more (it is raised already), -1 on
 *  an invalid signal or an error. */
int32 RaiseWakeupSignal(const ConstSocketRef& signal);
/** Takes the signal back down: how often it was raised since it was last taken (at most
 *  0x7FFFFFFF), 0 when it was not, -1 on an invalid signal or an error. */
int32 TakeWakeupSignal(const ConstSocketRef& signal);

/** The connected peer's address (IPv4 peers in plain form), loopback peers replaced by the host's
 *  recorded address with expandLoopback; invalid on failure. The peer's port goes to optRetPort
 *  when given (0 on failure). */
IPAddress GetPeerIPAddress(const ConstSocketRef& socket, bool expandLoopback, uint16* optRetPort = nullptr);

// ---- Configuring --------------------------------------------------------------------------------

/** Binds a datagram socket to localAddress (any when null) and port; with allowShared other sockets
 *  may bind the same port. The bound port goes to optRetPort when given. */
status_t BindUDPSocket(const ConstSocketRef& socket, uint16 port, uint16* optRetPort = nullptr,
                       const IPAddress* optLocalAddress = nullptr, bool allowShared = false);

/** Joins or leaves an IPv6 group; the group's interface index selects the interface (none = the
 *  system's choice). Join once per interface, each time with that interface's index. */
status_t AddSocketToMulticastGroup(const ConstSocketRef& socket, const IPAddress& group);
status_t RemoveSocketFromMulticastGroup(const ConstSocketRef& socket, const IPAddress& group);

/** The interface of outgoing multicast datagrams; 0 for the system's choice. */
status_t SetSocketMulticastInterface(const ConstSocketRef& socket, uint32 interfaceIndex);
/** Hop limit of outgoing multicast datagrams. An invalid socket gives the last socket error's text. */
status_t SetSocketMulticastHopLimit(const ConstSocketRef& socket, uint8 hopLimit);

status_t SetSocketBlockingEnabled(const ConstSocketRef& socket, bool enabled);
status_t SetSocketNagleEnabled(const ConstSocketRef& socket, bool enabled);
/** Whether Nagle's algorithm is on for a stream socket, as the system has it now. */
status_t GetSocketNagleEnabled(const ConstSocketRef& socket, bool& retEnabled);
/** Makes a stream socket whose Nagle's algorithm is on send at once what the algorithm holds back;
 *  the algorithm stays on for later output. */
status_t PushHeldBackOutput(const ConstSocketRef& socket);
/** A socket-level option with a 4-byte integer; optionName is the platform's option number. */
status_t SetSocketIntOption(const ConstSocketRef& socket, uint32 value, int32 optionName);
/** Size of the socket's receive buffer, in bytes. */
status_t SetSocketReceiveBufferSize(const ConstSocketRef& socket, uint32 numBytes);

// ---- Moving bytes (the convention above; blocking says how the caller set the socket up) ----------

int32 ReceiveData(const ConstSocketRef& socket, void* buffer, uint32 size, bool blocking);
int32 SendData(const ConstSocketRef& socket, const void* bytes, uint32 size, bool blocking);
/** SendData that never waits, whatever the socket's mode: for a thread that writes to a socket
 *  another thread set up (0 when the socket has no room now). */
int32 SendDataWithoutWaiting(const ConstSocketRef& socket, const void* bytes, uint32 size);
/** The ranges in order, in one system call, as one stream of bytes; at most kMaxSendRanges ranges
 *  are taken (the rest is left for the next call). */
int32 SendDataGathered(const ConstSocketRef& socket, const ByteRange* ranges, uint32 numRanges, bool blocking);
/** Most ranges one gathered send takes. */
constexpr uint32 kMaxSendRanges = 64;

/** One datagram; its sender goes to the optional outputs (IPv4 senders in plain form). */
int32 ReceiveDatagram(const ConstSocketRef& socket, void* buffer, uint32 size, bool blocking,
                      IPAddress* optRetSender = nullptr, uint16* optRetSenderPort = nullptr);

/** One datagram to address and port; an invalid address and port 0 mean the connected peer, and a
 *  missing half is taken from the connected peer. A multicast address with an interface index goes
 *  out through that interface; the socket's own multicast interface is restored afterwards. */
int32 SendDatagram(const ConstSocketRef& socket, const void* bytes, uint32 size, bool blocking,
                   const IPAddress& address = kInvalidIPAddress, uint16 port = 0);

}  // namespace zorbel

#endif
