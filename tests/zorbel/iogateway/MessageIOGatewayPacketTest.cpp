// Packet mode: one frame per datagram, "_rl" carrying the source on input and naming the
// destination on output; also over a real UDP socket pair on loopback.
#include <gtest/gtest.h>

#include "GatewayTestSupport.h"
#include "dataio/UDPSocketDataIO.h"
#include "iogateway/MessageIOGateway.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "system/SetupSystem.h"
#include "system/TimeUtilityFunctions.h"
#include "zorbel/message/LogCapture.h"

using namespace zorbel;
using namespace testsupport;

namespace {

// The payload's seed is the low byte of what, and the tests need two calls with the same arguments
// to give equal messages: they build a second copy to work out the expected frame or size.
MessageRef Sample(uint32 what, uint32 payload) {
  MessageRef m = GetMessageFromPool(what);
  const Bytes b = SampleBytes(payload, what & 0xFF);
  (void)m()->AddData("d", kRawDataTypeCode, b.data(), uint32(b.size()));
  return m;
}

// Reports the type of "_rl" even when it holds no endpoint, so a caller can tell a missing field
// (type 0) from one of another type. In both of those cases the endpoint returned is a default
// one.
IPAddressAndPort ReadRemoteLocation(const Message& m, uint32& typeCode) {
  IPAddressAndPort ep;
  const void* data = nullptr;
  uint32 n = 0;
  typeCode = m.GetFieldTypeCode("_rl");
  if (m.FindData("_rl", IPAddressAndPort::kTypeCode, 0, &data, &n).IsOK()) {
    // An endpoint's flat form is 22 bytes, the same length that AddRemoteLocation writes.
    EXPECT_EQ(n, 22u);
    (void)ep.Unflatten(static_cast<const uint8*>(data), n);
  }
  return ep;
}

status_t AddRemoteLocation(Message& m, const IPAddressAndPort& ep) {
  uint8 flat[22];
  ep.Flatten(flat);
  return m.AddData("_rl", IPAddressAndPort::kTypeCode, flat, 22);
}

// Gateway and test hold references to the same DataIO, so a test can queue datagrams in incoming
// and look at sent while the gateway uses it.
struct Packets {
  Packets() : gw(new MessageIOGateway), io(new MemoryPacketDataIO) { gw()->SetDataIO(DataIORef(io(), true)); }
  MessageIOGatewayRef gw;
  Ref<MemoryPacketDataIO> io;
};

/** Writes until nothing waits: one call stops at its time slice (on a busy machine, after any
 *  datagram). The bytes written in all, or -1 on an error. */
int32 OutputAll(AbstractMessageIOGateway& gw) {
  int32 total = 0;
  // The limit of 1000 calls ends the loop if the gateway keeps reporting bytes but sends none. The
  // total so far is then returned, not -1, so callers check the result of the sending as well.
  for (int calls = 0; gw.HasBytesToOutput() && (calls < 1000); calls++) {
    const int32 n = gw.DoOutput();
    if (n < 0) return -1;
    total += n;
  }
  return total;
}

}  // namespace

TEST(MessageIOGatewayPacketTest, IncomingDatagramsCarryTheirSource) {
  Packets p;
  // The first shift needs 64 bits: 192 << 24 is 3221225472, more than a signed 32-bit int can
  // hold.
  const IPAddressAndPort source(IPAddress((uint64(192) << 24) | (168 << 16) | (1 << 8) | 20, 0), 37000);
  MessageRef withFake = Sample(FourCC("one_"), 40);
  // The sender's field has the same name but is a string. The gateway has to replace it, not add
  // to it, which the checks of type and item count below tell apart.
  ASSERT_TRUE(withFake()->AddString("_rl", "sender's own idea").IsOK());
  p.io()->incoming.emplace_back(PlainFrame(*withFake()), source);
  MessageRef withIPaP = Sample(FourCC("two_"), 40);
  ASSERT_TRUE(AddRemoteLocation(*withIPaP(), source).IsOK());
  p.io()->incoming.emplace_back(PlainFrame(*withIPaP()), IPAddressAndPort());  // no valid source

  EXPECT_EQ(p.gw()->GetMaximumPacketSize(), 1388u);
  RecordingReceiver rec;
  EXPECT_GT(p.gw()->DoInput(rec), 0);
  // Both datagrams must come out of the single DoInput call above, in the order they were queued.
  ASSERT_EQ(rec.messages.size(), 2u);
  uint32 typeCode = 0;
  EXPECT_EQ(ReadRemoteLocation(*rec.messages[0](), typeCode), source);
  EXPECT_EQ(typeCode, IPAddressAndPort::kTypeCode);
  EXPECT_EQ(rec.messages[0]()->CountFieldItems("_rl"), 1u);
  EXPECT_EQ(rec.messages[1]()->GetFieldTypeCode("_rl"), 0u);  // removed: the sender's claim is not kept
}

