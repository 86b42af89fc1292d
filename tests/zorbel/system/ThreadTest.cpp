#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "net/SocketFunctions.h"
#include "system/ICallbackMechanism.h"
#include "system/Thread.h"

using namespace zorbel;

namespace {

MessageRef Msg(uint32 what) {
  MessageRef m = GetMessageFromPool(what);
  EXPECT_NE(m(), nullptr);
  return m;
}

// Bytes waiting on a non-blocking socket right now (drains them).
int32 DrainBytes(const ConstSocketRef& s) {
  uint8 buf[1024];
  int32 total = 0, r;
  while ((r = ReceiveData(s, buf, sizeof(buf), false)) > 0) total += r;
  return total;
}

// How often the internal thread's wake-up signal was raised since it was last taken (takes it).
int32 TakeSignals(const ConstSocketRef& signal) { return std::max(0, TakeWakeupSignal(signal)); }

// A worker whose internal thread first runs a script of the test, then the default loop (which ends
// at the null Message of the shutdown). Records what its default loop receives.
class TestThread : public Thread {
 public:
  explicit TestThread(ICallbackMechanism* m = nullptr, bool sockets = true) : Thread(m, sockets) {}
  ~TestThread() override { ShutdownInternalThread(); }

  std::function<void(TestThread&)> mScript;
  status_t mFailOnWhat = kOK;  // kError: the default loop ends at the Message with what code 'fail'

  std::mutex mLock;
  std::vector<uint32> mReceived;          // what codes seen by the default loop
  std::vector<uint32> mRepliesReceived;   // what codes of replies seen on the owner side

  // Expose the internal side to scripts and tests.
  using Thread::GetInternalSocketTable;
  using Thread::GetOwnerSocketTable;
  using Thread::SendMessageToOwner;
  using Thread::SignalInternalThread;
  using Thread::SignalOwner;
  using Thread::WaitForNextMessageFromOwner;

  std::vector<uint32> Received() {
    std::lock_guard<std::mutex> g(mLock);
    return mReceived;
  }

 protected:
  void InternalThreadEntry() override {
    if (mScript) mScript(*this);
    Thread::InternalThreadEntry();
  }
  status_t MessageReceivedFromOwner(const MessageRef& msg, uint32 numLeft) override {
    if (msg()) {
      std::lock_guard<std::mutex> g(mLock);
      mReceived.push_back(msg()->What());
      if (msg()->What() == FourCC("fail")) return kError;
    }
    return Thread::MessageReceivedFromOwner(msg, numLeft);
  }
  void MessageReceivedFromInternalThread(const MessageRef& msg, uint32) override {
    mRepliesReceived.push_back(msg() ? msg()->What() : 0);
  }
};

// A dispatch "thread" the test runs itself: it only notes that a signal came.
class FlagMechanism : public ICallbackMechanism {
 public:
  std::atomic<int> mSignals{0};

 protected:
  void SignalDispatchThread() override { mSignals++; }
};

}  // namespace

