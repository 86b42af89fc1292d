// The event loop with the framed gateway at its default settings against hostile peers: a deflate
// bomb is refused at the inflate bound with memory to match, and a peer that floods requests
// without reading its answers holds the loop for a slice per iteration only; many of either at
// once stay within the process's budget, busy sessions take turns, a closed peer's queue is freed
// in steps, and large frames (many nested Messages, many fields, many items) are read over several
// turns. Meanwhile a control session keeps being answered, every request of it. How fast is no
// business of a test (a busy machine may hold the loop back for any time):
// bench/zorbel/HostilePeerBenchmark.cpp measures the answer times and the loop's turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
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

namespace {

using testsupport::ScopedGatewayBudget;

constexpr uint64 kMiB = 1024 * 1024;

/** A connected pair whose far end the server serves; the near end. */
ConstSocketRef ServedSocket(ServerThread& server) {
  ConstSocketRef mine, theirs;
  if (CreateConnectedSocketPair(mine, theirs, false).IsError()) return ConstSocketRef();
  server.Serve(theirs);
  return mine;
}

/** The control client of a server, answered once. */
std::unique_ptr<TestPeer> AnsweredControl(ServerThread& server) {
  std::unique_ptr<TestPeer> control(new TestPeer(ServedSocket(server)));
  control->Send(GetMessageFromPool(kRequestCode));
  if (!control->PumpUntil(1, 5 * kSecond)) return nullptr;
  return control;
}

}  // namespace

// Bombs sent at once by many sessions would each inflate to their session's bound, and together
// far past what the process may hold: the process's budget lets a compressed frame inflate only
// once its stated size fits, so the bombs take turns (two at a time here), each is refused at the
// size it states, the process grows by the budget at most, and the control session is answered
// all the while.
TEST(HostilePeerTest, ManyBombsAtOnceTakeTurnsWithinTheProcessBudget) {
  constexpr uint32 kBombs = 6;
  constexpr uint32 kStated = 16 * kMiB;
  const std::vector<uint8> bomb = DeflateBombFrame(kStated);
  ASSERT_FALSE(bomb.empty());
  LogCapture log;
  ServerThread server(Replying());
  std::unique_ptr<TestPeer> control = AnsweredControl(server);
  ASSERT_NE(control, nullptr);
  const uint64 limit = GatewayMemoryBudget::GetUsed() + 40 * kMiB;  // room for two bombs at once
  ScopedGatewayBudget budget(limit);

  std::vector<ConstSocketRef> hostile;
  for (uint32 i = 0; i < kBombs; i++) hostile.push_back(ServedSocket(server));
  std::atomic<uint32> closed{0}, finished{0};
  std::vector<std::thread> bombers;
  const size_t before = ResidentBytes();
  size_t peak = 0;
  {
    ResidentPeak sampler;
    for (const ConstSocketRef& s : hostile)
      bombers.emplace_back([&, s] {
        if (SendAll(s, bomb) && ClosedWithin(s, 60 * kSecond)) closed++;
        finished++;
      });
    EXPECT_TRUE(AskWhile(*control, [&] { return finished.load() < kBombs; })) << "an answer did not come";
    peak = sampler.Peak();
  }
  for (std::thread& t : bombers) t.join();
  EXPECT_EQ(closed.load(), kBombs) << "a bomb's session stayed";
  EXPECT_TRUE(server.Stop().IsOK());
  EXPECT_EQ(log.Count("Refused input from"), int(kBombs)) << log.All();
  EXPECT_GE(log.Count("It inflates to more or fewer bytes than the " + std::to_string(kStated) + " it states"), int(kBombs));
  // What the bombs inflated never passed the budget (the small queues of the control sessions may).
  EXPECT_LE(GatewayMemoryBudget::GetPeakUsed(), limit + kMiB);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The sanitizers' allocators keep freed memory aside by design.
  EXPECT_LT(peak, before + 48 * kMiB) << "more bombs inflated at once than the budget holds";
#else
  (void)peak;
  (void)before;
#endif
}

