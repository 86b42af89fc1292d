// The event loop with the framed gateway at its default settings against a hostile peer: a deflate
// bomb is refused at the inflate bound with memory to match, and a peer that floods requests
// without reading its answers holds the loop for a slice per iteration only. Meanwhile a control
// session keeps being answered, every request of it. How fast is no business of a test (a busy
// machine may hold the loop back for any time): bench/zorbel/HostilePeerBenchmark.cpp measures the
// answer times and the loop's turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ReflectorTestSupport.h"
#include "support/ByteOrder.h"
#include "support/HostilePeer.h"

using namespace zorbel;
using namespace reflectortest;

namespace {

using testsupport::DeflateBombFrame;
using testsupport::SendAll;

constexpr uint64 kSecond = 1000000;
constexpr uint32 kRequestCode = 0x72657175;  // 'requ'
constexpr size_t kMaxExtraResidentBytes = 100 * 1024 * 1024;

/** Whether the other end closed the stream within the wait (what arrives is read and dropped). */
bool ClosedWithin(const ConstSocketRef& s, uint64 timeoutMicros) {
  const uint64 deadline = GetRunTimeMicros() + timeoutMicros;
  uint8 sink[4096];
  while (GetRunTimeMicros() < deadline) {
    const int32 n = ReceiveData(s, sink, sizeof(sink), false);
    if (n < 0) return true;
    if (n == 0) SleepMicros(2000);
  }
  return false;
}

/** Samples the process's resident memory every millisecond while it lives; keeps the peak. */
class ResidentPeak {
 public:
  ResidentPeak() : mPeak(ResidentBytes()) {
    mThread = std::thread([this] {
      while (!mStop) {
        const size_t now = ResidentBytes();
        if (now > mPeak) mPeak = now;
        SleepMicros(1000);
      }
    });
  }
  ~ResidentPeak() {
    mStop = true;
    mThread.join();
  }
  size_t Peak() const { return mPeak; }

 private:
  std::atomic<bool> mStop{false};
  std::atomic<size_t> mPeak;
  std::thread mThread;
};

/** The control client: asks once, then again and again while keepAsking answers true, each time
 *  waiting for the answer. False when one did not come (the wait only ends a test that would
 *  otherwise hang). */
bool AskWhile(TestPeer& control, const std::function<bool()>& keepAsking) {
  do {
    control.Send(GetMessageFromPool(kRequestCode));
    if (!control.PumpUntil(control.receiver.messages.size() + 1, 30 * kSecond)) return false;
    SleepMicros(5000);
  } while (keepAsking());
  return true;
}

std::function<AbstractReflectSessionRef()> Replying(uint64 workMicros = 0) {
  return [workMicros] {
    return AbstractReflectSessionRef(
        new ReplyingSession(16, AbstractMessageIOGateway::kDefaultMaxOutgoingBytes, workMicros));
  };
}

}  // namespace

