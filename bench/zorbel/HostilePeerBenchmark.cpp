// The event loop (ReflectServer, MessageIOGateway at its default settings) against a hostile peer,
// with a control session that asks again and again meanwhile. One iteration is one attack; the
// figures (milliseconds) are what the control session and the loop saw during it:
//
//   Flood   a peer sends requests that cost the loop 100 us of work each, and never reads the
//           answers; the control session asks for 1 s.
//   Bomb    a frame of about 1 MB whose body inflates to 1 GiB, stating the 64 MiB inflate bound
//           (so that it is inflated up to the bound, over several iterations, before it is
//           refused); the control session asks until the bomb's session is closed.
//
// Counters: worst_answer_ms (goal: under 50), median_answer_ms, longest_iteration_ms (the longest
// loop iteration, its wait included; goal: a slice of about 10 ms of one session's input and 10 ms
// of its output), and for the bomb extra_resident_mb (goal: under 100). Run as it is, each attack
// is repeated five times in random interleaving, and the median, the smallest and the largest of
// each counter are reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/ByteOrder.h"
#include "support/PeerRatioReporter.h"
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
    MessageIOGateway framer;
    const ByteBufferRef one = framer.FlattenHeaderAndMessage(GetMessageFromPool(kRequestCode));
    std::vector<uint8> burst;
    for (int i = 0; i < 4096; i++) burst.insert(burst.end(), one()->GetBuffer(), one()->GetBuffer() + one()->GetNumBytes());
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

void Statistics(benchmark::internal::Benchmark* b) {
  benchmarksupport::AddMinStatistic(b);
  b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
  b->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Flood)->Apply(Statistics);
BENCHMARK(BM_Bomb)->Apply(Statistics);

}  // namespace

int main(int argc, char** argv) {
  CompleteSetupSystem setup;
  benchmarksupport::WithRepetitionsByDefault args(argc, argv, 5, 0.0);
  benchmark::Initialize(&args.Argc(), args.Argv());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
