// The failure rules of the Message gateway, one row per condition, with the lines it logs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "GatewayTestSupport.h"
#include "dataio/TCPSocketDataIO.h"
#include "iogateway/MessageIOGateway.h"
#include "net/SocketFunctions.h"
#include "support/CountingAllocator.h"
#include "system/SetupSystem.h"
#include "zlib/ZLibCodec.h"
#include "zorbel/message/LogCapture.h"
#include "zorbel/zlib/ZLibTestBlocks.h"

using namespace zorbel;
using namespace testsupport;

namespace {

// A frame carries this word little-endian in bytes 4 to 7, right after the body size, so it goes
// out as 30 63 6E 45. Adding a compression level from 1 to 9 gives the word for a compressed
// frame.
constexpr uint32 kEnc0 = 0x456E6330;
constexpr uint32 kEnc6 = kEnc0 + 6;

// Captured lines are compared whole, so the text, the double space and the newline must match what
// the gateway logs. The <p> is literal here.
const char kBodyRange[] = "MessageIOGateway <p>:  bodySize %s is out of range, limit is %s\n";

// The sizes are passed as text, so a row can write 2147483648 without choosing a format for its
// integer type.
std::string BodyRangeLine(const char* size, const char* limit) {
  char buf[200];
  snprintf(buf, sizeof(buf), kBodyRange, size, limit);
  return buf;
}
// The second number is the length the data leaves for a body and can be negative: a datagram of 5
// bytes less the 8-byte header gives -3.
std::string LhbLine(const char* field, const char* expected) {
  return std::string("MessageIOGateway <p>:  Unexpected lhb size ") + field + ", expected " + expected + "\n";
}
const std::string kInflateLine = "MessageIOGateway <p>:  Error inflating compressed byte buffer!\n";
// frameSize counts the 8-byte header too, so a body of 6 bytes is reported as 14.
std::string NotAMessageLine(size_t frameSize, const char* status) {
  return "MessageIOGateway <p>:  The body of a frame of " + std::to_string(frameSize) + " bytes is no valid Message [" +
         status + "]\n";
}
// Cut off before the part that names the source, because such lines are only counted and not
// compared.
const std::string kFirstRefusalPrefix = "MessageIOGateway <p>:  Refused input from ";
// The loop below stores this prefix in place of the whole report, so rows don't depend on the rest
// of its text.
const std::string kOutOfMemoryPrefix = "ERROR--MEMORY ALLOCATION FAILURE!";

struct Stream {
  explicit Stream(uint32 encoding = kEnc0) : gw(new MessageIOGateway(encoding)), io(new MemoryStreamDataIO) {
    gw()->SetDataIO(DataIORef(io(), true));
  }
  MessageIOGatewayRef gw;
  Ref<MemoryStreamDataIO> io;
};

// The packet counterpart of Stream. A bad datagram costs only itself here, while a bad frame on a
// stream ends the gateway's input.
struct Packets {
  Packets() : gw(new MessageIOGateway(kEnc0)), io(new MemoryPacketDataIO) { gw()->SetDataIO(DataIORef(io(), true)); }
  MessageIOGatewayRef gw;
  Ref<MemoryPacketDataIO> io;
};

// The payload size lets a row give its frame a length of its own, which the allocation rows then
// use to pick the block that fails.
MessageRef Sample(uint32 payload = 100) {
  MessageRef m = GetMessageFromPool(FourCC("smpl"));
  const Bytes b = SampleBytes(payload, 3);
  (void)m()->AddData("d", kRawDataTypeCode, b.data(), uint32(b.size()));
  return m;
}

// A datagram that must be dropped, followed by a good one that must still arrive.
void ExpectDroppedThenNextRead(Packets& p, const Bytes& bad) {
  // Both datagrams are queued before the single DoInput() call, so the good one arrives only if
  // the gateway reads on after dropping the bad one.
  p.io()->incoming.emplace_back(bad, IPAddressAndPort());
  p.io()->incoming.emplace_back(PlainFrame(*Sample()()), IPAddressAndPort());
  RecordingReceiver rec;
  EXPECT_GT(p.gw()->DoInput(rec), 0);
  EXPECT_FALSE(p.gw()->IsUnrecoverableErrorFlagSet());
  // An ASSERT, because the next line indexes the vector.
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0]()->What(), FourCC("smpl"));
}

