// The simulator against a hostile client: requests of 50,000 addresses sent without reading the
// answers leave the other sessions answered all the while, transactions of 208,000 pings in all
// that are never read end their session at the output limit and leave the simulator near the
// memory it started with, and one transaction of 200,000 pings (more nested Messages than a frame
// may hold) is refused unread. How fast the answers come is no business of a test (a busy machine
// may hold the loop back for any time): bench/zonegram_sim/SimulatorBenchmark.cpp measures it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "../SimTestSupport.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "iogateway/GatewayMemoryBudget.h"
#include "net/SocketFunctions.h"
#include "system/TimeUtilityFunctions.h"
#include "support/HostilePeer.h"
#include "support/LogLineCatcher.h"
#include "support/ResidentMemory.h"

using namespace simtest;
using namespace orvacommon;

namespace {

using testsupport::ConnectDeaf;
using testsupport::ResidentBytesHeld;
using testsupport::SendAll;

Scenario QuietClock() {
  Scenario s;
  s.clockPushMicros = 0;
  return s;
}

MessageRef KeepAlive() {
  MessageRef m = zorbel::GetMessageFromPool(FourCC("!Pc9"));
  (void)m()->AddBool("ccs_kip", true);
  return m;
}

/** The bytes of the frames of msg, repeated. */
std::vector<zorbel::uint8> Frames(const MessageRef& msg, int times) {
  zorbel::MessageIOGateway framing;
  const zorbel::ByteBufferRef one = framing.FlattenHeaderAndMessage(msg);
  std::vector<zorbel::uint8> out;
  for (int i = 0; i < times; i++) out.insert(out.end(), one()->GetBuffer(), one()->GetBuffer() + one()->GetNumBytes());
  return out;
}

}  // namespace

// Each request of the flood names 50,000 addresses (some tens of milliseconds of work); the flood
// never reads its answers. The control session's keep-alives are answered all the while.
TEST(HostileSessionTest, AControlSessionIsAnsweredWhileAnotherFloodsWithoutReading) {
  RunningSimulator sim(QuietClock(), true, false);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK) << sim.setupError.GetChars();
  auto control = sim.Connect(kControlPointChannel);
  ASSERT_EQ(control->Send(KeepAlive()), zorbel::kOK);
  ASSERT_NE(control->ReceiveWhat(FourCC("!Pr5"), kReplyWait)(), nullptr);

  BlockAddressSet block;
  block.SetCorners(ControlPointAddress(CPK_Input, 0, CPK_Level, 0), ControlPointAddress(CPK_Input, 1562, CPK_Level, 31));
  ASSERT_EQ(block.GetSize(), 50016u);
  const std::vector<zorbel::uint8> burst = Frames(CreateGatewayMessage(FourCC("qnt1"), &block, nullptr, 0), 20);
  const zorbel::ConstSocketRef flooder = ConnectDeaf(sim.Sim().GetControlPointPort());
  ASSERT_NE(flooder(), nullptr);
  std::atomic<bool> stop{false};
  std::atomic<int> bursts{0};
  std::thread flood([&] {
    while (SendAll(flooder, burst, stop)) bursts++;
  });
  while (bursts.load() < 2) zorbel::SleepMicros(1000);  // forty requests wait: more than a second of work

  // Twenty keep-alives, each answered while the flood goes on (the wait only ends a test that
  // would otherwise hang).
  int answered = 0;
  while ((answered < 20) && (control->Send(KeepAlive()) == zorbel::kOK) &&
         (control->ReceiveWhat(FourCC("!Pr5"), 30 * kReplyWait)() != nullptr)) {
    answered++;
    zorbel::SleepMicros(5000);
  }
  EXPECT_EQ(answered, 20) << "a keep-alive was not answered";
  stop = true;
  (void)shutdown(zorbel::GetSocketDescriptor(flooder), SHUT_RDWR);
  flood.join();
}

