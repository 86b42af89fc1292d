// The choice of multicast interfaces over an injected host, the per-interface groups and the
// discovery destinations.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "support/CountingAllocator.h"
#include "util/CoreNetworkUtilityFunctions.h"
#include "zorbel/message/LogCapture.h"

using namespace orvacommon;
using zorbel::IPAddress;
using zorbel::NetworkInterfaceInfo;
using zorbel::Queue;
using zorbel::status_t;
using zorbel::uint32;

namespace {

// Checks how interfaces are picked for multicast, how one group address becomes one address per
// interface, and which addresses a discovery query goes to. The choosing code is handed a fake
// host made of plain records, so no real network is touched; the fake also keeps a log of the
// listings, joins and open sockets the code asked for. An interface travels as the index inside an
// address, and the results are lists of such indices. The later tests need no host for the address
// building, then put both parts together for the discovery destinations.
constexpr uint32 kNone = zorbel::kNoInterfaceIndex;

// The index is set on the parsed address before the record is built, because the record takes no
// index of its own. Two records with the same index therefore stand for two addresses of one
// interface.
NetworkInterfaceInfo Record(const char* name, uint32 type, bool linkUp, const char* address, uint32 index) {
  IPAddress ip = zorbel::ParseIPAddress(address);
  ip.SetInterfaceIndex(index);
  return NetworkInterfaceInfo(name, "", ip, IPAddress(), IPAddress(), true, linkUp, 0, type);
}

// The name follows the index, so index 4 gives "eth4". Interfaces made with the default share one
// address and differ only by index and name.
NetworkInterfaceInfo Ethernet(uint32 index, bool linkUp = true, const char* address = "fe80::a") {
  return Record(("eth" + std::to_string(index)).c_str(), zorbel::NETWORK_INTERFACE_TYPE_ETHERNET, linkUp, address,
                index);
}

// A host described by its records: listing honours the loopback flags as the real list does, and
// joins fail on the interfaces named.
class FakeProbe : public IMulticastInterfaceProbe {
 public:
  std::vector<NetworkInterfaceInfo> records;
  uint32 failingListCalls = 0;  // the first this many listings fail
  bool socketFails = false;
  std::set<uint32> joinFailsOn, leaveFailsOn;

  // One entry per listing, failed ones included, so its size is also the number of listing calls.
  std::vector<zorbel::GNIIFlags> listFlags;
  // Interface indices in the order the joins were tried, including joins that then failed.
  std::vector<uint32> joins;
  // Rises on a successful open and falls on each close: it must be 1 during a join and 0 once the
  // choice is made.
  int openSockets = 0;

  status_t ListInterfaces(Queue<NetworkInterfaceInfo>& out, const zorbel::GNIIFlags& flags) override {
    listFlags.push_back(flags);
    // The flags were stored just before, so the size already counts this call. With
    // failingListCalls at 1, the first call sees 1 <= 1 and fails, and the second sees 2 and
    // succeeds.
    if (listFlags.size() <= failingListCalls) return zorbel::kIOError;
    for (const NetworkInterfaceInfo& r : records) {
      // The address decides what counts as loopback, not the record's type. The other flag bits
      // are not applied here; a separate test checks them.
      const bool loopback = r.GetLocalAddress().IsLoopback();
      if (flags.IsBitSet(loopback ? zorbel::GNII_INCLUDE_LOOPBACK : zorbel::GNII_INCLUDE_NON_LOOPBACK))
        (void)out.AddTail(r);
    }
    return zorbel::kOK;
  }
  // A failed open leaves the count alone, so a close after it would show up as -1.
  status_t OpenTestSocket() override {
    if (socketFails) return zorbel::kIOError;
    openSockets++;
    return zorbel::kOK;
  }
  status_t JoinGroup(const IPAddress& group, zorbel::int32& outErrorNumber) override {
    // A join is valid only between a successful open and its close.
    EXPECT_EQ(openSockets, 1);
    // Rebuilding the address from its two halves leaves the interface index out, so one text fits
    // the joins on all interfaces.
    EXPECT_STREQ(IPAddress(group.GetLowBits(), group.GetHighBits()).ToString().GetChars(),
                 "ff12::bead:cede:deed:feed");
    joins.push_back(group.GetInterfaceIndex());
    return Fail(joinFailsOn.count(group.GetInterfaceIndex()) > 0, outErrorNumber);
  }
  status_t LeaveGroup(const IPAddress& group, zorbel::int32& outErrorNumber) override {
    return Fail(leaveFailsOn.count(group.GetInterfaceIndex()) > 0, outErrorNumber);
  }
  void CloseTestSocket() override { openSockets--; }

