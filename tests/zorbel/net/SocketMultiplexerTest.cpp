// The socket multiplexer: registration rules, alternating states, sleeping, interruption, high
// descriptor numbers.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "net/SocketFunctions.h"
#include "support/CountingAllocator.h"
#include "net/SocketMultiplexer.h"
#include "system/TimeUtilityFunctions.h"

using namespace zorbel;

namespace {

// An empty reference gives -1, which registration refuses with kBadArgument, so a missing socket
// shows up as a failed check and not as a null dereference.
int Fd(const ConstSocketRef& s) { return s() ? s()->GetFileDescriptor() : -1; }

// GoogleTest builds a new fixture for every test, so no registration or unread byte carries over.
// The two ends are connected: a byte written to mB makes mA readable, and the other way round.
class SocketMultiplexerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateConnectedSocketPair(mA, mB, false).IsOK()); }
  void WriteByte(const ConstSocketRef& s) {
    const char c = 'x';
    // A failed ASSERT leaves only this helper. The calling test is marked as failed but runs on.
    ASSERT_EQ(SendData(s, &c, 1, false), 1);
  }
  void WriteByteIf(bool condition, const ConstSocketRef& s) {
    if (condition) WriteByte(s);
  }
  ConstSocketRef mA, mB;
  SocketMultiplexer mMux;
};

TEST_F(SocketMultiplexerTest, RegistrationsAreDeduplicatedAndUnbounded) {
  EXPECT_EQ(mMux.RegisterSocketForRead(-1), kBadArgument);
  // The descriptor is valid here, so the refusal can only come from the kind index.
  EXPECT_EQ(mMux.RegisterSocketForEventsByTypeIndex(Fd(mA), 3), kBadArgument);

  // Far more descriptors than a select set holds, each registered twice: every one is watched,
  // and exactly those with data are reported.
  constexpr int kPairs = 300;
  // The pairs take 600 descriptors on top of those already open, so the process's descriptor limit
  // must leave room for them.
  std::vector<ConstSocketRef> readEnds(kPairs), writeEnds(kPairs);
  for (int i = 0; i < kPairs; i++) ASSERT_TRUE(CreateConnectedSocketPair(readEnds[i], writeEnds[i], false).IsOK());
  // Picks pairs 3, 10, 17 and so on up to 297, which makes 43 of the 300.
  for (int i = 0; i < kPairs; i++) WriteByteIf(i % 7 == 3, writeEnds[i]);
  for (int round = 0; round < 2; round++)
    for (int i = 0; i < kPairs; i++) ASSERT_TRUE(mMux.RegisterSocketForRead(Fd(readEnds[i])).IsOK());
  // (300 + 3) / 7 is 43 in whole numbers. If the second round's duplicates were counted too, the
  // answer would be 86.
  EXPECT_EQ(mMux.WaitForEvents(GetRunTimeMicros() + 1000000), (kPairs + 3) / 7);
  for (int i = 0; i < kPairs; i++) EXPECT_EQ(mMux.IsSocketReadReady(Fd(readEnds[i])), i % 7 == 3) << i;
}

TEST_F(SocketMultiplexerTest, ReadinessIsPerKind) {
  ASSERT_TRUE(mMux.RegisterSocketForRead(Fd(mA)).IsOK());
  ASSERT_TRUE(mMux.RegisterSocketForWrite(Fd(mB)).IsOK());
  EXPECT_EQ(mMux.WaitForEvents(GetRunTimeMicros() + 1000000), 1);  // only mB's write readiness
  EXPECT_FALSE(mMux.IsSocketReadReady(Fd(mA)));
  EXPECT_TRUE(mMux.IsSocketWriteReady(Fd(mB)));
  // mA has room to send, so a true answer would mean that the multiplexer reports a kind nobody
  // asked for.
  EXPECT_FALSE(mMux.IsSocketWriteReady(Fd(mA)));  // registered for reading only

  WriteByte(mB);
  ASSERT_TRUE(mMux.RegisterSocketForRead(Fd(mA)).IsOK());
  ASSERT_TRUE(mMux.RegisterSocketForException(Fd(mA)).IsOK());
  // One descriptor is registered for two kinds but only one of them is raised, so the count is 1.
  EXPECT_EQ(mMux.WaitForEvents(GetRunTimeMicros() + 1000000), 1);
  EXPECT_TRUE(mMux.IsSocketReadReady(Fd(mA)));
  EXPECT_FALSE(mMux.IsSocketExceptionRaised(Fd(mA)));
}