TEST(MessageIOGatewayPacketTest, OutgoingRemoteLocationIsTheDestinationAndStaysHome) {
  Packets p;
  const IPAddressAndPort dest(IPAddress(0x0A000005, 0), 9000);
  MessageRef addressed = Sample(FourCC("adr_"), 30);
  ASSERT_TRUE(AddRemoteLocation(*addressed(), dest).IsOK());
  MessageRef plain = Sample(FourCC("pln_"), 30);
  MessageRef otherType = Sample(FourCC("oth_"), 30);
  ASSERT_TRUE(otherType()->AddString("_rl", "not an endpoint").IsOK());
  for (const MessageRef& m : {addressed, plain, otherType}) ASSERT_TRUE(p.gw()->AddOutgoingMessage(m).IsOK());

  EXPECT_GT(p.gw()->DoOutput(1), 0);  // a datagram goes whole whatever the budget: one per unit left
  // A positive total here also shows that the call with a budget of 1 did not empty the queue.
  EXPECT_GT(OutputAll(*p.gw()), 0);
  ASSERT_EQ(p.io()->sent.size(), 3u);

  MessageRef expectedBody = Sample(FourCC("adr_"), 30);  // addressed without its "_rl"
  EXPECT_EQ(p.io()->sent[0].first, PlainFrame(*expectedBody()));
  EXPECT_EQ(p.io()->sent[0].second, dest);
  uint32 typeCode = 0;
  EXPECT_EQ(ReadRemoteLocation(*addressed(), typeCode), dest);  // back after the call
  EXPECT_EQ(p.io()->sent[1].first, PlainFrame(*plain()));
  EXPECT_FALSE(p.io()->sent[1].second.IsValid());  // the DataIO's own destinations
  EXPECT_EQ(p.io()->sent[2].first, PlainFrame(*otherType()));  // sent with its odd "_rl"
  EXPECT_FALSE(p.io()->sent[2].second.IsValid());
}

TEST(MessageIOGatewayPacketTest, LargePacketDataIOUsesItsOwnBuffers) {
  MessageIOGatewayRef gw(new MessageIOGateway);
  Ref<MemoryPacketDataIO> io(new MemoryPacketDataIO(9000));
  gw()->SetDataIO(DataIORef(io(), true));
  // 5000 bytes of payload exceed the 1388 that the gateway in the first test reports as its
  // maximum, so this message arrives whole only if the gateway follows the size its DataIO was
  // built with.
  MessageRef big = Sample(FourCC("big_"), 5000);
  io()->incoming.emplace_back(PlainFrame(*big()), IPAddressAndPort());
  RecordingReceiver rec;
  EXPECT_GT(gw()->DoInput(rec), 0);
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0]()->FlattenedSize(), big()->FlattenedSize());
}