// Input may be empty, as in the row whose reads fail. The gateway must report the error by result
// and by flag, and deliver nothing.
void ExpectStreamFails(Stream& s, const Bytes& input) {
  s.io()->Feed(input);
  RecordingReceiver rec;
  EXPECT_EQ(s.gw()->DoInput(rec), -1);
  EXPECT_TRUE(s.gw()->IsUnrecoverableErrorFlagSet());
  EXPECT_TRUE(rec.messages.empty());
}

// A gateway whose ping cannot be made.
class NoPingGateway : public MessageIOGateway {
 public:
  MessageRef CreateSynchronousPingMessage(uint32) const override { return MessageRef(); }
};

// A gateway over one end of a TCP socket pair; the other end is `peer`.
template <class GatewayType>
struct SocketPairGateway {
  // The gateway owns one end through its DataIO. The other stays open as long as peer holds it, so
  // a row can hang up by resetting peer.
  SocketPairGateway() : gw(new GatewayType) {
    ConstSocketRef mine;
    EXPECT_TRUE(CreateConnectedSocketPair(mine, peer, false).IsOK());
    gw()->SetDataIO(DataIORef(new TCPSocketDataIO(mine, false), true));
  }
  Ref<GatewayType> gw;
  ConstSocketRef peer;
};

struct Row {
  const char* condition;
  std::function<void()> run;
  std::vector<std::string> expectedGatewayLines;  // lines naming the gateway, or the memory report
};

}  // namespace

