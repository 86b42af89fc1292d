// Frames of the Message gateway: byte-exact output, resumable stream input, compressed frames of
// an independent zlib, the reuse tag and Reset.
#include <gtest/gtest.h>

#include <string>

#include "GatewayTestSupport.h"
#include "iogateway/MessageIOGateway.h"
#include "iogateway/MessageReuseTag.h"
#include "support/CountingAllocator.h"
#include "support/FakeRunTimeClock.h"
#include "zorbel/zlib/ZLibTestBlocks.h"

using namespace zorbel;
using namespace testsupport;

namespace {

constexpr uint32 kEnc0 = 0x456E6330;
constexpr uint32 kEnc6 = kEnc0 + 6;

// A Message whose flattened form is exactly flatSize bytes (flatSize >= 40), compressible.
MessageRef MessageOfFlatSize(uint32 flatSize, uint32 seed = 0) {
  MessageRef m = GetMessageFromPool(FourCC("test"));
  const uint32 overhead = [] {
    Message probe(FourCC("test"));
    const uint8 one = 0;
    (void)probe.AddData("d", kRawDataTypeCode, &one, 1);
    return probe.FlattenedSize() - 1;
  }();
  const Bytes payload = SampleBytes(flatSize - overhead, seed);
  (void)m()->AddData("d", kRawDataTypeCode, payload.data(), uint32(payload.size()));
  return m;
}

struct Gateway {
  explicit Gateway(uint32 encoding = kEnc0) : gw(new MessageIOGateway(encoding)), io(new MemoryStreamDataIO) {
    gw()->SetDataIO(DataIORef(io(), true));
  }
  MessageIOGatewayRef gw;
  Ref<MemoryStreamDataIO> io;
};

Bytes Sent(const Gateway& g) { return g.io()->output; }

}  // namespace

TEST(MessageIOGatewayFramingTest, FieldlessMessageIsATwentyByteEnc0Frame) {
  for (uint32 encoding : {kEnc0, kEnc6}) {
    SCOPED_TRACE(encoding - kEnc0);
    Gateway g(encoding);
    MessageRef m = GetMessageFromPool(FourCC("ping"));
    ASSERT_EQ(m()->FlattenedSize(), 12u);
    ASSERT_TRUE(g.gw()->AddOutgoingMessage(m).IsOK());
    EXPECT_EQ(g.gw()->DoOutput(), 20);
    const Bytes expected = Frame(12, kEnc0, FlatBytes(*m()));
    ASSERT_EQ(expected.size(), 20u);
    EXPECT_EQ(Sent(g), expected);
    EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 8), (Bytes{0x0C, 0, 0, 0, 0x30, 0x63, 0x6E, 0x45}));
    EXPECT_EQ(g.io()->flushes, 1);  // drained: flushed once
    EXPECT_FALSE(g.gw()->HasBytesToOutput());
  }
}

TEST(MessageIOGatewayFramingTest, PlainFrameIsHeaderPlusFlattenedMessage) {
  Gateway g;
  MessageRef m = MessageOfFlatSize(200);
  ASSERT_TRUE(g.gw()->AddOutgoingMessage(m).IsOK());
  EXPECT_EQ(g.gw()->DoOutput(), 208);
  EXPECT_EQ(Sent(g), Frame(200, kEnc0, FlatBytes(*m())));
}

TEST(MessageIOGatewayFramingTest, TwoHundredByteMessageThroughEnc6) {
  Gateway g(kEnc6);
  MessageRef m = MessageOfFlatSize(200);
  ASSERT_EQ(m()->FlattenedSize(), 200u);
  ASSERT_TRUE(g.gw()->AddOutgoingMessage(m).IsOK());
  const int32 written = g.gw()->DoOutput();
  const Bytes f = Sent(g);
  ASSERT_EQ(written, int32(f.size()));
  ASSERT_GT(f.size(), 16u);
  const uint32 bodySize = f[0] | (f[1] << 8) | (f[2] << 16) | (uint32(f[3]) << 24);
  EXPECT_EQ(bodySize, f.size() - 8);
  EXPECT_EQ(Bytes(f.begin() + 4, f.begin() + 16), (Bytes{0x36, 0x63, 0x6E, 0x45, 0x62, 0x69, 0x6C, 0x7A, 0xC8, 0, 0, 0}));

  // An 'Enc0' gateway reads it back.
  Gateway r;
  r.io()->Feed(f);
  RecordingReceiver rec;
  EXPECT_EQ(r.gw()->DoInput(rec), int32(f.size()));
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_TRUE(*rec.messages[0]() == *m());
}

