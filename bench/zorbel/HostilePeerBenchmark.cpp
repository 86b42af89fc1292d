// The event loop (ReflectServer, MessageIOGateway at its default settings, the process's gateway
// budget at its default of 256 MiB) against hostile peers, with a control session that asks again
// and again meanwhile. One iteration is one attack; the figures are what the control session and
// the loop saw during it:
//
//   Flood              a peer sends requests that cost the loop 100 us of work each, and never
//                      reads the answers; the control session asks for 1 s.
//   Bomb               a frame of about 1 MB whose body inflates to 1 GiB, stating the 64 MiB
//                      inflate bound (so that it is inflated up to the bound, over several
//                      iterations, before it is refused); the control session asks until the
//                      bomb's session is closed.
//   ManyBombs          16 sessions at once, each sending a 65 KB frame that states the 64 MiB
//                      bound and inflates past it; asked until all are closed.
//   ManyFloods         8 sessions at once that send requests and never read the answers; asked
//                      for 2 s once the flood is under way.
//   ClosingAFlood      one such session with its queue at its 64 MiB limit (about 100,000 unread
//                      answers) is closed; the loop is watched until the queue is freed.
//   LargeTransaction   a 6.8 MB transaction of 170,000 nested Messages arrives; the loop is
//                      watched until the session is closed. read_ms is what reading that body
//                      into its Message costs (Message::Unflatten in this program, the same
//                      bytes), which a loop that took it would have spent in one turn.
//   LargeFrames        frames that the gateway takes and reads over several turns, each asked
//                      until every one is answered (read_ms as for LargeTransaction):
//     ManyNestedFrames   16 sessions at once, each sending a 7 MB frame of 16,000 nested Messages
//                        of 21 fields each (under the nesting bound);
//     SmallFields        one session sending 16 MiB of small fields (about 700,000 int32 fields);
//     TinyItems500k/2M   one session sending a raw-data field of 500,000 (2 MB) or 2,000,000
//                        (8 MB) empty items;
//     ManyTinyItemFrames 16 sessions at once, each sending the field of 500,000 empty items.
//
// Counters: worst_answer_ms (goal: under 50), median_answer_ms, longest_iteration_ms (the longest
// loop iteration, its wait included), longest_stall_ms (the longest time the loop was held from its
// sessions at once, as a session pulsed every millisecond sees it; goal: under 50), for the bomb
// extra_resident_mb (goal: under 100), and for the many sessions peak_resident_mb (the process's
// resident memory at its peak, each attack starting from a process that gave back what the
// attacks before it freed), extra_resident_mb (the peak over the start), budget_mb and
// resident_per_budget (goal: at most 1.1). Run as it
// is, each attack is repeated five times in random interleaving, and the median, the smallest and
// the largest of each counter are reported. Time figures need a quiet machine; memory figures do
// not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "iogateway/GatewayMemoryBudget.h"
#include "support/ByteOrder.h"
#include "support/PeerRatioReporter.h"
#include "system/FreeMemoryRelease.h"
#include "system/SetupSystem.h"
#include "zorbel/reflector/ReflectorTestSupport.h"
#include "support/HostilePeer.h"

using namespace zorbel;
using namespace reflectortest;

namespace reflectortest {
// ReflectorTestSupport's log capture is not used here.
logtest::RecordingCallback& GetLogRecorder() {
  static logtest::RecordingCallback* recorder = new logtest::RecordingCallback();
  return *recorder;
}
}  // namespace reflectortest