// Each row builds its own gateway, provokes one failure and checks results itself. The loop at the
// end then compares the log, so a row with an empty list also states that the failure is silent.
TEST(MessageIOGatewayFailureTest, EveryFailureRule) {
  // Declared first, so it is destroyed after everything the rows create.
  CompleteSetupSystem css;
  const Bytes goodBody = FlatBytes(*Sample()());
  // After the tag come four bytes stating an inflated size of 50, then six bytes that are no
  // deflate data. The header is thus plausible and only inflating can fail.
  Bytes badBlock = {0x62, 0x69, 0x6C, 0x7A, 50, 0, 0, 0, 1, 2, 3, 4, 5, 6};  // 'zlib', junk data
  // One byte over the limit of 1000 that its row sets.
  const Bytes statesTooMuch = IndependentDeflater(6).Block(Bytes(1001, 7), true);
  // Holds 5000 bytes but states 100, so the mismatch shows only while inflating.
  const Bytes understates = IndependentDeflater(6).Block(Bytes(5000, 7), true, 100);

  const Row rows[] = {
      {"stream encoding word outside Enc0..Enc9",
       [&] {
         Stream s;
         // Enc0 plus 10 is 456E633A, the first word past Enc9. Size and body are valid, so nothing
         // else can cause the refusal.
         ExpectStreamFails(s, Frame(uint32(goodBody.size()), kEnc0 + 10, goodBody));
       },
       {"MessageIOGateway <p>:  Unknown frame encoding word 456E633A (bodySize field " +
        std::to_string(goodBody.size()) + ")\n"}},
      {"stream body size of 2^31 (the limit named is the one that holds)",
       [&] {
         Stream s;
         // 2^31 is one more than 2147483647. Only a short body follows, so the refusal has to come
         // from the header, without waiting for the stated bytes.
         ExpectStreamFails(s, Frame(0x80000000u, kEnc0, goodBody));
       },
       {BodyRangeLine("2147483648", "2147483647")}},
      {"stream body size above the configured limit",
       [&] {
         Stream s;
         s.gw()->SetMaxIncomingMessageSize(100);
         ExpectStreamFails(s, Frame(101, kEnc0, Bytes(101, 0)));
       },
       {BodyRangeLine("101", "100")}},
      {"datagram whose size field does not match its length: dropped",
       [&] {
         Packets p;
         Bytes d = PlainFrame(*Sample()());
         // The size field keeps the full body size while only 30 - 8 = 22 body bytes remain, which
         // are the two numbers in the expected line.
         d.resize(30);
         ExpectDroppedThenNextRead(p, d);
       },
       {LhbLine(std::to_string(goodBody.size()).c_str(), "22")}},
      {"frame whose size field does not match its length, unframed directly",
       [&] {
         Stream s;
         Bytes f = Frame(5, kEnc0, goodBody);
         ByteBufferRef buf = GetByteBufferFromPool(uint32(f.size()), f.data());
         // Called without any DataIO traffic, because a stream takes its body length from the size
         // field and could not show this mismatch.
         EXPECT_EQ(s.gw()->UnflattenHeaderAndMessage(buf)(), nullptr);
       },
       {LhbLine("5", std::to_string(goodBody.size()).c_str())}},
      {"datagram shorter than a header: dropped",
       [&] {
         Packets p;
         // Five bytes do not hold a whole header, so the size field is logged as 0 and the body
         // length as 5 - 8 = -3.
         ExpectDroppedThenNextRead(p, Bytes{0x30, 0x63, 0x6E, 0x45, 1});
       },
       {LhbLine("0", "-3")}},
      {"stream compressed body that does not inflate",
       [&] {
         Stream s;
         ExpectStreamFails(s, Frame(uint32(badBlock.size()), kEnc6, badBlock));
       },
       {kInflateLine}},
      {"stream compressed body stating more than the inflated-size limit",
       [&] {
         Stream s;
         s.gw()->SetMaxInflatedMessageSize(1000);
         ExpectStreamFails(s, Frame(uint32(statesTooMuch.size()), kEnc6, statesTooMuch));
       },
       {"MessageIOGateway <p>:  Error inflating compressed byte buffer! It states 1001 inflated bytes, limit is "
        "1000\n"}},
      {"stream compressed body inflating past the size it states",
       [&] {
         Stream s;
         ExpectStreamFails(s, Frame(uint32(understates.size()), kEnc6, understates));
       },
       {"MessageIOGateway <p>:  Error inflating compressed byte buffer! It inflates to more or fewer bytes than "
        "the 100 it states\n"}},
      {"datagram compressed body that does not inflate: dropped",
       [&] {
         Packets p;
         ExpectDroppedThenNextRead(p, Frame(uint32(badBlock.size()), kEnc6, badBlock));
       },
       {kInflateLine}},
      {"stream body that is no flattened Message",
       [&] {
         Stream s;
         ExpectStreamFails(s, Frame(6, kEnc0, Bytes{'g', 'a', 'r', 'b', 'a', 'g'}));
       },
       {NotAMessageLine(14, "Bad Data")}},
      {"stream frame with an empty body",
       [&] {
         Stream s;
         // The frame is only its 8-byte header. An empty body gives a different status from a
         // garbled one.
         ExpectStreamFails(s, Frame(0, kEnc0, Bytes()));
       },
       {NotAMessageLine(8, "Bad Argument")}},
      {"datagram with an empty body: dropped",
       [&] {
         Packets p;
         ExpectDroppedThenNextRead(p, Frame(0, kEnc0, Bytes()));
       },
       {NotAMessageLine(8, "Bad Argument")}},
      {"no buffer for an incoming frame",
       [&] {
         Stream s;
         MessageRef big = Sample(5000);
         const Bytes f = PlainFrame(*big());
         // Only blocks of exactly the frame's size are refused, so the Message and the frame bytes
         // must be made before this scope opens.
         ScopedAllocationFailure fail(f.size(), f.size());
         ExpectStreamFails(s, f);
       },
       {kOutOfMemoryPrefix}},  // the buffer pool's report
      {"outgoing Message that cannot be framed",
       [&] {
         Stream s;
         MessageRef big = Sample(6000);
         // A failed ASSERT leaves only this lambda, so the loop still goes on to check the row's
         // log.
         ASSERT_TRUE(s.gw()->AddOutgoingMessage(big).IsOK());
         // The 8 is the header. At this size the Message gets a frame buffer of its own, and that
         // is the block to refuse.
         const size_t frameSize = 8 + big()->FlattenedSize();
         ScopedAllocationFailure fail(frameSize, frameSize);
         EXPECT_EQ(s.gw()->DoOutput(), -1);
         EXPECT_TRUE(s.gw()->IsUnrecoverableErrorFlagSet());
       },
       {kOutOfMemoryPrefix}},
      {"codec allocation failure: plain frames out, compressed frames refused in",
       [&] {
         Stream s(kEnc6);
         MessageRef m = Sample(300);
         ASSERT_TRUE(s.gw()->AddOutgoingMessage(m).IsOK());
         // Blocks are picked by the codec's size, so the rest of the gateway can still allocate,
         // and sending falls back to plain frames.
         ScopedAllocationFailure fail(sizeof(ZLibCodec), sizeof(ZLibCodec));
         EXPECT_GT(s.gw()->DoOutput(), 0);
         EXPECT_EQ(s.io()->output, PlainFrame(*m()));
         IndependentDeflater peer(6);
         const Bytes block = peer.Block(FlatBytes(*m()));
         // Same gateway as the output above: the fallback must not have set the error flag, but a
         // compressed frame cannot be read without a codec.
         ExpectStreamFails(s, Frame(uint32(block.size()), kEnc6, block));
       },
       {kOutOfMemoryPrefix, kOutOfMemoryPrefix}},  // one per codec the gateway tried to make
      {"DataIO read below 0",
       [&] {
         Stream s;
         s.io()->failReads = true;
         ExpectStreamFails(s, Bytes());
       },
       {}},
      {"DataIO write below 0",
       [&] {
         Stream s;
         s.io()->failWrites = true;
         ASSERT_TRUE(s.gw()->AddOutgoingMessage(Sample()).IsOK());
         EXPECT_EQ(s.gw()->DoOutput(), -1);
         EXPECT_TRUE(s.gw()->IsUnrecoverableErrorFlagSet());
       },
       {}},
      {"no DataIO",
       [&] {
         // Two gateways, because one that has failed refuses AddOutgoingMessage() until it is
         // reset, and the output half could not be tested on it.
         MessageIOGatewayRef in(new MessageIOGateway), out(new MessageIOGateway);
         RecordingReceiver rec;
         EXPECT_EQ(in()->DoInput(rec), -1);
         EXPECT_TRUE(in()->IsUnrecoverableErrorFlagSet());
         ASSERT_TRUE(out()->AddOutgoingMessage(Sample()).IsOK());
         EXPECT_EQ(out()->DoOutput(), -1);
         EXPECT_TRUE(out()->IsUnrecoverableErrorFlagSet());
       },
       {}},
      {"synchronous exchange without usable sockets",
       [&] {
         Stream s;
         // A memory stream has no socket to wait on, so having a DataIO is not enough and the
         // result equals that of the gateway without one below.
         EXPECT_EQ(s.gw()->ExecuteSynchronousMessaging(nullptr, 1000), kBadObject);
         MessageIOGatewayRef none(new MessageIOGateway);
         EXPECT_EQ(none()->ExecuteSynchronousMessaging(nullptr, 1000), kBadObject);
       },
       {}},
      {"ping not made",
       [&] {
         SocketPairGateway<NoPingGateway> s;
         const status_t ret = s.gw()->ExecuteSynchronousMessaging(nullptr, 1000);
         // Compared by text, which tells this failure from others that return a status.
         EXPECT_STREQ(ret.GetText(), "CreateSynchronousPingMessage() failed");
       },
       {}},
      {"no pong before the deadline",
       [&] {
         SocketPairGateway<MessageIOGateway> s;
         RecordingReceiver rec;
         // The peer stays open but nobody answers the ping, so only the deadline can end the wait.
         EXPECT_EQ(s.gw()->ExecuteSynchronousMessaging(&rec, 50000), kTimedOut);
       },
       {}},
      {"I/O failure while waiting",
       [&] {
         SocketPairGateway<MessageIOGateway> s;
         s.peer.Reset();  // the peer hangs up: the read ends the stream
         RecordingReceiver rec;
         // The timeout is a hundred times that of the row above, so the hang-up ends the wait well
         // before the deadline.
         EXPECT_EQ(s.gw()->ExecuteSynchronousMessaging(&rec, 5000000), kIOError);
       },
       {}},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.condition);
    std::vector<std::string> lines;
    int warnings = 0;
    {
      // The capture ends with this block, before the expectations run. The row's gateways are
      // destroyed inside it, so lines logged by their destructors count too.
      LogCapture capture;
      row.run();
      for (const std::string& line : capture.Lines()) {
        // Must be tested before the general prefix, which these lines also start with; otherwise
        // each would land in the compared list.
        if (line.rfind(kFirstRefusalPrefix, 0) == 0)
          warnings++;
        else if (line.rfind("MessageIOGateway", 0) == 0)
          lines.push_back(line);
        if (line.rfind(kOutOfMemoryPrefix, 0) == 0) lines.push_back(kOutOfMemoryPrefix);
      }
    }
    // Order and repeats matter: the codec row expects the memory report twice.
    EXPECT_EQ(lines, row.expectedGatewayLines);
    // Every refusal of outside input is also shown at the warning level, once per gateway.
    const bool refused = !lines.empty() && lines[0].rfind("MessageIOGateway", 0) == 0;
    // A memory report does not start with the gateway's name, so rows that log only that, or
    // nothing, must show no warning.
    EXPECT_EQ(warnings, refused ? 1 : 0);
  }
}
