// The UDP multicast gateway: the decoding of meter values by category and location, the registry
// of shared gateways, subscriptions and the streams they join (through a socket provider that only
// counts its socket objects), one-shot requests, the clock and the panic state.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "GatewayTestSupport.h"
#include "controlpoints/gateways/UDPMulticastUpdateGateway.h"
#include "orvacommon/mcast/MeterTestSupport.h"
#include "zorbel/message/LogCapture.h"

using namespace orvacommon;
using gwtest::FakeClock;
using gwtest::List;
using gwtest::RecordingSubscriber;
using metertest::Bytes;
using metertest::CountedSocketObject;
using metertest::FakeSocketProvider;
using metertest::Header;
using metertest::Location;
using metertest::Packet;
using metertest::Received;
using zorbel::IPAddress;
using zorbel::IPAddressAndPort;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

// TestGeometry uses this key by default and Deliver stamps it on each packet header, so the two
// must stay equal for the fixture's packets to belong to its gateway.
constexpr uint32 kSystemKey = 0x5A6B;
constexpr uint8 kLevelStream = 2;     // Input Meter 0..7, role 0, the first six values carried
constexpr uint8 kDynamicsStream = 7;  // Input Dynamics Meter 0..3, role 3
// The level block spans eight meters but its location carries six values, which leaves Meter 6 and
// Meter 7 subscribable without ever getting a value. Several tests use Meter 7 as the address that
// stays silent.
constexpr uint16 kCarriedLevels = 6;
const IPAddressAndPort kSender(IPAddress(0x11, 0xFE80000000000000ull, 3), 40000);
const IPAddressAndPort kTarget(IPAddress(0x300, 0xFF12000000000000ull, 3), 30000);

// The index is the third token of the address, which is why a test can recover it with
// GetToken(2).
ControlPointAddress Meter(uint16 i) { return ControlPointAddress(CPK_Input, CPK_Meter, i); }
// Dynamics stands as the second token here, and that position makes a level byte decode on the
// gain-reduction style scale (133 gives 6) instead of the plain one (133 gives -85).
ControlPointAddress DynamicsMeter(uint16 i) { return ControlPointAddress(CPK_Input, CPK_Dynamics, CPK_Meter, i); }

BlockAddressSet Block(const ControlPointAddress& first, const ControlPointAddress& last) {
  BlockAddressSet b;
  b.SetCorners(first, last);
  return b;
}

// Each call builds a fresh but equal geometry, which the registry and detach tests rely on when
// they compare by value. The level values start at packet byte 22 with one byte each, so Meter 3
// reads byte 25; DynamicsMeter 2 reads byte 24 of its own stream. The checks are EXPECT because a
// fatal gtest assertion cannot be used in a function that returns a value.
MeterGeometry TestGeometry(uint32 systemKey = kSystemKey) {
  MeterGeometry g;
  g.SetMulticastTarget(kTarget);
  g.SetSystemKey(systemKey);
  EXPECT_EQ(g.PutMeterDataLocation(Block(Meter(0), Meter(7)), Location(kLevelStream, 0, 22, kCarriedLevels, 1)),
            zorbel::kOK);
  EXPECT_EQ(g.PutMeterDataLocation(Block(DynamicsMeter(0), DynamicsMeter(3)), Location(kDynamicsStream, 3, 22, 4, 1)),
            zorbel::kOK);
  return g;
}

/** A gateway that answers requests for the subscribers registered with it, and keeps the replies. */
class ReplyGateway : public gwtest::RecordingGateway {
 public:
  struct Reply {
    std::string key;
    // False when the reply came without an address set or a value set. It separates that case from
    // a reply whose sets are present but empty.
    bool hasSets;
    std::vector<ControlPointAddress> addresses;
    std::vector<ControlPointValue> values;
  };
  // The batch-ending flag is ignored, since only membership matters here: a request's reply is
  // meant for a subscriber that its own gateway reports as registered.
  void RegisterSubscriber(IControlPointValueSubscriber* s, bool) override { registered.insert(s); }
  void UnregisterSubscriber(IControlPointValueSubscriber* s) override { registered.erase(s); }
  bool IsSubscriberRegistered(const IControlPointValueSubscriber* s) const override { return registered.count(s) > 0; }
  void DeliverRequestedControlPointValues(const zorbel::String& key, const ConstControlPointAddressSetRef& a,
                                          const ConstControlPointValueSetRef& v) override {
    // The sets are copied into plain vectors during the call, so a test can compare them after the
    // request and its sets are gone. Both pointers are checked before either is walked.
    Reply r{key.GetChars(), a() && v(), {}, {}};
    if (r.hasSets) {
      r.addresses = gwtest::Walk(*a());
      // The values are walked by the number of addresses, which keeps value i paired with address
      // i.
      r.values = gwtest::WalkValues(*v(), r.addresses.size());
    }
    replies.push_back(r);
  }
  std::set<const IControlPointValueSubscriber*> registered;
  std::vector<Reply> replies;
};

// Every test starts with a gateway on the test geometry and no sockets. The socket count is a
// static shared by all tests, so the constructor sets it back to zero.
class UDPGatewayTest : public ::testing::Test {
 protected:
  UDPGatewayTest() : gateway(new UDPMulticastUpdateGateway(TestGeometry(), &provider)) { CountedSocketObject::Alive() = 0; }
  // Lets the gateway go first, while the provider it was given a pointer to still exists.
  ~UDPGatewayTest() override { gateway.Reset(); }