namespace {

using testsupport::DeflateBombFrame;
using testsupport::SendAll;

constexpr uint32 kRequestCode = 0x72657175;  // 'requ'
constexpr uint64 kSecond = 1000000;

double Millis(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::function<AbstractReflectSessionRef()> Replying(uint64 workMicros) {
  return [workMicros] {
    return AbstractReflectSessionRef(
        new ReplyingSession(16, AbstractMessageIOGateway::kDefaultMaxOutgoingBytes, workMicros));
  };
}

/** A control session on the server; null when it is not answered. */
std::unique_ptr<TestPeer> Control(ServerThread& server) {
  ConstSocketRef mine, theirs;
  if (CreateConnectedSocketPair(mine, theirs, false).IsError()) return nullptr;
  server.Serve(theirs);
  std::unique_ptr<TestPeer> control(new TestPeer(mine));
  control->Send(GetMessageFromPool(kRequestCode));
  if (!control->PumpUntil(1, 5 * kSecond)) return nullptr;
  return control;
}

/** Asks while keepAsking answers true; the answer times in milliseconds (empty when one failed). */
std::vector<double> AskWhile(TestPeer& control, const std::function<bool()>& keepAsking) {
  std::vector<double> answers;
  while (keepAsking()) {
    const auto asked = std::chrono::steady_clock::now();
    control.Send(GetMessageFromPool(kRequestCode));
    if (!control.PumpUntil(control.receiver.messages.size() + 1, 5 * kSecond)) return {};
    answers.push_back(Millis(std::chrono::steady_clock::now() - asked));
    SleepMicros(5000);
  }
  return answers;
}

void ReportAnswers(benchmark::State& state, std::vector<double> answers, uint64 longestIterationMicros) {
  std::sort(answers.begin(), answers.end());
  state.counters["worst_answer_ms"] = answers.back();
  state.counters["median_answer_ms"] = answers[answers.size() / 2];
  state.counters["longest_iteration_ms"] = double(longestIterationMicros) / 1000.0;
}

void BM_Flood(benchmark::State& state) {
  for (auto _ : state) {
    ServerThread server(Replying(100));
    std::unique_ptr<TestPeer> control = Control(server);
    const ConstSocketRef flooder = ConnectWithSmallReceiveBuffer(server.GetPort());
    if ((control == nullptr) || (flooder() == nullptr)) {
      state.SkipWithError("the server did not answer");
      return;
    }
    const std::vector<uint8> burst = RequestBurst(kRequestCode, 4096);
    std::atomic<bool> stop{false};
    std::atomic<uint64> sent{0};
    std::thread flood([&] {
      while (SendAll(flooder, burst, stop)) sent += 4096;
    });
    while (sent.load() < 20000) SleepMicros(1000);
    server.ResetLongestIteration();
    const uint64 until = GetRunTimeMicros() + kSecond;
    const std::vector<double> answers = AskWhile(*control, [&] { return GetRunTimeMicros() < until; });
    const uint64 longest = server.GetLongestIterationMicros();
    stop = true;
    (void)shutdown(GetSocketDescriptor(flooder), SHUT_RDWR);
    flood.join();
    if (answers.empty()) {
      state.SkipWithError("an answer did not come");
      return;
    }
    ReportAnswers(state, answers, longest);
  }
}

void BM_Bomb(benchmark::State& state) {
  const std::vector<uint8> bomb = DeflateBombFrame(MessageIOGateway::kDefaultMaxInflatedMessageSize);
  for (auto _ : state) {
    ServerThread server(Replying(0));
    std::unique_ptr<TestPeer> control = Control(server);
    ConstSocketRef hostile, theirs;
    if ((control == nullptr) || CreateConnectedSocketPair(hostile, theirs, false).IsError()) {
      state.SkipWithError("the server did not answer");
      return;
    }
    server.Serve(theirs);
    theirs.Reset();
    const size_t before = ResidentBytes();
    std::atomic<size_t> peak{before};
    std::atomic<bool> closed{false};
    server.ResetLongestIteration();
    const std::atomic<bool> never{false};
    (void)SendAll(hostile, bomb, never);
    std::thread watcher([&] {
      uint8 sink[4096];
      const uint64 deadline = GetRunTimeMicros() + 30 * kSecond;
      while (!closed && (GetRunTimeMicros() < deadline)) {
        peak = std::max(peak.load(), ResidentBytes());
        if (ReceiveData(hostile, sink, sizeof(sink), false) < 0) closed = true;
        SleepMicros(1000);
      }
    });
    const std::vector<double> answers = AskWhile(*control, [&] { return !closed.load(); });
    watcher.join();
    if (answers.empty() || !closed) {
      state.SkipWithError("an answer did not come, or the bomb's session stayed");
      return;
    }
    ReportAnswers(state, answers, server.GetLongestIterationMicros());
    state.counters["extra_resident_mb"] = double(peak.load() - before) / (1024.0 * 1024.0);
  }
}

/** A server with a stall probe and an answered control session; SkipWithError when not. */
struct WatchedServer {
  explicit WatchedServer(std::function<AbstractReflectSessionRef()> makeSession)
      : residentAtStart(GiveBackAndMeasure()), server(std::move(makeSession)), probe(new StallProbe()) {
    server.Add(AbstractReflectSessionRef(probe));
    control = Control(server);
  }
  /** What the attacks before this one freed goes back to the system first: their servers have
   *  ended, and a server hands noted memory back only at the end of its own iterations. */
  static size_t GiveBackAndMeasure() {
    NoteLargeMemoryRelease();
    ReturnNotedFreeMemoryToSystem();
    return ResidentBytes();
  }
  size_t residentAtStart;
  ServerThread server;
  StallProbe* probe;  // held by the server
  std::unique_ptr<TestPeer> control;
};

double MiB(uint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

/** The loop's longest iteration and stall so far (microseconds). */
struct LoopFigures {
  explicit LoopFigures(const WatchedServer& w)
      : longestIteration(w.server.GetLongestIterationMicros()), longestStall(w.probe->longestGapMicros.load()) {}
  uint64 longestIteration, longestStall;
};

void ReportManySessions(benchmark::State& state, const WatchedServer& w, const std::vector<double>& answers,
                        size_t peakResident, const LoopFigures& loop) {
  ReportAnswers(state, answers, loop.longestIteration);
  state.counters["longest_stall_ms"] = double(loop.longestStall) / 1000.0;
  const uint64 budget = GatewayMemoryBudget::GetLimit();
  state.counters["peak_resident_mb"] = MiB(peakResident);
  state.counters["extra_resident_mb"] = MiB(peakResident - std::min(peakResident, w.residentAtStart));
  state.counters["budget_mb"] = MiB(budget);
  state.counters["resident_per_budget"] = double(peakResident) / double(budget);
  state.counters["peak_budget_used_mb"] = MiB(GatewayMemoryBudget::GetPeakUsed());
}

/** What an attack from many sessions at once left: the control session's answer times (empty
 *  when one failed), the process's resident peak, and how many sessions saw what they waited for. */
struct ManySessionsAttack {
  std::vector<double> answers;
  size_t peakResident = 0;
  uint32 seen = 0;
};

/** count sessions at once, each sending frame and then watching its socket until it sees what it
 *  waits for (its session closed when untilClosed, else an answer; 60 s at most), while the
 *  control session asks; false (the benchmark skipped) when a socket pair could not be made. */
bool AttackFromManySessions(benchmark::State& state, WatchedServer& w, uint32 count, const std::vector<uint8>& frame,
                            bool untilClosed, ManySessionsAttack& out) {
  std::vector<ConstSocketRef> attackers;
  for (uint32 i = 0; i < count; i++) {
    ConstSocketRef mine, theirs;
    if (CreateConnectedSocketPair(mine, theirs, false).IsError()) {
      state.SkipWithError("no socket pair");
      return false;
    }
    w.server.Serve(theirs);
    attackers.push_back(mine);
  }
  SleepMicros(50000);  // attached
  GatewayMemoryBudget::ResetPeakUsed();
  std::atomic<uint32> finished{0}, seen{0};
  ResidentPeak resident;
  w.server.ResetLongestIteration();
  w.probe->Reset();
  std::vector<std::thread> threads;
  for (const ConstSocketRef& s : attackers)
    threads.emplace_back([&, s] {
      const std::atomic<bool> never{false};
      uint8 sink[4096];
      bool isSeen = false;
      if (SendAll(s, frame, never)) {
        const uint64 deadline = GetRunTimeMicros() + 60 * kSecond;
        while (!isSeen && (GetRunTimeMicros() < deadline)) {
          const int32 got = ReceiveData(s, sink, sizeof(sink), false);
          isSeen = untilClosed ? (got < 0) : (got > 0);
          if (!isSeen) SleepMicros(1000);
        }
      }
      if (isSeen) seen++;
      finished++;
    });
  out.answers = AskWhile(*w.control, [&] { return finished.load() < count; });
  for (std::thread& t : threads) t.join();
  out.peakResident = resident.Peak();
  out.seen = seen.load();
  return true;
}

void BM_ManyBombs(benchmark::State& state) {
  constexpr uint32 kBombs = 16;
  // States the bound and inflates a MiB past it: inflated up to the bound, then refused.
  const std::vector<uint8> bomb = DeflateBombFrame(MessageIOGateway::kDefaultMaxInflatedMessageSize, 65);
  for (auto _ : state) {
    WatchedServer w(Replying(0));
    if (w.control == nullptr) {
      state.SkipWithError("the server did not answer");
      return;
    }
    ManySessionsAttack attack;
    if (!AttackFromManySessions(state, w, kBombs, bomb, true, attack)) return;
    if (attack.answers.empty() || (attack.seen != kBombs)) {
      state.SkipWithError("an answer did not come, or a bomb's session stayed");
      return;
    }
    ReportManySessions(state, w, attack.answers, attack.peakResident, LoopFigures(w));
  }
}

void BM_ManyFloods(benchmark::State& state) {
  constexpr uint32 kFlooders = 8;
  for (auto _ : state) {
    WatchedServer w(Replying(0));
    std::vector<ConstSocketRef> flooders;
    bool connected = (w.control != nullptr);
    for (uint32 i = 0; i < kFlooders; i++) {
      flooders.push_back(ConnectWithSmallReceiveBuffer(w.server.GetPort()));
      connected = connected && (flooders.back()() != nullptr);
    }
    if (!connected) {
      state.SkipWithError("the server did not answer");
      return;
    }
    const std::vector<uint8> burst = RequestBurst(kRequestCode, 4096);
    GatewayMemoryBudget::ResetPeakUsed();
    std::atomic<bool> stop{false};
    std::vector<double> answers;
    std::unique_ptr<LoopFigures> figures;
    size_t peak = 0;
    {
      ResidentPeak resident;
      std::vector<std::thread> floods;
      for (const ConstSocketRef& f : flooders)
        floods.emplace_back([&, f] {
          while (SendAll(f, burst, stop)) {
          }
        });
      w.server.ResetLongestIteration();
      w.probe->Reset();
      const uint64 until = GetRunTimeMicros() + 2 * kSecond;
      answers = AskWhile(*w.control, [&] { return GetRunTimeMicros() < until; });
      figures.reset(new LoopFigures(w));  // the attack's, before its sessions close
      stop = true;
      for (const ConstSocketRef& f : flooders) (void)shutdown(GetSocketDescriptor(f), SHUT_RDWR);
      for (std::thread& t : floods) t.join();
      peak = resident.Peak();
    }
    if (answers.empty()) {
      state.SkipWithError("an answer did not come");
      return;
    }
    ReportManySessions(state, w, answers, peak, *figures);
  }
}

void BM_ClosingAFlood(benchmark::State& state) {
  for (auto _ : state) {
    WatchedServer w(Replying(0));
    const ConstSocketRef flooder = ConnectWithSmallReceiveBuffer(w.server.GetPort());
    if ((w.control == nullptr) || (flooder() == nullptr)) {
      state.SkipWithError("the server did not answer");
      return;
    }
    const std::vector<uint8> burst = RequestBurst(kRequestCode, 4096);
    const uint64 usedBefore = GatewayMemoryBudget::GetUsed();
    std::atomic<bool> stop{false}, broken{false};
    std::thread flood([&] {
      while (SendAll(flooder, burst, stop)) {
      }
      broken = !stop;
    });
    // Watched from when the queue is near its limit: the close, and the freeing that follows.
    const uint64 nearLimit = usedBefore + AbstractMessageIOGateway::kDefaultMaxOutgoingBytes - 4 * 1024 * 1024;
    const uint64 deadline = GetRunTimeMicros() + 60 * kSecond;
    while ((GatewayMemoryBudget::GetUsed() < nearLimit) && !broken && (GetRunTimeMicros() < deadline)) SleepMicros(1000);
    w.server.ResetLongestIteration();
    w.probe->Reset();
    while (!broken && (GetRunTimeMicros() < deadline)) SleepMicros(1000);
    while ((GatewayMemoryBudget::GetUsed() > usedBefore + 1024 * 1024) && (GetRunTimeMicros() < deadline)) SleepMicros(1000);
    SleepMicros(20000);
    const uint64 longestIteration = w.server.GetLongestIterationMicros();
    const uint64 longestStall = w.probe->longestGapMicros.load();
    stop = true;
    (void)shutdown(GetSocketDescriptor(flooder), SHUT_RDWR);
    flood.join();
    if (!broken || (GatewayMemoryBudget::GetUsed() > usedBefore + 1024 * 1024)) {
      state.SkipWithError("the flooding session was not closed, or its queue not freed");
      return;
    }
    state.counters["longest_iteration_ms"] = double(longestIteration) / 1000.0;
    state.counters["longest_stall_ms"] = double(longestStall) / 1000.0;
  }
}

/** The 6.8 MB transaction: 170,000 nested pings in "!SnKy". */
MessageRef LargeTransaction() {
  MessageRef tx = GetMessageFromPool(0x2150633D);    // '!Pc='
  MessageRef ping = GetMessageFromPool(0x21506339);  // '!Pc9'
  (void)ping()->AddInt32("sub_src", 7);
  for (int i = 0; i < 170000; i++) (void)tx()->AddMessage("!SnKy", ping);
  return tx;
}

void BM_LargeTransaction(benchmark::State& state) {
  const MessageRef tx = LargeTransaction();
  MessageIOGateway framer;
  const ByteBufferRef frame = framer.FlattenHeaderAndMessage(tx);
  const std::vector<uint8> bytes(frame()->GetBuffer(), frame()->GetBuffer() + frame()->GetNumBytes());
  for (auto _ : state) {
    WatchedServer w(Replying(0));
    ConstSocketRef hostile, theirs;
    if ((w.control == nullptr) || CreateConnectedSocketPair(hostile, theirs, false).IsError()) {
      state.SkipWithError("the server did not answer");
      return;
    }
    w.server.Serve(theirs);
    theirs.Reset();
    SleepMicros(50000);  // attached
    w.server.ResetLongestIteration();
    w.probe->Reset();
    const std::atomic<bool> never{false};
    (void)SendAll(hostile, bytes, never);
    uint8 sink[4096];
    bool closed = false;
    const uint64 deadline = GetRunTimeMicros() + 30 * kSecond;
    while (!closed && (GetRunTimeMicros() < deadline)) {
      closed = (ReceiveData(hostile, sink, sizeof(sink), false) < 0);
      if (!closed) SleepMicros(1000);
    }
    SleepMicros(20000);
    if (!closed) {
      state.SkipWithError("the transaction's session stayed");
      return;
    }
    state.counters["longest_iteration_ms"] = double(w.server.GetLongestIterationMicros()) / 1000.0;
    state.counters["longest_stall_ms"] = double(w.probe->longestGapMicros.load()) / 1000.0;
    // What reading the body would have cost the loop's turn.
    Message read;
    const auto began = std::chrono::steady_clock::now();
    const status_t r = read.Unflatten(bytes.data() + MessageIOGateway::kFrameHeaderSize,
                                      uint32(bytes.size()) - MessageIOGateway::kFrameHeaderSize);
    state.counters["read_ms"] = Millis(std::chrono::steady_clock::now() - began);
    state.counters["frame_mb"] = MiB(bytes.size());
    if (r.IsError()) state.SkipWithError("the transaction does not read");
  }
}

/** The large frames that the gateway takes, by kind. */
enum class Large { kNested, kSmallFields, kTinyItems500k, kTinyItems2M };

const std::vector<uint8>& LargeFrame(Large kind) {
  constexpr uint32 kWhat = 0x21506333;  // '!Pc3'
  static const std::vector<uint8> nested = testsupport::NestedMessagesFrame(kWhat);
  static const std::vector<uint8> fields = testsupport::SmallFieldsFrame(kWhat);
  static const std::vector<uint8> items500k = testsupport::TinyItemsFrame(kWhat, 500000);
  static const std::vector<uint8> items2M = testsupport::TinyItemsFrame(kWhat, 2000000);
  switch (kind) {
    case Large::kNested: return nested;
    case Large::kSmallFields: return fields;
    case Large::kTinyItems500k: return items500k;
    default: return items2M;
  }
}

/** senders sessions at once, each sending the large frame of its kind, asked until every one is
 *  answered. */
void BM_LargeFrames(benchmark::State& state, Large kind, uint32 senders) {
  const std::vector<uint8>& frame = LargeFrame(kind);
  for (auto _ : state) {
    WatchedServer w(Replying(0));
    if (w.control == nullptr) {
      state.SkipWithError("the server did not answer");
      return;
    }
    ManySessionsAttack attack;
    if (!AttackFromManySessions(state, w, senders, frame, false, attack)) return;
    if (attack.answers.empty() || (attack.seen != senders)) {
      state.SkipWithError("an answer did not come, or a large frame was not answered");
      return;
    }
    ReportManySessions(state, w, attack.answers, attack.peakResident, LoopFigures(w));
    Message read;
    const auto began = std::chrono::steady_clock::now();
    const status_t r = read.Unflatten(frame.data() + MessageIOGateway::kFrameHeaderSize,
                                      uint32(frame.size()) - MessageIOGateway::kFrameHeaderSize);
    state.counters["read_ms"] = Millis(std::chrono::steady_clock::now() - began);
    state.counters["frame_mb"] = MiB(frame.size());
    if (r.IsError()) state.SkipWithError("the large frame does not read");
  }
}

void Statistics(benchmark::internal::Benchmark* b) {
  benchmarksupport::AddMinStatistic(b);
  b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
  b->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Flood)->Apply(Statistics);
BENCHMARK(BM_Bomb)->Apply(Statistics);
BENCHMARK(BM_ManyBombs)->Apply(Statistics);
BENCHMARK(BM_ManyFloods)->Apply(Statistics);
BENCHMARK(BM_ClosingAFlood)->Apply(Statistics);
BENCHMARK(BM_LargeTransaction)->Apply(Statistics);
BENCHMARK_CAPTURE(BM_LargeFrames, ManyNestedFrames, Large::kNested, 16)->Apply(Statistics);
BENCHMARK_CAPTURE(BM_LargeFrames, SmallFields, Large::kSmallFields, 1)->Apply(Statistics);
BENCHMARK_CAPTURE(BM_LargeFrames, TinyItems500k, Large::kTinyItems500k, 1)->Apply(Statistics);
BENCHMARK_CAPTURE(BM_LargeFrames, TinyItems2M, Large::kTinyItems2M, 1)->Apply(Statistics);
BENCHMARK_CAPTURE(BM_LargeFrames, ManyTinyItemFrames, Large::kTinyItems500k, 16)->Apply(Statistics);

}  // namespace

int main(int argc, char** argv) {
  CompleteSetupSystem setup;
  benchmarksupport::WithRepetitionsByDefault args(argc, argv, 5, 0.0);
  benchmark::Initialize(&args.Argc(), args.Argv());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