TEST_F(SocketMultiplexerTest, SteadyRegisteringAndWaitingNeverAllocate) {
  WriteByte(mB);
  testsupport::AllocationCounter counter;
  // The byte in mA is never read, so every round finds it readable again. Round 0 is the warm-up,
  // and rounds 1 to 3 are the ones counted.
  for (int round = 0; round < 4; round++) {
    if (round == 1) counter.Reset();  // the first round grows the arrays once
    for (int32 fd = 3000; fd < 3200; fd++) (void)mMux.RegisterSocketForWrite(fd);
    (void)mMux.RegisterSocketForRead(Fd(mA));
    (void)mMux.RegisterSocketForException(Fd(mA));
    (void)mMux.WaitForEvents(0);  // unknown descriptors: the wait fails, which must not allocate either
    (void)mMux.RegisterSocketForRead(Fd(mA));
    // Answering 1 here also shows that the failed wait dropped its registrations: had the 200
    // unknown descriptors stayed, this wait would fail as well.
    EXPECT_EQ(mMux.WaitForEvents(GetRunTimeMicros() + 1000000), 1);
    EXPECT_TRUE(mMux.IsSocketReadReady(Fd(mA)));
  }
  EXPECT_EQ(counter.Allocations(), 0u);
}

TEST_F(SocketMultiplexerTest, UrgentDataRaisesTheExceptionCondition) {
  const char c = '!';
  // MSG_OOB sends the byte as urgent data, which the system reports as an exceptional condition,
  // apart from ordinary input.
  ASSERT_EQ(send(Fd(mB), &c, 1, MSG_OOB), 1);
  ASSERT_TRUE(mMux.RegisterSocketForException(Fd(mA)).IsOK());
  EXPECT_EQ(mMux.WaitForEvents(GetRunTimeMicros() + 1000000), 1);
  EXPECT_TRUE(mMux.IsSocketExceptionRaised(Fd(mA)));
  // The query by kind must agree with the named one above.
  EXPECT_TRUE(mMux.IsSocketEventOfTypeFlagged(Fd(mA), SocketMultiplexer::SET_EXCEPTION));
}

TEST_F(SocketMultiplexerTest, RegistrationsForTheNextWaitDoNotChangeTheLastAnswers) {
  WriteByte(mB);
  ASSERT_TRUE(mMux.RegisterSocketForRead(Fd(mA)).IsOK());
  ASSERT_EQ(mMux.WaitForEvents(GetRunTimeMicros() + 1000000), 1);
  // These two registrations are for the next wait. Until it runs, the queries must go on answering
  // from the wait that has ended.
  ASSERT_TRUE(mMux.RegisterSocketForRead(Fd(mB)).IsOK());
  ASSERT_TRUE(mMux.RegisterSocketForWrite(Fd(mA)).IsOK());
  EXPECT_TRUE(mMux.IsSocketReadReady(Fd(mA)));
  EXPECT_FALSE(mMux.IsSocketReadReady(Fd(mB)));
  EXPECT_FALSE(mMux.IsSocketWriteReady(Fd(mA)));

  // Registrations do not persist: the next wait watches only what was registered for it.
  EXPECT_EQ(mMux.WaitForEvents(GetRunTimeMicros() + 1000000), 1);  // mA writable; mB has nothing
  // The byte is still unread in mA, so false here proves that the earlier read registration was
  // dropped and not that the data is gone.
  EXPECT_FALSE(mMux.IsSocketReadReady(Fd(mA)));
  EXPECT_TRUE(mMux.IsSocketWriteReady(Fd(mA)));
}