// Transactions of 16,000 pings each, 208,000 in all, never read: their answers pass the output
// limit (each counts with what it costs in memory, not only with its bytes), the simulator ends
// the session by itself, and gives the memory back.
TEST(HostileSessionTest, UnreadTransactionsEndTheirSessionAndItsMemoryIsGivenBack) {
  RunningSimulator sim(QuietClock(), true, false);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK) << sim.setupError.GetChars();
  auto warmUp = sim.Connect(kAutomationChannel);
  ASSERT_EQ(warmUp->Send(KeepAlive()), zorbel::kOK);
  ASSERT_NE(warmUp->ReceiveWhat(FourCC("!Pr5"), kReplyWait)(), nullptr);

  std::vector<zorbel::uint8> transaction;
  {
    MessageRef tx = zorbel::GetMessageFromPool(FourCC("!Pc="));
    MessageRef ping = zorbel::GetMessageFromPool(FourCC("!Pc9"));
    ASSERT_EQ(ping()->AddInt32("sub_src", 7), zorbel::kOK);
    for (int i = 0; i < 16000; i++) ASSERT_EQ(tx()->AddMessage("!SnKy", ping), zorbel::kOK);
    transaction = Frames(tx, 13);
  }
  const size_t before = ResidentBytesHeld();
  const zorbel::uint64 usedBefore = zorbel::GatewayMemoryBudget::GetUsed();
  testsupport::LogLineCatcher::Get().Take();
  const zorbel::ConstSocketRef deaf = ConnectDeaf(sim.Sim().GetAutomationPort());
  ASSERT_NE(deaf(), nullptr);
  std::atomic<bool> stop{false};
  // The simulator may end the session before the last bytes are sent: a send cut short by that
  // close is the close awaited below.
  (void)SendAll(deaf, transaction, stop);
  std::vector<zorbel::uint8>().swap(transaction);

  // Reading the transactions takes the loop a while; on a busy machine a long while.
  EXPECT_TRUE(sim.WaitForLog("close auto#", 60000000)) << sim.AllLog();
  // Closed at its output limit: refused by its queue while the simulator answers (the simulator's
  // line), or found past it by the loop between two slices of the reading (the loop's line),
  // whichever the machine's pace brings first.
  bool loopClosedIt = false;
  for (const testsupport::LogLineCatcher::Line& l : testsupport::LogLineCatcher::Get().Take())
    loopClosedIt = loopClosedIt || (l.text.find("does not take its output") != std::string::npos);
  EXPECT_TRUE(loopClosedIt || (sim.CountLog("closed: the client leaves too much of its output unread") > 0))
      << sim.AllLog();
  // The session is gone at the end of the loop's iteration; its queue is freed in steps over the
  // next ones, and its memory with it.
  const zorbel::uint64 deadline = zorbel::GetRunTimeMicros() + 30000000;
  while ((zorbel::GatewayMemoryBudget::GetUsed() > usedBefore + 1024 * 1024) && (zorbel::GetRunTimeMicros() < deadline))
    zorbel::SleepMicros(2000);
  EXPECT_LE(zorbel::GatewayMemoryBudget::GetUsed(), usedBefore + 1024 * 1024) << "the queue was not freed";
  ASSERT_EQ(warmUp->Send(KeepAlive()), zorbel::kOK);
  ASSERT_NE(warmUp->ReceiveWhat(FourCC("!Pr5"), 30 * kReplyWait)(), nullptr);
  const size_t after = ResidentBytesHeld();
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The sanitizers' allocators keep freed memory aside by design.
  EXPECT_LT(after, before + 32 * 1024 * 1024) << "the simulator kept what the hostile session took";
#else
  (void)before;
  (void)after;
#endif
  EXPECT_EQ(warmUp->IsClosed(), false) << "the other session stays";
}

// One transaction of 200,000 pings: reading it would hold the loop for longer than a turn, so its
// frame is refused before it is read and its session closed; the other sessions go on.
TEST(HostileSessionTest, ATransactionNestingPastTheBoundIsRefusedUnread) {
  RunningSimulator sim(QuietClock(), true, true);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK) << sim.setupError.GetChars();
  auto other = sim.Connect(kAutomationChannel);
  ASSERT_EQ(other->Send(KeepAlive()), zorbel::kOK);
  ASSERT_NE(other->ReceiveWhat(FourCC("!Pr5"), kReplyWait)(), nullptr);

  MessageRef tx = zorbel::GetMessageFromPool(FourCC("!Pc="));
  MessageRef ping = zorbel::GetMessageFromPool(FourCC("!Pc9"));
  ASSERT_EQ(ping()->AddInt32("sub_src", 7), zorbel::kOK);
  for (int i = 0; i < 200000; i++) ASSERT_EQ(tx()->AddMessage("!SnKy", ping), zorbel::kOK);
  auto hostile = sim.Connect(kAutomationChannel);
  ASSERT_EQ(hostile->Send(tx), zorbel::kOK);
  EXPECT_TRUE(sim.WaitForLog("close auto#", 10000000)) << sim.AllLog();
  EXPECT_EQ(sim.CountLog("!Pc="), 0) << "the transaction was read: " << sim.AllLog();
  ASSERT_EQ(other->Send(KeepAlive()), zorbel::kOK);
  EXPECT_NE(other->ReceiveWhat(FourCC("!Pr5"), kReplyWait)(), nullptr) << "the other session stays";
}