// Peers that ask and never read, many at once, each far from its session's own limit: once the
// process's budget is more than half used, a session whose queue is large is not read any more
// (it waits its turn, its peer's sends back up), so the budget holds, nobody is closed for it,
// and the control session is answered all the while.
TEST(HostilePeerTest, ManyPeersThatNeverReadWaitTheirTurnWithinTheProcessBudget) {
  constexpr uint32 kFlooders = 4;
  LogCapture log;
  ServerThread server(Replying());
  std::unique_ptr<TestPeer> control = AnsweredControl(server);
  ASSERT_NE(control, nullptr);
  const uint64 usedBefore = GatewayMemoryBudget::GetUsed();
  const uint64 limit = usedBefore + 16 * kMiB;
  ScopedGatewayBudget budget(limit);

  const std::vector<uint8> burst = RequestBurst(kRequestCode, 4096);
  std::vector<ConstSocketRef> flooders;
  for (uint32 i = 0; i < kFlooders; i++) flooders.push_back(ConnectWithSmallReceiveBuffer(server.GetPort()));
  std::atomic<bool> stop{false};
  std::vector<std::thread> floods;
  for (const ConstSocketRef& f : flooders) {
    ASSERT_NE(f(), nullptr);
    floods.emplace_back([&, f] {
      while (SendAll(f, burst, stop)) {
      }
    });
  }
  const uint64 deadline = GetRunTimeMicros() + 60 * kSecond;
  while (!GatewayMemoryBudget::IsTight() && (GetRunTimeMicros() < deadline)) SleepMicros(2000);
  EXPECT_TRUE(GatewayMemoryBudget::IsTight()) << "the flood did not fill half the budget";

  const uint64 until = GetRunTimeMicros() + kSecond;
  EXPECT_TRUE(AskWhile(*control, [&] { return GetRunTimeMicros() < until; })) << "an answer did not come";
  stop = true;
  for (const ConstSocketRef& f : flooders) (void)shutdown(GetSocketDescriptor(f), SHUT_RDWR);
  for (std::thread& t : floods) t.join();
  EXPECT_TRUE(server.Stop().IsOK());
  EXPECT_EQ(log.Count("does not take its output"), 0) << "a waiting peer was closed: " << log.All();
  EXPECT_LE(GatewayMemoryBudget::GetPeakUsed(), limit);
}

// The queue of a session closed at its outgoing limit (thousands of unread answers) is freed in
// steps over the next iterations, at most kMaxMessagesReleasedPerIteration Messages each, not in
// the turn that closed it; all of it, and its share of the budget with it.
TEST(HostilePeerTest, TheQueueOfAClosedPeerIsFreedInSteps) {
  constexpr uint32 kLimit = 8 * kMiB;
  ServerThread server([] { return AbstractReflectSessionRef(new ReplyingSession(16, kLimit)); });
  const uint64 usedBefore = GatewayMemoryBudget::GetUsed();
  server.GetServer().sampleBudget = true;
  const ConstSocketRef flooder = ConnectWithSmallReceiveBuffer(server.GetPort());
  ASSERT_NE(flooder(), nullptr);
  const std::vector<uint8> burst = RequestBurst(kRequestCode, 4096);
  std::atomic<bool> stop{false}, broken{false};
  std::thread flood([&] {
    while (SendAll(flooder, burst, stop)) {
    }
    broken = !stop;
  });
  // The peer reads nothing: its stream breaks when the server closes the session.
  const uint64 closeDeadline = GetRunTimeMicros() + 60 * kSecond;
  while (!broken && (GetRunTimeMicros() < closeDeadline)) SleepMicros(2000);
  EXPECT_TRUE(broken.load()) << "the session was not closed at its limit";
  stop = true;
  (void)shutdown(GetSocketDescriptor(flooder), SHUT_RDWR);
  flood.join();
  const uint64 deadline = GetRunTimeMicros() + 10 * kSecond;
  while ((GatewayMemoryBudget::GetUsed() > usedBefore + kMiB) && (GetRunTimeMicros() < deadline)) SleepMicros(2000);
  SleepMicros(50000);  // the iterations that freed the last step have ended and noted it
  std::vector<uint64> samples;
  {
    std::lock_guard<std::mutex> lock(server.GetServer().samplesMutex);
    samples = server.GetServer().budgetSamples;
  }
  EXPECT_TRUE(server.Stop().IsOK());
  // An answer counts with its flattened size and the queue's overhead per Message.
  MessageRef answer = GetMessageFromPool(RecordingSession::kEchoCode);
  const std::vector<uint8> payload(16, 0x5A);
  (void)answer()->AddData("d", kRawDataTypeCode, payload.data(), uint32(payload.size()));
  const uint64 perAnswer = answer()->FlattenedSize() + AbstractMessageIOGateway::kQueuedMessageOverheadBytes;
  ASSERT_FALSE(samples.empty());
  const uint64 peak = *std::max_element(samples.begin(), samples.end());
  EXPECT_GE(peak, usedBefore + kLimit - kMiB) << "the queue did not reach its limit";
  uint64 largestStep = 0;
  for (size_t i = 1; i < samples.size(); i++)
    if (samples[i - 1] > samples[i]) largestStep = std::max(largestStep, samples[i - 1] - samples[i]);
  EXPECT_LE(largestStep, uint64(ReflectServer::kMaxMessagesReleasedPerIteration) * perAnswer)
      << "more was freed in one iteration than a step";
  EXPECT_LE(samples.back(), usedBefore + kMiB) << "the queue was not freed";
}