// A frame of about a megabyte whose body inflates to 1 GiB: refused at the 64 MiB inflate bound,
// whether it states its size (refused before anything is inflated) or states the bound itself
// (refused the moment the output passes it, inflated over several iterations until then). The
// process grows by the bound at most, and the control session is answered all the while.
TEST(HostilePeerTest, ADeflateBombIsRefusedAtTheInflateBoundWhileOthersAreServed) {
  constexpr uint32 kBound = MessageIOGateway::kDefaultMaxInflatedMessageSize;
  struct Case {
    const char* what;
    uint32 stated;
    std::string refusal;
  };
  const Case cases[] = {
      {"stating the gigabyte", 1u << 30,
       "It states 1073741824 inflated bytes, limit is " + std::to_string(kBound)},
      {"stating the bound", kBound,
       "It inflates to more or fewer bytes than the " + std::to_string(kBound) + " it states"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8> bomb = DeflateBombFrame(c.stated);
    ASSERT_FALSE(bomb.empty());
    ASSERT_LT(bomb.size(), 1200000u);
    LogCapture log;
    ServerThread server(Replying());
    ConstSocketRef mine, theirs;
    ASSERT_TRUE(CreateConnectedSocketPair(mine, theirs, false).IsOK());
    server.Serve(theirs);
    theirs.Reset();
    TestPeer control(mine);
    control.Send(GetMessageFromPool(kRequestCode));
    ASSERT_TRUE(control.PumpUntil(1, 5 * kSecond));

    ConstSocketRef hostile, hostileTheirs;
    ASSERT_TRUE(CreateConnectedSocketPair(hostile, hostileTheirs, false).IsOK());
    server.Serve(hostileTheirs);
    hostileTheirs.Reset();  // the server's end only: its session closes it
    size_t peak = 0;
    const size_t before = ResidentBytes();
    {
      ResidentPeak sampler;
      // Refused at its header, the bomb's session may close before all of it is sent: a send cut
      // short by that close is the close awaited below.
      (void)SendAll(hostile, bomb);
      std::atomic<bool> closed{false};
      std::thread watcher([&] { closed = ClosedWithin(hostile, 30 * kSecond); });
      EXPECT_TRUE(AskWhile(control, [&] { return !closed.load(); })) << "an answer did not come";
      watcher.join();
      EXPECT_TRUE(closed.load()) << "the bomb's session was not closed";
      peak = sampler.Peak();
    }
    EXPECT_TRUE(server.Stop().IsOK());
    EXPECT_TRUE(log.Contains(c.refusal)) << log.All();
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers' allocators keep freed memory aside by design.
    EXPECT_LT(peak, before + kMaxExtraResidentBytes) << "the bomb was inflated past the bound";
#else
    (void)peak;
    (void)before;
#endif
  }
}

// A peer that sends requests and never reads the answers, each request costing the loop 100 us of
// work: the loop still serves every other session within a slice of the flood per iteration.
TEST(HostilePeerTest, AControlSessionIsAnsweredWhileAnotherFloodsWithoutReading) {
  constexpr uint64 kWorkMicros = 100;
  ServerThread server(Replying(kWorkMicros));
  ASSERT_NE(server.GetPort(), 0);
  ConstSocketRef mine, theirs;
  ASSERT_TRUE(CreateConnectedSocketPair(mine, theirs, false).IsOK());
  server.Serve(theirs);
  theirs.Reset();
  TestPeer control(mine);
  control.Send(GetMessageFromPool(kRequestCode));
  ASSERT_TRUE(control.PumpUntil(1, 5 * kSecond));

  const ConstSocketRef flooder = ConnectWithSmallReceiveBuffer(server.GetPort());
  ASSERT_NE(flooder(), nullptr);
  MessageIOGateway framer;
  const ByteBufferRef one = framer.FlattenHeaderAndMessage(GetMessageFromPool(kRequestCode));
  std::vector<uint8> burst;
  for (int i = 0; i < 4096; i++) burst.insert(burst.end(), one()->GetBuffer(), one()->GetBuffer() + one()->GetNumBytes());
  std::atomic<bool> stop{false};
  std::atomic<uint64> sent{0};
  std::thread flood([&] {
    while (!stop && SendAll(flooder, burst)) sent += 4096;
  });
  // The flood is well under way: far more requests wait than one iteration could serve before.
  while (sent.load() < 20000) SleepMicros(1000);

  // Twenty requests of the control session, each answered while the flood goes on.
  int asked = 0;
  EXPECT_TRUE(AskWhile(control, [&] { return ++asked < 20; })) << "an answer did not come";
  EXPECT_EQ(control.receiver.messages.size(), 21u);
  stop = true;
  (void)shutdown(GetSocketDescriptor(flooder), SHUT_RDWR);  // ends a send that waits for room
  flood.join();
  EXPECT_TRUE(server.Stop().IsOK());
}
