// The meter packet receiver: header refusals and decoding, the per-key sequence window, newest
// packet per key per batch, inflating within the limit, clock sources, expiry, panic bookkeeping
// and the joined streams.
#include <gtest/gtest.h>

#include "MeterTestSupport.h"
#include "support/CountingAllocator.h"
#include "support/ScopedSettingsFolder.h"
#include "system/TimeUtilityFunctions.h"
#include "zorbel/message/LogCapture.h"

using namespace orvacommon;
using metertest::Bytes;
using metertest::CountedSocketObject;
using metertest::FakeSocketProvider;
using metertest::Header;
using metertest::Packet;
using metertest::Received;
using metertest::RecordingReceiver;
using zorbel::IPAddress;
using zorbel::IPAddressAndPort;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

constexpr uint32 kSystemKey = 0x1234;
// The two senders share a port and differ only in their address. Clock sources are kept per
// sender, so the clock tests need two that can be told apart.
const IPAddressAndPort kSenderA(IPAddress(0x11, 0xFE80000000000000ull, 3), 40000);
const IPAddressAndPort kSenderB(IPAddress(0x22, 0xFE80000000000000ull, 3), 40000);

// Both corners are included: Block(0, 7) covers the levels of inputs 0 to 7, eight addresses,
// which is the numValues that Location() gives.
BlockAddressSet Block(uint16 first, uint16 last) {
  BlockAddressSet b;
  b.SetCorners(ControlPointAddress(CPK_Input, first, CPK_Level), ControlPointAddress(CPK_Input, last, CPK_Level));
  return b;
}

// The group is the stream number and the page the packet role a receiver has to join for the
// block. The byte offset of 22 puts the values directly behind the packet header.
MeterDataLocation Location(uint8 group, uint8 page) {
  MeterDataLocation l;
  l.group = group;
  l.page = page;
  l.byteOffset = 22;
  l.numValues = 8;
  l.bytesPerValue = 1;
  return l;
}

/** Stream 2 carries roles 0 and 1, stream 7 role 3. */
MeterGeometry TestGeometry() {
  // Three blocks in two streams: the two blocks of stream 2 must lead to one socket with two
  // roles. Tests that want only some of the blocks repeat these exact corners.
  MeterGeometry g;
  g.SetMulticastTarget(IPAddressAndPort(IPAddress(0x100, 0xFF12000000000000ull, 3), 30000));
  g.SetSystemKey(kSystemKey);
  EXPECT_EQ(g.PutMeterDataLocation(Block(0, 7), Location(2, 0)), zorbel::kOK);
  EXPECT_EQ(g.PutMeterDataLocation(Block(8, 15), Location(2, 1)), zorbel::kOK);
  EXPECT_EQ(g.PutMeterDataLocation(Block(16, 23), Location(7, 3)), zorbel::kOK);
  return g;
}

// The run-time clock, driven by the tests that need it (milliseconds).
zorbel::uint32 gFakeMillis = 0;
// The clock hook takes a plain function, so the time lives in a global and not in FakeClock.
zorbel::uint32 FakeMillis() { return gFakeMillis; }

// Replaces the run-time clock for the life of the object. Time then moves only through
// AdvanceMillis(), which lets the tests hit a limit to the millisecond. Each object starts again
// at 1000 ms, and the destructor takes the fake out so that later tests see the real clock.
class FakeClock {
 public:
  FakeClock() {
    gFakeMillis = 1000;
    zorbel::SetMillisecondCounterForTesting(FakeMillis);
  }
  ~FakeClock() { zorbel::SetMillisecondCounterForTesting(nullptr); }
  void AdvanceMillis(zorbel::uint32 ms) { gFakeMillis += ms; }
};

// A receiver that wants the whole test geometry and has already joined streams 2 and 7 when a test
// body starts. Packets go in through Batch(), and the recording receiver keeps what is handed
// over: packets, clocks and panic changes.
class ReceiverTest : public ::testing::Test {
 protected:
  // A new receiver joins nothing by itself, but its socket set counts as changed from the start,
  // so ApplySocketChanges() alone is enough here.
  ReceiverTest() : receiver(TestGeometry(), &provider) { receiver.ApplySocketChanges(); }

  /** One batch of the given datagrams (each from sender). */
  void Batch(std::initializer_list<Bytes> datagrams, const IPAddressAndPort& sender = kSenderA) {
    // Packets are handed over when the batch ends, so a test can look at the results only after
    // this returns. An empty list is still a full batch: its end hands over the clock and drops
    // lapsed senders.
    receiver.BeginPacketBatch();
    for (const Bytes& d : datagrams) receiver.PacketReceived(Received(d, sender));
    receiver.EndPacketBatch();
  }

  // Declared before the receiver, which holds a pointer to it: members are destroyed in reverse
  // order, so the provider outlives the receiver.
  FakeSocketProvider provider;
  RecordingReceiver receiver;
};

