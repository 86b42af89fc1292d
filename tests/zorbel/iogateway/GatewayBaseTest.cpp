// The gateway base: receiver batches, the queue and its share of the process's budget, the signal
// gateway and the synchronous exchange.
#include <gtest/gtest.h>

#include <thread>

#include "GatewayTestSupport.h"
#include "dataio/TCPSocketDataIO.h"
#include "iogateway/MessageIOGateway.h"
#include "iogateway/SignalMessageIOGateway.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "support/HostilePeer.h"
#include "system/SetupSystem.h"
#include "system/TimeUtilityFunctions.h"

using namespace zorbel;
using namespace testsupport;

namespace {

struct Stream {
  Stream() : gw(new MessageIOGateway), io(new MemoryStreamDataIO) { gw()->SetDataIO(DataIORef(io(), true)); }
  MessageIOGatewayRef gw;
  Ref<MemoryStreamDataIO> io;
};

}  // namespace

TEST(GatewayBaseTest, BatchesSpanTheOutermostInputCall) {
  Stream s;
  RecordingReceiver rec;
  for (uint32 i = 0; i < 3; i++) s.io()->Feed(PlainFrame(Message(i + 1)));
  // The outer call's input slice runs on the clock: a busy machine may hold this thread past it,
  // and then the call delivers no more. What was delivered is one batch all the same.
  bool inSlice = false;
  {
    GatewayInputCallGuard outer(rec);
    {
      GatewayInputCallGuard inner(rec);  // nested: the count rises to 2
      (void)s.gw()->DoInput(rec, 20);
    }
    inSlice = !rec.IsInputSliceOver();
    if (inSlice) { EXPECT_EQ(rec.events, "BMA"); }  // the inner end closes nothing
    (void)s.gw()->DoInput(rec);
    inSlice = inSlice && !rec.IsInputSliceOver();
    if (inSlice) { EXPECT_EQ(rec.events, "BMAMAMA"); }
  }
  if (inSlice) { EXPECT_EQ(rec.events, "BMAMAMAE"); }
  EXPECT_TRUE(rec.events.empty() || ((rec.events.front() == 'B') && (rec.events.back() == 'E') &&
                                     (rec.events.find_first_of("BE", 1) == rec.events.size() - 1)))
      << rec.events;
  EXPECT_FALSE(rec.IsInBatch());
  for (int calls = 0; (rec.messages.size() < 3) && (calls < 100); calls++) ASSERT_GE(s.gw()->DoInput(rec), 0);
  ASSERT_EQ(rec.messages.size(), 3u);

  rec.events.clear();
  {
    GatewayInputCallGuard guard(rec);
    EXPECT_EQ(s.gw()->DoInput(rec), 0);  // nothing delivered: no batch
  }
  EXPECT_EQ(rec.events, "");

  // Outside any input call Messages arrive without batch calls.
  s.io()->Feed(PlainFrame(Message(9)));
  EXPECT_GT(s.gw()->DoInput(rec), 0);
  EXPECT_EQ(rec.events, "MA");
}

TEST(GatewayBaseTest, QueueStallLimitAndGatewayAsReceiver) {
  CompleteSetupSystem css;
  MessageIOGatewayRef lone(new MessageIOGateway);
  EXPECT_EQ(lone()->GetOutputStallLimit(), kNever);
  ConstSocketRef a, b;
  ASSERT_TRUE(CreateConnectedSocketPair(a, b, false).IsOK());
  lone()->SetDataIO(DataIORef(new TCPSocketDataIO(a, false), true));
  EXPECT_EQ(lone()->GetOutputStallLimit(), 180000000u);
  EXPECT_EQ(lone()->GetMaximumPacketSize(), 0u);

  // A gateway given as another's receiver queues what it receives.
  Stream s;
  s.io()->Feed(PlainFrame(Message(5)));
  EXPECT_GT(s.gw()->DoInput(*lone()), 0);
  EXPECT_EQ(lone()->GetNumOutgoingMessages(), 1u);
  EXPECT_TRUE(lone()->HasBytesToOutput());
  lone()->Reset();
  EXPECT_EQ(lone()->GetNumOutgoingMessages(), 0u);
  EXPECT_EQ(lone()->GetPulseTime(PulseTimes(0, kNever)), kNever);
}