  void Register(RecordingSubscriber& s, bool batchEndings = false) { s.ChangeGateway(gateway(), batchEndings); }
  zorbel::status_t Add(RecordingSubscriber& s, const std::vector<ControlPointAddress>& a) {
    return gateway()->AddMixerSubscription(List(a), &s);
  }
  zorbel::status_t Remove(RecordingSubscriber& s, const std::vector<ControlPointAddress>& a) {
    return gateway()->RemoveMixerSubscription(List(a), &s);
  }
  // The request goes directly to the gateway under test, while its answer arrives at whichever
  // gateway the subscriber is registered with. A test that wants to see replies therefore
  // registers the requester with a ReplyGateway, not with the fixture's gateway.
  zorbel::status_t Request(const char* key, const std::vector<ControlPointAddress>& a, IControlPointValueSubscriber& s) {
    uint32 flags = 0;
    const ConstControlPointAddressSetRef set(new ListAddressSet(List(a)));
    return gateway()->RequestControlPointValues(key, set, flags, &s);
  }
  /** One batch holding one packet of the stream and role with the data, as a socket object hands
   *  it over; it goes stale at expTime (run-time microseconds). */
  void Deliver(uint8 stream, uint8 role, const Bytes& data, uint64 sysClock = 1, uint64 expTime = UINT64_MAX) {
    gateway()->BeginPacketBatch();
    // Each packet takes the next sequence number, starting at 1, so successive deliveries are
    // never repeats of one another. With the default expTime of UINT64_MAX the packet does not go
    // stale during a test, while 0 makes it stale from the start.
    gateway()->PacketReceived(
        Received(Packet(Header(kSystemKey, stream, role, ++mSeq, sysClock), data), kSender, expTime));
    gateway()->EndPacketBatch();
  }
  // Carries no data, but the end of a batch is where the gateway looks at request deadlines.
  // Advancing the fake clock alone answers nothing; the deadline test needs this call after it.
  void EmptyBatch() {
    gateway()->BeginPacketBatch();
    gateway()->EndPacketBatch();
  }
  int AliveSockets() const { return CountedSocketObject::Alive(); }

  // Members are destroyed in reverse order of declaration, so the provider has to stay above the
  // gateway.
  FakeSocketProvider provider;  // outlives the gateway
  zorbel::Ref<UDPMulticastUpdateGateway> gateway;

 private:
  uint16 mSeq = 0;
};

// The expected value of a plain level byte: the low seven bits minus 90. Byte 101 gives 11, and
// byte 133 loses its top bit, becomes 5 and gives -85. It does not apply to Dynamics addresses.
float Level(uint8 byte) { return float(byte & 0x7F) - 90.0f; }

// ---- Decoding ----------------------------------------------------------------------------------