// ---- Header ---------------------------------------------------------------------------------------

TEST(UDPPacketHeaderTest, DecodesTheHeaderFields) {
  // The fields are little-endian: the period bytes 32 00 give 0x0032 = 50, and the clock bytes E8
  // 03 followed by zeros give 0x03E8 = 1000. The first two bytes, 'G' and 'M', mark a plain
  // packet.
  const uint8 bytes[22] = {0x47, 0x4D, 0x01, 0x00, 0x00, 0x00, 0x02, 0x03, 0x04, 0x05, 0x06,
                           0x00, 0x32, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  UDPPacketHeaderInfo h;
  ASSERT_EQ(UDPPacketReceiver::ParsePacketHeader(bytes, sizeof(bytes), h), zorbel::kOK);
  EXPECT_EQ(h.systemID, 1u);
  EXPECT_EQ(h.configID, 2);
  EXPECT_EQ(h.meterStreamID, 3);
  EXPECT_EQ(h.packetRoleID, 4);
  EXPECT_EQ(h.packetSetSize, 5);
  EXPECT_EQ(h.packetSeqNum, 6);
  EXPECT_EQ(h.period, 50);
  EXPECT_EQ(h.sysClock, 1000u);
  // From the top byte down the key holds set size 5, role 4, config 2 and stream 3. System,
  // sequence number, period and clock are not in it, so packets that differ only in those share
  // one sequence window.
  EXPECT_EQ(h.GetStreamKey(), 0x05040203u);
  EXPECT_STREQ(h.ToString().GetChars(),
               "UDPPacketHeaderInfo:  systemID=1 configID=2 meterStreamID=3 packetRoleID=4 packetSetSize=5 "
               "packetSeqNum=6 period=50 sysClock=1000");

  uint8 written[22] = {};
  h.WriteToPacket(UDPPacketHeaderInfo::kPlainKind, written);
  // Writing the decoded fields must give back the same 22 bytes, which pins the layout in both
  // directions.
  EXPECT_EQ(Bytes(written, written + 22), Bytes(bytes, bytes + 22));

  // Every field at its extreme survives the round trip (no field leaks into its neighbour).
  const UDPPacketHeaderInfo big = Header(0xFFFFFFFE, 0xFD, 0xFC, 0xFFFB, 0xFFFFFFFFFFFFFFFAull, 0xFFF9, 0xF8, 0xF7);
  uint8 bigBytes[22];
  big.WriteToPacket(UDPPacketHeaderInfo::kCompressedKind, bigBytes);
  UDPPacketHeaderInfo back;
  // The compressed kind is accepted as well. The values differ from field to field, so two swapped
  // fields would show in the text, not just a lost byte.
  ASSERT_EQ(back.SetFromPacket(bigBytes, 22), zorbel::kOK);
  EXPECT_STREQ(back.ToString().GetChars(), big.ToString().GetChars());
}

TEST(UDPPacketHeaderTest, RefusesWhatIsNoMeterPacket) {
  // A packet without data, exactly 22 bytes long: the shortest that is accepted. One byte less is
  // the first refused case.
  const Bytes good = Packet(Header(kSystemKey, 2, 0, 1), {});
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"21 bytes", Bytes(good.begin(), good.end() - 1)},
      {"'G' then 'X'", [&] { Bytes b = good; b[1] = 'X'; return b; }()},
      {"'A' then 'M'", [&] { Bytes b = good; b[0] = 'A'; return b; }()},
      {"empty", Bytes()},
  };
  FakeSocketProvider provider;
  // The geometry is empty and nothing is joined. ParsePacket() does not look at the system key or
  // the joined roles, which are checked on the way in through PacketReceived(), so the good packet
  // below still gets through.
  RecordingReceiver receiver(MeterGeometry(), &provider);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UDPPacketHeaderInfo h = Header(9, 9, 9, 9);
    // For the empty case data() may be null, so the length has to be checked before a byte is
    // read. The header is filled with nines first to show that a refusal leaves the caller's copy
    // as it was.
    EXPECT_EQ(UDPPacketReceiver::ParsePacketHeader(c.bytes.data(), uint32(c.bytes.size()), h), zorbel::kBadData);
    EXPECT_EQ(h.systemID, 9u);  // untouched
    EXPECT_EQ(receiver.ParsePacket(c.bytes.data(), uint32(c.bytes.size()), false), zorbel::kBadData);
  }
  EXPECT_TRUE(receiver.packets.empty());

  // A bare 22-byte header is a packet: all 22 bytes are handed over.
  ASSERT_EQ(receiver.ParsePacket(good.data(), uint32(good.size()), true), zorbel::kOK);
  ASSERT_EQ(receiver.packets.size(), 1u);
  EXPECT_EQ(receiver.packets[0].bytes, good);
  EXPECT_TRUE(receiver.packets[0].expired);
}