// Every queued byte counts in the process's budget. While more than half of it is used, a gateway
// whose own queue is large is not ready for input (its peer does not take its answers: it is not
// asked for more); a Message that would pass the budget fails such a gateway as its own limit
// does, while a small queue is still served. A dropped queue counts until it is freed, in steps.
TEST(GatewayBaseTest, QueuesCountInTheProcessBudget) {
  constexpr uint64 kMiB = 1024 * 1024;
  const uint64 usedBefore = GatewayMemoryBudget::GetUsed();
  ScopedGatewayBudget budget(usedBefore + 8 * kMiB);
  const Bytes payload(64 * 1024, 7);
  MessageRef piece = GetMessageFromPool(FourCC("piec"));
  ASSERT_TRUE(piece()->AddData("d", kRawDataTypeCode, payload.data(), uint32(payload.size())).IsOK());
  Stream large, small;
  ASSERT_TRUE(small.gw()->AddOutgoingMessage(GetMessageFromPool(1)).IsOK());

  // Under half the budget: both read.
  for (int i = 0; i < 40; i++) ASSERT_TRUE(large.gw()->AddOutgoingMessage(piece).IsOK());
  EXPECT_EQ(GatewayMemoryBudget::GetUsed() - usedBefore,
            large.gw()->GetNumOutgoingBytes() + small.gw()->GetNumOutgoingBytes());
  EXPECT_TRUE(large.gw()->IsReadyForInput());
  // Past half of it: the large queue waits for its peer, the small one reads on.
  for (int i = 0; i < 30; i++) ASSERT_TRUE(large.gw()->AddOutgoingMessage(piece).IsOK());
  EXPECT_TRUE(large.gw()->IsOutputBackpressured());
  EXPECT_FALSE(large.gw()->IsReadyForInput());
  large.io()->Feed(PlainFrame(Message(5)));
  RecordingReceiver rec;
  EXPECT_EQ(large.gw()->DoInput(rec), 0);
  EXPECT_TRUE(rec.messages.empty()) << "a backpressured gateway reads nothing";
  EXPECT_TRUE(small.gw()->IsReadyForInput());

  // Up to the limit: the large queue's next Message fails it.
  status_t r;
  int added = 0;
  while ((r = large.gw()->AddOutgoingMessage(piece)).IsOK()) ASSERT_LT(++added, 100);
  EXPECT_EQ(r, kOutgoingByteLimitExceeded);
  EXPECT_TRUE(large.gw()->IsOutgoingByteLimitExceeded());
  EXPECT_TRUE(large.gw()->IsOverProcessBudget());
  EXPECT_TRUE(large.gw()->IsUnrecoverableErrorFlagSet());
  EXPECT_EQ(large.gw()->GetNumOutgoingMessages(), 0u);
  const uint32 dropped = large.gw()->GetNumDroppedMessages();
  EXPECT_GT(dropped, 100u);
  EXPECT_LE(GatewayMemoryBudget::GetPeakUsed(), usedBefore + 8 * kMiB);
  // The budget is full, and a small queue is still served.
  EXPECT_FALSE(GatewayMemoryBudget::WouldFit(piece()->FlattenedSize() + AbstractMessageIOGateway::kQueuedMessageOverheadBytes));
  EXPECT_TRUE(small.gw()->AddOutgoingMessage(piece).IsOK());

  // The dropped queue holds its bytes until it is freed, a step at a time.
  const uint64 heldBefore = GatewayMemoryBudget::GetUsed();
  EXPECT_EQ(large.gw()->ReleaseDroppedMessages(10), dropped - 10);
  EXPECT_LT(GatewayMemoryBudget::GetUsed(), heldBefore);
  EXPECT_EQ(large.gw()->ReleaseDroppedMessages(0xFFFFFFFF), 0u);
  EXPECT_FALSE(large.gw()->HasDroppedMessages());
  EXPECT_EQ(GatewayMemoryBudget::GetUsed() - usedBefore, small.gw()->GetNumOutgoingBytes());

  // Reset drops the queue too (freed in steps); the gateway takes Messages again.
  large.gw()->Reset();
  EXPECT_FALSE(large.gw()->IsOverProcessBudget());
  EXPECT_TRUE(large.gw()->AddOutgoingMessage(piece).IsOK());
  large.gw()->Reset();
  EXPECT_EQ(large.gw()->GetNumDroppedMessages(), 1u);
}

TEST(GatewayBaseTest, OutputFlushesOnlyWhenDrained) {
  Stream s;
  ASSERT_TRUE(s.gw()->AddOutgoingMessage(GetMessageFromPool(1)).IsOK());
  ASSERT_TRUE(s.gw()->AddOutgoingMessage(GetMessageFromPool(2)).IsOK());
  EXPECT_EQ(s.gw()->DoOutput(20), 20);
  EXPECT_EQ(s.io()->flushes, 0);
  EXPECT_EQ(s.gw()->DoOutput(20), 20);
  EXPECT_EQ(s.io()->flushes, 1);
  s.gw()->SetFlushOnEmpty(false);
  ASSERT_TRUE(s.gw()->AddOutgoingMessage(GetMessageFromPool(3)).IsOK());
  EXPECT_EQ(s.gw()->DoOutput(), 20);
  EXPECT_EQ(s.io()->flushes, 1);
}

