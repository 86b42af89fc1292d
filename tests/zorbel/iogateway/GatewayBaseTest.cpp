// The gateway base: receiver batches, the queue, the signal gateway and the synchronous exchange.
#include <gtest/gtest.h>

#include <thread>

#include "GatewayTestSupport.h"
#include "dataio/TCPSocketDataIO.h"
#include "iogateway/MessageIOGateway.h"
#include "iogateway/SignalMessageIOGateway.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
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
    if (inSlice) EXPECT_EQ(rec.events, "BMA");  // the inner end closes nothing
    (void)s.gw()->DoInput(rec);
    inSlice = inSlice && !rec.IsInputSliceOver();
    if (inSlice) EXPECT_EQ(rec.events, "BMAMAMA");
  }
  if (inSlice) EXPECT_EQ(rec.events, "BMAMAMAE");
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
