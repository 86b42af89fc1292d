// The interface enumeration over an injected adapter list (filters, broadcast rule, loopback retry,
// recorded local address) and once over the real system.
#include <gtest/gtest.h>

#include "net/NetworkInterfaceInfo.h"
#include "net/NetworkInterfaceSource.h"

using namespace zorbel;

namespace {

// Stands in for the operating system's adapter list. A test fills mAdapters through AddAdapter and
// AddAddress, then calls the enumeration, which reaches the records through ListAdapters. Setting
// mFailure makes that call return the error before anything is copied to the output.
class FakeSource : public INetworkInterfaceSource {
 public:
  status_t ListAdapters(Queue<NetworkAdapterRecord>& out) override {
    mCalls++;
    if (mFailure.IsError()) return mFailure;
    return out.AddTailMulti(mAdapters);
  }

  // Returns a reference to the record held in mAdapters, not to the local one, so addresses added
  // through it show up in the next listing. The callers finish one adapter before adding the next
  // and so never depend on an earlier reference surviving the queue's growth.
  NetworkAdapterRecord& AddAdapter(const char* name, uint32 index, uint32 type, uint64 mac, bool up) {
    NetworkAdapterRecord r;
    r.name = name;
    r.description = String(name) + " adapter";
    r.ipv6InterfaceIndex = index;
    r.type = type;
    r.macAddress = mac;
    r.operationalUp = up;
    (void)mAdapters.AddTail(r);
    return mAdapters.Tail();
  }

  // An omitted netmask or broadcast leaves the field as NetworkAdapterAddress initializes it,
  // which is how the IPv6 entries below are made.
  static void AddAddress(NetworkAdapterRecord& r, const char* address, const char* netmask = nullptr,
                         const char* broadcast = nullptr) {
    NetworkAdapterAddress a;
    a.address = ParseIPAddress(address);
    if (netmask) a.netmask = ParseIPAddress(netmask);
    if (broadcast) a.broadcast = ParseIPAddress(broadcast);
    (void)r.addresses.AddTail(a);
  }

  Queue<NetworkAdapterRecord> mAdapters;
  status_t mFailure;
  int mCalls = 0;
};

// Puts the fake in place of the real source around each test. Both the installed source and the
// recorded local address are global state that outlives a test, so they are reset on both sides.
// GoogleTest builds a new fixture object per test, so adapters and a failure set in one test don't
// reach the next.
class NetworkInterfaceInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRecordedLocalAddressForTesting();
    SetNetworkInterfaceSource(&mSource);
  }
  void TearDown() override {
    // Must happen before mSource is destroyed with the fixture, or the installed pointer would
    // dangle. The system test at the end also needs the fake gone.
    SetNetworkInterfaceSource(nullptr);
    ResetRecordedLocalAddressForTesting();
  }

  /** A host with loopback, one Ethernet adapter (one IPv4, two IPv6) and an adapter with an
   *  entry that carries no address. */
  void MakeTypicalHost() {
    NetworkAdapterRecord& lo = mSource.AddAdapter("lo", 1, NETWORK_INTERFACE_TYPE_LOOPBACK, 0, true);
    FakeSource::AddAddress(lo, "127.0.0.1", "255.0.0.0", "255.255.255.255");
    FakeSource::AddAddress(lo, "::1");
    NetworkAdapterRecord& eth = mSource.AddAdapter("eth0", 7, NETWORK_INTERFACE_TYPE_ETHERNET, 0x0011223344AAull, true);
    FakeSource::AddAddress(eth, "192.168.1.20", "255.255.255.0", "255.255.255.255");
    FakeSource::AddAddress(eth, "fe80::1234@7");
    FakeSource::AddAddress(eth, "2001:db8::20");
    NetworkAdapterRecord& tun = mSource.AddAdapter("tun0", 9, NETWORK_INTERFACE_TYPE_TUNNEL, 0, false);
    (void)tun.addresses.AddTail(NetworkAdapterAddress());
  }

  // The GNII_ values are bit positions handed to SetBit, not masks, so they are listed here rather
  // than combined with |.
  static GNIIFlags Flags(std::initializer_list<uint32> bits) {
    GNIIFlags f;
    for (uint32 b : bits) f.SetBit(b);
    return f;
  }

  static String Listed(const Queue<NetworkInterfaceInfo>& infos) {
    String s;
    for (uint32 i = 0; i < infos.GetNumItems(); i++)
      s = s.WithAppendedWord(FormatIPAddress(infos[i].GetLocalAddress(), false), " ");
    return s;
  }

  FakeSource mSource;
};