TEST(GatewayBaseTest, SignalGatewayReadsAtMost256BytesPerSignal) {
  SignalMessageIOGatewayRef gw(new SignalMessageIOGateway);
  RecordingReceiver rec;
  EXPECT_EQ(gw()->DoInput(rec), -1);  // no DataIO
  Ref<MemoryStreamDataIO> io(new MemoryStreamDataIO);
  gw()->SetDataIO(DataIORef(io(), true));
  io()->Feed(Bytes(600, 1));
  const int32 expected[] = {256, 256, 88, 0};
  for (int32 e : expected) {
    GatewayInputCallGuard guard(rec);
    EXPECT_EQ(gw()->DoInput(rec), e);
  }
  EXPECT_EQ(rec.events, "BMAEBMAEBMAE");
  for (const MessageRef& m : rec.messages) EXPECT_EQ(m(), nullptr);
  io()->failReads = true;
  EXPECT_EQ(gw()->DoInput(rec), -1);

  for (int i = 0; i < 4; i++) ASSERT_TRUE(gw()->AddOutgoingMessage(GetMessageFromPool(7)).IsOK());
  EXPECT_FALSE(gw()->HasBytesToOutput());
  EXPECT_EQ(gw()->DoOutput(1000), 1000);
  EXPECT_EQ(gw()->GetNumOutgoingMessages(), 0u);
  EXPECT_TRUE(io()->output.empty());
  // An unlimited budget must not come back as -1, the failure value.
  ASSERT_TRUE(gw()->AddOutgoingMessage(GetMessageFromPool(7)).IsOK());
  EXPECT_EQ(gw()->DoOutput(0xFFFFFFFF), 0x7FFFFFFF);
}

// A peer that answers the ping after sending a Message of its own: the receiver gets that Message,
// never the reply, and the exchange ends with success.
TEST(GatewayBaseTest, SynchronousExchangeWaitsForItsPong) {
  CompleteSetupSystem css;
  ConstSocketRef mine, theirs;
  ASSERT_TRUE(CreateConnectedSocketPair(mine, theirs, false).IsOK());
  MessageIOGatewayRef gw(new MessageIOGateway);
  gw()->SetDataIO(DataIORef(new TCPSocketDataIO(mine, false), true));
  ASSERT_TRUE(gw()->AddOutgoingMessage(GetMessageFromPool(FourCC("qry1"))).IsOK());

  EXPECT_EQ(gw()->ExecuteSynchronousMessaging(nullptr, 0), kTimedOut);  // a reply is awaited at once
  // The timed-out ping 0 stays pending; the next exchange sends ping 1 and waits for that.

  std::thread peer([&] {
    MessageIOGatewayRef pg(new MessageIOGateway);
    pg()->SetDataIO(DataIORef(new TCPSocketDataIO(theirs, false), true));
    struct Answer : public AbstractGatewayMessageReceiver {
      void MessageReceivedFromGateway(const MessageRef& msg, void*) override {
        if (msg()->What() != MessageIOGateway::kSynchronousPingCode) return;
        int32 id = -1;
        (void)msg()->FindInt32("_miosp", id);
        MessageRef pong = GetMessageFromPool(MessageIOGateway::kSynchronousPongCode);
        (void)pong()->AddInt32("_miosp", id);
        if (id == 1) {
          (void)gw->AddOutgoingMessage(GetMessageFromPool(FourCC("rply")));
          (void)gw->AddOutgoingMessage(pong);
          done = true;
        }
      }
      MessageIOGateway* gw = nullptr;
      bool done = false;
    } answer;
    answer.gw = pg();
    const uint64 deadline = GetRunTimeMicros() + 5000000;
    while ((!answer.done || pg()->HasBytesToOutput()) && GetRunTimeMicros() < deadline) {
      SocketMultiplexer mux;
      (void)mux.RegisterSocketForRead(theirs()->GetFileDescriptor());
      if (pg()->HasBytesToOutput()) (void)mux.RegisterSocketForWrite(theirs()->GetFileDescriptor());
      (void)mux.WaitForEvents(GetRunTimeMicros() + 100000);
      if (pg()->DoInput(answer) < 0 || pg()->DoOutput() < 0) break;
    }
  });

  RecordingReceiver rec;
  EXPECT_STREQ(gw()->ExecuteSynchronousMessaging(&rec, 5000000).GetText(), "OK");
  peer.join();
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0]()->What(), FourCC("rply"));
  // The reply's after-call is kept back too; when the reply came in a read of its own, that read
  // still opened (and closed) a batch.
  EXPECT_TRUE(rec.events == "BMAE" || rec.events == "BMAEBE") << rec.events;
  EXPECT_FALSE(gw()->HasBytesToOutput());

  MessageRef ping = gw()->CreateSynchronousPingMessage(42);
  ASSERT_NE(ping(), nullptr);
  EXPECT_EQ(ping()->What(), 0x21506339u);
  int32 id = 0;
  EXPECT_TRUE(ping()->FindInt32("_miosp", id).IsOK());
  EXPECT_EQ(id, 42);
  MessageRef noField = GetMessageFromPool(MessageIOGateway::kSynchronousPongCode);
  EXPECT_TRUE(gw()->IsSynchronousPongMessage(noField, -1));
  EXPECT_FALSE(gw()->IsSynchronousPongMessage(noField, 0));
}
