// The choice of multicast interfaces on real links, inside a network namespace of the test's own.
//
// The choice joins the discovery group on every candidate, and a join sends a membership report
// onto the link: in the machine's own namespace that would leave the machine. So the test forks a
// child that moves into a fresh namespace, builds its links there and checks the choice; the
// parent only reads the child's exit code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "net/NetworkInterfaceInfo.h"
#include "support/NetworkNamespaceFixture.h"
#include "system/TimeUtilityFunctions.h"
#include "util/CoreNetworkUtilityFunctions.h"

using namespace zorbel;
using testsupport::NetworkNamespaceFixture;

namespace {

enum ChildResult {
  kChildOK = NetworkNamespaceFixture::kChildOK,
  kNoLinkLocalAddresses = 10,
  kTunnelNotListed,
  kWrongChoice,
  kWrongDestinations,
};

const char* DescribeChildResult(int code) {
  switch (code) {
    case kNoLinkLocalAddresses: return "the veth ends got no link-local addresses";
    case kTunnelNotListed: return "the tun link was not listed as an up tunnel";
    case kWrongChoice: return "the chosen interfaces were not exactly lo and the two up veth ends";
    case kWrongDestinations: return "the discovery destinations did not follow the choice";
    default: return "unexpected exit";
  }
}

/** A tun link held open by this process (so that its carrier is up); -1 where tun is missing. */
int OpenTunLink(const char* name) {
  const int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  ifreq request;
  memset(&request, 0, sizeof(request));
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  strncpy(request.ifr_name, name, IFNAMSIZ - 1);
  if (ioctl(fd, TUNSETIFF, &request) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

Queue<NetworkInterfaceInfo> ListIPv6() {
  Queue<NetworkInterfaceInfo> infos;
  (void)GetNetworkInterfaceInfos(
      infos, GNIIFlags(GNII_INCLUDE_IPV6, GNII_INCLUDE_LOOPBACK, GNII_INCLUDE_NON_LOOPBACK, GNII_INCLUDE_ENABLED));
  return infos;
}

bool HasLinkLocal(const Queue<NetworkInterfaceInfo>& infos, uint32 index) {
  for (uint32 i = 0; i < infos.GetNumItems(); i++) {
    const IPAddress& a = infos[i].GetLocalAddress();
    if ((a.GetInterfaceIndex() == index) && ((a.GetHighBits() >> 48) == 0xFE80)) return true;
  }
  return false;
}

int ChildBody(const NetworkNamespaceFixture& ns) {
  uint32 indexA = 0, indexB = 0, indexC = 0;
  if (!NetworkNamespaceFixture::WriteSysctl("/proc/sys/net/ipv6/conf/all/accept_dad", "0") ||
      !NetworkNamespaceFixture::WriteSysctl("/proc/sys/net/ipv6/conf/default/accept_dad", "0") ||
      !ns.Ip("link set lo up") || !ns.AddVethPair("zgla", "zglb", &indexA, &indexB) ||
      !ns.AddVethPair("zglc", "zgld", &indexC, nullptr) ||
      !ns.Ip({"link set zgla up", "link set zglb up", "-6 addr add fd00::c/64 dev zglc nodad"}))
    return NetworkNamespaceFixture::kLinkSetupFailed;

  // A tunnel that is up and has an address: only its type excludes it.
  const int tunFd = OpenTunLink("zglt");
  const uint32 indexT = (tunFd >= 0) ? if_nametoindex("zglt") : 0;
  if ((tunFd >= 0) && !ns.Ip({"link set zglt up", "-6 addr add fd00::7/64 dev zglt nodad"}))
    return NetworkNamespaceFixture::kLinkSetupFailed;

  Queue<NetworkInterfaceInfo> infos;
  for (const uint64 deadline = GetRunTimeMicros() + 3000000; GetRunTimeMicros() < deadline; SleepMicros(20000)) {
    infos = ListIPv6();
    if (HasLinkLocal(infos, indexA) && HasLinkLocal(infos, indexB)) break;
  }
  if (!HasLinkLocal(infos, indexA) || !HasLinkLocal(infos, indexB)) return kNoLinkLocalAddresses;
  if (indexT != 0) {
    bool listed = false;
    for (uint32 i = 0; i < infos.GetNumItems(); i++)
      if ((infos[i].GetName() == "zglt") && (infos[i].GetType() == NETWORK_INTERFACE_TYPE_TUNNEL) &&
          infos[i].IsCopperDetected())
        listed = true;
    if (!listed) return kTunnelNotListed;
  }

  // lo (index 1) and both up veth ends; not the link that is down (zglc), not the tunnel.
  const Queue<uint32> chosen = orvacommon::GetAppropriateInterfaceIndices(false);
  std::vector<uint32> expected = {if_nametoindex("lo"), indexA, indexB};
  std::sort(expected.begin(), expected.end());
  std::vector<uint32> got;
  for (uint32 i = 0; i < chosen.GetNumItems(); i++) got.push_back(chosen[i]);
  if (got != expected) return kWrongChoice;

  Queue<IPAddressAndPort> destinations;
  if (orvacommon::GetDiscoveryQueryDestinations(destinations).IsError() ||
      (destinations.GetNumItems() != expected.size()))
    return kWrongDestinations;
  for (uint32 i = 0; i < destinations.GetNumItems(); i++) {
    const IPAddressAndPort& d = destinations[i];
    if ((d.GetPort() != 36000) || (d.GetIPAddress().GetInterfaceIndex() != expected[i]) ||
        (IPAddress(d.GetIPAddress().GetLowBits(), d.GetIPAddress().GetHighBits()) !=
         ParseIPAddress("ff12::bead:cede:deed:feed")))
      return kWrongDestinations;
  }
  if (tunFd >= 0) close(tunFd);
  return kChildOK;
}

TEST(CoreNetworkNamespaceTest, ChoosesTheUpLinksOfARealHost) {
  NetworkNamespaceFixture::Run(20, ChildBody, DescribeChildResult);
}

}  // namespace
