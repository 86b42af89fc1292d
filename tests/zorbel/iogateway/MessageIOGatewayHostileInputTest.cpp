// The gateway against a hostile peer: memory follows the bytes that really arrive (claimed frame
// and block sizes cost nothing by themselves), compression bombs stop at the limit, a compressed
// frame waits for room in the process's budget, a frame that nests more Messages than the bound is
// refused unread, a large body is read in steps over the slices (and refused as a body read at
// once is), a call takes one step of the stream once its slice is over, a forged datagram spoils no
// later one, and the first refusal is shown with the peer's address.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <string>

#include "GatewayTestSupport.h"
#include "dataio/TCPSocketDataIO.h"
#include "iogateway/MessageIOGateway.h"
#include "message/MessageByteFormat.h"
#include "net/SocketFunctions.h"
#include "support/CountingAllocator.h"
#include "support/HostilePeer.h"
#include "system/SetupSystem.h"
#include "system/TimeUtilityFunctions.h"
#include "zorbel/message/LogCapture.h"
#include "zorbel/zlib/ZLibTestBlocks.h"

using namespace zorbel;
using namespace testsupport;

namespace {

constexpr uint32 kEnc0 = 0x456E6330;
constexpr uint32 kEnc6 = kEnc0 + 6;
constexpr size_t kMiB = 1024 * 1024;

struct Stream {
  Stream() : gw(new MessageIOGateway), io(new MemoryStreamDataIO) { gw()->SetDataIO(DataIORef(io(), true)); }
  MessageIOGatewayRef gw;
  Ref<MemoryStreamDataIO> io;
};

struct Packets {
  Packets() : gw(new MessageIOGateway), io(new MemoryPacketDataIO) { gw()->SetDataIO(DataIORef(io(), true)); }
  MessageIOGatewayRef gw;
  Ref<MemoryPacketDataIO> io;
};

MessageRef Numbered(uint32 i) {
  MessageRef m = GetMessageFromPool(FourCC("good"));
  (void)m()->AddInt32("i", int32(i));
  const Bytes b = SampleBytes(200, i);
  (void)m()->AddData("d", kRawDataTypeCode, b.data(), uint32(b.size()));
  return m;
}

/** A transaction of `outer` nested Messages, each holding `inner` nested Messages of its own. */
MessageRef Transaction(uint32 outer, uint32 inner) {
  MessageRef tx = GetMessageFromPool(FourCC("!Pc="));
  MessageRef ping = GetMessageFromPool(FourCC("!Pc9"));
  (void)ping()->AddInt32("sub_src", 7);
  MessageRef group = GetMessageFromPool(FourCC("!Pc="));
  for (uint32 k = 0; k < inner; k++) (void)group()->AddMessage("!SnKy", ping);
  for (uint32 i = 0; i < outer; i++) (void)tx()->AddMessage("!SnKy", (inner > 0) ? group : ping);
  return tx;
}

/** count nested Messages of 21 numbers each (about 436 bytes a Message) in the field "n"; with
 *  inOne, inside one nested Message of their own. */
MessageRef NestedNumbers(uint32 count, bool inOne = false) {
  MessageRef item = GetMessageFromPool(FourCC("nest"));
  for (int f = 0; f < 21; f++) (void)item()->AddInt32(("f" + std::to_string(f)).c_str(), f);
  MessageRef list = GetMessageFromPool(FourCC("list"));
  for (uint32 i = 0; i < count; i++) (void)list()->AddMessage("n", item);
  if (!inOne) return list;
  MessageRef outer = GetMessageFromPool(FourCC("one_"));
  (void)outer()->AddMessage("all", list);
  return outer;
}

/** A codec block of raw bytes that states statedLength (compressed with zlib's own calls). */
Bytes BlockStating(const Bytes& raw, uint32 statedLength) {
  IndependentDeflater deflater(9);
  return deflater.Block(raw, true, statedLength);
}

}  // namespace