TEST(UDPPacketHeaderTest, ReceivedDataText) {
  ReceivedMeterData d = Received(Packet(Header(1, 2, 3, 4, 5, 6), {1, 2, 3}), IPAddressAndPort(IPAddress(0x0A000001, 0), 9));
  d.expTime = 77;
  EXPECT_STREQ(d.ToString().GetChars(),
               ("ReceivedMeterData:  fromIP=[10.0.0.1:9] numBytes=25 header=" + std::string(d.header.ToString().GetChars()) +
                " expTime=77")
                   .c_str());
  // With the payload gone there is no size to read; the text then shows the fixed number 666 and
  // must not reach for the missing buffer.
  d.payload.Reset();
  EXPECT_NE(std::string(d.ToString().GetChars()).find("numBytes=666 "), std::string::npos);
}

// ---- Intake -----------------------------------------------------------------------------------------

TEST_F(ReceiverTest, SequenceWindowPerKey) {
  struct Case {
    const char* name;
    // Distances are taken modulo 65536 from the key's reference number. After 10, the number 65521
    // is 25 behind, while 65000 is 546 behind: it is dropped, yet 65001 then passes, because it is
    // measured from 65000 and no longer from 10. A sender that starts its count again therefore
    // loses one packet and not a whole run.
    std::vector<uint16> sent;  // one batch each
    std::vector<uint16> handed;
  } cases[] = {
      {"repeats and up to 25 behind are dropped, the reference stays", {10, 10, 65521, 11}, {10, 11}},
      {"32767 ahead is accepted", {10, 32777}, {10, 32777}},
      {"further behind is dropped but becomes the reference", {10, 65000, 65001}, {10, 65001}},
      {"late and repeated packets among new ones", {100, 101, 101, 90, 102}, {100, 101, 102}},
      {"40 behind is dropped, the next is accepted", {100, 60, 61}, {100, 61}},
      {"the count wraps", {65535, 0}, {65535, 0}},
  };
  uint8 config = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++config;  // a key of its own per case
    // One packet per batch, because a batch hands over only the newest packet of a key and would
    // hide what the window decided. The config number is part of the key, so no case inherits the
    // reference of the one before.
    for (uint16 seq : c.sent) Batch({Packet(Header(kSystemKey, 2, 0, seq, 0, 20, config), {})});
    EXPECT_EQ(receiver.TakeSequenceNumbers(), c.handed);
  }
}

TEST_F(ReceiverTest, OnlyTheNewestPacketOfEachKeyPerBatch) {
  Batch({Packet(Header(kSystemKey, 2, 0, 1), {0xA1}), Packet(Header(kSystemKey, 7, 3, 1), {0xC1}),
         Packet(Header(kSystemKey, 2, 0, 2), {0xA2}), Packet(Header(kSystemKey, 2, 1, 1), {0xB1}),
         Packet(Header(kSystemKey, 2, 0, 3, 0, 20, 0, 2), {0xD1})});  // another set size: another key
  std::vector<uint8> firstDataBytes;
  // Byte 22 is the first data byte, directly behind the header; each packet carries a different
  // one as its label.
  for (const auto& p : receiver.packets) firstDataBytes.push_back(p.bytes[22]);
  // In the order the keys first came in, each with its newest packet.
  EXPECT_EQ(firstDataBytes, (std::vector<uint8>{0xA2, 0xC1, 0xB1, 0xD1}));
  receiver.packets.clear();
  // A packet that was handed over must not come again in the next batch, even though the receiver
  // keeps it until it expires.
  Batch({});
  EXPECT_TRUE(receiver.packets.empty());
}