TEST_F(SocketMultiplexerTest, NothingRegisteredSleepsUntilTheWakeUpTime) {
  EXPECT_EQ(mMux.WaitForEvents(0), 0);  // a time in the past: at once
  const uint64 start = GetRunTimeMicros();
  // The argument is a point on the run-time clock and not a duration, hence the start time plus 50
  // ms.
  EXPECT_EQ(mMux.WaitForEvents(start + 50000), 0);
  EXPECT_GE(GetRunTimeMicros() - start, 49000u);  // the clock has millisecond resolution
}

TEST_F(SocketMultiplexerTest, TimeOutWithRegisteredSocketAnswersZero) {
  ASSERT_TRUE(mMux.RegisterSocketForRead(Fd(mA)).IsOK());
  const uint64 start = GetRunTimeMicros();
  EXPECT_EQ(mMux.WaitForEvents(start + 30000), 0);
  EXPECT_GE(GetRunTimeMicros() - start, 29000u);
  EXPECT_FALSE(mMux.IsSocketReadReady(Fd(mA)));
}

// A handler must be installed, even one that does nothing, because the default action of SIGUSR1
// ends the process.
void IgnoreSignal(int) {}

TEST_F(SocketMultiplexerTest, AnInterruptedWaitAnswersZero) {
  struct sigaction action, old;
  memset(&action, 0, sizeof(action));
  action.sa_handler = IgnoreSignal;  // no SA_RESTART: the wait returns with EINTR
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
  ASSERT_TRUE(mMux.RegisterSocketForRead(Fd(mA)).IsOK());
  // Taken outside the lambda, where it names the thread that waits. Inside, it would name the
  // interrupter itself.
  const pthread_t waiter = pthread_self();
  std::thread interrupter([waiter] {
    // Gives the main thread time to enter the wait, since a signal handled before that would not
    // interrupt it.
    SleepMicros(50000);
    pthread_kill(waiter, SIGUSR1);
  });
  // With kNever and no data on the way, only the signal can end this wait. The interruption counts
  // as no events, not as an error.
  EXPECT_EQ(mMux.WaitForEvents(kNever), 0);
  interrupter.join();
  // The old handler comes back only after the join, when the signal has been sent and can no
  // longer meet the default action.
  sigaction(SIGUSR1, &old, nullptr);
}

TEST_F(SocketMultiplexerTest, ADescriptorAbove1023IsWatched) {
  rlimit lim;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
  // The limit is one more than the highest descriptor allowed, so descriptor 1500 needs at least
  // 1501. The soft limit can be raised only up to the hard one, hence the skip.
  if (lim.rlim_cur <= 1500) {
    if (lim.rlim_max <= 1500) GTEST_SKIP() << "descriptor limit " << lim.rlim_max << " is too low for this test";
    lim.rlim_cur = 1501;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lim), 0);
  }
  // The duplicate refers to the same socket as mA, so a byte written to mB can be read through it.
  // A select set ends at descriptor 1023.
  const int high = dup2(Fd(mA), 1500);
  ASSERT_EQ(high, 1500);
  WriteByte(mB);
  ASSERT_TRUE(mMux.RegisterSocketForRead(high).IsOK());
  EXPECT_EQ(mMux.WaitForEvents(GetRunTimeMicros() + 1000000), 1);
  EXPECT_TRUE(mMux.IsSocketReadReady(high));
  close(high);
}

TEST_F(SocketMultiplexerTest, AClosedDescriptorMakesTheWaitFail) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  close(fds[1]);
  // Registering looks at the number and not at whether it is open, so the stale descriptor is
  // noticed only by the wait. Nothing may open a descriptor in between, or the number could be in
  // use again.
  ASSERT_TRUE(mMux.RegisterSocketForRead(fds[0]).IsOK());
  EXPECT_LT(mMux.WaitForEvents(GetRunTimeMicros() + 1000000), 0);
  // The cause must still be in errno when the wait returns, so nothing the wait does after the
  // failure may overwrite it.
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