// Each case: the bytes a peer sends, the gateway's body and inflated-size limits, and whether the
// gateway refuses them (fails) or is still waiting for the rest. None may make the gateway ask for
// a block of a megabyte or more: only the bytes that came may cost memory.
TEST(MessageIOGatewayHostileInputTest, ClaimedSizesCostNoMemoryBeforeTheBytesArrive) {
  CompleteSetupSystem css;
  const Bytes zeros(8 * kMiB, 0);
  const Bytes bomb = BlockStating(zeros, uint32(zeros.size()));
  ASSERT_LT(bomb.size(), 16 * 1024u);
  const Bytes understatedBomb = BlockStating(zeros, 1000);
  Bytes hugeClaim = {0x63, 0x69, 0x6C, 0x7A};  // 'zlic' claiming 2 GiB - 1 from 16 bytes
  PutLE32(hugeClaim, 0x7FFFFFFF);
  hugeClaim.insert(hugeClaim.end(), {0x78, 0x9C, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});

  constexpr uint32 kDefaultInflated = MessageIOGateway::kDefaultMaxInflatedMessageSize;
  struct Case {
    const char* what;
    Bytes input;
    uint32 bodyLimit;
    uint32 inflatedLimit;
    bool refused;
  };
  const Case cases[] = {
      {"header claiming 2 GiB - 1, a little of it sent", Frame(0x7FFFFFFF, kEnc0, Bytes(10000, 1)), 0xFFFFFFFF,
       kDefaultInflated, false},
      {"header claiming 2 GiB", Frame(0x80000000u, kEnc0, Bytes(10000, 1)), 0xFFFFFFFF, kDefaultInflated, true},
      {"header over a 1 MiB limit", Frame(uint32(kMiB) + 1, kEnc0, Bytes(100, 1)), uint32(kMiB), kDefaultInflated, true},
      {"block claiming 2 GiB - 1 raw bytes", Frame(uint32(hugeClaim.size()), kEnc6, hugeClaim), 0xFFFFFFFF,
       kDefaultInflated, true},
      {"the same without an inflated-size limit", Frame(uint32(hugeClaim.size()), kEnc6, hugeClaim), 0xFFFFFFFF,
       0xFFFFFFFF, true},
      {"8 MiB bomb under a 1 MiB inflated-size limit", Frame(uint32(bomb.size()), kEnc6, bomb), 0xFFFFFFFF,
       uint32(kMiB), true},
      {"8 MiB bomb stating 1000 bytes", Frame(uint32(understatedBomb.size()), kEnc6, understatedBomb), 0xFFFFFFFF,
       kDefaultInflated, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stream s;
    s.gw()->SetMaxIncomingMessageSize(c.bodyLimit);
    s.gw()->SetMaxInflatedMessageSize(c.inflatedLimit);
    s.io()->Feed(c.input);
    RecordingReceiver rec;
    int32 result = 0;
    uint64 refusedBlocks = 0;
    {
      LogCapture quiet;
      ScopedAllocationFailure noLargeBlocks(kMiB, ~size_t(0));
      result = s.gw()->DoInput(rec);
      refusedBlocks = noLargeBlocks.Refused();
    }
    EXPECT_EQ(refusedBlocks, 0u) << "the gateway asked for a block of a megabyte or more";
    EXPECT_EQ(result < 0, c.refused);
    EXPECT_EQ(s.gw()->IsUnrecoverableErrorFlagSet(), c.refused);
    EXPECT_TRUE(rec.messages.empty());
  }
}

// Honest large frames still arrive whole, however the stream cuts them, and the receive buffer
// goes back to its batch size afterwards.
TEST(MessageIOGatewayHostileInputTest, LargeHonestFramesArriveWhole) {
  Stream s;
  MessageRef big = GetMessageFromPool(FourCC("big_"));
  const Bytes payload = SampleBytes(3 * kMiB, 5);
  ASSERT_TRUE(big()->AddData("d", kRawDataTypeCode, payload.data(), uint32(payload.size())).IsOK());
  Bytes input = PlainFrame(*big());
  const Bytes small = PlainFrame(*Numbered(1));
  input.insert(input.end(), small.begin(), small.end());
  s.io()->Feed(input);
  s.io()->readChunk = 65536;
  RecordingReceiver rec;
  for (int calls = 0; calls < 1000 && rec.messages.size() < 2; calls++) ASSERT_GT(s.gw()->DoInput(rec), 0);
  ASSERT_EQ(rec.messages.size(), 2u);
  EXPECT_TRUE(*rec.messages[0]() == *big());
  EXPECT_TRUE(*rec.messages[1]() == *Numbered(1)());
}

// Inside an input call the gateway stops once the receiver's slice is over, also halfway through
// inflating one large body, and keeps what it read: every later call (each one here with its slice
// ended at once) goes on where the last stopped, without new bytes, until all is delivered, each
// Message once and in order. A stream and a datagram channel alike; outside an input call nothing
// is sliced.
TEST(MessageIOGatewayHostileInputTest, InputStopsAtTheEndOfTheSliceAndGoesOnWithoutNewBytes) {
  MessageRef big = GetMessageFromPool(FourCC("big_"));
  const Bytes zeros(6 * kMiB, 0);
  ASSERT_TRUE(big()->AddData("d", kRawDataTypeCode, zeros.data(), uint32(zeros.size())).IsOK());
  MessageIOGateway compressor(kEnc6);
  const ByteBufferRef bigFrame = compressor.FlattenHeaderAndMessage(big);
  ASSERT_NE(bigFrame(), nullptr);
  Bytes stream(bigFrame()->GetBuffer(), bigFrame()->GetBuffer() + bigFrame()->GetNumBytes());
  ASSERT_LT(stream.size(), 64 * 1024u);
  for (uint32 i = 0; i < 5; i++) {
    const Bytes f = PlainFrame(*Numbered(i)());
    stream.insert(stream.end(), f.begin(), f.end());
  }

  struct Case {
    const char* what;
    bool sliced;
    int leastCalls;  // calls until all six arrived, at least
  };
  // The body inflates a step per sliced call; then one small frame a call.
  const int steps = int(zeros.size() / MessageIOGateway::kInflateStepBytes);
  const Case cases[] = {{"slices ended at once", true, steps + 5}, {"outside an input call", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stream s;
    s.io()->Feed(stream);
    RecordingReceiver rec;
    int calls = 0, callsWithInputLeft = 0;
    while ((rec.messages.size() < 6) && (calls < 1000)) {
      calls++;
      const int readsBefore = s.io()->readCalls;
      const bool inputLeft = s.gw()->HasBufferedInput();
      const size_t deliveredBefore = rec.messages.size();
      if (c.sliced) {
        GatewayInputCallGuard call(rec);
        rec.EndInputSlice();
        ASSERT_GE(s.gw()->DoInput(rec), 0);
      } else {
        ASSERT_GT(s.gw()->DoInput(rec), 0);
      }
      if (c.sliced) { EXPECT_LE(rec.messages.size(), deliveredBefore + 1) << "a Message delivered after the slice was over"; }
      if (inputLeft) {
        callsWithInputLeft++;
        EXPECT_EQ(s.io()->readCalls, readsBefore) << "a call with input left reads nothing new";
      }
    }
    EXPECT_FALSE(s.gw()->HasBufferedInput());
    EXPECT_GE(calls, c.leastCalls);
    EXPECT_GE(callsWithInputLeft, c.leastCalls - 1);
    if (!c.sliced) { EXPECT_EQ(calls, 1); }
    ASSERT_EQ(rec.messages.size(), 6u);
    EXPECT_TRUE(*rec.messages[0]() == *big());
    for (uint32 i = 0; i < 5; i++) { EXPECT_TRUE(*rec.messages[i + 1]() == *Numbered(i)()); }
  }

  // Datagrams: one per sliced call, the rest wait in the channel.
  Packets p;
  for (uint32 i = 0; i < 3; i++) p.io()->incoming.emplace_back(PlainFrame(*Numbered(i)()), IPAddressAndPort());
  RecordingReceiver rec;
  for (size_t expected = 1; expected <= 3; expected++) {
    GatewayInputCallGuard call(rec);
    rec.EndInputSlice();
    EXPECT_GT(p.gw()->DoInput(rec), 0);
    EXPECT_EQ(rec.messages.size(), expected);
  }
}

// What one call takes from a stream that holds more: a call whose slice is over before it starts
// takes one step of it, also once its receive buffer has grown for a large frame, so that a session
// served past its loop's work costs that loop little; a call that takes all it may has used its
// slice up, however long the slice, so that its loop sees the heavy turn it was; a call that
// empties the stream has not.
TEST(MessageIOGatewayHostileInputTest, ACallTakesOneStepOfTheStreamPastItsSlice) {
  MessageRef big = GetMessageFromPool(FourCC("big_"));
  const Bytes payload = SampleBytes(3 * kMiB, 7);
  ASSERT_TRUE(big()->AddData("d", kRawDataTypeCode, payload.data(), uint32(payload.size())).IsOK());
  const Bytes frame = PlainFrame(*big());
  constexpr size_t kAll = MessageIOGateway::kMaxInputBytesPerCall;
  struct Case {
    const char* what;
    size_t inStream;
    bool callBefore;  // a call with a long slice first, which grows the receive buffer
    bool sliceOverAtStart;
    size_t taken;  // by the call after it
    bool usedUp;
  };
  const Case cases[] = {
      {"slice over at the start", frame.size(), true, true, MessageIOGateway::kMaxInputBytesPastTheSlice, true},
      {"a long slice, more in the stream than a call takes", frame.size(), false, false, kAll, true},
      {"a long slice, less in the stream", kAll / 2, false, false, kAll / 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stream s;
    s.io()->Feed(Bytes(frame.begin(), frame.begin() + std::ptrdiff_t(c.inStream)));
    RecordingReceiver rec;
    rec.SetInputSliceMicros(3600 * 1000000ull);
    if (c.callBefore) {
      GatewayInputCallGuard call(rec);
      ASSERT_EQ(s.gw()->DoInput(rec), int32(kAll));
    }
    const size_t before = s.io()->input.size();
    {
      GatewayInputCallGuard call(rec);
      if (c.sliceOverAtStart) rec.EndInputSlice();
      EXPECT_GE(s.gw()->DoInput(rec), 0);
    }
    EXPECT_EQ(before - s.io()->input.size(), c.taken);
    EXPECT_EQ(rec.WasInputSliceUsedUp(), c.usedUp);
  }
}

// A frame whose body nests more Messages than the gateway's bound would hold the loop for longer
// than a turn while it is read: it is refused before it is read, with its line, and the gateway
// fails. At the bound it is read. Nested Messages count at every depth; the bound is the
// gateway's own setting.
TEST(MessageIOGatewayHostileInputTest, AFrameNestingMoreMessagesThanTheBoundIsRefusedUnread) {
  constexpr uint32 kDefault = MessageIOGateway::kDefaultMaxIncomingNestedMessages;
  struct Case {
    const char* what;
    uint32 bound;  // 0: the default
    uint32 outer, inner;
    bool refused;
  };
  const Case cases[] = {
      {"at a bound of 10", 10, 10, 0, false},
      {"one past a bound of 10", 10, 11, 0, true},
      {"past it only with the deeper ones", 10, 4, 2, true},  // 4 + 4 * 2
      {"at the default bound", 0, kDefault, 0, false},
      {"one past the default bound", 0, kDefault + 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stream s;
    if (c.bound != 0) s.gw()->SetMaxIncomingNestedMessages(c.bound);
    const MessageRef tx = Transaction(c.outer, c.inner);
    const Bytes frame = PlainFrame(*tx());
    s.io()->Feed(frame);
    RecordingReceiver rec;
    LogCapture capture;
    const int32 result = s.gw()->DoInput(rec);
    const std::string line = "MessageIOGateway <p>:  The body of a frame of " + std::to_string(frame.size()) +
                             " bytes holds more than " + std::to_string(c.bound ? c.bound : kDefault) +
                             " nested Messages\n";
    const std::vector<std::string>& lines = capture.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), c.refused ? 1 : 0);
    EXPECT_EQ(result < 0, c.refused);
    EXPECT_EQ(s.gw()->IsUnrecoverableErrorFlagSet(), c.refused);
    ASSERT_EQ(rec.messages.size(), c.refused ? 0u : 1u);
    if (!c.refused) { EXPECT_TRUE(*rec.messages[0]() == *tx()); }
  }
}

// A body of many nested Messages is read in steps between looks at the input slice, as a large
// compressed body inflates: each sliced call (its slice ended at once) reads about one step of it,
// without new bytes read meanwhile, and the Message arrives whole after its steps, before the frame
// behind it. So is a body whose nested Messages lie in one Message of their own, and the body of a
// compressed frame once it is inflated (a step a call first).
TEST(MessageIOGatewayHostileInputTest, ALargeBodyIsReadInStepsOverTheSlices) {
  constexpr uint32 kReadStep = MessageIOGateway::kBodyReadStepUnits + MessageIOGateway::kMaxBodyBytesReadAtOnce;
  struct Case {
    const char* what;
    bool inOne;
    uint32 encoding;
  };
  const Case cases[] = {
      {"items of one field", false, kEnc0}, {"inside one nested Message", true, kEnc0}, {"compressed", false, kEnc6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MessageRef big = NestedNumbers(4000, c.inOne);
    const uint32 bodySize = big()->FlattenedSize();
    MessageIOGateway framer(c.encoding);
    const ByteBufferRef frame = framer.FlattenHeaderAndMessage(big);
    ASSERT_NE(frame(), nullptr);
    Bytes input(frame()->GetBuffer(), frame()->GetBuffer() + frame()->GetNumBytes());
    const Bytes small = PlainFrame(*Numbered(1));
    input.insert(input.end(), small.begin(), small.end());
    const uint32 inflateSteps = (c.encoding == kEnc0) ? 0 : bodySize / MessageIOGateway::kInflateStepBytes;

    Stream s;
    s.io()->Feed(input);
    RecordingReceiver rec;
    int calls = 0, callsWithTheFrameHere = 0;
    while ((rec.messages.size() < 2) && (calls < 10000)) {
      calls++;
      const bool frameHere = s.io()->input.size() <= small.size();  // the frame behind it may wait in the stream
      const int readsBefore = s.io()->readCalls;
      const size_t deliveredBefore = rec.messages.size();
      {
        GatewayInputCallGuard call(rec);
        rec.EndInputSlice();
        ASSERT_GE(s.gw()->DoInput(rec), 0);
      }
      EXPECT_LE(rec.messages.size(), deliveredBefore + 1) << "a Message delivered after the slice was over";
      if (frameHere && rec.messages.empty()) {
        callsWithTheFrameHere++;
        EXPECT_EQ(s.io()->readCalls, readsBefore) << "a call with a body under way reads nothing new";
      }
    }
    EXPECT_GE(callsWithTheFrameHere, int(inflateSteps + bodySize / kReadStep) - 1) << "the body was read in one go";
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_TRUE(*rec.messages[0]() == *big());
    EXPECT_TRUE(*rec.messages[1]() == *Numbered(1)());
    EXPECT_FALSE(s.gw()->HasBufferedInput());
  }
}

// A large body that does not read is refused as a body read in one go is, wherever it breaks: the
// gateway fails, nothing is delivered, and the log has the lines Message::Unflatten logs over the
// same bytes, then the gateway's refusal with the status Unflatten answers.
TEST(MessageIOGatewayHostileInputTest, ALargeBodyThatDoesNotReadIsRefusedAsBefore) {
  const MessageRef list = NestedNumbers(4000);
  Bytes good(list()->FlattenedSize());
  list()->Flatten(good.data());
  // One item's bytes: a list of one, less its header (12), its entry's framing (14) and the size word.
  const uint32 itemSize = NestedNumbers(1)()->FlattenedSize() - 12 - 14 - 4;
  const size_t lastItem = good.size() - itemSize;
  const auto patched = [&](size_t at, uint32 word) {
    Bytes b = good;
    for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8(word >> (8 * i));
    return b;
  };
  Bytes retyped = patched(8, 2);  // a second entry: "n" again, as a number
  PutLE32(retyped, 2);
  retyped.insert(retyped.end(), {0x6E, 0});
  for (uint32 w : {FourCC("LONG"), 4u, 1u}) PutLE32(retyped, w);
  MessageRef deep = GetMessageFromPool(FourCC("deep"));
  for (uint32 d = 0; d <= zorbel_message_imp::kMaxMessageNestingDepth; d++) {
    MessageRef around = GetMessageFromPool(FourCC("deep"));
    (void)around()->AddMessage("d", deep);
    deep = around;
  }
  MessageRef deepAtTheEnd = NestedNumbers(4000);
  (void)deepAtTheEnd()->AddMessage("deep", deep);
  Bytes deepBytes(deepAtTheEnd()->FlattenedSize());
  deepAtTheEnd()->Flatten(deepBytes.data());

  const Bytes otherProtocol = patched(lastItem, FourCC("PM01"));
  struct Case {
    const char* what;
    Bytes body;
    uint32 encoding;
  };
  const Case cases[] = {
      {"the last nested Message of another protocol", otherProtocol, kEnc0},
      {"the last item's size past the data", patched(lastItem - 4, itemSize + 1), kEnc0},
      {"the name again with another type", retyped, kEnc0},
      {"nested too deeply after the others", deepBytes, kEnc0},
      {"compressed", otherProtocol, kEnc6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.body.size(), MessageIOGateway::kMaxBodyBytesReadAtOnce);
    Message reference;
    std::vector<std::string> expected;
    status_t refusal;
    {
      LogCapture capture;
      refusal = reference.Unflatten(c.body.data(), uint32(c.body.size()));
      expected = capture.Lines();
    }
    ASSERT_TRUE(refusal.IsError());
    const Bytes frame = (c.encoding == kEnc0) ? Frame(uint32(c.body.size()), kEnc0, c.body)
                                              : [&] {
                                                  const Bytes block = BlockStating(c.body, uint32(c.body.size()));
                                                  return Frame(uint32(block.size()), c.encoding, block);
                                                }();
    expected.push_back("MessageIOGateway <p>:  The body of a frame of " + std::to_string(frame.size()) +
                       " bytes is no valid Message [" + refusal.GetText() + "]\n");

    Stream s;
    s.io()->Feed(frame);
    RecordingReceiver rec;
    LogCapture capture;
    int32 result = 0;
    for (int calls = 0; (result >= 0) && (calls < 10000); calls++) {
      GatewayInputCallGuard call(rec);
      rec.EndInputSlice();
      result = s.gw()->DoInput(rec);
    }
    EXPECT_LT(result, 0);
    EXPECT_TRUE(s.gw()->IsUnrecoverableErrorFlagSet());
    EXPECT_TRUE(rec.messages.empty());
    std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), expected.size() + 1);
    EXPECT_EQ(lines.back().rfind("MessageIOGateway <p>:  Refused input from ", 0), 0u) << lines.back();
    lines.pop_back();
    EXPECT_EQ(lines, expected);
  }
}

// A compressed frame starts to inflate only once the size it states fits in the process's budget.
// Until then it waits in the receive buffer, nothing more of the peer is read, and the gateway's
// pulse looks again; once others give room back it is read, and what it held is given back too.
// A frame that states more than the whole budget would wait for ever: it is refused.
TEST(MessageIOGatewayHostileInputTest, ACompressedFrameWaitsForRoomInTheProcessBudget) {
  CompleteSetupSystem css;
  MessageRef big = GetMessageFromPool(FourCC("big_"));
  const Bytes zeros(4 * kMiB, 0);
  ASSERT_TRUE(big()->AddData("d", kRawDataTypeCode, zeros.data(), uint32(zeros.size())).IsOK());
  MessageIOGateway compressor(kEnc6);
  const ByteBufferRef bigFrame = compressor.FlattenHeaderAndMessage(big);
  ASSERT_NE(bigFrame(), nullptr);
  Bytes input(bigFrame()->GetBuffer(), bigFrame()->GetBuffer() + bigFrame()->GetNumBytes());
  const Bytes small = PlainFrame(*Numbered(1)());
  input.insert(input.end(), small.begin(), small.end());

  struct Case {
    const char* what;
    uint64 limit;
    uint64 heldByOthers;
    bool waits, refused;
  };
  const Case cases[] = {
      {"room at once", 8 * kMiB, 0, false, false},
      {"waits while others hold the room", 8 * kMiB, 6 * kMiB, true, false},
      {"states more than the whole budget", 2 * kMiB, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64 usedBefore = GatewayMemoryBudget::GetUsed();
    ScopedGatewayBudget budget(usedBefore + c.limit);
    GatewayMemoryBudget::Reserve(c.heldByOthers);
    Stream s;
    s.io()->Feed(input);
    RecordingReceiver rec;
    LogCapture capture;
    const int32 first = s.gw()->DoInput(rec);
    if (c.refused) {
      EXPECT_EQ(first, -1);
      EXPECT_NE(capture.Lines().at(0).find("more than the process's budget of " + std::to_string(usedBefore + c.limit)),
                std::string::npos)
          << capture.Lines().at(0);
      EXPECT_TRUE(rec.messages.empty());
      continue;
    }
    EXPECT_GT(first, 0);
    if (c.waits) {
      EXPECT_TRUE(rec.messages.empty());
      EXPECT_FALSE(s.gw()->IsReadyForInput()) << "nothing more of the peer is read";
      EXPECT_FALSE(s.gw()->HasBufferedInput()) << "no turn without room";
      EXPECT_EQ(s.gw()->GetPulseTime(PulseTimes(1000, kNever)), 1000 + MessageIOGateway::kBudgetRetryMicros);
      const int readsBefore = s.io()->readCalls;
      EXPECT_EQ(s.gw()->DoInput(rec), 0);  // called all the same: it still waits, and reads nothing
      EXPECT_EQ(s.io()->readCalls, readsBefore);
      EXPECT_TRUE(rec.messages.empty());
      GatewayMemoryBudget::Release(c.heldByOthers);
      EXPECT_TRUE(s.gw()->IsReadyForInput());
      EXPECT_TRUE(s.gw()->HasBufferedInput());
      EXPECT_GE(s.gw()->DoInput(rec), 0);
    } else {
      GatewayMemoryBudget::Release(c.heldByOthers);
    }
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_TRUE(*rec.messages[0]() == *big());
    EXPECT_EQ(s.gw()->GetPulseTime(PulseTimes(1000, kNever)), kNever);
    EXPECT_EQ(GatewayMemoryBudget::GetUsed(), usedBefore) << "what the frame held is given back";
    EXPECT_LE(GatewayMemoryBudget::GetPeakUsed(), usedBefore + c.limit);
  }
}

// Ten datagrams of one continuing compressed stream, with a forged datagram among them: from the
// same sender, from another one, or a good one from a second sender with a stream of its own.
// Every good datagram arrives.
TEST(MessageIOGatewayHostileInputTest, AForgedDatagramSpoilsNoLaterOne) {
  const IPAddressAndPort alice(IPAddress(0x0A000001, 0), 5000), mallory(IPAddress(0x0A000002, 0), 5000);
  Bytes forgedBlock = {0x62, 0x69, 0x6C, 0x7A, 200, 0, 0, 0, 0x12, 0x34, 0x56, 0x78, 0x9A};  // 'zlib', junk
  const Bytes forged = Frame(uint32(forgedBlock.size()), kEnc6, forgedBlock);

  struct Case {
    const char* what;
    IPAddressAndPort forgedFrom;
    bool secondSender;  // mallory sends a good stream of its own instead
  };
  const Case cases[] = {
      {"forged as the same sender", alice, false},
      {"forged by another sender", mallory, false},
      {"another sender's own good stream", mallory, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Packets p;
    IndependentDeflater aliceStream(6), malloryStream(6);
    std::vector<uint32> expected;
    for (uint32 i = 0; i < 10; i++) {
      if (i == 5) {
        if (c.secondSender) {
          for (uint32 k = 100; k < 103; k++) {
            const Bytes block = malloryStream.Block(FlatBytes(*Numbered(k)()));
            p.io()->incoming.emplace_back(Frame(uint32(block.size()), kEnc6, block), mallory);
            expected.push_back(k);
          }
        } else {
          p.io()->incoming.emplace_back(forged, c.forgedFrom);
        }
      }
      const Bytes block = aliceStream.Block(FlatBytes(*Numbered(i)()));
      p.io()->incoming.emplace_back(Frame(uint32(block.size()), kEnc6, block), alice);
      expected.push_back(i);
    }
    std::sort(expected.begin(), expected.end());
    RecordingReceiver rec;
    {
      LogCapture quiet;
      EXPECT_GT(p.gw()->DoInput(rec), 0);
    }
    std::vector<uint32> got;
    for (const MessageRef& m : rec.messages) {
      int32 i = -1;
      EXPECT_TRUE(m()->FindInt32("i", i).IsOK());
      got.push_back(uint32(i));
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(p.gw()->IsUnrecoverableErrorFlagSet());
  }
}

// The first refusal of a gateway is logged at the warning level with the peer's address; later
// ones only at the debug level, so that an attack shows once without flooding the log.
TEST(MessageIOGatewayHostileInputTest, TheFirstRefusalNamesThePeer) {
  CompleteSetupSystem css;
  const std::string prefix = "MessageIOGateway <p>:  Refused input from ";
  auto warnings = [&](LogCapture& capture) {
    std::vector<std::string> found;
    for (const std::string& line : capture.Lines())
      if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
    return found;
  };
  const Bytes junk = Frame(3, kEnc0, Bytes{1, 2, 3});

  // Datagrams: the sender's address and port.
  {
    Packets p;
    const IPAddressAndPort sender(IPAddress(0xC0A80114, 0), 37000);  // 192.168.1.20
    for (int i = 0; i < 3; i++) p.io()->incoming.emplace_back(junk, sender);
    RecordingReceiver rec;
    LogCapture capture;
    (void)p.gw()->DoInput(rec);
    const std::vector<std::string> found = warnings(capture);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rfind("192.168.1.20:37000 (", 0), 0u) << found[0];
  }

  // A stream: the socket's peer.
  {
    ConstSocketRef mine, theirs;
    ASSERT_TRUE(CreateConnectedSocketPair(mine, theirs, false).IsOK());
    uint16 theirPort = 0;
    (void)GetPeerIPAddress(mine, false, &theirPort);
    MessageIOGatewayRef gw(new MessageIOGateway);
    gw()->SetDataIO(DataIORef(new TCPSocketDataIO(mine, false), true));
    ASSERT_EQ(SendData(theirs, junk.data(), uint32(junk.size()), false), int32(junk.size()));
    SleepMicros(20000);
    RecordingReceiver rec;
    LogCapture capture;
    EXPECT_EQ(gw()->DoInput(rec), -1);
    const std::vector<std::string> found = warnings(capture);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rfind("[::1]:" + std::to_string(theirPort) + " (", 0), 0u) << found[0];
  }
}
