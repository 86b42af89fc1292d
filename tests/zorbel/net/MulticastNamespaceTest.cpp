// IPv6 multicast between the two ends of a veth pair, inside a network namespace of the test's own.
//
// Multicast must never go out in the machine's own namespace (the machine's interface would carry
// it off the machine), so the test forks a child that moves into a fresh namespace, builds the
// link there and exchanges the datagrams; the parent only reads the child's exit code.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "dataio/UDPSocketDataIO.h"
#include "net/NetworkInterfaceInfo.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "support/NetworkNamespaceFixture.h"
#include "system/TimeUtilityFunctions.h"

using namespace zorbel;
using testsupport::NetworkNamespaceFixture;

namespace {

constexpr char kGroup[] = "ff12::bead:cede:deed:feed";
constexpr uint16 kPort = 36000;

// Exit codes of the child.
enum ChildResult {
  kChildOK = NetworkNamespaceFixture::kChildOK,
  kInterfaceListWrong = 10,
  kSocketSetupFailed,
  kJoinFailed,
  kNothingReceived,
  kWrongPayload,
  kWrongSource,
  kInterfaceNotRestored,
  kDataIOFailed,
  kLeaveFailed,
};

const char* DescribeChildResult(int code) {
  switch (code) {
    case kInterfaceListWrong: return "the interface list did not describe zgla's link-local address";
    case kSocketSetupFailed: return "could not create or bind the sockets";
    case kJoinFailed: return "could not join the group";
    case kNothingReceived: return "the datagram never arrived";
    case kWrongPayload: return "the datagram arrived altered";
    case kWrongSource: return "the source was not a link-local address of the receiving interface";
    case kInterfaceNotRestored: return "the sender's multicast interface was not restored";
    case kDataIOFailed: return "the UDP DataIO did not deliver to the group";
    case kLeaveFailed: return "could not leave the group";
    default: return "unexpected exit";
  }
}

int CurrentMulticastInterface(const ConstSocketRef& s) {
  int value = -1;
  socklen_t len = sizeof(value);
  getsockopt(s()->GetFileDescriptor(), IPPROTO_IPV6, IPV6_MULTICAST_IF, &value, &len);
  return value;
}

/** Sends with send() until the receiver has a datagram or three seconds pass (new links take a
 *  moment before they carry traffic); the received bytes land in buffer. */
template <typename SendFunc>
int32 ExchangeUntilReceived(SendFunc send, const ConstSocketRef& receiver, char* buffer, uint32 size,
                            IPAddress* from) {
  const uint64 deadline = GetRunTimeMicros() + 3000000;
  while (GetRunTimeMicros() < deadline) {
    send();
    SocketMultiplexer m;
    (void)m.RegisterSocketForRead(receiver()->GetFileDescriptor());
    if ((m.WaitForEvents(GetRunTimeMicros() + 200000) > 0) &&
        m.IsSocketReadReady(receiver()->GetFileDescriptor()))
      return ReceiveDatagram(receiver, buffer, size, false, from, nullptr);
  }
  return -1;
}

int ChildBody(const NetworkNamespaceFixture& ns) {
  // New link-local addresses are tentative for a while unless duplicate detection is off.
  uint32 indexA = 0, indexB = 0;
  if (!NetworkNamespaceFixture::WriteSysctl("/proc/sys/net/ipv6/conf/all/accept_dad", "0") ||
      !NetworkNamespaceFixture::WriteSysctl("/proc/sys/net/ipv6/conf/default/accept_dad", "0") ||
      !ns.Ip("link set lo up") || !ns.AddVethPair("zgla", "zglb", &indexA, &indexB) ||
      !ns.Ip({"link set zgla up", "link set zglb up"}))
    return NetworkNamespaceFixture::kLinkSetupFailed;

  // The interface list of the namespace names zgla's link-local address (which the kernel adds a
  // moment after the link comes up) and describes the link.
  IPAddress linkLocalOfA;
  for (const uint64 deadline = GetRunTimeMicros() + 3000000;
       ((linkLocalOfA.GetHighBits() >> 48) != 0xFE80) && (GetRunTimeMicros() < deadline); SleepMicros(20000)) {
    Queue<NetworkInterfaceInfo> infos;
    if (GetNetworkInterfaceInfos(infos, GNIIFlags(GNII_INCLUDE_IPV6, GNII_INCLUDE_NON_LOOPBACK, GNII_INCLUDE_ENABLED))
            .IsError())
      return kInterfaceListWrong;
    for (uint32 i = 0; i < infos.GetNumItems(); i++) {
      const NetworkInterfaceInfo& info = infos[i];
      if (info.GetName() != "zgla") continue;
      if ((info.GetType() != NETWORK_INTERFACE_TYPE_ETHERNET) || (info.GetMACAddress() == 0) ||
          (info.GetLocalAddress().GetInterfaceIndex() != indexA))
        return kInterfaceListWrong;
      linkLocalOfA = IPAddress(info.GetLocalAddress().GetLowBits(), info.GetLocalAddress().GetHighBits());
    }
  }
  if ((linkLocalOfA.GetHighBits() >> 48) != 0xFE80) return kInterfaceListWrong;

  IPAddress groupOnA = ParseIPAddress(kGroup), groupOnB = groupOnA;
  groupOnA.SetInterfaceIndex(indexA);
  groupOnB.SetInterfaceIndex(indexB);

  ConstSocketRef receiver = CreateUDPSocket(), sender = CreateUDPSocket();
  if (!receiver() || !sender() || BindUDPSocket(receiver, kPort, nullptr, nullptr, true).IsError() ||
      SetSocketBlockingEnabled(receiver, false).IsError() || SetSocketMulticastHopLimit(sender, 1).IsError() ||
      SetSocketMulticastInterface(sender, indexB).IsError())
    return kSocketSetupFailed;
  if (AddSocketToMulticastGroup(receiver, groupOnB).IsError()) return kJoinFailed;

  // Sent through zgla (the group's interface index) although the socket's own choice is zglb.
  char buffer[64];
  IPAddress from;
  const char payload[] = "!Pc9";
  int32 got = ExchangeUntilReceived([&] { SendDatagram(sender, payload, 4, true, groupOnA, kPort); }, receiver,
                                    buffer, sizeof(buffer), &from);
  if (got < 0) return kNothingReceived;
  if ((got != 4) || (memcmp(buffer, payload, 4) != 0)) return kWrongPayload;
  // It must have left through zgla: the source is zgla's own link-local address.
  if ((from.GetInterfaceIndex() != indexB) || (IPAddress(from.GetLowBits(), from.GetHighBits()) != linkLocalOfA))
    return kWrongSource;
  if (CurrentMulticastInterface(sender) != int(indexB)) return kInterfaceNotRestored;

  // The discovery session's way: a UDP DataIO whose one destination is the group.
  UDPSocketDataIORef dataIO(new UDPSocketDataIO(sender, false));
  (void)dataIO->SetPacketSendDestination(IPAddressAndPort(groupOnA, kPort));
  const char ping[] = "ping!";
  int32 written = 0;
  got = ExchangeUntilReceived([&] { written = dataIO->Write(ping, 5); }, receiver, buffer, sizeof(buffer), nullptr);
  if ((got != 5) || (written != 5) || (memcmp(buffer, ping, 5) != 0)) return kDataIOFailed;

  if (RemoveSocketFromMulticastGroup(receiver, groupOnB).IsError()) return kLeaveFailed;
  return kChildOK;
}

TEST(MulticastNamespaceTest, DatagramToTheGroupCrossesAVethPair) {
  NetworkNamespaceFixture::Run(20, ChildBody, DescribeChildResult);
}

}  // namespace
