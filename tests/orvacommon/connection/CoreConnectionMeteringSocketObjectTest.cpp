// The metering socket object fed by a UDP sender on [::1]: the header filter, the sequence window,
// the newest packet per stream key, expiry and the silence and alive reports, as the packet
// receiver sees them on the dispatching thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ConnectionTestSupport.h"
#include "glue/CoreConnectionMeteringSocketObject.h"
#include "mcast/IUDPPacketReceiver.h"
#include "net/SocketFunctions.h"
#include "system/SetupSystem.h"

using namespace orvacommon;
using namespace connectiontest;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint8;

namespace {

// Bytes() writes this key low byte first, so 4711 (0x1267) travels as 0x67 0x12 0 0 at offsets 2
// to 5.
constexpr uint32 kSystemKey = 4711;
constexpr uint8 kStream = 2;

/** Writes "begin", "packet <role>:<seq>", "end", "expire", "panic 1" / "panic 0". */
class LoggingReceiver : public IUDPPacketReceiver {
 public:
  void BeginPacketBatch() override { log.push_back("begin"); }
  // Logs role and sequence as text, so one comparison of the log checks content, order and
  // batching together; a packet delivered without a payload fails the test here.
  void PacketReceived(const ReceivedMeterData& p) override {
    log.push_back("packet " + std::to_string(p.header.packetRoleID) + ":" + std::to_string(p.header.packetSeqNum));
    EXPECT_TRUE(p.payload());
  }
  void EndPacketBatch() override { log.push_back("end"); }
  void ExpireMeterData() override { log.push_back("expire"); }
  void SetStreamIsPanicked(uint8 stream, bool panicked) override {
    EXPECT_EQ(stream, kStream);
    log.push_back(std::string("panic ") + (panicked ? "1" : "0"));
  }
  /** Only the packets, in order. */
  std::vector<std::string> Packets() const {
    std::vector<std::string> out;
    for (const auto& e : log)
      if (e.rfind("packet ", 0) == 0) out.push_back(e.substr(7));
    return out;
  }
  EventLog log;
};

// The defaults make a datagram the object delivers; a test changes single fields, so a drop can be
// traced to that field.
struct Datagram {
  uint16 sequence = 0;
  uint8 role = 0;
  uint32 systemID = kSystemKey;
  uint8 stream = kStream;
  char kind = 'G';
  char magic = 'M';
  uint32 size = 30;
};

// Lays out a 14-byte header with multi-byte fields low byte first and leaves the rest zero. The
// copy also stops at d.size, so a size below 14 would truncate the header instead of writing past
// the buffer.
std::vector<uint8> Bytes(const Datagram& d) {
  std::vector<uint8> b(d.size, 0);
  const uint8 header[14] = {uint8(d.kind), uint8(d.magic),
                            uint8(d.systemID), uint8(d.systemID >> 8), uint8(d.systemID >> 16), uint8(d.systemID >> 24),
                            0, d.stream, d.role, 1,
                            uint8(d.sequence), uint8(d.sequence >> 8), 50, 0};
  for (uint32 i = 0; i < sizeof(header) && i < d.size; i++) b[i] = header[i];
  return b;
}

class MeteringSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    receiveSocket = zorbel::CreateUDPSocket();
    ASSERT_TRUE(receiveSocket());
    // Port 0 lets the system pick a free port, which comes back in port for Send() to aim at.
    ASSERT_EQ(zorbel::BindUDPSocket(receiveSocket, 0, &port, &zorbel::kLocalhostIPv6Address), zorbel::kOK);
    ASSERT_EQ(zorbel::SetSocketBlockingEnabled(receiveSocket, false), zorbel::kOK);
    sendSocket = zorbel::CreateUDPSocket();
    ASSERT_TRUE(sendSocket());
    object.reset(new CoreConnectionMeteringSocketObject(&mechanism, receiveSocket, kSystemKey, kStream, &receiver));
    ASSERT_TRUE(object->IsRunning());
    // The initial alive report is awaited and then cleared, so each test starts with an empty log
    // and counts only the reports it causes itself.
    ASSERT_TRUE(DispatchUntil(mechanism, [&] { return !receiver.log.empty(); }));
    ASSERT_EQ(receiver.log, EventLog({"panic 0"}));  // alive from the start
    receiver.log.clear();
  }
  void TearDown() override { object.reset(); }

  // A failed assertion in here leaves only this helper; the calling test runs on, though it is
  // marked as failed.
  void Send(const Datagram& d) {
    const std::vector<uint8> b = Bytes(d);
    ASSERT_EQ(zorbel::SendDatagram(sendSocket, b.data(), uint32(b.size()), true, zorbel::kLocalhostIPv6Address, port),
              zorbel::int32(b.size()));
  }
  /** Sends each and dispatches a while after each, so that none is merged with the next. */
  void SendEachAndDispatch(const std::vector<Datagram>& datagrams) {
    for (const Datagram& d : datagrams) {
      Send(d);
      DispatchFor(mechanism, 30000);
    }
  }

  // Declared first, so it exists before the sockets are created and outlives them.
  zorbel::CompleteSetupSystem setup;
  ManualMechanism mechanism;
  LoggingReceiver receiver;
  zorbel::ConstSocketRef receiveSocket;
  zorbel::ConstSocketRef sendSocket;
  uint16 port = 0;
  // Holds pointers to the mechanism and the receiver, so it must go before them: TearDown() resets
  // it, and being the last member it would be destroyed first anyway.
  std::unique_ptr<CoreConnectionMeteringSocketObject> object;
};

