// The socket functions on loopback: connects, accepts, the socket pair, byte counts, datagrams.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "net/NetworkPlatform.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "system/TimeUtilityFunctions.h"

using namespace zorbel;

namespace {

int Fd(const ConstSocketRef& s) { return s() ? s()->GetFileDescriptor() : -1; }

/** Waits up to two seconds for the socket to become writable. */
bool WaitWritable(const ConstSocketRef& s) {
  SocketMultiplexer m;
  EXPECT_TRUE(m.RegisterSocketForWrite(Fd(s)).IsOK());
  return (m.WaitForEvents(GetRunTimeMicros() + 2000000) > 0) && m.IsSocketWriteReady(Fd(s));
}

bool WaitReadable(const ConstSocketRef& s) {
  SocketMultiplexer m;
  EXPECT_TRUE(m.RegisterSocketForRead(Fd(s)).IsOK());
  return (m.WaitForEvents(GetRunTimeMicros() + 2000000) > 0) && m.IsSocketReadReady(Fd(s));
}

uint16 LocalPort(int fd) {
  sockaddr_in6 sa;
  socklen_t len = sizeof(sa);
  return (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0) ? ntohs(sa.sin6_port) : 0;
}

uint16 PeerPort(int fd) {
  sockaddr_in6 sa;
  socklen_t len = sizeof(sa);
  return (getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0) ? ntohs(sa.sin6_port) : 0;
}

/** A loopback port on which nothing listens (bound once, then closed). */
uint16 ClosedPort() {
  uint16 port = 0;
  { ConstSocketRef s = CreateAcceptingSocket(0, 1, &port, &kLocalhostIPv6Address); }
  return port;
}

TEST(SocketFunctionsTest, SynchronousConnectAndAccept) {
  uint16 port = 0;
  ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port, &kLocalhostIPv6Address);
  ASSERT_TRUE(listener());
  ASSERT_NE(port, 0);  // the system's choice is reported

  ConstSocketRef client = Connect(kLocalhostIPv6Address, port);
  ASSERT_TRUE(client());
  IPAddress local;
  ConstSocketRef server = Accept(listener, &local);
  ASSERT_TRUE(server());
  EXPECT_EQ(local, kLocalhostIPv6Address);
  EXPECT_EQ(GetPeerIPAddress(client, false), kLocalhostIPv6Address);

  const char text[] = "hi";
  EXPECT_EQ(SendData(client, text, 2, true), 2);
  char got[4] = {};
  EXPECT_EQ(ReceiveData(server, got, sizeof(got), true), 2);
  EXPECT_STREQ(got, "hi");
}

TEST(SocketFunctionsTest, IPv4PeersComeOutPlainThroughTheDualStackSocket) {
  uint16 port = 0;
  ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port);  // any address, both families
  ASSERT_TRUE(listener());
  ConstSocketRef client = Connect(kLocalhostIPv4Address, port);
  ASSERT_TRUE(client());
  ConstSocketRef server = Accept(listener);
  ASSERT_TRUE(server());
  EXPECT_EQ(GetPeerIPAddress(server, false), kLocalhostIPv4Address);
  EXPECT_EQ(GetPeerIPAddress(client, false), kLocalhostIPv4Address);
}

TEST(SocketFunctionsTest, AcceptingSocketOpensAgainWhileItsConnectionsCloseOnlyWhenAskedAndNeverTwice) {
  // A listener closed while a connection of its port is still open, or closing after the server's
  // end went first: by default the port stays taken; a server that asks for address reuse (a
  // restart, or refusing sessions for a while) gets it back at once.
  struct Case {
    bool reuseAddress;
    bool serverClosesFirst;
  } const cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reuseAddress ? "reused" : "by default") +
                 (c.serverClosesFirst ? ", the server closed its end first" : ", the connection is still open"));
    uint16 port = 0;
    ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port, &kLocalhostIPv6Address, c.reuseAddress);
    ASSERT_TRUE(listener());
    ConstSocketRef client = Connect(kLocalhostIPv6Address, port);
    ASSERT_TRUE(client());
    ConstSocketRef server = Accept(listener);
    ASSERT_TRUE(server());
    if (c.serverClosesFirst) {
      server.Reset();  // the server's end now waits out its close on the port
      char byte;
      EXPECT_EQ(ReceiveData(client, &byte, 1, true), -1);  // the end of the stream
      client.Reset();
    }
    listener.Reset();

    ConstSocketRef again = CreateAcceptingSocket(port, 5, nullptr, &kLocalhostIPv6Address, c.reuseAddress);
    EXPECT_EQ(again() != nullptr, c.reuseAddress);
    if (again()) {
      EXPECT_FALSE(CreateAcceptingSocket(port, 5, nullptr, &kLocalhostIPv6Address, true)()) << "one listener per port";
    }
  }
}