namespace {

/** Busy for workMicros on every request; notes the server's iteration it was served in. */
class BusySession : public ReplyingSession {
 public:
  BusySession(uint64 workMicros, std::mutex& mutex, std::map<uint64, std::set<uint32>>& served)
      : ReplyingSession(16, AbstractMessageIOGateway::kDefaultMaxOutgoingBytes, workMicros),
        mMutex(mutex),
        mServed(served) {}
  void MessageReceivedFromGateway(const MessageRef& msg, void* userData) override {
    const TimedServer* server = dynamic_cast<const TimedServer*>(GetOwner());
    if (server) {
      std::lock_guard<std::mutex> lock(mMutex);
      mServed[server->iteration.load()].insert(GetSessionID());
    }
    ReplyingSession::MessageReceivedFromGateway(msg, userData);
  }

 private:
  std::mutex& mMutex;
  std::map<uint64, std::set<uint32>>& mServed;
};

}  // namespace

// Sessions that keep the loop busy at once must not add up their slices in one iteration: once an
// iteration has done its share of work, the heavy ones wait for the next, where the longest
// waiting go first. So, every request costing 2 ms here, an iteration serves at most two of them
// (one put off last time, one more while the share lasts), every one of them gets its turns, and
// the control session, which asks little, is answered in the meantime.
TEST(HostilePeerTest, BusySessionsTakeTurnsWhileALightOneIsAnswered) {
  constexpr uint32 kBusy = 4;
  constexpr uint64 kWorkMicros = 2000;
  std::mutex mutex;
  std::map<uint64, std::set<uint32>> served;  // iteration -> busy sessions served in it
  std::atomic<bool> busyNext{false};
  ServerThread server([&]() -> AbstractReflectSessionRef {
    if (busyNext) return AbstractReflectSessionRef(new BusySession(kWorkMicros, mutex, served));
    return AbstractReflectSessionRef(new ReplyingSession(16, AbstractMessageIOGateway::kDefaultMaxOutgoingBytes));
  });
  std::unique_ptr<TestPeer> control = AnsweredControl(server);
  ASSERT_NE(control, nullptr);
  busyNext = true;
  std::vector<ConstSocketRef> busy;
  for (uint32 i = 0; i < kBusy; i++) busy.push_back(ServedSocket(server));
  SleepMicros(100000);  // attached
  busyNext = false;

  const std::vector<uint8> burst = RequestBurst(kRequestCode, 64);
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  for (const ConstSocketRef& b : busy)
    senders.emplace_back([&, b] {
      uint8 sink[4096];
      while (SendAll(b, burst, stop))
        while (ReceiveData(b, sink, sizeof(sink), false) > 0) {
        }
    });
  const uint64 until = GetRunTimeMicros() + kSecond;
  EXPECT_TRUE(AskWhile(*control, [&] { return GetRunTimeMicros() < until; })) << "an answer did not come";
  stop = true;
  for (const ConstSocketRef& b : busy) (void)shutdown(GetSocketDescriptor(b), SHUT_RDWR);
  for (std::thread& t : senders) t.join();
  EXPECT_TRUE(server.Stop().IsOK());

  std::lock_guard<std::mutex> lock(mutex);
  std::map<uint32, int> turns;
  size_t mostInOneIteration = 0;
  int skipped = 0;
  for (const auto& entry : served) {
    // The first turns, before the loop knows them as busy, may come all at once; and a session
    // whose peer starts sending late (its thread not yet run on a busy machine) has turns with
    // nothing to read, which show it light until its first Message. So the bound holds from the
    // iterations after every busy session has been served once.
    const bool allKnown = turns.size() == size_t(kBusy);
    for (uint32 id : entry.second) turns[id]++;
    if (!allKnown || (skipped++ < 3)) continue;
    mostInOneIteration = std::max(mostInOneIteration, entry.second.size());
  }
  EXPECT_LE(mostInOneIteration, 2u);
  ASSERT_EQ(turns.size(), size_t(kBusy));
  for (const auto& t : turns) EXPECT_GE(t.second, 5) << "session " << t.first << " got too few turns";
}