Datagram Seq(uint16 sequence) {
  Datagram d;
  d.sequence = sequence;
  return d;
}

// The distance is taken modulo 65536 as a signed 16-bit number: 65535 to 0 is +1, 10 to 65530 is
// -16. Distances from 0 down to -25 are dropped and keep the stored number (100 then 75); from -26
// on the packet is dropped but its number replaces the stored one (100 then 74). 32867 is +32767
// and accepted, while 32868 wraps to -32768 and restarts the count.
TEST(MeteringSequenceWindowTest, RepeatsAndLatePacketsAreDroppedAndAFarJumpRestartsTheCount) {
  struct Case {
    uint16 stored;
    uint16 sequence;
    bool accepted;
    bool replace;
  } const cases[] = {
      {100, 101, true, true},   {100, 100, false, false}, {100, 90, false, false},
      {100, 75, false, false},  {100, 74, false, true},   {100, 60, false, true},
      {65535, 0, true, true},   {0, 65535, false, false}, {10, 65530, false, false},
      {100, 32867, true, true}, {100, 32868, false, true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a call that leaves it unwritten fails.
    bool replace = !c.replace;
    EXPECT_EQ(CoreConnectionMeteringSocketObject::IsSequenceAccepted(c.stored, c.sequence, replace), c.accepted)
        << c.stored << " then " << c.sequence;
    EXPECT_EQ(replace, c.replace) << c.stored << " then " << c.sequence;
  }
}

TEST_F(MeteringSocketTest, SequenceWindowOverTheSocket) {
  struct Case {
    std::vector<uint16> sent;
    std::vector<std::string> delivered;
  } const cases[] = {
      {{100, 101, 101, 90, 102}, {"0:100", "0:101", "0:102"}},
      {{200, 160, 161}, {"0:200", "0:161"}},  // 160 dropped, but the count goes on from it
      {{65535, 0}, {"0:65535", "0:0"}},
  };
  // All cases share one socket object, so a new role per case keeps the previous case's stored
  // sequence from affecting the next.
  uint8 role = 0;
  for (const Case& c : cases) {
    // Each case on a stream key of its own.
    std::vector<Datagram> datagrams;
    for (uint16 s : c.sent) {
      Datagram d = Seq(s);
      d.role = role;
      datagrams.push_back(d);
    }
    receiver.log.clear();
    SendEachAndDispatch(datagrams);
    std::vector<std::string> expected;
    // The table is written for role 0; its first character is swapped for the case's role, so
    // "0:101" becomes "1:101" in the second case.
    for (const auto& e : c.delivered) expected.push_back(std::to_string(role) + e.substr(1));
    EXPECT_EQ(receiver.Packets(), expected) << "case of role " << int(role);
    role++;
  }
}

// The sequences rise from 1 to 6, so the window would accept each one and only the header or size
// check can drop a packet. The last shows that kind 'Z' is delivered and that the drops before it
// did not stop reception.
TEST_F(MeteringSocketTest, ForeignAndMalformedDatagramsAreDropped) {
  Datagram shortOne = Seq(1);
  // 21 bytes still hold the whole 14-byte header with valid fields, so the length alone causes the
  // drop.
  shortOne.size = 21;
  Datagram badMagic = Seq(2);
  badMagic.magic = 'X';
  Datagram badKind = Seq(3);
  badKind.kind = 'Q';
  Datagram otherSystem = Seq(4);
  otherSystem.systemID = kSystemKey + 1;
  Datagram otherStream = Seq(5);
  otherStream.stream = kStream + 1;
  Datagram compressed = Seq(6);
  compressed.kind = 'Z';
  SendEachAndDispatch({shortOne, badMagic, badKind, otherSystem, otherStream, compressed});
  EXPECT_EQ(receiver.Packets(), std::vector<std::string>({"0:6"}));
}

// Nothing is dispatched between the sends, so 11 replaces 10 under role 0 while role 1 keeps its
// own packet, and both arrive within a single begin and end pair.
TEST_F(MeteringSocketTest, OnlyTheNewestPacketOfAStreamKeyReachesTheDispatch) {
  Datagram a1 = Seq(10), a2 = Seq(11), b = Seq(50);
  b.role = 1;
  Send(a1);
  Send(b);
  Send(a2);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // all three taken by the thread
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return !receiver.log.empty(); }));
  EXPECT_EQ(receiver.log, EventLog({"begin", "packet 0:11", "packet 1:50", "end"}));
}