TEST(SocketFunctionsTest, AsynchronousConnectToAListenerCompletes) {
  uint16 port = 0;
  ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port, &kLocalhostIPv6Address);
  ASSERT_TRUE(listener());
  bool atOnce = true;
  ConstSocketRef s = ConnectAsync(kLocalhostIPv6Address, port, atOnce);
  ASSERT_TRUE(s());
  if (!atOnce) {
    ASSERT_TRUE(WaitWritable(s));
  }
  EXPECT_TRUE(CompleteAsyncConnect(s).IsOK());
  ConstSocketRef server = Accept(listener);
  EXPECT_TRUE(server());
}

TEST(SocketFunctionsTest, AsynchronousConnectToAClosedPortFailsThroughCompletion) {
  const uint16 port = ClosedPort();
  ASSERT_NE(port, 0);
  bool atOnce = true;
  ConstSocketRef s = ConnectAsync(kLocalhostIPv6Address, port, atOnce);
  if (s() == nullptr) return;  // refused at once: also allowed, and nothing blocked
  EXPECT_FALSE(atOnce);
  EXPECT_NE(fcntl(Fd(s), F_GETFL) & O_NONBLOCK, 0);  // so nothing on it can block
  ASSERT_TRUE(WaitWritable(s));  // a failed connect shows as writable
  const status_t ret = CompleteAsyncConnect(s);
  EXPECT_TRUE(ret.IsError());
  EXPECT_STREQ(ret.GetText(), strerror(ECONNREFUSED));
}

TEST(SocketFunctionsTest, SocketPairCarriesAByteEachWay) {
  ConstSocketRef first, second;
  ASSERT_TRUE(CreateConnectedSocketPair(first, second, false).IsOK());
  // The first end is the accepted one: its local port is the port the second one connected to.
  EXPECT_EQ(LocalPort(Fd(first)), PeerPort(Fd(second)));
  for (const ConstSocketRef* s : {&first, &second}) {
    int noDelay = 0;
    socklen_t len = sizeof(noDelay);
    ASSERT_EQ(getsockopt(Fd(*s), IPPROTO_TCP, TCP_NODELAY, &noDelay, &len), 0);
    EXPECT_NE(noDelay, 0);  // Nagle off on both ends
  }

  char c = 0;
  EXPECT_EQ(ReceiveData(first, &c, 1, false), 0);  // empty and non-blocking: 0, not a block
  EXPECT_EQ(ReceiveData(first, &c, 0, false), 0);  // a request of 0 bytes
  const char a = 'a', b = 'b';
  EXPECT_EQ(SendData(first, &a, 1, false), 1);
  EXPECT_EQ(SendData(second, &b, 1, false), 1);
  ASSERT_TRUE(WaitReadable(second));
  EXPECT_EQ(ReceiveData(second, &c, 1, false), 1);
  EXPECT_EQ(c, 'a');
  ASSERT_TRUE(WaitReadable(first));
  EXPECT_EQ(ReceiveData(first, &c, 1, false), 1);
  EXPECT_EQ(c, 'b');

  second.Reset();  // the peer closes
  ASSERT_TRUE(WaitReadable(first));
  EXPECT_EQ(ReceiveData(first, &c, 1, false), -1);
}

TEST(SocketFunctionsTest, SendToAClosedPeerFailsAndTheProcessLives) {
  ConstSocketRef first, second;
  ASSERT_TRUE(CreateConnectedSocketPair(first, second, true).IsOK());
  first.Reset();
  // The first send may still be taken; a later one meets the reset connection. Without
  // suppression that would raise SIGPIPE and end this test program.
  const char bytes[64] = {};
  int32 r = 0;
  for (int i = 0; (i < 100) && (r >= 0); i++) {
    r = SendData(second, bytes, sizeof(bytes), true);
    if (r >= 0) SleepMicros(1000);
  }
  EXPECT_EQ(r, -1);
  EXPECT_EQ(SendData(second, bytes, sizeof(bytes), false), -1);
}

TEST(SocketFunctionsTest, InvalidSocketsAreRefused) {
  const ConstSocketRef none;
  char buf[4];
  uint16 port = 0;
  EXPECT_EQ(CompleteAsyncConnect(none), kBadArgument);
  EXPECT_EQ(BindUDPSocket(none, 0, &port), kBadArgument);
  EXPECT_EQ(AddSocketToMulticastGroup(none, kLinkLocalAllNodesGroup), kBadArgument);
  EXPECT_EQ(RemoveSocketFromMulticastGroup(none, kLinkLocalAllNodesGroup), kBadArgument);
  EXPECT_EQ(SetSocketMulticastInterface(none, 1), kBadArgument);
  EXPECT_EQ(SetSocketBlockingEnabled(none, false), kBadArgument);
  EXPECT_EQ(SetSocketNagleEnabled(none, false), kBadArgument);
  EXPECT_EQ(SetSocketReceiveBufferSize(none, 1000), kBadArgument);
  EXPECT_TRUE(SetSocketMulticastHopLimit(none, 1).IsError());
  EXPECT_EQ(ReceiveData(none, buf, 4, false), -1);
  EXPECT_EQ(SendData(none, buf, 4, false), -1);
  EXPECT_EQ(ReceiveDatagram(none, buf, 4, false), -1);
  EXPECT_EQ(SendDatagram(none, buf, 4, false), -1);
  EXPECT_EQ(GetPeerIPAddress(none, true), kInvalidIPAddress);
  EXPECT_FALSE(Accept(none)());
}

