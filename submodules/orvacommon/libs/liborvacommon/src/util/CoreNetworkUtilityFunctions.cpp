/*
 * Picks the network interfaces that can carry IPv6 multicast and turns them into discovery
 * addresses. A selection pass lists the interface addresses through a probe, filters them by type
 * and link state, tries a join on each one left, and reduces the survivors to unique interface
 * indices. A strict pass runs first, and a relaxed one only when the strict pass yields nothing.
 * The indices then become one scoped group each, and the groups become address and port pairs. The
 * probe's test socket has to be open before groups are joined and left on it, and is closed once
 * the list has been walked.
 */
#include "util/CoreNetworkUtilityFunctions.h"

#include <cerrno>

#include "net/SocketFunctions.h"
#include "syslog/SysLog.h"

namespace orvacommon {

using zorbel::GNIIFlags;
using zorbel::int32;
using zorbel::IPAddress;
using zorbel::NetworkInterfaceInfo;
using zorbel::Queue;
using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint64;

namespace {

constexpr char kExcludingInterface[] = "GetAppropriateInterfaceIndices:  Excluding interface [%s]\n";
constexpr char kJoinFailed[] = "AddSocketToMulticastGroup(%s) failed on Network interface [%s] (errno=%i/%s).\n";
constexpr char kLeaveFailed[] = "RemoveSocketFromMulticastGroup() failed on Network interface [%s] (errno=%i/%s)\n";

// The top 16 bits of the high half: the first group of the text form.
constexpr int kScopeShift = 48;
// The low 48 bits: ANDing with them clears the first group of an address and keeps the other three
// groups of the high half.
constexpr uint64 kBelowScopeMask = (uint64(1) << kScopeShift) - 1;

/** The host's interfaces and a real UDP socket. */
class SystemMulticastInterfaceProbe : public IMulticastInterfaceProbe {
 public:
  status_t ListInterfaces(Queue<NetworkInterfaceInfo>& out, const GNIIFlags& flags) override {
    return zorbel::GetNetworkInterfaceInfos(out, flags);
  }

  status_t OpenTestSocket() override {
    mSocket = zorbel::CreateUDPSocket();
    if (mSocket() == nullptr) return zorbel::kIOError;
    const status_t ret = zorbel::BindUDPSocket(mSocket, 0, nullptr, nullptr, true);
    // A socket that could not be bound is dropped at once, because the caller runs CloseTestSocket
    // only after a successful open.
    if (ret.IsError()) mSocket.Reset();
    return ret;
  }

  status_t JoinGroup(const IPAddress& group, int32& outErrorNumber) override {
    return Membership(zorbel::AddSocketToMulticastGroup(mSocket, group), outErrorNumber);
  }

  status_t LeaveGroup(const IPAddress& group, int32& outErrorNumber) override {
    return Membership(zorbel::RemoveSocketFromMulticastGroup(mSocket, group), outErrorNumber);
  }

  void CloseTestSocket() override { mSocket.Reset(); }

 private:
  /** The socket call's result, with the error number it left behind. */
  static status_t Membership(status_t result, int32& outErrorNumber) {
    // errno is copied straight after the socket call, since later calls such as logging may
    // overwrite it; a success reports 0.
    outErrorNumber = result.IsError() ? int32(errno) : 0;
    return result;
  }