TEST_F(MeteringSocketTest, ASubStreamThatStopsExpiresAndItsNextPacketIsTaken) {
  SendEachAndDispatch({Seq(500)});
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return CountOf(receiver.log, "expire") == 1; }, 1500000));
  // With 500 still stored, 480 would be at distance -20, inside the dropped range; its delivery
  // proves that expiry cleared the stored sequence.
  SendEachAndDispatch({Seq(480)});  // 20 behind the old one, which is forgotten
  EXPECT_EQ(receiver.Packets(), std::vector<std::string>({"0:500", "0:480"}));
}

TEST_F(MeteringSocketTest, ThreeSecondsOfSilenceAndTheNextDatagramAreEachReportedOnce) {
  SendEachAndDispatch({Seq(1)});
  receiver.log.clear();
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return CountOf(receiver.log, "panic 1") == 1; }, 3500000));
  // Dispatching goes on after the first report, so that a repeated one would be counted.
  DispatchFor(mechanism, 200000);
  EXPECT_EQ(CountOf(receiver.log, "panic 1"), 1);
  EXPECT_EQ(CountOf(receiver.log, "panic 0"), 0);

  // Even a datagram the window drops brings the stream back.
  SendEachAndDispatch({Seq(1)});
  // The count may already be 1 from the dispatching after the send; the extra 100 ms that follow
  // would reveal a second report.
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return CountOf(receiver.log, "panic 0") == 1; }));
  DispatchFor(mechanism, 100000);
  EXPECT_EQ(CountOf(receiver.log, "panic 0"), 1);
}

}  // namespace