TEST_F(ReceiverTest, DropsOtherSystemsUnwantedRolesAndEverythingWhileUpstreamIsGone) {
  // Each case departs in one field from a packet that would be taken: the system, the stream or
  // the role.
  struct Case {
    const char* name;
    Bytes datagram;
  } cases[] = {
      {"another system", Packet(Header(kSystemKey + 1, 2, 0, 1, 111), {})},
      {"a stream that is not joined", Packet(Header(kSystemKey, 3, 0, 1, 111), {})},
      {"a role that is not wanted", Packet(Header(kSystemKey, 2, 2, 1, 111), {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Batch({c.datagram});
    EXPECT_TRUE(receiver.packets.empty());
    EXPECT_TRUE(receiver.clocks.empty());  // not even the clock counts
  }

  // Losing the upstream closes the sockets at once, without a call to SocketSetChanged(). A
  // datagram that still arrives afterwards has to be dropped like any unwanted one.
  receiver.SetUpstreamConnected(false);
  EXPECT_EQ(receiver.GetNumJoinedStreams(), 0u);
  Batch({Packet(Header(kSystemKey, 2, 0, 1, 111), {})});
  EXPECT_TRUE(receiver.packets.empty());
  receiver.SetUpstreamConnected(true);
  // This has the same key and number as the packet dropped just before. It is accepted, so the
  // dropped packet left no reference behind that would make this one a repeat.
  Batch({Packet(Header(kSystemKey, 2, 0, 1, 222), {})});
  EXPECT_EQ(receiver.packets.size(), 1u);
  EXPECT_EQ(receiver.clocks, std::vector<uint64>{222});
}

TEST_F(ReceiverTest, ADroppedRepeatStillRefreshesItsSendersClock) {
  Batch({Packet(Header(kSystemKey, 2, 0, 5, 1000), {})});
  // The sender's clock has to be noted before the sequence check drops the packet; otherwise a
  // repeat could not bring the clock from 1000 to 2000.
  Batch({Packet(Header(kSystemKey, 2, 0, 5, 2000), {})});  // a repeat of 5
  EXPECT_EQ(receiver.TakeSequenceNumbers(), std::vector<uint16>{5});
  EXPECT_EQ(receiver.clocks, (std::vector<uint64>{1000, 2000}));
}

// ---- Compressed packets -----------------------------------------------------------------------------

TEST_F(ReceiverTest, CompressedPacketsAreHandedOverInflated) {
  Bytes data(300);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8(i * 7);
  const UDPPacketHeaderInfo h = Header(kSystemKey, 2, 0, 1, 5);
  const Bytes packet = Packet(h, data, true);
  ASSERT_EQ(receiver.ParsePacket(packet.data(), uint32(packet.size()), false), zorbel::kOK);
  ASSERT_EQ(receiver.packets.size(), 1u);
  // The inflated form keeps the packet's own header bytes, kind 'Z' included.
  Bytes expected(packet.begin(), packet.begin() + 22);
  expected.insert(expected.end(), data.begin(), data.end());
  EXPECT_EQ(receiver.packets[0].bytes, expected);
  EXPECT_EQ(receiver.packets[0].bytes[0], 'Z');
}

TEST_F(ReceiverTest, InflatedDataIsLimitedByTheBytesThatArrived) {
  // The zlib stream of 5000 zero bytes is short; padding after it (ignored by zlib) makes the
  // packet's compressed part exactly 200 bytes, so the limit is 200 × 20 + 1000 = 5000.
  const UDPPacketHeaderInfo h = Header(kSystemKey, 2, 0, 1);
  const size_t streamSize = metertest::Compress(Bytes(5000)).size();
  // The padding is computed as 200 minus this size in unsigned arithmetic, so a stream longer than
  // 200 bytes would wrap to a huge count.
  ASSERT_LT(streamSize, 200u);
  const Bytes atLimit = Packet(h, Bytes(5000), true, 200 - streamSize);
  ASSERT_EQ(atLimit.size(), 222u);
  ASSERT_EQ(receiver.ParsePacket(atLimit.data(), uint32(atLimit.size()), false), zorbel::kOK);
  ASSERT_EQ(receiver.packets.size(), 1u);
  EXPECT_EQ(receiver.packets[0].bytes.size(), 5022u);

  // The stream of 5001 zeros is measured on its own, as its length may differ. Padded to 200 bytes
  // again, it has the same limit of 5000 and needs one byte more.
  const size_t overSize = metertest::Compress(Bytes(5001)).size();
  const Bytes overLimit = Packet(h, Bytes(5001), true, 200 - overSize);
  ASSERT_EQ(overLimit.size(), 222u);
  Bytes corrupt = Packet(h, Bytes(100, 1), true);
  // Byte 30 is the ninth byte of the compressed part; the header stays intact, so the refusal
  // comes from inflating.
  corrupt[30] ^= 0xFF;
  Bytes varied(300);
  for (size_t i = 0; i < varied.size(); i++) varied[i] = uint8(i * i * 13);
  Bytes truncated = Packet(h, varied, true);
  // A zlib stream ends with a checksum of four bytes. Without it the data may inflate completely,
  // but the packet must still be refused.
  truncated.resize(truncated.size() - 4);
  const Bytes noStream = Packet(h, {}, false);  // 'Z' with nothing after the header
  Bytes empty = noStream;
  empty[0] = 'Z';

  struct Case {
    const char* name;
    const Bytes& packet;
    // The whole line where its numbers are fixed, null where they depend on what the compressor
    // produced; then only the start with zlib's data error -3 is compared. Running out of room is
    // -5. uncompress() sets destLen to the bytes it produced, so the last case shows 0 and not its
    // limit of 0 × 20 + 1000.
    const char* expectedLine;
  } cases[] = {
      {"one byte beyond the limit", overLimit,
       "UDPPacketReceiver::ParsePacket():  uncompress() failed! (ret=-5 numBytesToInflate=200 destLen=5000)\n"},
      {"corrupt data", corrupt, nullptr},
      {"a truncated stream", truncated, nullptr},
      {"no stream at all", empty,
       "UDPPacketReceiver::ParsePacket():  uncompress() failed! (ret=-3 numBytesToInflate=0 destLen=0)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    receiver.packets.clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(receiver.ParsePacket(c.packet.data(), uint32(c.packet.size()), false), zorbel::kBadData);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(receiver.packets.empty());
    if (c.expectedLine) {
      EXPECT_EQ(out, c.expectedLine);
    } else {
      EXPECT_EQ(out.rfind("UDPPacketReceiver::ParsePacket():  uncompress() failed! (ret=-3 ", 0), 0u) << out;
    }
  }

  // A good packet after the failures still inflates.
  ASSERT_EQ(receiver.ParsePacket(atLimit.data(), uint32(atLimit.size()), false), zorbel::kOK);
  EXPECT_EQ(receiver.packets.size(), 1u);
}

TEST_F(ReceiverTest, SteadyCompressedPacketsAllocateNothing) {
  // What a system sends all the time: the same keys, new numbers, a few sizes of packet.
  std::vector<Bytes> bodies;
  // Eight bodies of 600 to 880 bytes before compression, chosen below by sequence number modulo 8,
  // so that a buffer sized for one packet is reused for larger and smaller ones.
  for (uint16 variant = 0; variant < 8; variant++) {
    Bytes data(600 + variant * 40);
    for (size_t i = 0; i < data.size(); i++) data[i] = uint8((i * (variant + 1)) >> 3);
    bodies.push_back(metertest::Compress(data));
  }
  auto compressedPacket = [&](const UDPPacketHeaderInfo& h) {
    // The body is compressed already, so it is put in as plain data and only the kind byte is
    // changed.
    Bytes p = Packet(h, bodies[h.packetSeqNum % 8]);
    p[0] = UDPPacketHeaderInfo::kCompressedKind;
    return p;
  };
  std::vector<ReceivedMeterData> records;
  for (uint16 seq = 1; seq <= 64; seq++) {
    // Stream 2 alternates between roles 1 and 0, so with stream 7 three keys are in use. All
    // records are built before counting starts, because building them allocates.
    records.push_back(Received(compressedPacket(Header(kSystemKey, 2, seq % 2, seq, seq * 1000)), kSenderA));
    records.push_back(Received(compressedPacket(Header(kSystemKey, 7, 3, seq, seq * 1000)), kSenderB));
  }
  // The recording receiver would allocate for every packet it stores, so here it only counts them.
  receiver.countOnly = true;
  auto runBatches = [&](size_t first, size_t last) {
    for (size_t i = first; i < last; i += 2) {
      receiver.BeginPacketBatch();
      receiver.PacketReceived(records[i]);
      receiver.PacketReceived(records[i + 1]);
      receiver.EndPacketBatch();
    }
  };
  // 16 records are 8 batches with the numbers 1 to 8. They cover every body size, all three keys
  // and both senders, so nothing that is still to come is new to the receiver.
  runBatches(0, 16);  // the tables and the inflate buffer grow, zlib sets up its state
  const uint64 handedBefore = receiver.countedPackets;
  testsupport::AllocationCounter counter;
  runBatches(16, records.size());
  EXPECT_EQ(counter.Allocations(), 0u);
  // All 112 remaining packets must have been handed over; without this check, dropping them would
  // also pass as allocating nothing.
  EXPECT_EQ(receiver.countedPackets - handedBefore, records.size() - 16);
  EXPECT_EQ(receiver.lastClock, 64000u);
}

// ---- Clock sources and expiry -----------------------------------------------------------------------

TEST_F(ReceiverTest, TheShortestPeriodsNewestClockWinsUntilItLapses) {
  FakeClock clock;
  receiver.BeginPacketBatch();
  // The key does not contain the sender, so A and B share one sequence window and their numbers
  // run on together through the test. In this batch B's packet gives way to A's newer one, but B
  // still counts as a clock source.
  receiver.PacketReceived(Received(Packet(Header(kSystemKey, 2, 0, 1, 5000, 50), {}), kSenderB));
  receiver.PacketReceived(Received(Packet(Header(kSystemKey, 2, 0, 2, 1000, 20), {}), kSenderA));
  receiver.EndPacketBatch();
  // The shorter period decides before the clock value: A's 1000 at period 20 beats B's 5000 at
  // period 50.
  EXPECT_EQ(receiver.clocks, std::vector<uint64>{1000});

  // Within 100 ms (period 20 × 5000 µs) sender A still counts, even with an older clock.
  clock.AdvanceMillis(100);
  Batch({Packet(Header(kSystemKey, 2, 0, 3, 6000, 50), {})}, kSenderB);
  EXPECT_EQ(receiver.clocks.back(), 1000u);
  // Beyond it, A goes at the batch's end: first its clock is still handed over once more.
  clock.AdvanceMillis(1);
  Batch({Packet(Header(kSystemKey, 2, 0, 4, 7000, 50), {})}, kSenderB);
  EXPECT_EQ(receiver.clocks.back(), 1000u);
  Batch({Packet(Header(kSystemKey, 2, 0, 5, 8000, 50), {})}, kSenderB);
  EXPECT_EQ(receiver.clocks.back(), 8000u);

  // Equal periods: the newest clock.
  Batch({Packet(Header(kSystemKey, 2, 0, 6, 9000, 50), {})}, kSenderA);
  EXPECT_EQ(receiver.clocks.back(), 9000u);

  // Every sender gone: no clock, no call.
  clock.AdvanceMillis(300);
  // B and A both have period 50 now and lapse after 250 ms. This batch may hand over a clock one
  // last time before it removes them, so the calls are counted only after it.
  Batch({});
  const size_t calls = receiver.clocks.size();
  Batch({});
  EXPECT_EQ(receiver.clocks.size(), calls);
}

TEST_F(ReceiverTest, ExpiredDataIsHandedOverOnceMoreAndFreesItsKey) {
  FakeClock clock;
  // Expiry times are absolute run-time microseconds, so they are computed from the fake clock,
  // which has to be in place first.
  const uint64 now = zorbel::GetRunTimeMicros();
  receiver.BeginPacketBatch();
  receiver.PacketReceived(Received(Packet(Header(kSystemKey, 2, 0, 500), {0x55}), kSenderA, now + 1000000));
  receiver.PacketReceived(Received(Packet(Header(kSystemKey, 7, 3, 9), {0x77}), kSenderA, now + 2000000));
  receiver.EndPacketBatch();
  receiver.packets.clear();

  receiver.ExpireMeterData();  // nothing is due yet
  EXPECT_TRUE(receiver.packets.empty());

  // This lands exactly on the first packet's expiry time: data is due as soon as the time is
  // reached, not only once it has passed.
  clock.AdvanceMillis(1000);
  receiver.ExpireMeterData();
  ASSERT_EQ(receiver.packets.size(), 1u);
  EXPECT_TRUE(receiver.packets[0].expired);
  EXPECT_EQ(receiver.packets[0].bytes[22], 0x55);
  receiver.packets.clear();
  receiver.ExpireMeterData();  // only once
  EXPECT_TRUE(receiver.packets.empty());

  // The expired key takes any number next; the other key still has its reference.
  Batch({Packet(Header(kSystemKey, 2, 0, 490), {}), Packet(Header(kSystemKey, 7, 3, 8), {})});
  // 490 is 10 behind the expired 500 and 8 is 1 behind 9. Both would fall in the window's drop
  // range; only the key whose reference went with its data lets its packet in.
  EXPECT_EQ(receiver.TakeSequenceNumbers(), std::vector<uint16>{490});
}

// ---- Streams, sockets and panics --------------------------------------------------------------------

TEST_F(ReceiverTest, JoinsTheStreamsAndRolesOfWantedBlocks) {
  // One socket request per stream, although stream 2 serves two blocks; its roles are gathered
  // into one set.
  EXPECT_EQ(provider.requests, (std::vector<uint8>{2, 7}));
  EXPECT_EQ(provider.lastReceiver, &receiver);
  EXPECT_EQ(provider.lastSystemKey, kSystemKey);
  ASSERT_NE(receiver.GetStreamRoles(2), nullptr);
  EXPECT_EQ(*receiver.GetStreamRoles(2), UDPPacketReceiver::MeterRoleSet(0, 1));
  EXPECT_EQ(*receiver.GetStreamRoles(7), UDPPacketReceiver::MeterRoleSet(3));
  EXPECT_EQ(CountedSocketObject::Alive(), 2);

  // Only the second block wanted: stream 2 keeps its socket with role 1 only, stream 7 closes.
  receiver.wantAll = false;
  receiver.wantedBlocks = {Block(8, 15)};
  // Marks the set as changed and, outside a change group, applies it at once.
  receiver.SocketSetChanged();
  // Still the two requests from the start: narrowing the roles of stream 2 keeps its socket open
  // and does not join the group again.
  EXPECT_EQ(provider.requests.size(), 2u);
  EXPECT_EQ(*receiver.GetStreamRoles(2), UDPPacketReceiver::MeterRoleSet(1));
  EXPECT_EQ(receiver.GetStreamRoles(7), nullptr);
  EXPECT_EQ(CountedSocketObject::Alive(), 1);

  // Nothing changes without the set being marked dirty.
  receiver.wantedBlocks.clear();
  receiver.ApplySocketChanges();
  EXPECT_EQ(receiver.GetNumJoinedStreams(), 1u);
  receiver.SocketSetChanged();
  EXPECT_EQ(receiver.GetNumJoinedStreams(), 0u);
  EXPECT_EQ(CountedSocketObject::Alive(), 0);
}

TEST_F(ReceiverTest, AStreamWhoseSocketFailsStaysOutUntilTheNextChange) {
  // The sockets have to be closed first: stream 7 is already joined, and only a new attempt to
  // join it can meet the failing provider.
  receiver.SetUpstreamConnected(false);
  provider.failingStreams = {7};
  receiver.SetUpstreamConnected(true);
  EXPECT_NE(receiver.GetStreamRoles(2), nullptr);
  EXPECT_EQ(receiver.GetStreamRoles(7), nullptr);
  // Setting the roles directly passes the provider's error on to the caller, while the joining
  // above just leaves the stream out and keeps stream 2.
  EXPECT_EQ(receiver.SetStreamRoles(7, UDPPacketReceiver::MeterRoleSet(3)), zorbel::kIOError);
  provider.failingStreams.clear();
  receiver.ApplySocketChanges();  // not dirty: no new attempt
  EXPECT_EQ(receiver.GetStreamRoles(7), nullptr);
  receiver.SocketSetChanged();
  EXPECT_NE(receiver.GetStreamRoles(7), nullptr);
}

TEST_F(ReceiverTest, ReceivingEnabledKeepsStream255Joined) {
  receiver.wantAll = false;
  receiver.SocketSetChanged();
  ASSERT_EQ(receiver.GetNumJoinedStreams(), 0u);

  receiver.SetReceivingEnabled(true);
  EXPECT_EQ(receiver.GetNumJoinedStreams(), 1u);
  ASSERT_NE(receiver.GetStreamRoles(255), nullptr);
  // Stream 255 is not in the geometry and no block asks for it; it is joined with role 0 for as
  // long as receiving is enabled.
  EXPECT_EQ(*receiver.GetStreamRoles(255), UDPPacketReceiver::MeterRoleSet(0));
  receiver.SetReceivingEnabled(false);
  EXPECT_EQ(receiver.GetNumJoinedStreams(), 0u);

  // Inside a socket change group both changes wait for its outermost end.
  receiver.BeginSocketChangeGroup();
  receiver.BeginSocketChangeGroup();
  receiver.SetReceivingEnabled(true);
  // The inner end only lowers the nesting depth; the sockets change when the last open group ends.
  receiver.EndSocketChangeGroup();
  EXPECT_EQ(receiver.GetNumJoinedStreams(), 0u);
  receiver.EndSocketChangeGroup();
  EXPECT_EQ(receiver.GetNumJoinedStreams(), 1u);
  receiver.BeginSocketChangeGroup();
  receiver.SetReceivingEnabled(false);
  EXPECT_EQ(receiver.GetNumJoinedStreams(), 1u);
  receiver.EndSocketChangeGroup();
  EXPECT_EQ(receiver.GetNumJoinedStreams(), 0u);
}

TEST_F(ReceiverTest, AllStreamsPanicked) {
  testsupport::LogCapture log;
  receiver.SetStreamIsPanicked(2, true);
  receiver.SetStreamIsPanicked(7, true);
  receiver.SetStreamIsPanicked(2, false);
  // The receiver reports only changes of the answer to "are all joined streams panicked?". It
  // starts as yes, so the first panic, 1 of 2, already reports false; the second reports true, and
  // the first recovery false again.
  EXPECT_EQ(receiver.panics, (std::vector<bool>{false, true, false}));
  const std::vector<std::string>& lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "UDPPacketReceiver:  Meter stream 2 is now PANICKED (panic count is now 1/2)\n");
  EXPECT_EQ(lines[1], "UDPPacketReceiver:  Meter stream 7 is now PANICKED (panic count is now 2/2)\n");
  EXPECT_EQ(lines[2], "UDPPacketReceiver:  Meter stream 2 is no longer panicked (panic count is now 1/2)\n");
}

TEST(UDPPacketReceiverPanicTest, ALoneStreamFirstReportsItsRecovery) {
  MeterGeometry g = TestGeometry();
  FakeSocketProvider provider;
  RecordingReceiver receiver(g, &provider);
  receiver.wantAll = false;
  receiver.wantedBlocks = {Block(16, 23)};
  // The wanted block is set before this first join, so stream 7 is the only one ever joined and
  // its panic alone means that all are panicked.
  receiver.ApplySocketChanges();
  ASSERT_EQ(receiver.GetNumJoinedStreams(), 1u);
  receiver.SetStreamIsPanicked(7, true);  // the state starts as "all panicked"
  EXPECT_TRUE(receiver.panics.empty());
  receiver.SetStreamIsPanicked(7, false);
  receiver.SetStreamIsPanicked(7, true);
  EXPECT_EQ(receiver.panics, (std::vector<bool>{false, true}));
  // Leaving the panicked stream forgets its panic: nothing is joined, so not all are panicked.
  receiver.wantedBlocks.clear();
  receiver.SocketSetChanged();
  receiver.SetStreamIsPanicked(7, false);
  EXPECT_EQ(receiver.panics, (std::vector<bool>{false, true, false}));
}

// ---- Settings ------------------------------------------------------------------------------------

TEST(UDPPacketReceiverSettingsTest, CadenceSettingThinsTheHandOvers) {
  // Text that gives no positive number falls back to a cadence of 2. White space around a number
  // is ignored, and 1 is valid: it drops 0 of every 1 packets but still prints the warning.
  struct Case {
    const char* text;
    uint32 cadence;
  } cases[] = {{"3", 3}, {"0", 2}, {"no number", 2}, {"-4", 2}, {" 1\r\n", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testsupport::ScopedSettingsFolder settings;
    // The setting is read while a receiver is constructed, so it has to be written before that,
    // and the capture has to be running by then to catch the warning.
    settings.Write("disable_receive_meter_packets_cadence", c.text);
    FakeSocketProvider provider;
    testing::internal::CaptureStdout();
    RecordingReceiver receiver(TestGeometry(), &provider);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(UDPPacketReceiver::GetReceiveCadence(), c.cadence);
    char line[200];
    snprintf(line, sizeof(line),
             "Warning: Deliberately not receiving %u of every %u UDP metering packets due to "
             "disable_receive_meter_packets_cadence setting.\n",
             unsigned(c.cadence - 1), unsigned(c.cadence));
    EXPECT_EQ(out, line);
  }

  // With 3: a key's first batch and then every third batch that holds one of its packets; the
  // clock in every third batch.
  testsupport::ScopedSettingsFolder settings;
  settings.Write("disable_receive_meter_packets_cadence", "3");
  FakeSocketProvider provider;
  testing::internal::CaptureStdout();
  RecordingReceiver receiver(TestGeometry(), &provider);
  (void)testing::internal::GetCapturedStdout();
  receiver.ApplySocketChanges();
  std::vector<uint16> handedOfB;
  for (uint16 batch = 1; batch <= 7; batch++) {
    receiver.BeginPacketBatch();
    receiver.PacketReceived(Received(Packet(Header(kSystemKey, 2, 0, batch, batch * 10), {}), kSenderA));
    // Key B's two batches lie three apart. If the cadence counted all batches, the packet of batch
    // 5 would be handed over; it counts only those holding B, and batch 5 is just the second.
    if ((batch == 2) || (batch == 5))
      receiver.PacketReceived(Received(Packet(Header(kSystemKey, 7, 3, batch, batch * 10), {}), kSenderA));
    receiver.EndPacketBatch();
  }
  std::vector<uint16> handed = receiver.TakeSequenceNumbers();
  EXPECT_EQ(handed, (std::vector<uint16>{1, 2, 4, 7}));  // key A: 1, 4, 7; key B: 2 only
  // Unlike a key, the clock has no free first turn: it comes in batches 3 and 6, with 3 × 10 and 6
  // × 10.
  EXPECT_EQ(receiver.clocks, (std::vector<uint64>{30, 60}));
}

TEST(UDPPacketReceiverSettingsTest, WithoutTheCadenceSettingNothingIsThinned) {
  testsupport::ScopedSettingsFolder settings;
  FakeSocketProvider provider;
  testing::internal::CaptureStdout();
  RecordingReceiver receiver(TestGeometry(), &provider);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // 0 means no thinning. The setting itself cannot produce it, since a written "0" becomes 2.
  EXPECT_EQ(UDPPacketReceiver::GetReceiveCadence(), 0u);
  EXPECT_FALSE(UDPPacketReceiver::IsDebugMetersEnabled());
}

TEST(UDPPacketReceiverSettingsTest, DebugMetersPrintsEveryPacketTakenIn) {
  testsupport::ScopedSettingsFolder settings;
  settings.Write("debug_meters", "");
  // With the time standing still, the microseconds printed by the receiver equal those read again
  // for the expected line.
  FakeClock clock;
  FakeSocketProvider provider;
  RecordingReceiver receiver(TestGeometry(), &provider);
  EXPECT_TRUE(UDPPacketReceiver::IsDebugMetersEnabled());
  receiver.ApplySocketChanges();
  // Printed before any filter: a packet of another system too.
  const ReceivedMeterData packet = Received(Packet(Header(kSystemKey + 1, 2, 0, 1), {}), kSenderA, 5);
  testing::internal::CaptureStdout();
  // No batch is open here: the line is printed as the packet comes in, not when a batch hands it
  // over.
  receiver.PacketReceived(packet);
  const std::string out = testing::internal::GetCapturedStdout();
  char expected[600];
  snprintf(expected, sizeof(expected), "Receiver %p Received [%s] @ %llu: %s\n", static_cast<void*>(&receiver),
           packet.ToString().GetChars(), static_cast<unsigned long long>(zorbel::GetRunTimeMicros()),
           packet.header.ToString().GetChars());
  EXPECT_EQ(out, expected);
}

}  // namespace