  zorbel::ConstSocketRef mSocket;
};

/** An interface index that names an interface (0 is the system's choice, not an interface). */
bool IsInterfaceIndex(uint32 index) { return (index != zorbel::kNoInterfaceIndex) && (index != 0); }

/** Whether the record's interface is never used for multicast; logged when so. */
bool IsExcluded(const NetworkInterfaceInfo& info, bool allowWiFi) {
  const uint32 type = info.GetType();
  const bool excluded = (type == zorbel::NETWORK_INTERFACE_TYPE_TUNNEL) || !info.IsCopperDetected() ||
                        ((type == zorbel::NETWORK_INTERFACE_TYPE_WIFI) && !allowWiFi);
  if (excluded) ZLOG(zorbel::ZORBEL_LOG_DEBUG, kExcludingInterface, info.ToString().GetChars());
  return excluded;
}

/** Joins and leaves the test group on the record's interface: false when the join fails. */
bool PassesJoinTest(IMulticastInterfaceProbe& probe, const NetworkInterfaceInfo& info, const IPAddress& testGroup) {
  // The test group arrives without an interface, so each record's own index is put in here; the
  // join then tests that interface and not one the system picks.
  const IPAddress group = WithMulticastScope(testGroup, kLinkLocalMulticastScope,
                                             info.GetLocalAddress().GetInterfaceIndex());
  int32 errorNumber = 0;
  const status_t joined = probe.JoinGroup(group, errorNumber);
  if (joined.IsError()) {
    ZLOG(zorbel::ZORBEL_LOG_DEBUG, kJoinFailed, group.ToString().GetChars(), info.ToString().GetChars(), errorNumber,
         joined.GetText());
    return false;
  }
  // The group is left before the next record is tested, because an interface with two addresses is
  // tried twice with the same group on the same socket. A failed leave is only logged: the join
  // has already shown that the interface works.
  const status_t left = probe.LeaveGroup(group, errorNumber);
  if (left.IsError())
    ZLOG(zorbel::ZORBEL_LOG_DEBUG, kLeaveFailed, info.ToString().GetChars(), errorNumber, left.GetText());
  return true;
}

}  // namespace

IPAddress WithMulticastScope(const IPAddress& base, zorbel::uint16 scope, uint32 index) {
  // For ::bead:cede:deed:feed the high half is 0, so scope 0xFF12 makes it 0xFF12000000000000 and
  // the result reads ff12::bead:cede:deed:feed. The low half passes through unchanged.
  return IPAddress(base.GetLowBits(), (base.GetHighBits() & kBelowScopeMask) | (uint64(scope) << kScopeShift), index);
}

Queue<uint32> GetAppropriateInterfaceIndicesAux(bool relaxed, bool allowWiFi, IMulticastInterfaceProbe* optProbe) {
  SystemMulticastInterfaceProbe systemProbe;
  IMulticastInterfaceProbe& probe = optProbe ? *optProbe : systemProbe;

  Queue<uint32> result;
  GNIIFlags flags(zorbel::GNII_INCLUDE_IPV6, zorbel::GNII_INCLUDE_LOOPBACK, zorbel::GNII_INCLUDE_ENABLED);
  // Without this bit the listing holds loopback addresses only, which is what makes the relaxed
  // pass a fallback.
  if (!relaxed) flags.SetBit(zorbel::GNII_INCLUDE_NON_LOOPBACK);
  Queue<NetworkInterfaceInfo> infos;
  if (probe.ListInterfaces(infos, flags).IsError()) return result;

  // Without a test socket nothing can be tested, and so nothing is dropped: a host on which sockets
  // fail for the moment still gets destinations to try.
  if (probe.OpenTestSocket().IsOK()) {
    const IPAddress testGroup = WithMulticastScope(zorbel::ParseIPAddress(kDiscoveryBaseAddressText),
                                                   kLinkLocalMulticastScope, zorbel::kNoInterfaceIndex);
    // Walks from the end, so that a removal shifts only records already tested. Dropping record 1
    // of 3 moves record 2 into its place, and the walk goes on with record 0.
    for (uint32 i = infos.GetNumItems(); i-- > 0;) {
      // The exclusion check comes first, so no join is attempted on an excluded interface.
      if (IsExcluded(infos[i], allowWiFi) || !PassesJoinTest(probe, infos[i], testGroup))
        (void)infos.RemoveItemAt(i);
    }
    probe.CloseTestSocket();
  }

  for (uint32 i = 0; i < infos.GetNumItems(); i++) {
    const uint32 index = infos[i].GetLocalAddress().GetInterfaceIndex();
    // Records with the indices 2, 2, 0 and 5 give 2 and 5. If the list cannot grow, the indices
    // gathered so far are returned.
    if (IsInterfaceIndex(index) && !result.Contains(index) && result.AddTail(index).IsError()) break;
  }
  return result;
}

Queue<uint32> GetAppropriateInterfaceIndices(bool allowWiFi, IMulticastInterfaceProbe* optProbe) {
  Queue<uint32> result = GetAppropriateInterfaceIndicesAux(false, allowWiFi, optProbe);
  // An empty result may also mean that the listing failed, so the relaxed pass lists the
  // interfaces again and opens a test socket of its own.
  if (result.IsEmpty()) result = GetAppropriateInterfaceIndicesAux(true, allowWiFi, optProbe);
  result.Sort();
  return result;
}

status_t AddMulticastAddressesForInterfaces(const IPAddress& base, const Queue<uint32>& indices,
                                            Queue<IPAddress>& out) {
  if (indices.IsEmpty()) {
    const IPAddress group = WithMulticastScope(base, kInterfaceLocalMulticastScope, zorbel::kNoInterfaceIndex);
    // A group that is already present counts as success, so repeating the call does not add it
    // twice.
    if (out.Contains(group)) return zorbel::kOK;
    return out.AddTail(group);
  }
  // Room for all at once, so that a failure leaves no partial set behind.
  ZRETURN_ON_ERROR(out.EnsureSize(out.GetNumItems() + indices.GetNumItems()));
  for (uint32 i = 0; i < indices.GetNumItems(); i++) {
    const IPAddress group = WithMulticastScope(base, kLinkLocalMulticastScope, indices[i]);
    if (!out.Contains(group)) ZRETURN_ON_ERROR(out.AddTail(group));
  }
  return zorbel::kOK;
}

status_t GetDiscoveryQueryDestinations(Queue<zorbel::IPAddressAndPort>& out, IMulticastInterfaceProbe* optProbe) {
  // Groups are collected in a local list first, so a failure while building them leaves the
  // caller's list untouched.
  Queue<IPAddress> groups;
  ZRETURN_ON_ERROR(AddMulticastAddressesForInterfaces(zorbel::ParseIPAddress(kDiscoveryBaseAddressText),
                                                      GetAppropriateInterfaceIndices(true, optProbe), groups));
  // Reserving the full count up front means that the appends below need no further growth, which
  // could otherwise fail halfway.
  ZRETURN_ON_ERROR(out.EnsureSize(out.GetNumItems() + groups.GetNumItems()));
  for (uint32 i = 0; i < groups.GetNumItems(); i++)
    ZRETURN_ON_ERROR(out.AddTail(zorbel::IPAddressAndPort(groups[i], kDiscoveryPort)));
  return zorbel::kOK;
}

}  // namespace orvacommon