TEST(MessageIOGatewayFramingTest, StreamOutputResumesWithinTheBudget) {
  Gateway g;
  MessageRef a = MessageOfFlatSize(60, 1), b = MessageOfFlatSize(70, 2);
  ASSERT_TRUE(g.gw()->AddOutgoingMessage(a).IsOK());
  ASSERT_TRUE(g.gw()->AddOutgoingMessage(b).IsOK());
  Bytes expected = PlainFrame(*a());
  const Bytes fb = PlainFrame(*b());
  expected.insert(expected.end(), fb.begin(), fb.end());

  EXPECT_EQ(g.gw()->DoOutput(0), 0);
  EXPECT_EQ(g.gw()->DoOutput(50), 50);  // part of the first frame
  g.io()->writeChunk = 3;               // the DataIO takes less than offered: the call ends
  EXPECT_EQ(g.gw()->DoOutput(), 3);
  g.io()->writeChunk = 0xFFFFFFFF;
  EXPECT_EQ(g.gw()->DoOutput(), int32(expected.size() - 53));  // the rest and the second frame
  EXPECT_EQ(Sent(g), expected);
  EXPECT_FALSE(g.gw()->HasBytesToOutput());
}

TEST(MessageIOGatewayFramingTest, OneBytePerCallYieldsTheMessageOnceAfterTheLastByte) {
  Gateway g;
  MessageRef m = MessageOfFlatSize(90);
  const Bytes f = PlainFrame(*m());
  RecordingReceiver rec;
  for (size_t i = 0; i < f.size(); i++) {
    ASSERT_TRUE(rec.messages.empty()) << "after byte " << i;
    g.io()->Feed(Bytes{f[i]});  // the stream has one more byte each time
    EXPECT_EQ(g.gw()->DoInput(rec), 1);
  }
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_TRUE(*rec.messages[0]() == *m());
  EXPECT_EQ(g.gw()->DoInput(rec), 0);  // nothing more
  EXPECT_EQ(rec.messages.size(), 1u);
}

TEST(MessageIOGatewayFramingTest, TwoFramesInOneCallFormOneBatch) {
  Gateway g;
  MessageRef a = MessageOfFlatSize(50, 3), b = MessageOfFlatSize(3000, 4);  // b needs a buffer of its own
  Bytes both = PlainFrame(*a());
  const Bytes fb = PlainFrame(*b());
  both.insert(both.end(), fb.begin(), fb.end());
  g.io()->Feed(both);
  RecordingReceiver rec;
  // The call's input slice runs on the clock: a busy machine may hold this thread past it, and
  // then the second frame waits for the next call, in a batch of its own.
  bool inSlice = false;
  {
    GatewayInputCallGuard guard(rec);
    const int32 read = g.gw()->DoInput(rec);
    inSlice = !rec.IsInputSliceOver();
    if (inSlice) {
      EXPECT_EQ(read, int32(both.size()));
      EXPECT_EQ(rec.events, "BMAMA");
    }
  }
  if (inSlice) { EXPECT_EQ(rec.events, "BMAMAE"); }
  for (int calls = 0; (rec.messages.size() < 2) && (calls < 100); calls++) {
    GatewayInputCallGuard guard(rec);
    ASSERT_GE(g.gw()->DoInput(rec), 0);
  }
  ASSERT_EQ(rec.messages.size(), 2u);
  EXPECT_TRUE(*rec.messages[0]() == *a());
  EXPECT_TRUE(*rec.messages[1]() == *b());
}

// Many small frames cost one read and one write, not one (or two) per frame.
TEST(MessageIOGatewayFramingTest, ManySmallFramesMoveInOneCallEachWay) {
  Gateway tx, rx;
  std::vector<MessageRef> sent;
  for (uint32 i = 0; i < 20; i++) {
    sent.push_back(MessageOfFlatSize(60, i));
    ASSERT_TRUE(tx.gw()->AddOutgoingMessage(sent.back()).IsOK());
  }
  EXPECT_EQ(tx.gw()->DoOutput(), int32(20 * 68));
  EXPECT_EQ(tx.io()->writeCalls, 1);
  rx.io()->Feed(tx.io()->output);
  RecordingReceiver rec;
  EXPECT_EQ(rx.gw()->DoInput(rec), int32(20 * 68));
  EXPECT_EQ(rx.io()->readCalls, 1);
  ASSERT_EQ(rec.messages.size(), 20u);
  for (uint32 i = 0; i < 20; i++) EXPECT_TRUE(*rec.messages[i]() == *sent[i]()) << i;
}