TEST(Thread, OneWakeupByteAnnouncesABurst) {
  struct Case {
    uint32 sentBeforeStart;
    uint32 sentWhileBusy;
  };
  const Case kCases[] = {{3, 0}, {0, 2}, {2, 2}};
  for (const Case& c : kCases) {
    TestThread t;
    std::promise<void> busy;
    std::shared_future<void> goOn = busy.get_future().share();
    std::promise<void> drained;  // the shutdown's null Message must not reach the script
    int32 bytes = -1;
    std::vector<int32> counts;
    std::vector<uint32> whats;
    t.mScript = [&](TestThread& self) {
      goOn.wait();
      bytes = TakeSignals(self.GetInternalThreadWakeupSocket());
      MessageRef m;
      int32 n;
      while ((n = self.WaitForNextMessageFromOwner(m, 0)) >= 0) {
        counts.push_back(n);
        whats.push_back(m()->What());
      }
      drained.set_value();
    };
    uint32 what = 1;
    for (uint32 i = 0; i < c.sentBeforeStart; i++) ASSERT_TRUE(t.SendMessageToInternalThread(Msg(what++)).IsOK());
    ASSERT_TRUE(t.StartInternalThread().IsOK());
    for (uint32 i = 0; i < c.sentWhileBusy; i++) ASSERT_TRUE(t.SendMessageToInternalThread(Msg(what++)).IsOK());
    busy.set_value();
    drained.get_future().wait();
    t.ShutdownInternalThread();

    const uint32 total = c.sentBeforeStart + c.sentWhileBusy;
    EXPECT_EQ(bytes, 1) << c.sentBeforeStart << "+" << c.sentWhileBusy;
    std::vector<int32> expectedCounts;
    std::vector<uint32> expectedWhats;
    for (uint32 i = 0; i < total; i++) {
      expectedCounts.push_back(int32(total - 1 - i));
      expectedWhats.push_back(i + 1);
    }
    EXPECT_EQ(counts, expectedCounts);
    EXPECT_EQ(whats, expectedWhats);
  }
}

TEST(Thread, ShutdownDeliversQueuedMessagesThenJoins) {
  TestThread t;
  t.ShutdownInternalThread();  // never started: returns at once
  EXPECT_FALSE(t.IsInternalThreadRunning());

  ASSERT_TRUE(t.StartInternalThread().IsOK());
  EXPECT_EQ(t.StartInternalThread(), kBadObject);  // already running
  for (uint32 w = 1; w <= 5; w++) ASSERT_TRUE(t.SendMessageToInternalThread(Msg(w)).IsOK());
  t.ShutdownInternalThread();
  EXPECT_FALSE(t.IsInternalThreadRunning());
  EXPECT_EQ(t.Received(), (std::vector<uint32>{1, 2, 3, 4, 5}));

  // A failing handler ends the loop by itself; the thread stays marked running until the join.
  // A joined thread starts again with a fresh socket pair.
  ASSERT_TRUE(t.StartInternalThread().IsOK());
  ASSERT_TRUE(t.SendMessageToInternalThread(Msg(FourCC("fail"))).IsOK());
  ASSERT_TRUE(t.SendMessageToInternalThread(Msg(7)).IsOK());
  while (t.Received().size() < 6) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(t.IsInternalThreadRunning());
  t.ShutdownInternalThread();
  EXPECT_EQ(t.Received(), (std::vector<uint32>{1, 2, 3, 4, 5, FourCC("fail")}));
}

TEST(Thread, ShutdownWithoutWaitThenWithWait) {
  TestThread t;
  ASSERT_TRUE(t.StartInternalThread().IsOK());
  ASSERT_TRUE(t.SendMessageToInternalThread(Msg(1)).IsOK());
  t.ShutdownInternalThread(false);
  EXPECT_TRUE(t.IsInternalThreadRunning());
  t.ShutdownInternalThread(true);
  EXPECT_FALSE(t.IsInternalThreadRunning());
  EXPECT_EQ(t.Received(), (std::vector<uint32>{1}));
}

TEST(Thread, WaitWithTimeZeroDrainsWakeupBytes) {
  TestThread t;
  const ConstSocketRef owner = t.GetOwnerWakeupSocket();
  ASSERT_NE(owner(), nullptr);
  for (int i = 0; i < 300; i++) t.SignalOwner();  // more than one drain's worth

  MessageRef m;
  EXPECT_EQ(t.GetNextReplyFromInternalThread(m, 0), -1);
  EXPECT_EQ(m(), nullptr);
  EXPECT_EQ(DrainBytes(owner), 0);

  // A reply queued on the owner side is returned without any wait.
  ASSERT_TRUE(t.SendMessageToOwner(Msg(9)).IsOK());
  EXPECT_EQ(t.GetNextReplyFromInternalThread(m, 0), 0);
  ASSERT_NE(m(), nullptr);
  EXPECT_EQ(m()->What(), 9u);
}