namespace {

/** What the sessions of a server saw, by session ID: the server's iterations of the input turns
 *  that went on with input left from the turn before, and of the Messages delivered with their
 *  what codes. */
struct TurnNotes {
  std::mutex mutex;
  std::map<uint32, std::vector<uint64>> goingOn;
  std::map<uint32, std::vector<std::pair<uint64, uint32>>> delivered;
};

/** Answers every Message, noting its turns in notes. */
class NotingSession : public ReplyingSession {
 public:
  explicit NotingSession(TurnNotes& notes)
      : ReplyingSession(16, AbstractMessageIOGateway::kDefaultMaxOutgoingBytes), mNotes(notes) {}
  int32 DoInput(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes) override {
    const bool goingOn = HasPendingInput();
    const int32 result = ReplyingSession::DoInput(receiver, maxBytes);
    if (goingOn) {
      std::lock_guard<std::mutex> lock(mNotes.mutex);
      mNotes.goingOn[GetSessionID()].push_back(Iteration());
    }
    return result;
  }
  void MessageReceivedFromGateway(const MessageRef& msg, void* userData) override {
    {
      std::lock_guard<std::mutex> lock(mNotes.mutex);
      mNotes.delivered[GetSessionID()].emplace_back(Iteration(), msg()->What());
    }
    ReplyingSession::MessageReceivedFromGateway(msg, userData);
  }

 private:
  uint64 Iteration() const {
    const TimedServer* server = dynamic_cast<const TimedServer*>(GetOwner());
    return server ? server->iteration.load() : 0;
  }
  TurnNotes& mNotes;
};

}  // namespace

// Large frames that the gateway takes each cost tens to hundreds of milliseconds to read and to
// let go: 16,000 nested Messages (7 MB, under the nesting bound), 16 MiB of small fields (700,000
// of them), one raw-data field of 500,000 empty items. Its session reads each over several turns,
// and the control session, asking all the while, is answered in the iterations between the first
// of them and the one that delivers it.
TEST(HostilePeerTest, LargeFramesAreReadOverTurnsWhileAControlSessionIsAnswered) {
  constexpr uint32 kLargeCode = 0x6C617267;  // 'larg'
  struct Row {
    const char* label;
    std::vector<uint8> frame;
  };
  const Row rows[] = {{"16,000 nested Messages", testsupport::NestedMessagesFrame(kLargeCode)},
                      {"16 MiB of small fields", testsupport::SmallFieldsFrame(kLargeCode)},
                      {"500,000 tiny items", testsupport::TinyItemsFrame(kLargeCode, 500000)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ASSERT_FALSE(row.frame.empty());
    TurnNotes notes;
    ServerThread server([&] { return AbstractReflectSessionRef(new NotingSession(notes)); });
    std::unique_ptr<TestPeer> control = AnsweredControl(server);
    ASSERT_NE(control, nullptr);
    const ConstSocketRef heavy = ServedSocket(server);
    ASSERT_NE(heavy(), nullptr);
    std::atomic<bool> answered{false};
    std::thread sender([&] {
      uint8 sink[4096];
      const uint64 deadline = GetRunTimeMicros() + 60 * kSecond;
      if (!SendAll(heavy, row.frame)) return;
      while (!answered && (GetRunTimeMicros() < deadline)) {
        if (ReceiveData(heavy, sink, sizeof(sink), false) > 0) {
          answered = true;
        } else {
          SleepMicros(1000);
        }
      }
    });
    // Asks again at once after every answer.
    while (!answered.load()) {
      control->Send(GetMessageFromPool(kRequestCode));
      if (!control->PumpUntil(control->receiver.messages.size() + 1, 30 * kSecond)) break;
    }
    sender.join();
    ASSERT_TRUE(answered.load()) << "an answer did not come";
    EXPECT_TRUE(server.Stop().IsOK());

    std::lock_guard<std::mutex> lock(notes.mutex);
    uint32 heavyID = 0;
    uint64 deliveredAt = 0;
    for (const auto& s : notes.delivered)
      for (const auto& d : s.second)
        if (d.second == kLargeCode) {
          heavyID = s.first;
          deliveredAt = d.first;
        }
    ASSERT_NE(heavyID, 0u) << "the large frame was not delivered";
    const std::vector<uint64>& turns = notes.goingOn[heavyID];
    ASSERT_GE(turns.size(), 2u) << "the large frame was read in one turn";
    const uint64 firstTurnGoingOn = turns.front();
    int answeredBetween = 0;
    for (const auto& s : notes.delivered) {
      if (s.first == heavyID) continue;
      for (const auto& d : s.second)
        if ((d.second == kRequestCode) && (d.first >= firstTurnGoingOn) && (d.first < deliveredAt)) answeredBetween++;
    }
    EXPECT_GE(answeredBetween, 1) << "the control session waited for the whole read";
  }
}