 private:
  // Reports the same error both ways, as the out parameter and inside the returned status, and
  // clears the out parameter to 0 on success.
  static status_t Fail(bool fail, zorbel::int32& outErrorNumber) {
    outErrorNumber = fail ? ENODEV : 0;
    return fail ? zorbel::OSErrorStatus(ENODEV) : zorbel::kOK;
  }
};

std::vector<uint32> ToVector(const Queue<uint32>& q) {
  std::vector<uint32> v;
  for (uint32 i = 0; i < q.GetNumItems(); i++) v.push_back(q[i]);
  return v;
}

// Turns queue items into text in queue order, so that comparisons check order as well as content.
template <class T>
std::vector<std::string> Texts(const Queue<T>& q) {
  std::vector<std::string> v;
  for (uint32 i = 0; i < q.GetNumItems(); i++) v.push_back(q[i].ToString().GetChars());
  return v;
}

TEST(CoreNetworkUtilityFunctionsTest, ChoosesUsableInterfacesOfAnInjectedHost) {
  const NetworkInterfaceInfo tunnel = Record("tun0", zorbel::NETWORK_INTERFACE_TYPE_TUNNEL, true, "fd00::3", 3);
  const NetworkInterfaceInfo wifi = Record("wlan0", zorbel::NETWORK_INTERFACE_TYPE_WIFI, true, "fe80::6", 6);
  const NetworkInterfaceInfo loopback = Record("lo", zorbel::NETWORK_INTERFACE_TYPE_LOOPBACK, true, "::1", 1);
  // One host and what must come of it. Zero failingListCalls lets both passes list, 1 fails only
  // the strict pass, and 2 fails both.
  struct Case {
    const char* what;
    std::vector<NetworkInterfaceInfo> records;
    bool allowWiFi;
    std::set<uint32> joinFailsOn, leaveFailsOn;
    bool socketFails;
    uint32 failingListCalls;
    std::vector<uint32> expected;
    std::vector<uint32> expectedJoins;  // in the order tried: last record first
  };
  // The expected indices come out ascending while the joins run from the last record to the first:
  // records 5, 2 give joins 2, 5. Duplicates and a missing index are removed from the result only,
  // which is why the join list there still reads kNone, 2, 2.
  const Case kCases[] = {
      {"ascending whatever the list order", {Ethernet(5), Ethernet(2)}, true, {}, {}, false, 0, {2, 5}, {2, 5}},
      {"tunnel, link down and WiFi not allowed are excluded before the test",
       {tunnel, Ethernet(4, false), wifi, Ethernet(2)}, false, {}, {}, false, 0, {2}, {2}},
      {"WiFi allowed", {tunnel, wifi, Ethernet(2)}, true, {}, {}, false, 0, {2, 6}, {2, 6}},
      {"one index per interface; none without an index",
       {Ethernet(2), Ethernet(2, true, "fd00::2"), Ethernet(kNone, true, "fd00::9")}, true, {}, {}, false, 0, {2},
       {kNone, 2, 2}},
      {"a failed join drops only its interface", {Ethernet(4), Ethernet(2)}, true, {4}, {}, false, 0, {2}, {2, 4}},
      {"a failed leave keeps the interface", {Ethernet(2)}, true, {}, {2}, false, 0, {2}, {2}},
      {"without a test socket nothing is dropped", {tunnel, Ethernet(4, false), wifi}, false, {}, {}, true, 0,
       {3, 4, 6}, {}},
      {"loopback addresses take part in the strict pass", {loopback, Ethernet(2)}, true, {}, {}, false, 0, {1, 2},
       {2, 1}},
      {"a failed strict listing leaves the relaxed pass: loopback only", {loopback, Ethernet(2)}, true, {}, {}, false,
       1, {1}, {1}},
      {"both listings fail", {loopback, Ethernet(2)}, true, {}, {}, false, 2, {}, {}},
      {"only unusable interfaces", {tunnel, Ethernet(4, false)}, true, {}, {}, false, 0, {}, {}},
  };
  for (const Case& c : kCases) {
    // A new fake for each case, since its join and listing logs only grow.
    FakeProbe probe;
    probe.records = c.records;
    probe.joinFailsOn = c.joinFailsOn;
    probe.leaveFailsOn = c.leaveFailsOn;
    probe.socketFails = c.socketFails;
    probe.failingListCalls = c.failingListCalls;
    EXPECT_EQ(ToVector(GetAppropriateInterfaceIndices(c.allowWiFi, &probe)), c.expected) << c.what;
    // The joins show whether an interface was excluded before the socket test or dropped by it,
    // which the result alone cannot tell.
    EXPECT_EQ(probe.joins, c.expectedJoins) << c.what;
    EXPECT_EQ(probe.openSockets, 0) << c.what << ": the test socket is closed again";
  }
}

TEST(CoreNetworkUtilityFunctionsTest, RelaxedPassFollowsAnEmptyStrictPassWithLoopbackOnly) {
  FakeProbe probe;
  // A tunnel alone makes the strict pass come up empty. The relaxed listing leaves it out as well,
  // because its address is not a loopback one.
  probe.records = {Record("tun0", zorbel::NETWORK_INTERFACE_TYPE_TUNNEL, true, "fd00::3", 3)};
  EXPECT_TRUE(GetAppropriateInterfaceIndices(true, &probe).IsEmpty());
  // Must stop the test on a mismatch, as both entries are indexed below.
  ASSERT_EQ(probe.listFlags.size(), 2u);
  for (const zorbel::GNIIFlags& flags : probe.listFlags) {
    EXPECT_TRUE(flags.IsBitSet(zorbel::GNII_INCLUDE_IPV6));
    EXPECT_FALSE(flags.IsBitSet(zorbel::GNII_INCLUDE_IPV4));
    EXPECT_TRUE(flags.IsBitSet(zorbel::GNII_INCLUDE_LOOPBACK));
    EXPECT_TRUE(flags.IsBitSet(zorbel::GNII_INCLUDE_ENABLED));
  }
  // This one bit is what separates the two passes among the flags checked here.
  EXPECT_TRUE(probe.listFlags[0].IsBitSet(zorbel::GNII_INCLUDE_NON_LOOPBACK));
  EXPECT_FALSE(probe.listFlags[1].IsBitSet(zorbel::GNII_INCLUDE_NON_LOOPBACK));
}

TEST(CoreNetworkUtilityFunctionsTest, DroppedInterfacesAreLoggedAtTheDebugLevel) {
  FakeProbe probe;
  // The tunnel is refused by its type and interface 4 by its failing join, so each way of losing
  // an interface leaves one line.
  probe.records = {Record("tun0", zorbel::NETWORK_INTERFACE_TYPE_TUNNEL, true, "fd00::3", 3), Ethernet(4)};
  probe.joinFailsOn = {4};
  testsupport::LogCapture capture;
  (void)GetAppropriateInterfaceIndicesAux(false, true, &probe);
  const std::vector<std::string>& lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  // The later record's line comes first, in keeping with the last-to-first order of the joins. The
  // number and text are those of ENODEV on Linux, which the fake reports.
  EXPECT_EQ(lines[0], std::string("AddSocketToMulticastGroup(ff12::bead:cede:deed:feed@4) failed on Network "
                                  "interface [") +
                          Ethernet(4).ToString().GetChars() + "] (errno=19/No such device).\n");
  EXPECT_EQ(lines[1], std::string("GetAppropriateInterfaceIndices:  Excluding interface [") +
                          probe.records[0].ToString().GetChars() + "]\n");
}

TEST(CoreNetworkUtilityFunctionsTest, GroupsPerInterfaceWithoutDuplicates) {
  const IPAddress base = zorbel::ParseIPAddress("ff05::1:2:3");
  Queue<IPAddress> out;
  Queue<uint32> none;
  // With no interfaces the scope becomes 1 (ff05 turns into ff11) and the address carries no
  // index. The second, identical call must succeed without adding a second copy.
  ASSERT_TRUE(AddMulticastAddressesForInterfaces(base, none, out).IsOK());
  ASSERT_TRUE(AddMulticastAddressesForInterfaces(base, none, out).IsOK());
  EXPECT_EQ(Texts(out), std::vector<std::string>{"ff11::1:2:3"});
  EXPECT_EQ(out[0].GetInterfaceIndex(), kNone);

  out.Clear();
  (void)out.AddTail(WithMulticastScope(base, kLinkLocalMulticastScope, 2));
  Queue<uint32> indices;
  // Index 2 is already present in its ff12 form, so only 5 and 7 are appended, in the order given.
  for (uint32 i : {5u, 2u, 7u}) (void)indices.AddTail(i);
  ASSERT_TRUE(AddMulticastAddressesForInterfaces(base, indices, out).IsOK());
  EXPECT_EQ(Texts(out), (std::vector<std::string>{"ff12::1:2:3@2", "ff12::1:2:3@5", "ff12::1:2:3@7"}));

  // No room: nothing of this call is appended.
  Queue<IPAddress> full;
  // Indices 10 to 12 match none of the requested 5, 2 and 7, so the call has to make room for
  // three more addresses.
  for (uint32 i = 10; i < 13; i++) (void)full.AddTail(WithMulticastScope(base, kLinkLocalMulticastScope, i));
  {
    // Room for six addresses is needed, which lies inside the refused range of 4 to 64 addresses.
    // The block ends the failure before the queue is looked at again.
    testsupport::ScopedAllocationFailure failure(sizeof(IPAddress) * 4, sizeof(IPAddress) * 64);
    EXPECT_EQ(AddMulticastAddressesForInterfaces(base, indices, full), zorbel::kOutOfMemory);
  }
  EXPECT_EQ(full.GetNumItems(), 3u);
}

TEST(CoreNetworkUtilityFunctionsTest, DiscoveryDestinationsOnPort36000) {
  FakeProbe nothingUsable;
  // With only a tunnel no interface is usable, which leaves the single ff11 destination without an
  // index.
  nothingUsable.records = {Record("tun0", zorbel::NETWORK_INTERFACE_TYPE_TUNNEL, true, "fd00::3", 3)};
  Queue<zorbel::IPAddressAndPort> out;
  ASSERT_TRUE(GetDiscoveryQueryDestinations(out, &nothingUsable).IsOK());
  EXPECT_EQ(Texts(out), std::vector<std::string>{"[ff11::bead:cede:deed:feed]:36000"});

  FakeProbe twoLinks;
  // Interface 3 is listed before 2, yet the destinations come out as @2, then @3. The ff11 entry
  // in the result is left from the first call, as the queue is not cleared.
  twoLinks.records = {Ethernet(3), Record("wlan0", zorbel::NETWORK_INTERFACE_TYPE_WIFI, true, "fe80::2", 2)};
  ASSERT_TRUE(GetDiscoveryQueryDestinations(out, &twoLinks).IsOK());  // appended; WiFi allowed
  EXPECT_EQ(Texts(out), (std::vector<std::string>{"[ff11::bead:cede:deed:feed]:36000",
                                                  "[ff12::bead:cede:deed:feed@2]:36000",
                                                  "[ff12::bead:cede:deed:feed@3]:36000"}));
}

}  // namespace