TEST_F(NetworkInterfaceInfoTest, OneAdapterGivesOneRecordPerAddress) {
  MakeTypicalHost();
  Queue<NetworkInterfaceInfo> infos;
  ASSERT_TRUE(GetNetworkInterfaceInfos(infos, Flags({GNII_INCLUDE_IPV4, GNII_INCLUDE_IPV6,
                                                     GNII_INCLUDE_NON_LOOPBACK, GNII_INCLUDE_ENABLED}))
                  .IsOK());
  // Stops the test on a wrong count, since the code below indexes records 0 to 2. The three are
  // eth0's addresses in the order they were added: IPv4 first, then the two IPv6 ones.
  ASSERT_EQ(infos.GetNumItems(), 3u);
  for (uint32 i = 0; i < 3; i++) {
    EXPECT_STREQ(infos[i].GetName().GetChars(), "eth0");
    EXPECT_STREQ(infos[i].GetDescription().GetChars(), "eth0 adapter");
    EXPECT_EQ(infos[i].GetMACAddress(), 0x0011223344AAull);
    EXPECT_EQ(infos[i].GetLocalAddress().GetInterfaceIndex(), 7u);  // the IPv6 index, IPv4 too
    EXPECT_TRUE(infos[i].IsEnabled());
    EXPECT_TRUE(infos[i].IsCopperDetected());
  }
  // The limited broadcast becomes the directed one; IPv6 records carry no netmask or broadcast.
  EXPECT_EQ(infos[0].GetNetmask(), ParseIPAddress("255.255.255.0"));
  EXPECT_EQ(infos[0].GetBroadcastAddress(), ParseIPAddress("192.168.1.255"));
  EXPECT_EQ(infos[1].GetNetmask(), kInvalidIPAddress);
  EXPECT_EQ(infos[2].GetBroadcastAddress(), kInvalidIPAddress);
  EXPECT_STREQ(infos[0].ToString().GetChars(),
               "Name=[eth0] Description=[eth0 adapter] Type=[Ethernet] IP=[::192.168.1.20@7] "
               "Netmask=[::255.255.255.0] Broadcast=[::192.168.1.255] MAC=[00:11:22:33:44:aa] Enabled=true "
               "Copper=true");
}

TEST_F(NetworkInterfaceInfoTest, FilterTable) {
  MakeTypicalHost();
  struct Case {
    // The array behind each initializer_list lives only as long as cases, so a Case must not be
    // copied out of this test.
    std::initializer_list<uint32> bits;
    const char* expected;  // listed addresses with their interface index
  };
  // The last two rows are the least obvious: without the enabled bit even adapters that are up
  // disappear, while the unaddressed entry of tun0 is listed although that adapter is down and
  // neither loopback bit is set.
  const Case cases[] = {
      {{GNII_INCLUDE_IPV4, GNII_INCLUDE_IPV6, GNII_INCLUDE_LOOPBACK, GNII_INCLUDE_NON_LOOPBACK, GNII_INCLUDE_ENABLED},
       "::127.0.0.1@1 ::1@1 ::192.168.1.20@7 fe80::1234@7 2001:db8::20@7"},
      {{GNII_INCLUDE_IPV4, GNII_INCLUDE_NON_LOOPBACK, GNII_INCLUDE_ENABLED}, "::192.168.1.20@7"},
      {{GNII_INCLUDE_IPV6, GNII_INCLUDE_LOOPBACK, GNII_INCLUDE_ENABLED}, "::1@1"},
      {{GNII_INCLUDE_IPV4, GNII_INCLUDE_IPV6, GNII_INCLUDE_LOOPBACK, GNII_INCLUDE_NON_LOOPBACK}, ""},  // no ENABLED
      {{GNII_INCLUDE_ENABLED, GNII_INCLUDE_UNADDRESSED}, "::@9"},
  };
  for (const Case& c : cases) {
    Queue<NetworkInterfaceInfo> infos;
    ASSERT_TRUE(GetNetworkInterfaceInfos(infos, Flags(c.bits)).IsOK());
    EXPECT_STREQ(Listed(infos).GetChars(), c.expected);
  }
}