TEST(SocketFunctionsTest, MapSocketResultTable) {
  struct Case {
    int64 r;
    uint32 size;
    bool blocking;
    int err;
    int32 expected;
  };
  const Case cases[] = {
      {5, 10, true, 0, 5},           {0, 10, false, 0, -1},  // the peer closed
      {0, 0, false, 0, 0},           {-1, 10, true, EAGAIN, -1},
      {-1, 10, false, EAGAIN, 0},    {-1, 10, false, EINTR, 0},
      {-1, 10, false, ENOBUFS, 0},   {-1, 10, false, ECONNRESET, -1},
  };
  for (const Case& c : cases) {
    errno = c.err;
    EXPECT_EQ(MapSocketResult(c.r, c.size, c.blocking), c.expected) << c.r << " " << c.err;
  }
}

TEST(SocketFunctionsTest, DatagramsFindTheirPeerAndReportTheirSender) {
  ConstSocketRef receiver = CreateUDPSocket();
  ConstSocketRef sender = CreateUDPSocket();
  ASSERT_TRUE(receiver() && sender());
  uint16 rport = 0, sport = 0;
  ASSERT_TRUE(BindUDPSocket(receiver, 0, &rport, &kLocalhostIPv6Address).IsOK());
  ASSERT_TRUE(BindUDPSocket(sender, 0, &sport, &kLocalhostIPv6Address, true).IsOK());
  ASSERT_NE(rport, 0);
  ASSERT_TRUE(SetSocketBlockingEnabled(receiver, false).IsOK());

  char buf[16];
  EXPECT_EQ(ReceiveDatagram(receiver, buf, sizeof(buf), false), 0);  // nothing waiting
  EXPECT_EQ(SendDatagram(sender, "x", 1, false), -1);                   // unconnected, no destination
  EXPECT_EQ(SendDatagram(sender, "x", 1, false, kInvalidIPAddress, rport), -1);  // no peer to complete it

  EXPECT_EQ(SendDatagram(sender, "one", 3, true, kLocalhostIPv6Address, rport), 3);
  ASSERT_TRUE(WaitReadable(receiver));
  IPAddress from;
  uint16 fromPort = 0;
  EXPECT_EQ(ReceiveDatagram(receiver, buf, sizeof(buf), false, &from, &fromPort), 3);
  EXPECT_EQ(from, kLocalhostIPv6Address);
  EXPECT_EQ(fromPort, sport);

  // Connected: no destination goes to the peer, a port alone to the peer's address at that port.
  sockaddr_in6 peer;
  memset(&peer, 0, sizeof(peer));
  peer.sin6_family = AF_INET6;
  peer.sin6_addr = in6addr_loopback;
  peer.sin6_port = htons(sport);  // connected to itself: its own datagrams come back
  ASSERT_EQ(connect(Fd(sender), reinterpret_cast<sockaddr*>(&peer), sizeof(peer)), 0);
  EXPECT_EQ(SendDatagram(sender, "two", 3, true), 3);
  ASSERT_TRUE(WaitReadable(sender));
  EXPECT_EQ(ReceiveDatagram(sender, buf, sizeof(buf), true), 3);
  EXPECT_EQ(SendDatagram(sender, "three", 5, true, kInvalidIPAddress, rport), 5);
  ASSERT_TRUE(WaitReadable(receiver));
  EXPECT_EQ(ReceiveDatagram(receiver, buf, sizeof(buf), false, &from, &fromPort), 5);
  EXPECT_EQ(fromPort, sport);
  EXPECT_EQ(SendDatagram(sender, "", 0, true, kLocalhostIPv6Address, rport), 0);  // an empty datagram is no error
}

TEST(SocketFunctionsTest, SharedBindLetsTwoSocketsUseOnePort) {
  ConstSocketRef a = CreateUDPSocket(), b = CreateUDPSocket();
  uint16 port = 0, port2 = 0;
  ASSERT_TRUE(BindUDPSocket(a, 0, &port, nullptr, true).IsOK());
  EXPECT_TRUE(BindUDPSocket(b, port, &port2, nullptr, true).IsOK());
  EXPECT_EQ(port2, port);
  ConstSocketRef c = CreateUDPSocket();
  EXPECT_TRUE(BindUDPSocket(c, port, nullptr, nullptr, false).IsError());  // not shared: refused
}

}  // namespace