// Two UDP sockets on ::1: addressed output, tagged input, and a datagram larger than the 1388
// bytes a UDP DataIO reads, which arrives cut short and is dropped without harm.
TEST(MessageIOGatewayPacketTest, RealUDPSocketPairOnLoopback) {
  // Declared first so that it is destroyed last, after the sockets and gateways that depend on it.
  CompleteSetupSystem css;
  ConstSocketRef sa = CreateUDPSocket(), sb = CreateUDPSocket();
  ASSERT_NE(sa(), nullptr);
  ASSERT_NE(sb(), nullptr);
  uint16 portA = 0, portB = 0;
  // Port 0 lets the system choose a free port, which comes back in portA, so parallel test runs do
  // not collide.
  ASSERT_TRUE(BindUDPSocket(sa, 0, &portA, &kLocalhostIPv6Address).IsOK());
  ASSERT_TRUE(BindUDPSocket(sb, 0, &portB, &kLocalhostIPv6Address).IsOK());
  MessageIOGatewayRef a(new MessageIOGateway), b(new MessageIOGateway);
  a()->SetDataIO(DataIORef(new UDPSocketDataIO(sa, false), true));
  b()->SetDataIO(DataIORef(new UDPSocketDataIO(sb, false), true));
  const IPAddressAndPort toB(kLocalhostIPv6Address, portB);

  MessageRef small = Sample(FourCC("sml_"), 100);
  MessageRef tooBig = Sample(FourCC("huge"), 1500);
  MessageRef after = Sample(FourCC("aftr"), 200);
  // The oversized message goes in the middle, so that the arrival of the last one proves the
  // gateway carries on after a bad datagram.
  for (const MessageRef& m : {small, tooBig, after}) {
    ASSERT_TRUE(AddRemoteLocation(*m(), toB).IsOK());
    ASSERT_TRUE(a()->AddOutgoingMessage(m).IsOK());
  }
  // The payloads alone come to 100 + 1500 + 200 = 1800 bytes. A total above 1388 therefore means
  // that the large datagram was sent too, and that the cut happens on the reading side.
  EXPECT_GT(OutputAll(*a()), 1388);
  EXPECT_FALSE(a()->IsUnrecoverableErrorFlagSet());

  RecordingReceiver rec;
  std::vector<std::string> gatewayLines;
  {
    LogCapture capture;
    const uint64 deadline = GetRunTimeMicros() + 5000000;
    // Only two of the three datagrams become messages, so the loop waits for two. The five-second
    // deadline keeps a lost datagram from hanging the test, and each wait lasts at most 100 ms so
    // that the deadline is looked at again.
    while (rec.messages.size() < 2 && GetRunTimeMicros() < deadline) {
      SocketMultiplexer mux;
      (void)mux.RegisterSocketForRead(sb()->GetFileDescriptor());
      (void)mux.WaitForEvents(GetRunTimeMicros() + 100000);
      // Dropping the cut datagram must not count as an input error, so a negative result fails the
      // test at once.
      ASSERT_GE(b()->DoInput(rec), 0);
    }
    // Keeps only lines that begin with the gateway's name, since other code may log during the
    // capture. They are copied out because the capture ends with this block.
    for (const std::string& l : capture.Lines())
      if (l.rfind("MessageIOGateway", 0) == 0) gatewayLines.push_back(l);
  }
  // The size complaint is logged first and the refusal second. The refusal is checked and then
  // popped, which leaves the size complaint as the only line for the comparison at the end.
  ASSERT_EQ(gatewayLines.size(), 2u);
  // The first refusal names the sender, at the warning level.
  EXPECT_EQ(gatewayLines[1].rfind("MessageIOGateway <p>:  Refused input from [::1]:" + std::to_string(portA) + " (", 0), 0u)
      << gatewayLines[1];
  gatewayLines.pop_back();
  ASSERT_EQ(rec.messages.size(), 2u);
  EXPECT_EQ(rec.messages[0]()->What(), FourCC("sml_"));
  EXPECT_EQ(rec.messages[1]()->What(), FourCC("aftr"));
  uint32 typeCode = 0;
  const IPAddressAndPort from = ReadRemoteLocation(*rec.messages[0](), typeCode);
  EXPECT_EQ(from.GetPort(), portA);
  EXPECT_TRUE(from.GetIPAddress().IsLoopback());
  ASSERT_EQ(gatewayLines.size(), 1u);
  // The first number is the full size the frame announces, worked out from an identical message.
  // The second is 8 less than the 1388 bytes actually read.
  const std::string expected = "MessageIOGateway <p>:  Unexpected lhb size " +
                               std::to_string(Sample(FourCC("huge"), 1500)()->FlattenedSize()) + ", expected 1380\n";
  EXPECT_EQ(gatewayLines[0], expected);
  EXPECT_FALSE(b()->IsUnrecoverableErrorFlagSet());
}