TEST_F(NetworkInterfaceInfoTest, LoopbackRetryWhenThisCallListedNothing) {
  NetworkAdapterRecord& lo = mSource.AddAdapter("lo", 1, NETWORK_INTERFACE_TYPE_LOOPBACK, 0, true);
  FakeSource::AddAddress(lo, "::1");

  Queue<NetworkInterfaceInfo> infos;
  ASSERT_TRUE(GetNetworkInterfaceInfos(infos).IsOK());  // default flags exclude nothing here...
  EXPECT_STREQ(Listed(infos).GetChars(), "::1@1");

  // ...so without loopback the retry adds it, although the list already held a record.
  ASSERT_TRUE(GetNetworkInterfaceInfos(infos, Flags({GNII_INCLUDE_IPV6, GNII_INCLUDE_NON_LOOPBACK, GNII_INCLUDE_ENABLED,
                                                     GNII_LOOPBACK_IF_NOTHING_ELSE}))
                  .IsOK());
  // The address appears twice because the function appends to the caller's queue instead of
  // clearing it.
  EXPECT_STREQ(Listed(infos).GetChars(), "::1@1 ::1@1");

  Queue<NetworkInterfaceInfo> empty;
  ASSERT_TRUE(GetNetworkInterfaceInfos(empty, Flags({GNII_INCLUDE_IPV6, GNII_INCLUDE_NON_LOOPBACK, GNII_INCLUDE_ENABLED}))
                  .IsOK());
  // Without the retry bit, finding nothing is still a success with an empty list.
  EXPECT_EQ(empty.GetNumItems(), 0u);
}

TEST_F(NetworkInterfaceInfoTest, SourceFailurePassesThroughAndAppendsNothing) {
  MakeTypicalHost();
  mSource.mFailure = kAccessDenied;
  Queue<NetworkInterfaceInfo> infos;
  EXPECT_EQ(GetNetworkInterfaceInfos(infos), kAccessDenied);
  EXPECT_EQ(infos.GetNumItems(), 0u);
}

TEST_F(NetworkInterfaceInfoTest, ExpandLoopbackUsesTheFirstListedAddress) {
  MakeTypicalHost();
  IPAddress peer = kLocalhostIPv6Address;
  ExpandLoopbackAddress(peer);  // enumerates IPv6 non-loopback: fe80::1234 on interface 7
  // The IPv4 address listed ahead of it on eth0 is skipped, and fe80::1234 wins over 2001:db8::20
  // by coming first.
  EXPECT_EQ(peer, ParseIPAddress("fe80::1234@7"));
  EXPECT_EQ(GetRecordedLocalAddress(), ParseIPAddress("fe80::1234@7"));

  IPAddress other = ParseIPAddress("10.0.0.9");
  ExpandLoopbackAddress(other);
  // Only a loopback address is replaced; this one passes through although a local address is
  // already recorded.
  EXPECT_EQ(other, ParseIPAddress("10.0.0.9"));

  // Once recorded the address stays, whatever later enumerations list first.
  Queue<NetworkInterfaceInfo> infos;
  ASSERT_TRUE(GetNetworkInterfaceInfos(infos).IsOK());
  EXPECT_EQ(GetRecordedLocalAddress(), ParseIPAddress("fe80::1234@7"));
}

