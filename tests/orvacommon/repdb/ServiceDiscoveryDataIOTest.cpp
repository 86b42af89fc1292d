// The lookup of a system by name: reading answers, the growing query gaps, the rule for a server on
// this computer, and whole lookups against a responder on a loopback address (queries go to a
// unicast loopback endpoint, never to a multicast group, so nothing leaves the machine).
#include <gtest/gtest.h>

#include <memory>

#include "LookupTestSupport.h"
#include "support/ScopedSettingsFolder.h"
#include "system/SetupSystem.h"

using namespace lookuptest;
using orvacommon::ServiceDiscoveryDataIO;

namespace {

// 127.0.0.2 is a loopback address that IPAddress::IsLoopback does not count as one (only
// 127.0.0.1 is), so it can stand for a system on another computer or for one of this computer's
// own non-loopback addresses.
const IPAddress kSystemAddress = ParseIPAddress("127.0.0.2");

TEST(ServiceDiscoveryDataIO, AnAnswerCountsOnlyWithTheQuerysTagAndGivesThePortOfItsKey) {
  constexpr uint64 kTag = 0x1122334455667788ull;
  const IPAddress source = ParseIPAddress("fe80::5@3");
  struct Case {
    const char* what;
    bool hasTag;
    int64 tag;
    bool hasKey;
    int32 key;
    uint16 expectedPort;  // 0: no server
    uint32 expectedKey;
  };
  const Case cases[] = {
      {"index 2 in the third byte", true, int64(kTag), true, 0x00020000, 38002 + 200, 0x00020000},
      {"index 0", true, int64(kTag), true, 0, 38002, 0},
      {"no key means index 0", true, int64(kTag), false, 0, 38002, 0},
      {"a lowest byte set is index 255", true, int64(kTag), true, 0x00020001, 38002 + 25500, 0x00020001},
      {"other bytes do not count", true, int64(kTag), true, 0x7F030000, 38002 + 300, 0x7F030000},
      {"another tag", true, int64(kTag + 1), true, 0x00020000, 0, 0},
      {"no tag", false, 0, true, 0x00020000, 0, 0},
  };
  for (const Case& c : cases) {
    MessageRef answer = GetMessageFromPool(FourCC("rrdb"));
    if (c.hasTag) (void)answer()->AddInt64(orvacommon::kServiceDiscoveryTagField, c.tag);
    if (c.hasKey) (void)answer()->AddInt32(orvacommon::kServiceDiscoveryPortKeyField, c.key);
    uint32 key = 0xDEAD;
    const IPAddressAndPort server = ServiceDiscoveryDataIO::ParsePongMessage(*answer(), kTag, source, 38002, key);
    EXPECT_EQ(server.GetPort(), c.expectedPort) << c.what;
    EXPECT_EQ(key, c.expectedKey) << c.what;
    EXPECT_EQ(server.GetIPAddress(), c.expectedPort ? source : IPAddress()) << c.what << ": the source with its interface";
  }
}

TEST(ServiceDiscoveryDataIO, EachQueryGapGrowsBy100To199MillisecondsUpTo2Seconds) {
  struct Case {
    uint64 interval;
    uint32 random;
    uint64 expected;
  };
  const Case cases[] = {
      {500000, 0, 600000},        {500000, 99, 699000},        {500000, 12345, 645000},
      {1750000, 99, 1949000},     {1950000, 60, 2000000},      {2000000, 0, 2000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ServiceDiscoveryDataIO::GetNextPingInterval(c.interval, c.random), c.expected)
        << c.interval << " + r=" << c.random;
}

TEST(ServiceDiscoveryDataIO, AServerAtOneOfThisComputersOwnAddressesIsReachedAtLoopback) {
  Queue<IPAddress> own;
  (void)own.AddTail(ParseIPAddress("fe80::5@3"));
  (void)own.AddTail(ParseIPAddress("192.168.1.20"));
  (void)own.AddTail(zorbel::kLocalhostIPv6Address);
  struct Case {
    const char* server;
    const char* expected;
  };
  const Case cases[] = {
      {"fe80::5@3", "::1"},               // own address on its own interface
      {"192.168.1.20", "::1"},            // own IPv4 address
      {"fe80::5@4", "fe80::5@4"},         // the same bits on another interface is another host
      {"fe80::6@3", "fe80::6@3"},         // another host on the link
      {"::1", "::1"},                     // loopback stays as it is
  };
  for (const Case& c : cases)
    EXPECT_EQ(ServiceDiscoveryDataIO::ApplyLocalServerRule(ParseIPAddress(c.server), own),
              ParseIPAddress(c.expected))
        << c.server;
}

/** A responder that answers every query with its tag and the given port key (or none). */
LookupResponder::Answer Echo(int64 tagOffset, const int32* optKey) {
  return [tagOffset, optKey](const Message& q) {
    return std::vector<std::string>{LookupResponder::TaggedAnswer(q, tagOffset, optKey)};
  };
}

TEST(ServiceDiscoveryDataIO, TheFirstAnswerWithTheTagLeadsToATCPConnectionAtThePortOfItsKey) {
  static const int32 kKey = 0x00020000;
  // Not a Message, then an answer with another tag, then the right one: only the last counts.
  LookupResponder system(kSystemAddress, [](const Message& q) {
    return std::vector<std::string>{"garbage", LookupResponder::TaggedAnswer(q, 7, &kKey),
                                    LookupResponder::TaggedAnswer(q, 0, &kKey)};
  });
  Listener server(kSystemAddress);
  ASSERT_TRUE(system.IsOpen() && server.socket());
  FixedNetwork network;
  network.destinations = {system.GetEndpoint()};

  Ref<LookupSession> session;
  const uint16 basePort = uint16(server.port - 200);
  EXPECT_EQ(RunLookup("Stage", basePort, network, &session),
            "connected " + std::string(IPAddressAndPort(kSystemAddress, server.port).ToString().GetChars()));
  EXPECT_EQ(system.GetQueryTimes().size(), 1u) << "pinging stops once an answer is taken";
  EXPECT_EQ(session()->lookup()->GetPortKey(), uint32(kKey));
  EXPECT_FALSE(session()->IsReconnectOverTCP()) << "a reconnect must look the system up again";
  EXPECT_EQ(session()->GetConnectDestination(), IPAddressAndPort(kSystemAddress, server.port));
}

TEST(ServiceDiscoveryDataIO, TheQueryCarriesTheTagAndTheName) {
  std::mutex mutex;
  std::string name;
  int64 tag = 0;
  uint32 what = 0;
  LookupResponder system(kSystemAddress, [&](const Message& q) {
    std::lock_guard<std::mutex> lock(mutex);
    what = q.What();
    name = q.GetString(orvacommon::kServiceDiscoverySystemNameField).GetChars();
    (void)q.FindInt64(orvacommon::kServiceDiscoveryTagField, tag);
    return std::vector<std::string>{LookupResponder::TaggedAnswer(q, 0, nullptr)};
  });
  Listener server(kSystemAddress);
  ASSERT_TRUE(system.IsOpen() && server.socket());
  FixedNetwork network;
  network.destinations = {system.GetEndpoint()};

  Ref<LookupSession> session;
  EXPECT_EQ(RunLookup("Stage Left", server.port, network, &session).substr(0, 9), "connected")
      << "a missing key is index 0: the session's own port";
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(what, FourCC("!Pc9"));
  EXPECT_EQ(name, "Stage Left");
  EXPECT_EQ(uint64(tag), session()->lookup()->GetQueryTag());
  EXPECT_EQ(session()->lookup()->GetPortKey(), 0u);
}

// The gaps of the schedule are the unit's (EachQueryGapGrows... above); when the thread runs each
// query is its business (a busy machine sends some late, and then fewer), so what holds is the
// failure not before the deadline and no more queries than the gaps leave room for.
TEST(ServiceDiscoveryDataIO, WithoutAMatchingAnswerItQueriesAtMostFourTimesAndFailsAtTheDeadline) {
  struct Case {
    const char* what;
    LookupResponder::Answer answer;
  };
  static const int32 kKey = 0;
  const Case cases[] = {
      {"no answer", [](const Message&) { return std::vector<std::string>(); }},
      {"answers with another tag", Echo(1, &kKey)},
  };
  for (const Case& c : cases) {
    LookupResponder system(kSystemAddress, c.answer);
    ASSERT_TRUE(system.IsOpen());
    FixedNetwork network;
    network.destinations = {system.GetEndpoint()};

    const uint64 start = GetRunTimeMicros();
    Ref<LookupSession> session;
    EXPECT_EQ(RunLookup("Stage", 38002, network, &session), "failed") << c.what;
    EXPECT_GE(session()->endedAt - start, ServiceDiscoveryDataIO::kDeadlineMicros) << c.what;
    // At 0, then at least 0.5, 0.6 and 0.7 s apart: four before the deadline at most.
    const std::vector<uint64> queries = system.GetQueryTimes();
    EXPECT_GE(queries.size(), 1u) << c.what;
    EXPECT_LE(queries.size(), 4u) << c.what;
  }
}

TEST(ServiceDiscoveryDataIO, AnAnswerFromThisComputerIsCalledAtLoopbackUnlessTheTicketMarkerSaysOtherwise) {
  static const int32 kKey = 0;
  struct Case {
    const char* what;
    bool ownAddress;
    bool marker;
    IPAddress expected;
  };
  const Case cases[] = {
      {"own address", true, false, zorbel::kLocalhostIPv6Address},
      {"own address, rule switched off", true, true, kSystemAddress},
      {"another computer", false, false, kSystemAddress},
  };
  for (const Case& c : cases) {
    testsupport::ScopedSettingsFolder settings;
    if (c.marker) settings.Write("disable_fogbugz_10853", "");
    LookupResponder system(kSystemAddress, Echo(0, &kKey));
    // Both listen on the same port number, so the connected address tells which was called. The
    // port the system's address gets may be in use on ::1 (an earlier case's connection that is
    // still closing): then another one is tried.
    std::unique_ptr<Listener> atSystemHolder;
    ConstSocketRef atLoopback;
    for (int attempt = 0; (attempt < 20) && !atLoopback(); attempt++) {
      atSystemHolder.reset(new Listener(kSystemAddress));
      if (atSystemHolder->socket())
        atLoopback = CreateAcceptingSocket(atSystemHolder->port, 20, nullptr, &zorbel::kLocalhostIPv6Address);
    }
    const Listener& atSystem = *atSystemHolder;
    ASSERT_TRUE(system.IsOpen() && atSystem.socket());
    ASSERT_TRUE(atLoopback()) << "no port was free on both addresses";
    FixedNetwork network;
    network.destinations = {system.GetEndpoint()};
    if (c.ownAddress) network.localAddresses = {ParseIPAddress("fe80::9@1"), kSystemAddress};

    EXPECT_EQ(RunLookup("Stage", atSystem.port, network),
              "connected " + std::string(IPAddressAndPort(c.expected, atSystem.port).ToString().GetChars()))
        << c.what;
  }
}

TEST(ServiceDiscoveryDataIO, WithNothingToQueryTheNextReadFailsAtOnce) {
  FixedNetwork nowhere;
  const uint64 start = GetRunTimeMicros();
  EXPECT_EQ(RunLookup("Stage", 38002, nowhere), "failed");
  // Failing at the deadline would take all of it; failing at once takes far less on any machine.
  EXPECT_LT(GetRunTimeMicros() - start, ServiceDiscoveryDataIO::kDeadlineMicros) << "no reason to wait for the deadline";
}

TEST(ServiceDiscoveryDataIO, DestroyingItDuringTheLookupStopsTheThreadAtOnce) {
  LookupResponder silent(kSystemAddress, [](const Message&) { return std::vector<std::string>(); });
  ASSERT_TRUE(silent.IsOpen());
  FixedNetwork network;
  network.destinations = {silent.GetEndpoint()};

  const uint64 created = GetRunTimeMicros();
  Ref<ServiceDiscoveryDataIO> lookup(new ServiceDiscoveryDataIO("Stage", 38002, nullptr, &network));
  char buffer[16];
  EXPECT_EQ(lookup()->Read(buffer, sizeof(buffer)), 0) << "nothing to read while the lookup runs";
  EXPECT_EQ(lookup()->Write(buffer, sizeof(buffer)), 0);
  EXPECT_EQ(GetSocketDescriptor(lookup()->GetWriteSelectSocket()), -1) << "no writing before the connection";
  EXPECT_TRUE(lookup()->IsDiscoveryPending());

  // Woken by the shutdown, the thread sends nothing more; left to run until its deadline it would
  // go on querying. Its schedule (at 0, then gaps of at least 0.5, 0.6 and 0.7 s) bounds what it
  // may have sent before the shutdown, however late this thread got there.
  const uint64 sinceCreated = GetRunTimeMicros() - created;
  lookup.Reset();
  const size_t allowed = 1 + (sinceCreated >= 500000) + (sinceCreated >= 1100000) + (sinceCreated >= 1800000);
  EXPECT_LE(silent.GetQueryTimes().size(), allowed) << "the thread was not woken by the shutdown";

  Ref<ServiceDiscoveryDataIO> shut(new ServiceDiscoveryDataIO("Stage", 38002, nullptr, &network));
  shut()->Shutdown();
  EXPECT_EQ(shut()->Read(buffer, sizeof(buffer)), -1);
  EXPECT_EQ(shut()->Write(buffer, sizeof(buffer)), -1);
  EXPECT_FALSE(shut()->IsDiscoveryPending());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  zorbel::CompleteSetupSystem setup;
  return RUN_ALL_TESTS();
}
