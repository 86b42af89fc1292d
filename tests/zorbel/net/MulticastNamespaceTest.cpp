// IPv6 multicast between the two ends of a veth pair, inside a network namespace of the test's own.
//
// Multicast must never go out in the machine's own namespace (the machine's interface would carry
// it off the machine), so the test forks a child that moves into a fresh namespace, builds the
// link there and exchanges the datagrams; the parent only reads the child's exit code.
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dataio/UDPSocketDataIO.h"
#include "net/NetworkInterfaceInfo.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "system/TimeUtilityFunctions.h"

using namespace zorbel;

namespace {

constexpr char kGroup[] = "ff12::bead:cede:deed:feed";
constexpr uint16 kPort = 36000;

// Exit codes of the child.
enum ChildResult {
  kChildOK = 0,
  kNoNamespace = 77,
  kNoIpTool = 78,
  kLinkSetupFailed = 10,
  kInterfaceListWrong,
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
    case kLinkSetupFailed: return "could not build the veth pair in the namespace";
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

const char* FindIpTool() {
  static const char* const kCandidates[] = {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"};
  for (const char* c : kCandidates)
    if (access(c, X_OK) == 0) return c;
  return nullptr;
}

bool Run(const char* ipTool, const char* args) {
  char command[256];
  snprintf(command, sizeof(command), "%s %s >/dev/null 2>&1", ipTool, args);
  return system(command) == 0;
}

bool WriteSysctl(const char* path, const char* value) {
  FILE* f = fopen(path, "w");
  if (f == nullptr) return false;
  const bool ok = fputs(value, f) >= 0;
  return (fclose(f) == 0) && ok;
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

int ChildBody() {
  alarm(20);  // never leave the parent waiting for ever
  if (unshare(CLONE_NEWNET) != 0) return kNoNamespace;
  const char* ip = FindIpTool();
  if (ip == nullptr) return kNoIpTool;

  // New link-local addresses are tentative for a while unless duplicate detection is off.
  if (!WriteSysctl("/proc/sys/net/ipv6/conf/all/accept_dad", "0") ||
      !WriteSysctl("/proc/sys/net/ipv6/conf/default/accept_dad", "0") || !Run(ip, "link set lo up") ||
      !Run(ip, "link add zgla type veth peer name zglb") || !Run(ip, "link set zgla up") ||
      !Run(ip, "link set zglb up"))
    return kLinkSetupFailed;
  const uint32 indexA = if_nametoindex("zgla"), indexB = if_nametoindex("zglb");
  if ((indexA == 0) || (indexB == 0)) return kLinkSetupFailed;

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
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(ChildBody());  // no test-framework teardown in the child

  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  const int code = WEXITSTATUS(status);
  if (code == kNoNamespace) GTEST_SKIP() << "network namespaces are not permitted here (unshare refused)";
  if (code == kNoIpTool) GTEST_SKIP() << "the ip tool (iproute2) is not installed";
  EXPECT_EQ(code, kChildOK) << DescribeChildResult(code);
}

}  // namespace