TEST_F(NetworkInterfaceInfoTest, ExpandLoopbackWithoutNonLoopbackIPv6StaysUntilSomethingIsListed) {
  NetworkAdapterRecord& lo = mSource.AddAdapter("lo", 1, NETWORK_INTERFACE_TYPE_LOOPBACK, 0, true);
  FakeSource::AddAddress(lo, "::1");
  NetworkAdapterRecord& eth = mSource.AddAdapter("eth0", 0, NETWORK_INTERFACE_TYPE_ETHERNET, 0, true);
  FakeSource::AddAddress(eth, "10.0.0.5", "255.255.255.0", "10.0.0.255");
  // An unaddressed entry listed first must not become the local address.
  Queue<NetworkInterfaceInfo> unaddressed;
  ASSERT_TRUE(GetNetworkInterfaceInfos(unaddressed, Flags({GNII_INCLUDE_ENABLED, GNII_INCLUDE_UNADDRESSED})).IsOK());

  IPAddress peer = kLocalhostIPv6Address;
  ExpandLoopbackAddress(peer);
  // The only non-loopback address is IPv4, so the IPv6 search finds nothing to substitute and the
  // peer stays ::1.
  EXPECT_EQ(peer, kLocalhostIPv6Address);

  Queue<NetworkInterfaceInfo> infos;
  ASSERT_TRUE(GetNetworkInterfaceInfos(infos, Flags({GNII_INCLUDE_IPV4, GNII_INCLUDE_NON_LOOPBACK, GNII_INCLUDE_ENABLED}))
                  .IsOK());
  ASSERT_EQ(infos.GetNumItems(), 1u);
  EXPECT_EQ(infos[0].GetBroadcastAddress(), ParseIPAddress("10.0.0.255"));  // a real broadcast stays
  ExpandLoopbackAddress(peer);
  EXPECT_EQ(peer, IPAddress(ParseIPAddress("10.0.0.5").GetLowBits(), 0, 0));  // IPv4, adapter without IPv6
}

TEST(NetworkInterfaceInfoRecordTest, DefaultsEqualityAndTypeNames) {
  const NetworkInterfaceInfo blank;
  // A zero MAC address prints as None rather than as six zero bytes.
  EXPECT_STREQ(blank.ToString().GetChars(),
               "Name=[] Description=[] Type=[Unknown] IP=[::] Netmask=[::] Broadcast=[::] MAC=[None] Enabled=false "
               "Copper=false");
  NetworkInterfaceInfo a("en1", "Wireless", ParseIPAddress("fe80::5@3"), kInvalidIPAddress, kInvalidIPAddress, true,
                         false, 1, NETWORK_INTERFACE_TYPE_WIFI);
  NetworkInterfaceInfo b = a;
  EXPECT_EQ(a, b);
  // Differs from a in a single boolean, so equality has to take that flag into account.
  b = NetworkInterfaceInfo("en1", "Wireless", ParseIPAddress("fe80::5@3"), kInvalidIPAddress, kInvalidIPAddress, true,
                           true, 1, NETWORK_INTERFACE_TYPE_WIFI);
  EXPECT_NE(a, b);
  EXPECT_STREQ(GetNetworkInterfaceTypeName(NETWORK_INTERFACE_TYPE_WIFI), "WiFi");
  EXPECT_STREQ(GetNetworkInterfaceTypeName(NETWORK_INTERFACE_TYPE_CELLULAR), "Cellular");
  // A number without a type of its own falls back to the same name as the default type.
  EXPECT_STREQ(GetNetworkInterfaceTypeName(17), "Unknown");
}

// Uses plain TEST, without the fixture, so the enumeration runs against the machine itself; it
// needs a loopback interface that is up.
TEST(NetworkInterfaceInfoSystemTest, TheRealListHasTheLoopbackInterface) {
  Queue<NetworkInterfaceInfo> infos;
  GNIIFlags flags = GetDefaultGNIIFlags();
  ASSERT_TRUE(GetNetworkInterfaceInfos(infos, flags).IsOK());
  bool sawLoopback = false;
  for (uint32 i = 0; i < infos.GetNumItems(); i++) {
    const NetworkInterfaceInfo& info = infos[i];
    // Recognizes loopback by address, not by interface name, which differs between systems. Each
    // such record must then also carry the loopback type and no MAC address.
    if (info.GetLocalAddress().IsLoopback()) {
      sawLoopback = true;
      EXPECT_EQ(info.GetType(), uint32(NETWORK_INTERFACE_TYPE_LOOPBACK)) << info.ToString().GetChars();
      EXPECT_EQ(info.GetMACAddress(), 0u);
    }
  }
  EXPECT_TRUE(sawLoopback) << "the default flags list loopback addresses";
}

}  // namespace