TEST(Thread, RepliesWakeTheOwnerThroughTheCallbackMechanism) {
  FlagMechanism mechanism;
  TestThread t(&mechanism);
  t.mScript = [](TestThread& self) {
    for (uint32 w = 1; w <= 3; w++) (void)self.SendMessageToOwner(Msg(w));
  };
  ASSERT_TRUE(t.StartInternalThread().IsOK());
  while (mechanism.mSignals.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  t.ShutdownInternalThread();  // all replies are queued now

  mechanism.DispatchCallbacks();
  EXPECT_EQ(t.mRepliesReceived, (std::vector<uint32>{1, 2, 3}));
  EXPECT_EQ(DrainBytes(t.GetOwnerWakeupSocket()), 0);
}

TEST(Thread, OwnerSocketsAreWatchedWithTheWakeupSocket) {
  TestThread t;
  ASSERT_NE(t.GetOwnerWakeupSocket()(), nullptr);  // a side without it never waits
  ConstSocketRef a, b;
  ASSERT_TRUE(CreateConnectedSocketPair(a, b, false).IsOK());

  EXPECT_EQ(t.RegisterOwnerThreadSocket(ConstSocketRef(), Thread::SOCKET_SET_READ), kBadArgument);
  EXPECT_EQ(t.UnregisterOwnerThreadSocket(a, Thread::SOCKET_SET_READ), kDataNotFound);
  ASSERT_TRUE(t.RegisterOwnerThreadSocket(a, Thread::SOCKET_SET_READ).IsOK());
  ASSERT_TRUE(t.RegisterOwnerThreadSocket(b, Thread::SOCKET_SET_WRITE).IsOK());

  const uint8 byte = 1;
  ASSERT_EQ(SendData(b, &byte, 1, false), 1);
  MessageRef m;
  EXPECT_EQ(t.GetNextReplyFromInternalThread(m, kNever), -1);  // a registered socket is ready
  EXPECT_EQ(m(), nullptr);
  EXPECT_TRUE(*t.GetOwnerSocketTable(Thread::SOCKET_SET_READ).FindValue(a));
  EXPECT_TRUE(*t.GetOwnerSocketTable(Thread::SOCKET_SET_WRITE).FindValue(b));

  EXPECT_EQ(DrainBytes(a), 1);
  t.UnregisterAllOwnerThreadSockets(Thread::SOCKET_SET_WRITE);
  EXPECT_EQ(t.GetNextReplyFromInternalThread(m, 0), -1);
  EXPECT_FALSE(*t.GetOwnerSocketTable(Thread::SOCKET_SET_READ).FindValue(a));
  EXPECT_TRUE(t.GetOwnerSocketTable(Thread::SOCKET_SET_WRITE).IsEmpty());
}

TEST(Thread, WithoutMessagingSocketsNothingBlocks) {
  TestThread t(nullptr, false);
  EXPECT_EQ(t.GetInternalThreadWakeupSocket()(), nullptr);
  std::atomic<int32> firstWait{0};
  std::promise<void> waited;  // the shutdown's null Message must come after the script's wait
  t.mScript = [&](TestThread& self) {
    MessageRef m;
    firstWait = self.WaitForNextMessageFromOwner(m, kNever);  // empty queue, no socket: at once
    self.SignalOwner();                                        // sends nothing, fails nothing
    waited.set_value();
  };
  ASSERT_TRUE(t.StartInternalThread().IsOK());
  waited.get_future().wait();
  t.ShutdownInternalThread();
  EXPECT_EQ(firstWait.load(), -1);
  EXPECT_EQ(t.GetOwnerWakeupSocket()(), nullptr);
}

TEST(ThreadDeathTest, DeletingARunningThreadStops) {
  EXPECT_DEATH(
      {
        dup2(2, 1);
        auto* t = new Thread(nullptr, true);
        (void)t->StartInternalThread();
        delete t;
      },
      "You must not delete a Thread object while its internal thread is still running!");
}
