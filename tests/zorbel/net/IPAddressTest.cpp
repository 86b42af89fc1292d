// Addresses and endpoints: parsing, text forms, tests, byte form, hash, socket-address conversion
// and host-name resolution.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "net/IPAddress.h"
#include "net/NetworkPlatform.h"
#include "support/HashFunctions.h"

using namespace zorbel;

namespace {

// Checks IP addresses and address-with-port endpoints against exact expected values, mostly with
// tables of text and result that one loop runs through. Expected addresses are built from two
// 64-bit halves and an interface index, or parsed from text once the parsing table has pinned
// parsing down. Targets start out holding odd values wherever a refusal must leave them unchanged,
// so that a stray write shows. The tests are independent except for the list of registered
// host-name resolvers, which outlives a test; each test that registers a resolver therefore
// removes it before it ends.
constexpr uint64 kMapped = 0x0000FFFF00000000ull;
// Packs four octets into the low 32 bits, first octet highest: V4(10, 0, 0, 1) is 0x0A000001, and
// with kMapped it becomes 0x0000FFFF0A000001. Each argument must be at most 255, or it runs into
// its neighbour's bits.
uint64 V4(uint32 a, uint32 b, uint32 c, uint32 d) { return (uint64(a) << 24) | (b << 16) | (c << 8) | d; }

TEST(IPAddressTest, SetFromStringTable) {
  struct Case {
    const char* text;
    bool ok;
    uint64 low, high;
    // The expected index after parsing. kNoInterfaceIndex is the largest 32-bit value, 4294967295,
    // which is why that number written as a suffix equals having none.
    uint32 index;
  };
  const Case cases[] = {
      {"192.168.0.1", true, V4(192, 168, 0, 1), 0, kNoInterfaceIndex},           // plain form
      {"::ffff:10.0.0.1", true, kMapped | V4(10, 0, 0, 1), 0, kNoInterfaceIndex},  // mapped form
      {"::1", true, 1, 0, kNoInterfaceIndex},
      {"fe80::1@4", true, 1, 0xFE80000000000000ull, 4},
      {"ff12::bead:cede:deed:feed", true, 0xbeadcededeedfeedull, 0xFF12000000000000ull, kNoInterfaceIndex},
      {"10.0.0.1@7", true, V4(10, 0, 0, 1), 0, kNoInterfaceIndex},  // "@" means nothing for IPv4 text
      {"fe80::1@--3", true, 1, 0xFE80000000000000ull, 3},           // two signs cancel out
      {"1.2.3.", false, 0, 0, 0},
      {"256.1.1.1", false, 0, 0, 0},
      {"1.2.3.4.5", false, 0, 0, 0},
      {"hello", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {"fe80::1::2", false, 0, 0, 0},
      {"::1@4294967297", false, 0, 0, 0},  // an index past 32 bits would wrap to 1
      {"fe80::1@-4294967296", false, 0, 0, 0},
      {"::1@4294967295", true, 1, 0, kNoInterfaceIndex},  // the largest index: none
      // An index that is not a plain decimal number names no interface: none of these may be
      // taken quietly as no interface, as 0 or as the number before the text.
      {"::1@-1", false, 0, 0, 0},
      {"fe80::1@-3", false, 0, 0, 0},
      {"::1@lo", false, 0, 0, 0},
      {"::1@4x", false, 0, 0, 0},
      {"::1@+4", false, 0, 0, 0},
      {"::1@", false, 0, 0, 0},
      {"10.0.0.1@eth0", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // All three parts are nonzero and unlike any row's result, so a parser that cleared or half
    // filled the address before refusing the text would be caught.
    const IPAddress before(0x1234, 0x5678, 9);
    IPAddress a = before;
    const status_t ret = a.SetFromString(c.text);
    if (!c.ok) {
      EXPECT_EQ(ret, kBadArgument);
      EXPECT_EQ(a, before);  // unchanged on refusal
      // ParseIPAddress returns no status, so a refusal shows only as the invalid address.
      EXPECT_EQ(ParseIPAddress(c.text), kInvalidIPAddress);
      // The zeros in a refused row are fillers and must not be compared.
      continue;
    }
    EXPECT_TRUE(ret.IsOK());
    EXPECT_EQ(a, IPAddress(c.low, c.high, c.index));
    EXPECT_EQ(ParseIPAddress(c.text), IPAddress(c.low, c.high, c.index));
  }
}

// A suffix of 0 is accepted but writes no index, so the result depends on what the address held
// before. That is why this case stands outside the table.
TEST(IPAddressTest, ZeroIndexSuffixKeepsTheIndexAndNoSuffixClearsIt) {
  IPAddress a(0, 0, 9);
  ASSERT_TRUE(a.SetFromString("fe80::2@0").IsOK());
  EXPECT_EQ(a.GetInterfaceIndex(), 9u);
  // The index is still 9 here, so finding none afterwards proves that text without a suffix clears
  // it.
  ASSERT_TRUE(a.SetFromString("fe80::2").IsOK());
  EXPECT_EQ(a.GetInterfaceIndex(), kNoInterfaceIndex);
}

// IsDottedQuad judges the shape of the text and is not the parser: "1.2.3." passes here although
// SetFromString refuses it. ResolveHostName's handling of that same text is checked further down.
TEST(IPAddressTest, DottedQuadTest) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {{"1.2.3.4", true},    {"255.255.255.255", true}, {"1.2.3.", true},  // parser refuses it
                        {"256.1.1.1", false}, {".1.2.3", false},         {"1..2.3", false}, {"1.2.3.4.", false},
                        {"1.2.3", false},     {"1.2.3.4a", false},       {"0001.2.3.4", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(IsDottedQuad(c.text), c.expected) << c.text;
  EXPECT_FALSE(IsDottedQuad(nullptr));
}

TEST(IPAddressTest, AddressTests) {
  struct Case {
    const char* text;
    bool valid, ipv4, loopback, multicast;
  };
  const Case cases[] = {
      {"::", false, false, false, false},
      {"::1", true, false, true, false},
      {"::2", true, true, false, false},
      {"127.0.0.1", true, true, true, false},
      {"127.0.0.2", true, true, false, false},
      {"::ffff:127.0.0.1", true, true, false, false},
      {"fe80::1", true, false, true, false},
      {"fe80::1@5", true, false, true, false},  // the index plays no part
      {"ff02::1", true, false, false, true},
      {"ff12::bead:cede:deed:feed", true, false, false, true},
      {"224.0.0.0", true, true, false, true},
      {"239.255.255.255", true, true, false, true},
      {"240.0.0.0", true, true, false, false},
      {"223.255.255.255", true, true, false, false},
      {"::ffff:224.0.0.1", true, true, false, true},
      {"2001:db8::1", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const IPAddress a = ParseIPAddress(c.text);
    EXPECT_EQ(a.IsValid(), c.valid);
    EXPECT_EQ(a.IsIPv4(), c.ipv4);
    EXPECT_EQ(a.IsLoopback(), c.loopback);
    EXPECT_EQ(a.IsMulticast(), c.multicast);
  }
}

TEST(IPAddressTest, FormatTable) {
  struct Case {
    IPAddress address;
    // Changes the text of IPv4 addresses only; "::1" and "fe80::1@4" keep their IPv6 form even
    // when it is true.
    bool ipv4Style;
    const char* expected;
  };
  const Case cases[] = {
      {IPAddress(V4(192, 168, 1, 5), 0), true, "192.168.1.5"},
      {IPAddress(V4(192, 168, 1, 5), 0), false, "::192.168.1.5"},
      {IPAddress(kMapped | V4(10, 0, 0, 1), 0), true, "10.0.0.1"},
      {IPAddress(kMapped | V4(10, 0, 0, 1), 0), false, "::ffff:10.0.0.1"},
      {IPAddress(V4(10, 0, 0, 5), 0, 11), true, "10.0.0.5"},  // no index in dotted form
      {IPAddress(V4(10, 0, 0, 5), 0, 11), false, "::10.0.0.5@11"},
      {kLocalhostIPv6Address, true, "::1"},
      {IPAddress(1, 0xFE80000000000000ull, 4), true, "fe80::1@4"},
      {kInvalidIPAddress, true, "::"},
  };
  for (const Case& c : cases) {
    // The free function and the method must give the same text, so both are held to the one
    // expected string.
    EXPECT_STREQ(FormatIPAddress(c.address, c.ipv4Style).GetChars(), c.expected);
    EXPECT_STREQ(c.address.ToString(c.ipv4Style).GetChars(), c.expected);
  }
}

// Two kinds of refusal return the same kBadArgument but leave different endpoints. A bad port
// changes nothing, while a bad host stores the invalid address together with the port that was
// read.
TEST(IPAddressAndPortTest, EndpointParseAndPrintTable) {
  struct Case {
    const char* text;
    uint16 defaultPort;
    status_t status;
    const char* address;  // expected address text (ParseIPAddress form)
    uint32 index;
    uint16 port;
    const char* printed;      // ToString()
    const char* printedIPv4;  // ToString(true, true)
  };
  // A refused port leaves the endpoint as it was: fe80::9 port 3 here.
  const Case cases[] = {
      {"[fe80::1@4]:9999", 1, kOK, "fe80::1", 4, 9999, "[fe80::1@4]:9999", "[fe80::1@4]:9999"},
      {"192.168.1.5:80", 1, kOK, "192.168.1.5", kNoInterfaceIndex, 80, "[::192.168.1.5]:80", "192.168.1.5:80"},
      {"fe80::1", 7, kOK, "fe80::1", kNoInterfaceIndex, 7, "[fe80::1]:7", "[fe80::1]:7"},
      {"[::1]", 5, kOK, "::1", kNoInterfaceIndex, 5, "[::1]:5", "[::1]:5"},
      {"[::1]x:80", 5, kOK, "::1", kNoInterfaceIndex, 80, "[::1]:80", "[::1]:80"},
      {"[::1]:x", 5, kOK, "::1", kNoInterfaceIndex, 5, "[::1]:5", "[::1]:5"},
      {"10.0.0.1:0", 9, kOK, "10.0.0.1", kNoInterfaceIndex, 0, "::10.0.0.1", "10.0.0.1"},  // port 0 never shown
      {"1.2.3.4:65535", 9, kOK, "1.2.3.4", kNoInterfaceIndex, 65535, "[::1.2.3.4]:65535", "1.2.3.4:65535"},
      {"1.2.3.4:65537", 9, kBadArgument, "fe80::9", kNoInterfaceIndex, 3, "[fe80::9]:3", "[fe80::9]:3"},
      {"10.0.0.1:70000", 9, kBadArgument, "fe80::9", kNoInterfaceIndex, 3, "[fe80::9]:3", "[fe80::9]:3"},
      {"[::1]:4294967297", 9, kBadArgument, "fe80::9", kNoInterfaceIndex, 3, "[fe80::9]:3", "[fe80::9]:3"},
      {"[::1]:-5", 9, kBadArgument, "fe80::9", kNoInterfaceIndex, 3, "[fe80::9]:3", "[fe80::9]:3"},  // no default
      // A port is decimal digits and nothing more: neither 5 nor 0 is meant here.
      {"[::1]:5x", 9, kBadArgument, "fe80::9", kNoInterfaceIndex, 3, "[fe80::9]:3", "[fe80::9]:3"},
      {"[::1]:0x10", 9, kBadArgument, "fe80::9", kNoInterfaceIndex, 3, "[fe80::9]:3", "[fe80::9]:3"},
      {"10.0.0.1:80 ", 9, kBadArgument, "fe80::9", kNoInterfaceIndex, 3, "[fe80::9]:3", "[fe80::9]:3"},
      {"[::1@lo]:80", 9, kBadArgument, "::", kNoInterfaceIndex, 80, "[::]:80", "[::]:80"},  // host refused
      {"[::1]:+5", 9, kBadArgument, "fe80::9", kNoInterfaceIndex, 3, "[fe80::9]:3", "[fe80::9]:3"},
      {"10.0.0.1:-5", 9, kBadArgument, "fe80::9", kNoInterfaceIndex, 3, "[fe80::9]:3", "[fe80::9]:3"},
      {"[::1@4294967297]:80", 9, kBadArgument, "::", kNoInterfaceIndex, 80, "[::]:80", "[::]:80"},  // host refused
      {"bad.host.text:80", 9, kBadArgument, "::", kNoInterfaceIndex, 80, "[::]:80", "[::]:80"},  // port kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Port 3 is neither a row's default nor a port in its text, so an endpoint left alone can be
    // told from one given the default.
    IPAddressAndPort ep(ParseIPAddress("fe80::9"), 3);
    // The false forbids name lookups, so "bad.host.text" is refused without asking a resolver.
    EXPECT_EQ(ep.SetFromString(c.text, c.defaultPort, false), c.status);
    IPAddress expected = ParseIPAddress(c.address);
    // The address column carries no suffix; the index is set apart from it. For "[fe80::1@4]:9999"
    // that means fe80::1 first, then 4.
    expected.SetInterfaceIndex(c.index);
    EXPECT_EQ(ep.GetIPAddress(), expected);
    EXPECT_EQ(ep.GetPort(), c.port);
    EXPECT_STREQ(ep.ToString().GetChars(), c.printed);
    EXPECT_STREQ(ep.ToString(true, true).GetChars(), c.printedIPv4);
  }
  // With false the port is left out, and the brackets go with it.
  EXPECT_STREQ(IPAddressAndPort(kLocalhostIPv6Address, 80).ToString(false).GetChars(), "::1");
}

TEST(IPAddressAndPortTest, ByteFormRoundTripAndRefusals) {
  const IPAddressAndPort endpoints[] = {
      IPAddressAndPort(),
      IPAddressAndPort(ParseIPAddress("fe80::1@4"), 9999),
      IPAddressAndPort(IPAddress(0x0102030405060708ull, 0x1112131415161718ull, kNoInterfaceIndex), 0xABCD),
  };
  for (const IPAddressAndPort& ep : endpoints) {
    // Eight spare bytes make 30 in all, enough to show a write past the 22 and to serve as the
    // longer input below.
    uint8 bytes[IPAddressAndPort::kFlattenedSize + 8];
    memset(bytes, 0xEE, sizeof(bytes));
    ep.Flatten(bytes);
    EXPECT_EQ(bytes[IPAddressAndPort::kFlattenedSize], 0xEE);  // exactly 22 bytes written
    // Starts from values found in none of the endpoints, so a field that Unflatten skipped would
    // make the comparison fail.
    IPAddressAndPort back(IPAddress(5, 5, 5), 5);
    ASSERT_TRUE(back.Unflatten(bytes, IPAddressAndPort::kFlattenedSize).IsOK());
    EXPECT_EQ(back, ep);
    IPAddressAndPort fromLonger;
    ASSERT_TRUE(fromLonger.Unflatten(bytes, 30).IsOK());  // only the first 22 count
    EXPECT_EQ(fromLonger, ep);
  }

  // The layout itself: little-endian low half, high half, interface index, port.
  uint8 bytes[IPAddressAndPort::kFlattenedSize];
  // In this endpoint the bytes of each half all differ, so a swapped half or a reversed byte order
  // cannot pass. Port 0xABCD comes out as CD AB, not in network order.
  endpoints[2].Flatten(bytes);
  const uint8 expected[IPAddressAndPort::kFlattenedSize] = {8,    7,    6,    5,    4,    3,    2,    1,
                                                            0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11,
                                                            0xFF, 0xFF, 0xFF, 0xFF, 0xCD, 0xAB};
  EXPECT_EQ(memcmp(bytes, expected, sizeof(bytes)), 0);

  IPAddressAndPort unchanged(kLocalhostIPv6Address, 42);
  // One byte short of the 22 is refused, and the endpoint must keep its old address and port.
  EXPECT_EQ(unchanged.Unflatten(bytes, 21), kBadData);
  EXPECT_EQ(unchanged, IPAddressAndPort(kLocalhostIPv6Address, 42));
  EXPECT_EQ(IPAddressAndPort::kTypeCode, FourCC("IPaP"));
}

// Each field is hashed by itself with seed 0 over its little-endian bytes, and the port is added
// unhashed. Port 81 in place of 80 therefore moves the sum by exactly one.
TEST(IPAddressAndPortTest, HashIsTheSumOfTheFieldHashesPlusThePort) {
  const IPAddressAndPort ep(IPAddress(0x0102030405060708ull, 0x1112131415161718ull, 3), 80);
  const uint8 index[4] = {3, 0, 0, 0};
  const uint8 low[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  const uint8 high[8] = {0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11};
  EXPECT_EQ(HashCodeOf(ep), MurmurHash2(index, 4, 0) + MurmurHash2(low, 8, 0) + MurmurHash2(high, 8, 0) + 80u);
  EXPECT_NE(HashCodeOf(ep), HashCodeOf(IPAddressAndPort(ep.GetIPAddress(), 81)));
}

TEST(IPAddressTest, SocketAddressConversions) {
  sockaddr_in6 sa;
  memset(&sa, 0, sizeof(sa));
  // Set before the conversion to show that SocketAddressFromIPAddress leaves the port alone.
  sa.sin6_port = htons(1234);
  SocketAddressFromIPAddress(sa, ParseIPAddress("10.1.2.3"));  // plain IPv4 goes out mapped
  const uint8 mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 10, 1, 2, 3};
  EXPECT_EQ(sa.sin6_family, AF_INET6);
  EXPECT_EQ(memcmp(&sa.sin6_addr, mapped, 16), 0);
  // No interface becomes scope 0, the socket API's value for none, rather than 4294967295.
  EXPECT_EQ(sa.sin6_scope_id, 0u);
  EXPECT_EQ(ntohs(sa.sin6_port), 1234);  // the port is the caller's

  IPAddress back;
  IPAddressFromSocketAddress(reinterpret_cast<const sockaddr*>(&sa), back);
  EXPECT_EQ(back, ParseIPAddress("10.1.2.3"));  // IPv4 peers come back plain

  // Reuses the structure that held the mapped IPv4 address, so old address bytes or the old scope
  // would show up in the round trip.
  SocketAddressFromIPAddress(sa, ParseIPAddress("fe80::1@7"));
  EXPECT_EQ(sa.sin6_scope_id, 7u);
  IPAddressFromSocketAddress(reinterpret_cast<const sockaddr*>(&sa), back);
  EXPECT_EQ(back, ParseIPAddress("fe80::1@7"));

  sockaddr_in sin;
  memset(&sin, 0, sizeof(sin));
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(0x7F000001);
  IPAddressFromSocketAddress(reinterpret_cast<const sockaddr*>(&sin), back);
  EXPECT_EQ(back, kLocalhostIPv4Address);

  sockaddr other;
  memset(&other, 0, sizeof(other));
  // A family that is neither IPv4 nor IPv6 leaves the result as it was, and no error is returned.
  other.sa_family = AF_UNIX;
  IPAddress untouched(1, 2, 3);
  IPAddressFromSocketAddress(&other, untouched);
  EXPECT_EQ(untouched, IPAddress(1, 2, 3));
}

// Answers one exact name with one fixed address and leaves the result alone for others. It keeps
// the name's pointer, not a copy, so the text must outlive it; the tests pass literals. Calls are
// counted before the name is compared, so a miss counts too.
class FixedResolver : public IHostNameResolver {
 public:
  FixedResolver(const char* name, IPAddress answer) : mName(name), mAnswer(answer) {}
  status_t ResolveName(const char* name, IPAddress& result) override {
    mCalls++;
    if (strcmp(name, mName) != 0) return kDataNotFound;
    result = mAnswer;
    return kOK;
  }
  const char* mName;
  IPAddress mAnswer;
  int mCalls = 0;
};

TEST(ResolveHostNameTest, LiteralsAreReadWithoutLookup) {
  FixedResolver spy("unused.name", kLocalhostIPv6Address);
  ASSERT_TRUE(PutHostNameResolver(&spy, 0).IsOK());
  EXPECT_EQ(ResolveHostName("::1"), kLocalhostIPv6Address);
  EXPECT_EQ(ResolveHostName("10.0.0.1"), ParseIPAddress("10.0.0.1"));  // plain, as parsed
  EXPECT_EQ(ResolveHostName("fe80::1@4"), ParseIPAddress("fe80::1@4"));
  // The text has a dotted quad's shape, so it is not tried as a host name after parsing fails; the
  // zero calls below confirm it.
  EXPECT_EQ(ResolveHostName("1.2.3."), kInvalidIPAddress);  // a dotted quad that does not parse
  EXPECT_EQ(spy.mCalls, 0);
  // The resolver lives on this test's stack, so it has to leave the list before the test returns.
  // The second removal shows that an unregistered one is reported as kDataNotFound.
  EXPECT_TRUE(RemoveHostNameResolver(&spy).IsOK());
  EXPECT_EQ(RemoveHostNameResolver(&spy), kDataNotFound);
}

TEST(ResolveHostNameTest, RegisteredResolversGoFirstByPriority) {
  FixedResolver low("box.test", ParseIPAddress("fe80::2"));
  FixedResolver high("box.test", ParseIPAddress("fe80::3"));
  // The lower priority is registered first and the higher second, and the higher must answer.
  ASSERT_TRUE(PutHostNameResolver(&low, 1).IsOK());
  ASSERT_TRUE(PutHostNameResolver(&high, 5).IsOK());
  EXPECT_EQ(ResolveHostName("box.test"), ParseIPAddress("fe80::3"));
  // The first resolver to answer ends the search, so the lower one is not asked at all.
  EXPECT_EQ(low.mCalls, 0);
  ASSERT_TRUE(RemoveHostNameResolver(&high).IsOK());
  EXPECT_EQ(ResolveHostName("box.test"), ParseIPAddress("fe80::2"));

  IPAddressAndPort ep;
  EXPECT_TRUE(ep.SetFromString("box.test:80", 1, true).IsOK());
  EXPECT_EQ(ep, IPAddressAndPort(ParseIPAddress("fe80::2"), 80));
  // The endpoint holds fe80::2 from the call before, so this also shows that a refused host
  // overwrites the old address.
  EXPECT_EQ(ep.SetFromString("box.test:80", 1, false), kBadArgument);  // no lookups: the invalid address, the port kept
  EXPECT_EQ(ep, IPAddressAndPort(kInvalidIPAddress, 80));
  ASSERT_TRUE(RemoveHostNameResolver(&low).IsOK());
}

TEST(ResolveHostNameTest, SystemResolverAnswersLocalhostInMappedForm) {
  // Only a name the hosts file answers: any other lookup could send a query off the machine.
  const IPAddress local = ResolveHostName("localhost");
  EXPECT_TRUE(local == kLocalhostIPv6Address || local == IPAddress(kMapped | V4(127, 0, 0, 1), 0))
      << local.ToString(false).GetChars();
  EXPECT_EQ(ResolveHostName(nullptr), kInvalidIPAddress);
}

}  // namespace