TEST(UDPMulticastUpdateGatewayDecodeTest, MeterValuesByCategory) {
  const ControlPointAddress plain(CPK_Input, CPK_Meter, 0);
  const ControlPointAddress dynamicsSecond(CPK_Input, CPK_Dynamics, CPK_Meter, 0);
  const ControlPointAddress dynamicsThird(CPK_Output, 4, CPK_Dynamics, CPK_Meter);
  // Here Dynamics is the fourth token, one place too far back to change the decoding, so the level
  // is expected on the plain scale like that of an address without it.
  const ControlPointAddress dynamicsFourth(CPK_Output, 4, CPK_Meter, CPK_Dynamics);
  // Multi-byte values are read with the low byte first: 80 BB 00 00 is 0xBB80, or 48000, and FF 03
  // is 1023, which is full scale for the voltage. Too few bytes for the category must yield an
  // empty value, not a partly read number.
  struct Case {
    const char* name;
    ControlPointAddress address;
    zorbel::int32 category;
    Bytes bytes;
    ControlPointValue expected;
  } cases[] = {
      {"level without Dynamics: top bit masked", plain, 12, {133}, ControlPointValue(-85.0f)},
      {"level with Dynamics second", dynamicsSecond, 12, {133}, ControlPointValue(6.0f)},
      {"level with Dynamics third", dynamicsThird, 12, {133}, ControlPointValue(6.0f)},
      {"Dynamics further back does not count", dynamicsFourth, 12, {133}, ControlPointValue(-85.0f)},
      {"level floor", plain, 12, {0}, ControlPointValue(-90.0f)},
      {"voltage at full scale", plain, 57, {0xFF, 0x03}, ControlPointValue(5.0f)},
      {"bool non-zero", plain, 3, {2}, ControlPointValue(true)},
      {"bool zero", plain, 3, {0}, ControlPointValue(false)},
      {"count, little-endian", plain, 40, {0x80, 0xBB, 0x00, 0x00}, ControlPointValue(zorbel::int32(48000))},
      {"rate, negative", plain, 73, {0xFF, 0xFF, 0xFF, 0xFF}, ControlPointValue(zorbel::int32(-1))},
      {"count with two bytes", plain, 40, {0x80, 0xBB}, ControlPointValue()},
      {"voltage with one byte", plain, 57, {0xFF}, ControlPointValue()},
      {"level with no byte", plain, 12, {}, ControlPointValue()},
      {"a category meters do not carry", plain, 30, {1, 2, 3, 4}, ControlPointValue()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from a real value makes the empty cases meaningful: if the decoder merely returned
    // early and left its output alone, 1.5 would remain and the comparison would fail.
    ControlPointValue got(1.5f);  // replaced, also by an empty value
    UDPMulticastUpdateGateway::DecodeMeterValue(c.address, c.category, c.bytes.data(), uint32(c.bytes.size()), got);
    EXPECT_EQ(got, c.expected) << got.ToString().GetChars();
  }
}

TEST_F(UDPGatewayTest, PacketValuesReachTheSubscribedAddressesOfTheirLocation) {
  RecordingSubscriber s;
  Register(s);
  // Meter 7 lies in the block but past the six values its location carries.
  ASSERT_EQ(Add(s, {Meter(1), Meter(3), Meter(7), DynamicsMeter(2)}), zorbel::kOK);
  // Byte i belongs to Meter i, so the distinct numbers reveal an offset error. Meter 1 must get
  // 101 (11) and Meter 3 must get 103 (13); 107 sits where Meter 7 would be and must reach nobody.
  const Bytes levels = {100, 101, 230, 103, 104, 105, 106, 107};

  // An expTime of 0 makes the packet stale on arrival. Its values are still delivered now, and the
  // later ExpireMeterData call has something to clear.
  Deliver(kLevelStream, 0, levels, 1, 0);
  ASSERT_EQ(s.updates.size(), 2u);
  EXPECT_EQ(s.updates[0].address, Meter(1));
  EXPECT_EQ(s.updates[0].value, ControlPointValue(Level(101)));
  EXPECT_EQ(s.updates[1].address, Meter(3));
  EXPECT_EQ(s.updates[1].value, ControlPointValue(Level(103)));
  // Only what is subscribed has a record.
  EXPECT_EQ(gateway()->GetNumSubscribedControlPoints(), 4u);

  s.Forget();
  // The third byte belongs to DynamicsMeter 2. It decodes to 6 because of the Dynamics token,
  // whereas the plain scale would give -85.
  Deliver(kDynamicsStream, 3, {0, 0, 133, 0}, 1, 0);
  ASSERT_EQ(s.updates.size(), 1u);
  EXPECT_EQ(s.updates[0].value, ControlPointValue(6.0f));

  // The stale packets come once more, marked expired: every subscribed address they carry is
  // cleared.
  s.Forget();
  gateway()->ExpireMeterData();
  // Collected as a set because the order of clearing between the two streams is not part of the
  // check. Meter 7 must be missing: it is subscribed, but no packet carried it.
  std::set<std::string> cleared;
  for (const auto& u : s.updates) {
    EXPECT_EQ(u.value.GetType(), uint32(CPV_TYPE_UNSET));
    cleared.insert(u.address.ToString().GetChars());
  }
  EXPECT_EQ(cleared, (std::set<std::string>{"Input Meter 1", "Input Meter 3", "Input Dynamics Meter 2"}));
}

TEST_F(UDPGatewayTest, LocationsThatDoNotMatchThePacketGiveNothing) {
  // Every location on the level stream, one single-address block each; the packet is role 0 with
  // 8 data bytes (bytes 22 to 29).
  struct Case {
    const char* name;
    // The arguments are stream, role, first byte, number of values and bytes per value. With data
    // in bytes 22 to 29, an offset of 29 with one byte just fits, while offset 26 with two values
    // of four bytes would need bytes up to 33 and must give nothing.
    MeterDataLocation location;
    bool gives;
  } cases[] = {
      {"fits", Location(kLevelStream, 0, 22, 1, 1), true},
      {"ends on the packet's last byte", Location(kLevelStream, 0, 29, 1, 1), true},
      {"one byte past the end", Location(kLevelStream, 0, 30, 1, 1), false},
      {"values past the end", Location(kLevelStream, 0, 26, 2, 4), false},
      {"no bytes per value", Location(kLevelStream, 0, 22, 1, 0), false},
      {"another role of the stream", Location(kLevelStream, 1, 22, 1, 1), false},
      {"another stream", Location(kDynamicsStream, 0, 22, 1, 1), false},
  };
  MeterGeometry g;
  g.SetMulticastTarget(kTarget);
  g.SetSystemKey(kSystemKey);
  std::vector<ControlPointAddress> addresses;
  for (uint16 i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
    addresses.push_back(Meter(i));
    // The geometry accepts even the locations that cannot be served, such as zero bytes per value.
    // It is therefore the gateway that has to drop them when a packet arrives.
    ASSERT_EQ(g.PutMeterDataLocation(Block(Meter(i), Meter(i)), cases[i].location), zorbel::kOK);
  }
  // The fixture's gateway is released before the new one is built, as the geometry is given at
  // construction.
  gateway.Reset();
  gateway.SetRef(new UDPMulticastUpdateGateway(g, &provider));
  RecordingSubscriber s;
  Register(s);
  ASSERT_EQ(Add(s, addresses), zorbel::kOK);

  Deliver(kLevelStream, 0, {111, 112, 113, 114, 115, 116, 117, 118});
  std::set<uint16> got;
  // Meter i stands for case i, so the indices that were heard say which locations gave a value.
  for (const auto& u : s.updates) got.insert(uint16(u.address.GetToken(2)));
  for (uint16 i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(got.count(i) > 0, cases[i].gives);
  }
}

// ---- Registry ----------------------------------------------------------------------------------

TEST(UDPMulticastUpdateGatewayRegistryTest, SharesAGatewayPerGeometryAndReplacesAChangedOne) {
  FakeSocketProvider provider;
  const MeterGeometry geometry = TestGeometry();
  const ControlPointValueUpdateGatewayRef first = UDPMulticastUpdateGateway::GetGatewayForGeometry(geometry, &provider);
  ASSERT_NE(first(), nullptr);
  // The geometry passed here is a separate object with equal content, so a match shows that the
  // registry compares contents and not addresses.
  EXPECT_EQ(UDPMulticastUpdateGateway::GetGatewayForGeometry(TestGeometry(), &provider)(), first());
  // Another system key is another entry, not a replacement.
  const ControlPointValueUpdateGatewayRef other =
      UDPMulticastUpdateGateway::GetGatewayForGeometry(TestGeometry(kSystemKey + 1), &provider);
  EXPECT_NE(other(), first());
  EXPECT_EQ(UDPMulticastUpdateGateway::GetNumRegisteredGateways(), 2u);

  RecordingSubscriber s;
  s.ChangeGateway(first(), false);
  ASSERT_EQ(first()->AddMixerSubscription(List({Meter(1)}), &s), zorbel::kOK);

  // Same target and key, one more location: the old gateway is detached and a new one made.
  MeterGeometry changed = TestGeometry();
  // The added location is on a new stream and touches no existing block. Even such a harmless
  // difference must lead to a new gateway, because the contents are no longer equal.
  ASSERT_EQ(changed.PutMeterDataLocation(Block(Meter(8), Meter(9)), Location(3, 0, 22, 2, 1)), zorbel::kOK);
  const ControlPointValueUpdateGatewayRef replacement =
      UDPMulticastUpdateGateway::GetGatewayForGeometry(changed, &provider);
  ASSERT_NE(replacement(), nullptr);
  EXPECT_NE(replacement(), first());
  // Detaching works on both sides: the subscriber no longer points at the old gateway, and the old
  // gateway no longer knows the subscriber. The reference held in first keeps the object alive so
  // that it can still be asked.
  EXPECT_EQ(s.GetRegisteredGateway(), nullptr);
  EXPECT_FALSE(first()->IsSubscriberRegistered(&s));
  EXPECT_EQ(UDPMulticastUpdateGateway::FromGateway(first())->GetNumSubscribedControlPoints(), 0u);
  // Still two entries, because the replacement took the place of the old gateway and the one with
  // the other key was left alone.
  EXPECT_EQ(UDPMulticastUpdateGateway::GetNumRegisteredGateways(), 2u);

  // A gateway with a registered subscriber stays, even without subscriptions; the others go.
  RecordingSubscriber idle;
  idle.ChangeGateway(replacement(), false);
  // The gateway with the other key is dropped from the registry although this test still holds a
  // reference to it. What counts as use is a registered subscriber, not an outside reference.
  UDPMulticastUpdateGateway::PurgeUnusedGateways();
  EXPECT_EQ(UDPMulticastUpdateGateway::GetNumRegisteredGateways(), 1u);
  EXPECT_EQ(UDPMulticastUpdateGateway::GetGatewayForGeometry(changed, &provider)(), replacement());
  // With its only subscriber gone the last gateway can be purged too. Emptying the registry
  // matters because it is shared by the whole process, while the provider given to these gateways
  // ends with this test.
  idle.ChangeGateway(nullptr, false);
  UDPMulticastUpdateGateway::PurgeUnusedGateways();
  EXPECT_EQ(UDPMulticastUpdateGateway::GetNumRegisteredGateways(), 0u);
}

// ---- Subscriptions and streams -----------------------------------------------------------------

TEST_F(UDPGatewayTest, StreamsAreJoinedOnlyForWantedBlocksOncePerChange) {
  RecordingSubscriber s;
  Register(s);
  // Registering alone opens nothing; a socket appears only once an address with a location is
  // subscribed.
  EXPECT_EQ(AliveSockets(), 0);
  ASSERT_EQ(Add(s, {Meter(1)}), zorbel::kOK);
  EXPECT_EQ(provider.requests, std::vector<uint8>({kLevelStream}));

  // Inside an undo group nothing changes until its outermost end, which opens the new stream once.
  gateway()->BeginUndoGroup(nullptr);
  // The group is nested to show that the inner end is counted but has no effect of its own.
  // Meanwhile Meter 1 is removed and Meter 2 added, so the level stream is wanted both before and
  // after and must not be closed and reopened.
  gateway()->BeginUndoGroup(nullptr);
  ASSERT_EQ(Add(s, {DynamicsMeter(0)}), zorbel::kOK);
  ASSERT_EQ(Add(s, {Meter(2), DynamicsMeter(3)}), zorbel::kOK);
  ASSERT_EQ(Remove(s, {Meter(1)}), zorbel::kOK);
  gateway()->EndUndoGroup(nullptr);
  EXPECT_EQ(provider.requests.size(), 1u);
  gateway()->EndUndoGroup(nullptr);
  // The level stream appears once in the list, which shows its socket survived the group. The
  // dynamics stream appears once although two separate calls asked for addresses on it.
  EXPECT_EQ(provider.requests, std::vector<uint8>({kLevelStream, kDynamicsStream}));
  EXPECT_EQ(AliveSockets(), 2);

  // Meter 2 was the last address wanted from the level stream, so its socket closes and its roles
  // are forgotten. The dynamics stream stays for its two meters.
  ASSERT_EQ(Remove(s, {Meter(2)}), zorbel::kOK);
  EXPECT_EQ(AliveSockets(), 1);
  EXPECT_EQ(gateway()->GetStreamRoles(kLevelStream), nullptr);

  // Streams are joined only while the upstream is connected.
  gateway()->NotifyUpstreamDisconnected();
  EXPECT_EQ(AliveSockets(), 0);
  // The subscriptions outlive the disconnection, so reconnecting is enough to join the dynamics
  // stream again.
  gateway()->NotifyUpstreamConnected();
  EXPECT_EQ(AliveSockets(), 1);

  // Receiving everything keeps stream 255 joined without any subscription; the last member of the
  // receive-all set leaving turns it off.
  ASSERT_EQ(gateway()->RemoveAllMixerSubscriptions(&s), zorbel::kOK);
  EXPECT_EQ(AliveSockets(), 0);
  gateway()->SetReceiveAllMember(&s, true);
  EXPECT_EQ(provider.requests.back(), UDPPacketReceiver::kReceiveAllStream);
  EXPECT_EQ(AliveSockets(), 1);
  // Unregistering directly changes only the gateway's side, so the subscriber's own pointer is
  // cleared by hand on the next line. ChangeGateway would have done both.
  gateway()->UnregisterSubscriber(&s);
  s.SetRegisteredGateway(nullptr);
  EXPECT_FALSE(gateway()->IsReceivingEnabled());
  EXPECT_EQ(AliveSockets(), 0);
}

TEST_F(UDPGatewayTest, ASubscriberMayLetTheGatewayGoWhileItIsTold) {
  // A hub that switches its geometry on what it hears unregisters and purges the registry right
  // there, which may drop the last reference to the gateway in the middle of a hand-over.
  uint16 seq = 0;
  // Works on a raw pointer because the fixture's Deliver goes through the gateway reference for
  // each call, and the subscriber empties that reference in the middle of the hand-over.
  const auto packet = [&](UDPMulticastUpdateGateway* g, uint64 expTime) {
    g->BeginPacketBatch();
    g->PacketReceived(Received(Packet(Header(kSystemKey, kLevelStream, 0, ++seq, 1), {1, 2, 3, 4, 5, 6}), kSender,
                               expTime));
    g->EndPacketBatch();
  };
  struct Case {
    const char* name;
    // Brings the gateway to the state from which tell triggers an update. The expiry case needs a
    // stale packet already held, and the fault case needs a stream known to be alive, so that its
    // panic is a change.
    std::function<void(UDPMulticastUpdateGateway*)> prepare;
    std::function<void(UDPMulticastUpdateGateway*)> tell;
  } cases[] = {
      {"a packet's values", [](UDPMulticastUpdateGateway*) {},
       [&](UDPMulticastUpdateGateway* g) { packet(g, UINT64_MAX); }},
      {"an expired packet", [&](UDPMulticastUpdateGateway* g) { packet(g, 0); },
       [](UDPMulticastUpdateGateway* g) { g->ExpireMeterData(); }},
      {"the fault", [](UDPMulticastUpdateGateway* g) { g->SetStreamIsPanicked(kLevelStream, false); },
       [](UDPMulticastUpdateGateway* g) { g->SetStreamIsPanicked(kLevelStream, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case ended with the gateway destroyed, so each later case needs a new one.
    if (gateway() == nullptr) gateway.SetRef(new UDPMulticastUpdateGateway(TestGeometry(), &provider));
    UDPMulticastUpdateGateway* g = gateway();
    RecordingSubscriber s;
    Register(s);
    // Both meters are on the level stream, which is thus the only one joined. That is why a panic
    // of this single stream is enough to raise the fault here, unlike in the test with two
    // streams.
    ASSERT_EQ(Add(s, {UDPMulticastUpdateGateway::GetMeterFaultAddress(), Meter(1), Meter(2)}), zorbel::kOK);
    c.prepare(g);
    s.Forget();
    s.onUpdate = [&](const ControlPointAddress&, const ControlPointValue&) {
      // A further update after the gateway is gone would otherwise repeat the release. It would
      // still be recorded and caught by the count below.
      if (gateway() == nullptr) return;
      s.ChangeGateway(nullptr, false);
      gateway.Reset();  // the last reference
    };
    c.tell(g);
    // The packet carries values for two subscribed meters, but the subscriber left during the
    // first, so the second must not be delivered to it.
    EXPECT_EQ(s.updates.size(), 1u);
    EXPECT_EQ(gateway(), nullptr);
    EXPECT_EQ(AliveSockets(), 0);
  }
}

TEST_F(UDPGatewayTest, UsesAreCountedPerSubscriber) {
  RecordingSubscriber a, b;
  Register(a);
  Register(b);
  ASSERT_EQ(Add(a, {Meter(1)}), zorbel::kOK);
  ASSERT_EQ(Add(a, {Meter(1)}), zorbel::kOK);
  // Two uses were added and one is taken away, leaving one. Removing an address that was never
  // subscribed is not an error and must not disturb the rest of the list.
  ASSERT_EQ(Remove(a, {Meter(1), Meter(4)}), zorbel::kOK);  // Meter 4 was never subscribed
  Deliver(kLevelStream, 0, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(a.updates.size(), 1u);  // still subscribed after one removal

  ASSERT_EQ(gateway()->RemoveAllMixerSubscriptions(&a), zorbel::kOK);
  EXPECT_EQ(gateway()->GetCallbackRecord(Meter(1)), nullptr);

  // Naming an address twice in one list counts as two uses, just like two separate calls.
  ASSERT_EQ(Add(a, {Meter(1), Meter(1)}), zorbel::kOK);
  ASSERT_EQ(Add(b, {Meter(1), Meter(2)}), zorbel::kOK);
  a.ChangeGateway(nullptr, false);  // unregistering takes both uses
  ASSERT_NE(gateway()->GetCallbackRecord(Meter(1)), nullptr);
  // Only b is left on the record. Had unregistering taken a single use of a, its entry would
  // remain here.
  EXPECT_EQ(gateway()->GetCallbackRecord(Meter(1))->GetSubscribers().GetCount(), 1u);

  // Everyone's subscriptions go at once, removed or unregistered without a subscriber; the
  // subscribers stay registered.
  Register(a);
  // A null subscriber means all subscribers in both calls. The subscriptions of b left over from
  // above are removed by the first of them as well.
  const struct {
    const char* name;
    std::function<void()> call;
  } everyone[] = {
      {"remove all", [&] { EXPECT_EQ(gateway()->RemoveAllMixerSubscriptions(nullptr), zorbel::kOK); }},
      {"unregister", [&] { gateway()->UnregisterSubscriber(nullptr); }},
  };
  for (const auto& c : everyone) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Add(a, {Meter(3)}), zorbel::kOK);
    ASSERT_EQ(Add(b, {Meter(3), Meter(4)}), zorbel::kOK);
    c.call();
    EXPECT_EQ(gateway()->GetNumSubscribedControlPoints(), 0u);
    EXPECT_TRUE(gateway()->IsSubscriberRegistered(&a));
    EXPECT_TRUE(gateway()->IsSubscriberRegistered(&b));
    EXPECT_EQ(AliveSockets(), 0);
  }
}

TEST_F(UDPGatewayTest, SubscriptionsOfAnUnregisteredSubscriberAreRefused) {
  RecordingSubscriber stranger;
  // A properly registered subscriber with one subscription on the same address, so that each
  // refused call can be checked for side effects on somebody else's record.
  RecordingSubscriber member;
  Register(member);
  ASSERT_EQ(Add(member, {Meter(1)}), zorbel::kOK);
  const auto set = List({Meter(1), Meter(2)});
  struct Case {
    const char* name;
    std::function<zorbel::status_t()> call;
    const char* line;
  } cases[] = {
      {"add", [&] { return gateway()->AddMixerSubscription(set, &stranger); },
       "UDPMulticastUpdateGateway:  SetMixerSubscription(add) from a subscriber <p> that is not registered!\n"},
      {"remove", [&] { return gateway()->RemoveMixerSubscription(set, &stranger); },
       "UDPMulticastUpdateGateway:  SetMixerSubscription(remove) from a subscriber <p> that is not registered!\n"},
      {"remove all", [&] { return gateway()->RemoveAllMixerSubscriptions(&stranger); },
       "UDPMulticastUpdateGateway:  RemoveAllMixerSubscriptions from a subscriber <p> that is not registered!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture log;
    EXPECT_EQ(c.call(), zorbel::kBadArgument);
    ASSERT_FALSE(log.Lines().empty());
    // The pointer printed in the message differs from run to run, so the expected text holds a
    // fixed mark in its place.
    EXPECT_EQ(log.Lines()[0], c.line);
    EXPECT_EQ(gateway()->GetNumSubscribedControlPoints(), 1u);
    EXPECT_EQ(gateway()->GetCallbackRecord(Meter(1))->GetSubscribers().GetCount(), 1u);
  }
}

TEST_F(UDPGatewayTest, DetachLeavesNothingButTheGeometry) {
  ReplyGateway replies;  // outlives its subscriber
  RecordingSubscriber s, r;
  Register(s, true);
  ASSERT_EQ(Add(s, {Meter(1), DynamicsMeter(0)}), zorbel::kOK);
  gateway()->SetReceiveAllMember(&s, true);
  r.ChangeGateway(&replies, false);
  // The requester is registered elsewhere and Meter 2 has no value yet, so the request stays open
  // and Detach finds one to drop.
  ASSERT_EQ(Request("k", {Meter(2)}, r), zorbel::kOK);
  ASSERT_EQ(gateway()->GetNumActiveRequests(), 1u);

  gateway()->Detach();
  EXPECT_EQ(s.GetRegisteredGateway(), nullptr);
  EXPECT_EQ(gateway()->GetNumRegisteredSubscribers(), 0u);
  EXPECT_EQ(gateway()->GetNumSubscribedControlPoints(), 0u);
  EXPECT_EQ(gateway()->GetNumActiveRequests(), 0u);
  EXPECT_EQ(AliveSockets(), 0);
  EXPECT_TRUE(replies.replies.empty());  // dropped without a reply
  EXPECT_EQ(gateway()->GetGeometry(), TestGeometry());

  // Connected again and subscribed again, it receives again.
  gateway()->NotifyUpstreamConnected();
  Register(s);
  ASSERT_EQ(Add(s, {Meter(1)}), zorbel::kOK);
  Deliver(kLevelStream, 0, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(s.updates.size(), 1u);
}

// ---- One-shot requests -------------------------------------------------------------------------

TEST_F(UDPGatewayTest, RequestOfHeldValuesIsAnsweredDuringTheCall) {
  ReplyGateway replies;
  RecordingSubscriber s, requester;
  Register(s);
  ASSERT_EQ(Add(s, {Meter(1), Meter(3)}), zorbel::kOK);
  Deliver(kLevelStream, 0, {10, 11, 12, 13, 14, 15});
  requester.ChangeGateway(&replies, false);
  // The number of sockets requested so far, to show later that the request opened no further one.
  const size_t opened = provider.requests.size();

  ASSERT_EQ(Request("levels", {Meter(3), Meter(1)}, requester), zorbel::kOK);
  ASSERT_EQ(replies.replies.size(), 1u);
  const ReplyGateway::Reply& reply = replies.replies[0];
  EXPECT_EQ(reply.key, "levels");
  // The reply keeps the order in which the request named its addresses, not the order of the
  // packet: Meter 3 with byte 13 (-77) comes before Meter 1 with byte 11 (-79).
  EXPECT_EQ(reply.addresses, std::vector<ControlPointAddress>({Meter(3), Meter(1)}));
  EXPECT_EQ(reply.values, std::vector<ControlPointValue>({ControlPointValue(Level(13)), ControlPointValue(Level(11))}));
  EXPECT_EQ(gateway()->GetNumActiveRequests(), 0u);
  // A request answered within its own call is not put among the retired ones, in contrast to one
  // that finishes during a later packet or at its deadline.
  EXPECT_EQ(gateway()->GetNumRetiredRequests(), 0u);
  // Its subscriptions are gone again, and no stream was opened or closed for it.
  EXPECT_EQ(gateway()->GetCallbackRecord(Meter(1))->GetSubscribers().GetCount(), 1u);
  EXPECT_EQ(provider.requests.size(), opened);
  EXPECT_EQ(AliveSockets(), 1);
}

TEST_F(UDPGatewayTest, RequestNamingAnAddressTwiceWaitsForEveryAddress) {
  ReplyGateway replies;
  RecordingSubscriber requester;
  requester.ChangeGateway(&replies, false);
  ASSERT_EQ(Request("twice", {Meter(1), Meter(1), DynamicsMeter(2)}, requester), zorbel::kOK);
  // The socket set was rebuilt once for the request: each of its streams opened once.
  EXPECT_EQ(provider.requests, std::vector<uint8>({kLevelStream, kDynamicsStream}));

  // The address named twice is heard through both of its uses; that answers one address of two.
  Deliver(kLevelStream, 0, {1, 2, 3, 4, 5, 6});
  // Meter 1 now has byte 9 instead of 2. If the request counted incoming values instead of
  // distinct addresses, these repeats would complete it without the dynamics meter.
  Deliver(kLevelStream, 0, {1, 9, 3, 4, 5, 6});
  EXPECT_TRUE(replies.replies.empty());
  EXPECT_EQ(gateway()->GetNumActiveRequests(), 1u);

  Deliver(kDynamicsStream, 3, {0, 0, 140, 0});
  ASSERT_EQ(replies.replies.size(), 1u);
  const ReplyGateway::Reply& reply = replies.replies[0];
  // The address named twice appears once in the reply, and its value is the latest one heard, 9
  // giving -81, not the first.
  EXPECT_EQ(reply.addresses, std::vector<ControlPointAddress>({Meter(1), DynamicsMeter(2)}));
  EXPECT_EQ(reply.values, std::vector<ControlPointValue>({ControlPointValue(Level(9)), ControlPointValue(13.0f)}));
  // Finished: every subscription it made is gone, each stream closed once.
  EXPECT_EQ(gateway()->GetNumSubscribedControlPoints(), 0u);
  EXPECT_EQ(AliveSockets(), 0);
  EXPECT_EQ(provider.requests.size(), 2u);
  // A request that finishes during a delivery is kept as retired and no longer counts as active.
  // It is let go when the next request is made, as the deadline test shows.
  EXPECT_EQ(gateway()->GetNumRetiredRequests(), 1u);
}

TEST_F(UDPGatewayTest, RequestAnswersAtItsDeadlineWithWhatArrived) {
  FakeClock clock;
  ReplyGateway replies;
  gwtest::RecordingGateway elsewhere;  // the stranger's gateway does not know it
  RecordingSubscriber requester, stranger;
  requester.ChangeGateway(&replies, false);
  // Sets only the subscriber's pointer, without registering it there. The request can be made, but
  // at its deadline the subscriber's gateway denies knowing it.
  stranger.SetRegisteredGateway(&elsewhere);

  // A request without addresses is not answered at once; it waits for the deadline like the others
  // and then replies with empty sets.
  ASSERT_EQ(Request("nothing", {}, requester), zorbel::kOK);
  // Meter 7 is never carried.
  ASSERT_EQ(Request("partly", {Meter(1), Meter(7)}, requester), zorbel::kOK);
  ASSERT_EQ(Request("unheard", {Meter(7)}, stranger), zorbel::kOK);
  Deliver(kLevelStream, 0, {1, 2, 3, 4, 5, 6});
  // One millisecond short of the limit nothing may be answered. The next step reaches exactly 3000
  // ms, which already counts as due.
  clock.AdvanceMillis(2999);
  EmptyBatch();
  EXPECT_TRUE(replies.replies.empty());
  EXPECT_EQ(gateway()->GetNumActiveRequests(), 3u);

  clock.AdvanceMillis(1);
  EmptyBatch();
  ASSERT_EQ(replies.replies.size(), 2u);
  // The requests fall due in the same batch, so the replies are looked up by key and not by
  // position.
  std::map<std::string, ReplyGateway::Reply> byKey;
  for (const auto& r : replies.replies) byKey[r.key] = r;
  ASSERT_TRUE(byKey["nothing"].hasSets);
  EXPECT_TRUE(byKey["nothing"].addresses.empty());
  EXPECT_EQ(byKey["partly"].addresses, std::vector<ControlPointAddress>({Meter(1), Meter(7)}));
  // An address that never got a value stays in the reply with an empty one, so addresses and
  // values keep the same length.
  EXPECT_EQ(byKey["partly"].values, std::vector<ControlPointValue>({ControlPointValue(Level(2)), ControlPointValue()}));
  EXPECT_EQ(gateway()->GetNumActiveRequests(), 0u);
  // All three are retired, including the one for the stranger, which ends without adding a reply
  // here.
  EXPECT_EQ(gateway()->GetNumRetiredRequests(), 3u);
  EXPECT_EQ(gateway()->GetNumSubscribedControlPoints(), 0u);

  // The next request lets the retired ones go; a cancelled one never answers.
  ASSERT_EQ(Request("cancelled", {Meter(7)}, requester), zorbel::kOK);
  EXPECT_EQ(gateway()->GetNumRetiredRequests(), 0u);
  EXPECT_EQ(gateway()->CancelControlPointValuesRequest("cancelled", &requester), zorbel::kOK);
  // The first cancel removed the request, so the same key is unknown the second time. Cancelling
  // also gives back its subscriptions immediately, without waiting for the deadline.
  EXPECT_EQ(gateway()->CancelControlPointValuesRequest("cancelled", &requester), zorbel::kDataNotFound);
  EXPECT_EQ(gateway()->GetNumSubscribedControlPoints(), 0u);
  clock.AdvanceMillis(3000);
  EmptyBatch();
  EXPECT_EQ(replies.replies.size(), 2u);
}

TEST_F(UDPGatewayTest, GatewayGoingWithRequestsStillCollectingAnswersNone) {
  FakeClock clock;
  ReplyGateway replies;
  RecordingSubscriber requester, s;
  requester.ChangeGateway(&replies, false);
  Register(s);
  ASSERT_EQ(Add(s, {Meter(2)}), zorbel::kOK);
  ASSERT_EQ(Request("first", {Meter(1), DynamicsMeter(0)}, requester), zorbel::kOK);
  // Both requests lack an address after the packet: the first its dynamics meter, the second Meter
  // 7. The value for Meter 1 is shared by the two.
  ASSERT_EQ(Request("second", {Meter(1), Meter(7)}, requester), zorbel::kOK);
  Deliver(kLevelStream, 0, {1, 2, 3, 4, 5, 6});  // answers part of both
  ASSERT_EQ(gateway()->GetNumActiveRequests(), 2u);
  clock.AdvanceMillis(3000);  // due, but no batch ends before the gateway goes

  // The requests go while the gateway is being destroyed: they must neither answer nor call back
  // into what is already gone of it.
  s.SetRegisteredGateway(nullptr);
  // This is the last reference, so the gateway is destroyed here with two overdue requests. Its
  // other subscriber had its pointer cleared first and will not call into the destroyed object
  // later.
  gateway.Reset();
  EXPECT_TRUE(replies.replies.empty());
  EXPECT_EQ(AliveSockets(), 0);
}

// ---- Clock and panic ---------------------------------------------------------------------------

TEST_F(UDPGatewayTest, ClockSamplesGiveTheTimeBaseAndItsControlPoint) {
  FakeClock clock;
  // INT64_MAX stands for no time base, as long as no packet has brought a clock sample.
  EXPECT_EQ(gateway()->GetSystemTimeBaseNanos(), INT64_MAX);
  RecordingSubscriber s;
  Register(s);
  ASSERT_EQ(Add(s, {UDPMulticastUpdateGateway::GetTimeBaseAddress(), Meter(1)}), zorbel::kOK);

  Deliver(kLevelStream, 0, {1, 2, 3, 4, 5, 6}, 5000000000ull);
  ASSERT_FALSE(s.updates.empty());
  // The time base has to come ahead of the meter values of the same packet.
  EXPECT_EQ(s.updates[0].address, UDPMulticastUpdateGateway::GetTimeBaseAddress());
  EXPECT_EQ(s.updates[0].value, ControlPointValue(zorbel::int64(5000000000ll)));
  clock.AdvanceMillis(2);
  // Between samples the time base runs on with the local clock: 5,000,000,000 ns plus 2 ms, or
  // 2,000,000 ns, gives 5,002,000,000.
  EXPECT_EQ(gateway()->GetSystemTimeBaseNanos(), 5002000000ll);
}

TEST_F(UDPGatewayTest, AllStreamsPanickedSetsTheFaultAndEndsABatchAtOnce) {
  RecordingSubscriber s;
  Register(s, true);
  ASSERT_EQ(Add(s, {UDPMulticastUpdateGateway::GetMeterFaultAddress(), Meter(1), DynamicsMeter(1)}), zorbel::kOK);

  gateway()->SetStreamIsPanicked(kLevelStream, false);  // both alive
  s.Forget();
  // The dynamics stream is still alive, so one panicked stream out of two must not raise the
  // fault.
  gateway()->SetStreamIsPanicked(kLevelStream, true);
  EXPECT_TRUE(s.log.empty());
  gateway()->SetStreamIsPanicked(kDynamicsStream, true);
  EXPECT_TRUE(gateway()->AreAllStreamsPanicked());
  // The batch end arrives although no packet batch was opened. A subscriber that waits for batch
  // endings would otherwise not act on the fault, since panicked streams bring no packets to end a
  // batch.
  EXPECT_EQ(s.log, std::vector<std::string>({gwtest::ValueLine(UDPMulticastUpdateGateway::GetMeterFaultAddress()),
                                             "batch end"}));
  EXPECT_EQ(s.updates[0].value, ControlPointValue(true));

  s.Forget();
  // One stream coming back is enough to clear the fault, even though the level stream is still
  // panicked.
  gateway()->SetStreamIsPanicked(kDynamicsStream, false);
  ASSERT_EQ(s.updates.size(), 1u);
  EXPECT_EQ(s.updates[0].value, ControlPointValue(false));
  EXPECT_FALSE(gateway()->AreAllStreamsPanicked());
}

// The flaky-clock switch is read when the library loads: a fresh process of this program, whose
// settings folder holds the marker, runs the check (gtest re-runs this test there).
int CheckFlakyClock() {
  // Each failure has its own exit code, as the parent process sees nothing else: 2 for the switch
  // being off, 3 for a failed subscription, 4 for a wrong time base and 5 for a wrong publishing
  // decision.
  if (!UDPPacketReceiver::IsFlakyUDPClockSimulated()) return 2;
  constexpr int kSamples = 40;
  constexpr unsigned kSeed = 12345;
  std::vector<bool> published;
  srand(kSeed);
  // Works out in advance which samples will be published, by drawing the same random sequence the
  // gateway will draw. This holds only while the gateway takes one rand() per sample and publishes
  // on a multiple of five; a further draw anywhere in the loop would shift the results.
  for (int i = 0; i < kSamples; i++) published.push_back(rand() % 5 == 0);
  // Seeding again starts the sequence from the beginning for the gateway.
  srand(kSeed);

  FakeClock clock;
  FakeSocketProvider provider;
  zorbel::Ref<UDPMulticastUpdateGateway> gateway(new UDPMulticastUpdateGateway(TestGeometry(), &provider));
  RecordingSubscriber s;
  s.ChangeGateway(gateway(), false);
  if (gateway()->AddMixerSubscription(List({UDPMulticastUpdateGateway::GetTimeBaseAddress(), Meter(1)}), &s).IsError())
    return 3;
  int result = 0;
  for (int i = 0; (i < kSamples) && (result == 0); i++) {
    s.Forget();
    // Samples are 1 s, 2 s, 3 s and so on, while the fake clock stands still. The time base must
    // therefore equal the newest sample exactly, whether it was published or not.
    const uint64 sample = 1000000000ull * uint64(i + 1);
    gateway()->BeginPacketBatch();
    // The single data byte is too short for the level location with its six values, so no meter
    // value arrives and an update can only come from the clock.
    gateway()->PacketReceived(
        Received(Packet(Header(kSystemKey, kLevelStream, 0, uint16(i + 1), sample), {1}), kSender, UINT64_MAX));
    gateway()->EndPacketBatch();
    if (gateway()->GetSystemTimeBaseNanos() != zorbel::int64(sample)) result = 4;
    const bool heard = !s.updates.empty() && (s.updates[0].address == UDPMulticastUpdateGateway::GetTimeBaseAddress());
    if (heard != published[size_t(i)]) result = 5;
  }
  s.ChangeGateway(nullptr, false);
  return result;
}

TEST(UDPMulticastUpdateGatewayFlakyClockTest, OnlySomeSamplesArePublishedWhileTheTimeBaseFollowsAll) {
  char pattern[] = "/tmp/zgl-flaky-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path home(pattern);
  // The folder name has to match the one the library looks for at load time: the base name from
  // the environment if it is set and not empty, otherwise the default, followed by _Settings.
  const char* baseName = getenv("CORE_SFBNAME");
  const std::filesystem::path folder = home / (std::string((baseName && *baseName) ? baseName : "Pellory") + "_Settings");
  std::filesystem::create_directories(folder);
  // Opening the stream creates the marker file, and the temporary closes it at the end of the
  // statement. The file stays empty.
  std::ofstream(folder / "simulate_flaky_udp_clock") << "";
  const char* oldHome = getenv("HOME");
  // A copy is needed because a later setenv may invalidate the text that getenv returned. The
  // pointer is used afterwards only to tell whether HOME was set at all.
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", pattern, 1);

  // With this style gtest starts the program anew, so the library loads again and finds the marker
  // through the changed HOME. A plain fork would inherit the switch as this process read it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a new process, not a copy of this one
  EXPECT_EXIT(exit(CheckFlakyClock()), ::testing::ExitedWithCode(0), "");

  // Put back as it was, including the case of not being set, because later tests run in this same
  // process.
  if (oldHome)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
  std::error_code ignored;
  // The overload with an error code does not throw, so a failed clean-up cannot fail the test.
  std::filesystem::remove_all(home, ignored);
}

}  // namespace