// The frames of small plain Messages are written back to back into one buffer of the gateway;
// Messages with a reuse tag, and those too large to batch, keep frames of their own. Whatever the
// mix, and however little the stream takes per call (with more Messages queued between calls, so
// that a batch grows while it is being written), the bytes are every Message's frame in order.
TEST(MessageIOGatewayFramingTest, BatchedAndOwnFramesGoOutInOrder) {
  MessageRef tagged = MessageOfFlatSize(80, 20);
  ASSERT_TRUE(tagged()->AddTag("_mrutag", RefCountableRef(new MessageReuseTag, true)).IsOK());
  const std::vector<MessageRef> first = {MessageOfFlatSize(40, 21), MessageOfFlatSize(50, 22), tagged,
                                         MessageOfFlatSize(60, 23), MessageOfFlatSize(6000, 24),
                                         MessageOfFlatSize(45, 25)};
  const std::vector<MessageRef> later = {MessageOfFlatSize(70, 26), MessageOfFlatSize(41, 27)};
  for (uint32 chunk : {7u, 100u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(chunk);
    Gateway g;
    g.io()->writeChunk = chunk;
    Bytes expected;
    for (const MessageRef& m : first) {
      ASSERT_TRUE(g.gw()->AddOutgoingMessage(m).IsOK());
      const Bytes f = PlainFrame(*m());
      expected.insert(expected.end(), f.begin(), f.end());
    }
    (void)g.gw()->DoOutput();  // part of it, unless the stream takes everything
    for (const MessageRef& m : later) {
      ASSERT_TRUE(g.gw()->AddOutgoingMessage(m).IsOK());
      const Bytes f = PlainFrame(*m());
      expected.insert(expected.end(), f.begin(), f.end());
    }
    for (int calls = 0; g.gw()->HasBytesToOutput() && calls < 10000; calls++) ASSERT_GE(g.gw()->DoOutput(), 0);
    EXPECT_EQ(Sent(g), expected);
  }
}

// The size a Message is queued with is what its frame is made for: changed after it was queued
// (grown past it, shrunk below it), or tagged for reuse at the start of a batch, it still goes out
// as its frame is now, in its place.
TEST(MessageIOGatewayFramingTest, AMessageChangedAfterItWasQueuedGoesOutAsItIsNow) {
  struct Case {
    const char* label;
    void (*change)(Message& m);
  };
  const Case cases[] = {
      {"grown", [](Message& m) { ASSERT_EQ(m.AddString("late", "a string added after queueing"), kOK); }},
      {"shrunk", [](Message& m) { ASSERT_EQ(m.RemoveField("d"), kOK); }},
      {"tagged", [](Message& m) { ASSERT_TRUE(m.AddTag("_mrutag", RefCountableRef(new MessageReuseTag, true)).IsOK()); }},
  };
  for (const Case& c : cases) {
    for (uint32 position : {0u, 1u}) {  // the first of a batch, or behind another
      SCOPED_TRACE(std::string(c.label) + (position ? ", second" : ", first"));
      Gateway g;
      std::vector<MessageRef> queued = {MessageOfFlatSize(50, 30), MessageOfFlatSize(60, 31), MessageOfFlatSize(70, 32)};
      for (const MessageRef& m : queued) ASSERT_TRUE(g.gw()->AddOutgoingMessage(m).IsOK());
      c.change(*queued[position]());
      for (int calls = 0; g.gw()->HasBytesToOutput() && calls < 100; calls++) ASSERT_GE(g.gw()->DoOutput(), 0);
      Bytes expected;
      for (const MessageRef& m : queued) {
        const Bytes f = PlainFrame(*m());
        expected.insert(expected.end(), f.begin(), f.end());
      }
      EXPECT_EQ(Sent(g), expected);
    }
  }
}

namespace {

/** count Messages of flatSize bytes each. */
std::vector<MessageRef> Burst(uint32 flatSize, uint32 count) {
  std::vector<MessageRef> burst;
  for (uint32 i = 0; i < count; i++) burst.push_back(MessageOfFlatSize(flatSize, i));
  return burst;
}

/** Queues the burst and writes until all of it is out. */
void SendBurst(Gateway& g, const std::vector<MessageRef>& burst) {
  for (const MessageRef& m : burst) ASSERT_TRUE(g.gw()->AddOutgoingMessage(m).IsOK());
  while (g.gw()->HasBytesToOutput()) ASSERT_GT(g.gw()->DoOutput(), 0);
}

}  // namespace

// Once warm, a steady stream of bursts goes out without allocating, at every size of Message whose
// frames share the gateway's batch buffer: small ones, the channel's control-point Messages, bursts
// larger than the buffer kept over a quiet time, and Messages at the batched bound.
TEST(MessageIOGatewayFramingTest, BurstsOfBatchedMessagesAllocateNothing) {
  const uint32 controlPoint = [] {
    Message m(FourCC("qnt1"));
    (void)m.AddInt64("a", 0x0001000200030000LL);
    (void)m.AddFloat("v", 0.25f);
    (void)m.AddInt64("t", 7);
    (void)m.AddString("n", "Input 5 Fader");
    return m.FlattenedSize();
  }();
  struct Case {
    const char* what;
    uint32 flatSize;
    uint32 perBurst;
  };
  const Case cases[] = {
      {"small ones", 60, 64},
      {"control points", controlPoint, 64},
      {"335 bytes, 21 KB a burst", 335, 64},
      {"at the batched bound", MessageIOGateway::kMaxBatchedFlatSize, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Gateway g;
    const std::vector<MessageRef> burst = Burst(c.flatSize, c.perBurst);
    SendBurst(g, burst);
    const size_t burstBytes = g.io()->output.size();
    ASSERT_EQ(burstBytes, size_t(c.perBurst) * (8 + c.flatSize));
    g.io()->output.clear();
    g.io()->output.reserve(burstBytes * 3);
    testsupport::AllocationCounter counter;
    for (int i = 0; i < 3; i++) SendBurst(g, burst);
    EXPECT_EQ(counter.Allocations(), 0u);
    EXPECT_EQ(g.io()->output.size(), 3 * burstBytes);
  }
}

// A batch buffer that a burst made large is kept while batches need it, also through small bursts
// after it, and given back at the first pulse once none has needed it for the quiet time; the
// gateway then asks for no pulse, and the next burst grows a buffer again. The clock is the
// test's own.
TEST(MessageIOGatewayFramingTest, ALargeBatchBufferIsGivenBackAfterAQuietTime) {
  FakeClock clock;
  constexpr uint32 kQuietMillis = uint32(MessageIOGateway::kBatchQuietMicros / 1000);
  Gateway g;
  g.io()->output.reserve(1024 * 1024);
  const auto pulse = [&] {
    const uint64 now = GetRunTimeMicros();
    const uint64 at = g.gw()->GetPulseTime(PulseTimes(now, kNever));
    if (at <= now) g.gw()->Pulse(PulseTimes(now, at));
    return g.gw()->GetPulseTime(PulseTimes(now, kNever));
  };
  const std::vector<MessageRef> large = Burst(1000, 64), small = Burst(60, 64);
  const auto allocationsOf = [&](const std::vector<MessageRef>& burst) {
    testsupport::AllocationCounter counter;
    SendBurst(g, burst);
    return counter.Allocations();
  };
  SendBurst(g, large);  // 64 KB in one batch
  clock.AdvanceMillis(kQuietMillis - 1);
  EXPECT_NE(pulse(), kNever);
  EXPECT_EQ(allocationsOf(large), 0u) << "given back before the quiet time";
  clock.AdvanceMillis(kQuietMillis - 1);
  EXPECT_NE(pulse(), kNever);
  EXPECT_EQ(allocationsOf(small), 0u) << "small bursts meanwhile";
  clock.AdvanceMillis(1);
  EXPECT_EQ(pulse(), kNever);
  EXPECT_GT(allocationsOf(small), 0u) << "kept after the quiet time";
  EXPECT_EQ(allocationsOf(small), 0u);
}

// A peer that takes a little at a time while Messages keep coming: a batch under way stops taking
// frames at its bound, and the next frames start a batch of their own, so that no batch buffer
// grows behind what is written of it. All arrive in order.
TEST(MessageIOGatewayFramingTest, ASlowPeersBatchesStayWithinTheirBound) {
  Gateway g;
  g.io()->writeChunk = 1000;
  Bytes expected;
  expected.reserve(1024 * 1024);  // this test's own, before larger blocks fail
  g.io()->output.reserve(1024 * 1024);
  uint64 refused = 0;
  {
    ScopedAllocationFailure fail(MessageIOGateway::kMaxBatchBytes + 1, 0xFFFFFFFF);
    for (uint32 i = 0; i < 400; i++) {
      const MessageRef m = MessageOfFlatSize(1000, i);
      const Bytes f = PlainFrame(*m());
      expected.insert(expected.end(), f.begin(), f.end());
      ASSERT_TRUE(g.gw()->AddOutgoingMessage(m).IsOK());
      ASSERT_GT(g.gw()->DoOutput(), 0);
    }
    for (int calls = 0; g.gw()->HasBytesToOutput() && calls < 10000; calls++) ASSERT_GT(g.gw()->DoOutput(), 0);
    refused = fail.Refused();
  }
  EXPECT_EQ(refused, 0u);
  EXPECT_EQ(Sent(g), expected);
}

// A receiver that keeps what the case tells it to: every Message, the nested Message "n" of each,
// or nothing.
class KeepingReceiver : public AbstractGatewayMessageReceiver {
 public:
  enum Keep { kNothing, kMessages, kNested };
  explicit KeepingReceiver(Keep keep) : mKeep(keep) {}
  void MessageReceivedFromGateway(const MessageRef& msg, void*) override {
    seen.push_back(msg());
    texts.push_back(Text(*msg()));
    if (mKeep == kMessages) kept.push_back(msg);
    MessageRef nested;
    if (mKeep == kNested && msg()->FindMessage("n", 0, nested).IsOK()) kept.push_back(nested);
  }
  static std::string Text(const Message& m) {
    String s;
    m.AddToString(s);
    return s.GetChars();
  }
  std::vector<const Message*> seen;
  std::vector<std::string> texts;  // of each Message as it was delivered
  std::vector<MessageRef> kept;

 private:
  Keep mKeep;
};

// The Message a frame was read into is read into again for the next frame once nobody else holds
// it; one that the receiver (or anyone) still holds, or whose nested Message it holds, is left as
// it was. Messages of other shapes, and a large one between small ones, read as their sources,
// whatever the Message read into held before.
TEST(MessageIOGatewayFramingTest, AMessageLetGoIsReadIntoAgainAndOneHeldIsLeftAsItWas) {
  auto withNested = [](uint32 seed) {
    MessageRef m = GetMessageFromPool(FourCC("nest"));
    MessageRef inner = GetMessageFromPool(FourCC("innr"));
    (void)inner()->AddInt32("i", int32(seed));
    (void)inner()->AddString("s", seed % 2 ? "an odd inner string" : "even");
    (void)m()->AddMessage("n", inner);
    (void)m()->AddFloat("f", 0.5f * float(seed));
    return m;
  };
  auto controlPoint = [](uint32 seed) {
    MessageRef m = GetMessageFromPool(FourCC("qnt1"));
    (void)m()->AddInt64("a", 0x0001000200030000LL + seed);
    (void)m()->AddFloat("v", 0.25f * float(seed));
    (void)m()->AddString("n", seed % 3 ? "Input 5 Fader" : "Input 12 Mute Switch of the balcony");
    return m;
  };
  // Same shapes in a row, other shapes between them, a large one in the middle.
  const std::vector<MessageRef> sources = {controlPoint(1), controlPoint(2), withNested(3), withNested(4),
                                           controlPoint(5), MessageOfFlatSize(20000, 6), controlPoint(7),
                                           withNested(8),   controlPoint(9), controlPoint(10)};
  Bytes stream;
  for (const MessageRef& m : sources) {
    const Bytes f = PlainFrame(*m());
    stream.insert(stream.end(), f.begin(), f.end());
  }
  for (KeepingReceiver::Keep keep : {KeepingReceiver::kNothing, KeepingReceiver::kMessages, KeepingReceiver::kNested}) {
    SCOPED_TRACE(int(keep));
    Gateway g;
    g.io()->readChunk = 1;  // a frame per call at most, and a Message let go before the next one
    g.io()->Feed(stream);
    KeepingReceiver rec(keep);
    for (int calls = 0; rec.seen.size() < sources.size() && calls < 100000; calls++) {
      GatewayInputCallGuard guard(rec);
      ASSERT_GE(g.gw()->DoInput(rec), 0);
    }
    ASSERT_EQ(rec.seen.size(), sources.size());
    for (size_t i = 0; i < sources.size(); i++) EXPECT_EQ(rec.texts[i], KeepingReceiver::Text(*sources[i]())) << i;
    if (keep == KeepingReceiver::kMessages) {
      EXPECT_NE(rec.seen[1], rec.seen[0]);
    } else {
      EXPECT_EQ(rec.seen[1], rec.seen[0]);  // read into again
      EXPECT_EQ(rec.seen[3], rec.seen[2]);  // also while the receiver holds its nested Message
    }
    if (keep == KeepingReceiver::kMessages) {
      for (size_t i = 0; i < sources.size(); i++) EXPECT_TRUE(*rec.kept[i]() == *sources[i]()) << i;
    }
    if (keep == KeepingReceiver::kNested) {
      ASSERT_EQ(rec.kept.size(), 3u);  // the inner Messages of sources 2, 3 and 7, as they arrived
      size_t k = 0;
      for (size_t i : {2u, 3u, 7u}) {
        MessageRef inner;
        ASSERT_TRUE(sources[i]()->FindMessage("n", 0, inner).IsOK());
        EXPECT_TRUE(*rec.kept[k++]() == *inner()) << i;
      }
    }
  }
}

// A stream of Messages of one shape that the receiver lets go reads without allocating, also when
// its strings change length.
TEST(MessageIOGatewayFramingTest, MessagesLetGoReadWithoutAllocating) {
  struct Counting : AbstractGatewayMessageReceiver {
    // A slice that a busy machine ends just after a read that filled the receive buffer makes the
    // next call grow it (once, as it should): the count is of the steady state, not of the pace.
    Counting() { SetInputSliceMicros(600000000); }
    void MessageReceivedFromGateway(const MessageRef& msg, void*) override {
      int64 a = -1;
      if (msg()->FindInt64("a", a).IsOK() && a == int64(received % 64)) received++;
    }
    uint32 received = 0;
  };
  auto burst = [](uint32 round) {
    Bytes stream;
    for (uint32 i = 0; i < 64; i++) {
      MessageRef m = GetMessageFromPool(FourCC("qnt1"));
      (void)m()->AddInt64("a", int64(i));
      (void)m()->AddString("n", (round + i) % 2 ? "Input 5 Fader" : "Input 6 Fader level of the stage");
      const Bytes f = PlainFrame(*m());
      stream.insert(stream.end(), f.begin(), f.end());
    }
    return stream;
  };
  Gateway g;
  Counting rec;
  auto readAll = [&](uint32 expected) {
    for (int calls = 0; rec.received < expected && calls < 1000; calls++) {
      GatewayInputCallGuard guard(rec);
      ASSERT_GE(g.gw()->DoInput(rec), 0);
    }
    ASSERT_EQ(rec.received, expected);
  };
  const Bytes first = burst(0), second = burst(1);
  g.io()->Feed(first);
  g.io()->Feed(second);
  readAll(128);
  g.io()->Feed(first);
  g.io()->Feed(second);
  readAll(256);
  g.io()->Feed(first);  // the fake stream's own memory, before the count
  g.io()->Feed(second);
  testsupport::AllocationCounter counter;
  readAll(384);
  EXPECT_EQ(counter.Allocations(), 0u);
}

TEST(MessageIOGatewayFramingTest, InputStopsAtTheBudgetAndGoesOnNextCall) {
  Gateway g;
  MessageRef a = MessageOfFlatSize(50, 5), b = MessageOfFlatSize(60, 6);
  Bytes both = PlainFrame(*a());
  const Bytes fb = PlainFrame(*b());
  both.insert(both.end(), fb.begin(), fb.end());
  g.io()->Feed(both);
  RecordingReceiver rec;
  EXPECT_EQ(g.gw()->DoInput(rec, 58), 58);  // exactly the first frame
  EXPECT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(g.gw()->DoInput(rec, 4), 4);  // half of the second header
  EXPECT_EQ(g.gw()->DoInput(rec), int32(both.size() - 62));
  ASSERT_EQ(rec.messages.size(), 2u);
  EXPECT_TRUE(*rec.messages[1]() == *b());
}

// Frames of every compressed encoding, made by an independent zlib, read by an 'Enc0' gateway;
// a change of level replaces the receive codec, so the new level's stream starts fresh.
TEST(MessageIOGatewayFramingTest, ReadsCompressedFramesOfEveryLevel) {
  Gateway g;
  RecordingReceiver rec;
  std::vector<MessageRef> sent;
  for (int level = 1; level <= 9; level++) {
    IndependentDeflater peer(level);  // a new stream for every level
    for (uint32 i = 0; i < 3; i++) {
      MessageRef m = MessageOfFlatSize(100 + 150 * i, level * 10 + i);
      const Bytes block = peer.Block(FlatBytes(*m()), i == 2);  // the last one stands alone
      g.io()->Feed(Frame(uint32(block.size()), kEnc0 + level, block));
      sent.push_back(m);
    }
  }
  EXPECT_GT(g.gw()->DoInput(rec), 0);
  EXPECT_FALSE(g.gw()->IsUnrecoverableErrorFlagSet());
  ASSERT_EQ(rec.messages.size(), sent.size());
  for (size_t i = 0; i < sent.size(); i++) EXPECT_TRUE(*rec.messages[i]() == *sent[i]()) << i;
}

TEST(MessageIOGatewayFramingTest, CompressedStreamRoundTripAndResetStartsANewStream) {
  Gateway tx(kEnc6), rx;
  RecordingReceiver rec;
  for (uint32 i = 0; i < 5; i++) ASSERT_TRUE(tx.gw()->AddOutgoingMessage(MessageOfFlatSize(400, 7)).IsOK());
  EXPECT_GT(tx.gw()->DoOutput(), 0);
  const size_t firstSize = tx.io()->output.size();
  rx.io()->Feed(tx.io()->output);
  EXPECT_GT(rx.gw()->DoInput(rec), 0);
  EXPECT_EQ(rec.messages.size(), 5u);

  // After Reset the sender's next frame starts a new stream, which a new receiver can read.
  tx.gw()->Reset();
  tx.io()->output.clear();
  ASSERT_TRUE(tx.gw()->AddOutgoingMessage(MessageOfFlatSize(400, 7)).IsOK());
  EXPECT_GT(tx.gw()->DoOutput(), 0);
  EXPECT_GT(tx.io()->output.size(), firstSize / 5);  // no history to refer back to
  Gateway fresh;
  RecordingReceiver rec2;
  fresh.io()->Feed(tx.io()->output);
  EXPECT_GT(fresh.gw()->DoInput(rec2), 0);
  EXPECT_EQ(rec2.messages.size(), 1u);
}

TEST(MessageIOGatewayFramingTest, ReuseTagSendsTheFirstGatewaysFrame) {
  MessageRef m = MessageOfFlatSize(300, 8);
  MessageReuseTagRef tag(new MessageReuseTag);
  ASSERT_TRUE(m()->AddTag("_mrutag", RefCountableRef(tag(), true)).IsOK());
  Gateway compressing(kEnc6), plain;
  ASSERT_TRUE(compressing.gw()->AddOutgoingMessage(m).IsOK());
  ASSERT_TRUE(plain.gw()->AddOutgoingMessage(m).IsOK());
  EXPECT_GT(compressing.gw()->DoOutput(), 0);
  EXPECT_GT(plain.gw()->DoOutput(), 0);
  ASSERT_NE(tag()->mFrame(), nullptr);
  EXPECT_EQ(Sent(plain), Sent(compressing));  // the cached compressed frame, unchanged
  EXPECT_EQ(Sent(plain)[4], 0x36);
}

TEST(MessageIOGatewayFramingTest, FailedGatewayRefusesUntilReset) {
  Gateway g;
  g.io()->failWrites = true;
  ASSERT_TRUE(g.gw()->AddOutgoingMessage(GetMessageFromPool(1)).IsOK());
  EXPECT_EQ(g.gw()->DoOutput(), -1);
  EXPECT_TRUE(g.gw()->IsUnrecoverableErrorFlagSet());
  EXPECT_FALSE(g.gw()->HasBytesToOutput());
  EXPECT_EQ(g.gw()->AddOutgoingMessage(GetMessageFromPool(2)), kBadObject);
  RecordingReceiver rec;
  EXPECT_EQ(g.gw()->DoInput(rec), -1);
  EXPECT_EQ(g.gw()->DoOutput(0), -1);
  g.gw()->Reset();
  g.io()->failWrites = false;
  EXPECT_TRUE(g.gw()->AddOutgoingMessage(GetMessageFromPool(3)).IsOK());
  EXPECT_EQ(g.gw()->DoOutput(), 20);
}
