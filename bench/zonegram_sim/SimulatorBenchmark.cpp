// The simulator under load: 200 control point sessions open at once and 10,000 served addresses.
// Each figure is the time from sending a request over loopback to receiving what it brings; the
// goal is an answer within a few milliseconds however many sessions are open (the "answer_ms"
// counter gives the mean in milliseconds).
//
//   SubscriptionAnswer  one session subscribes 200 served addresses (the most one request of the
//                       plug-in names) and waits for the 'qnr1' with their values
//   WriteFanOut         one session writes an address that every other session subscribed; time
//                       until the last of them has its 'qnr1'
//   AnswersDuringFlood  a simulator of its own; one client sends requests of 50,000 addresses
//                       (some tens of milliseconds of work each) and never reads the answers,
//                       while a control session sends keep-alives for 1 s: the longest and the
//                       median time to its answer (worst_answer_ms, goal under 50;
//                       median_answer_ms). Run it with --benchmark_repetitions=5 for the median
//                       and the range over repetitions (the "min" and "max" aggregates).
//   AnswersDuringBombs  a simulator of its own; 16 clients at once send a compressed frame that
//                       states the sessions' 16 MiB inflate bound and inflates past it, while a
//                       control session sends keep-alives until all are closed: worst_answer_ms
//                       and median_answer_ms as above, and peak_resident_mb, budget_mb and
//                       resident_per_budget (the process at its peak against the process's gateway
//                       budget; goal: at most 1.1). Repetitions as above.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "FramedMessageClient.h"
#include "Simulator.h"
#include "StreamSession.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "system/SetupSystem.h"
#include "net/SocketFunctions.h"
#include "support/PeerRatioReporter.h"
#include "system/TimeUtilityFunctions.h"
#include "util/GatewayMessageFunctions.h"
#include "iogateway/GatewayMemoryBudget.h"
#include "support/HostilePeer.h"
#include "support/ResidentMemory.h"

using namespace zonegramsim;
using namespace orvacommon;
using zorbel::FourCC;
using zorbel::MessageRef;
using zorbel::uint32;

namespace {

using testsupport::ConnectDeaf;

constexpr uint32 kSessions = 200;
constexpr uint32 kServedAddresses = 10000;
constexpr uint32 kAddressesPerSubscription = 200;
constexpr zorbel::uint64 kReplyWait = 5000000;

ControlPointAddress Served(uint32 i) { return ControlPointAddress(CPK_Input, CPK_Level, zorbel::uint16(i)); }
const ControlPointAddress kShared(CPK_MatrixRow, CPK_Position, 0);

MessageRef SubscribeRequest(uint32 first, uint32 count) {
  ListAddressSet set;
  for (uint32 i = 0; i < count; i++) (void)set.GetAddressList().AddTail(Served((first + i) % kServedAddresses));
  return CreateGatewayMessage(FourCC("qnt1"), &set, nullptr, 0);
}

// One simulator and its sessions for the whole program; stopped before the library's statics go.
class Fixture {
 public:
  Fixture() {
    Scenario s;
    s.controlPointPort = s.automationPort = s.pingPort = 0;
    s.clockPushMicros = 0;
    for (uint32 i = 0; i < kServedAddresses; i++) {
      ScenarioValue v;
      v.address = Served(i);
      v.value = ControlPointValue(float(i) * -0.01f);
      (void)s.values.AddTail(v);
    }
    sim.reset(new Simulator(s));
    sim->GetLog().SetFile(nullptr);
    zorbel::String error;
    if (sim->Setup(error).IsError()) return;
    loop = std::thread([this]() { sim->Run(); });
    for (uint32 i = 0; i < kSessions; i++) {
      clients.emplace_back(new FramedMessageClient());
      FramedMessageClient& c = *clients.back();
      if (c.Connect(zorbel::kLocalhostIPv6Address, sim->GetControlPointPort()).IsError()) return;
      // Every session holds a share of the served addresses and the shared one.
      ListAddressSet set(kShared, Served(i));
      for (uint32 k = 1; k < 50; k++) (void)set.GetAddressList().AddTail(Served((i * 50 + k) % kServedAddresses));
      if (c.Send(CreateGatewayMessage(FourCC("qnt1"), &set, nullptr, 0)).IsError() ||
          (c.ReceiveWhat(FourCC("qnr1"), kReplyWait)() == nullptr))
        return;
    }
    ready = true;
  }
  ~Fixture() {
    clients.clear();
    if (loop.joinable()) {
      sim->RequestStop();
      loop.join();
    }
  }

  zorbel::CompleteSetupSystem setup;
  std::unique_ptr<Simulator> sim;
  std::thread loop;
  std::vector<std::unique_ptr<FramedMessageClient>> clients;
  bool ready = false;
};

// Mean wall time per iteration since began, in milliseconds.
double MeanMillis(const benchmark::State& state, std::chrono::steady_clock::time_point began) {
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  return (state.iterations() > 0) ? ms / double(state.iterations()) : 0.0;
}

// The fixture, or null (the benchmark then fails) when it could not be built.
Fixture* ReadyFixture(benchmark::State& state) {
  static Fixture fixture;
  if (fixture.ready) return &fixture;
  state.SkipWithError("the simulator did not start or a session did not connect");
  return nullptr;
}

void BM_SubscriptionAnswer(benchmark::State& state) {
  Fixture* f = ReadyFixture(state);
  if (f == nullptr) return;
  uint32 n = 0;
  const auto began = std::chrono::steady_clock::now();
  for (auto _ : state) {
    FramedMessageClient& c = *f->clients[n % kSessions];
    const MessageRef request = SubscribeRequest(n * kAddressesPerSubscription, kAddressesPerSubscription);
    if (c.Send(request).IsError() || (c.ReceiveWhat(FourCC("qnr1"), kReplyWait)() == nullptr)) {
      state.SkipWithError("no answer");
      break;
    }
    n++;
  }
  state.counters["answer_ms"] = MeanMillis(state, began);
}
BENCHMARK(BM_SubscriptionAnswer)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_WriteFanOut(benchmark::State& state) {
  Fixture* f = ReadyFixture(state);
  if (f == nullptr) return;
  uint32 n = 0;
  const auto began = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const SingleAddressSet a(kShared);
    const SingleValueSet v{ControlPointValue(zorbel::Point(float(n % 100) * 0.01f, 0.5f))};
    FramedMessageClient& writer = *f->clients[n % kSessions];
    if (writer.Send(CreateGatewayMessage(FourCC("qnt4"), &a, &v, 0)).IsError()) {
      state.SkipWithError("write failed");
      break;
    }
    for (uint32 i = 0; i < kSessions; i++) {
      if ((i != n % kSessions) && (f->clients[i]->ReceiveWhat(FourCC("qnr1"), kReplyWait)() == nullptr)) {
        state.SkipWithError("a subscriber was not told");
        return;
      }
    }
    n++;
  }
  state.counters["answer_ms"] = MeanMillis(state, began);
}
BENCHMARK(BM_WriteFanOut)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A simulator of its own (no ports fixed, no clock pushes, no log file) running on a thread, and
// a control session that sends keep-alives; stopped when it goes.
class OwnSimulator {
 public:
  OwnSimulator() : mSim(Quiet()) {
    mSim.GetLog().SetFile(nullptr);
    if (mSim.Setup(error).IsError()) return;
    mLoop = std::thread([this]() { mSim.Run(); });
    (void)mKeepAlive()->AddBool("ccs_kip", true);
  }
  ~OwnSimulator() {
    mControl.Close();
    if (mLoop.joinable()) {
      mSim.RequestStop();
      mLoop.join();
    }
  }
  bool Running() const { return mLoop.joinable(); }
  Simulator& Sim() { return mSim; }

  // Connects the control session to port: false when it cannot.
  bool ConnectControl(zorbel::uint16 port) { return mControl.Connect(zorbel::kLocalhostIPv6Address, port).IsOK(); }

  // Sends a keep-alive every 5 ms while more() holds and keeps how long each took to be answered
  // (milliseconds); empty when one was not answered.
  template <typename More>
  std::vector<double> AskWhile(More more) {
    std::vector<double> answers;
    while (more()) {
      const auto asked = std::chrono::steady_clock::now();
      if (mControl.Send(mKeepAlive).IsError() || (mControl.ReceiveWhat(FourCC("!Pr5"), kReplyWait)() == nullptr)) return {};
      answers.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
      zorbel::SleepMicros(5000);
    }
    return answers;
  }

  zorbel::String error;

 private:
  static Scenario Quiet() {
    Scenario s;
    s.controlPointPort = s.automationPort = s.pingPort = 0;
    s.clockPushMicros = 0;
    return s;
  }

  Simulator mSim;
  std::thread mLoop;
  FramedMessageClient mControl;
  MessageRef mKeepAlive = zorbel::GetMessageFromPool(FourCC("!Pc9"));
};

// The worst and the median answer of answers; false (the benchmark then fails) when it is empty.
bool ReportAnswers(benchmark::State& state, std::vector<double> answers) {
  if (answers.empty()) {
    state.SkipWithError("a keep-alive was not answered");
    return false;
  }
  std::sort(answers.begin(), answers.end());
  state.counters["worst_answer_ms"] = answers.back();
  state.counters["median_answer_ms"] = answers[answers.size() / 2];
  return true;
}

void BM_AnswersDuringFlood(benchmark::State& state) {
  zorbel::CompleteSetupSystem setup;
  BlockAddressSet block;
  block.SetCorners(ControlPointAddress(CPK_Input, 0, CPK_Level, 0), ControlPointAddress(CPK_Input, 1562, CPK_Level, 31));
  zorbel::MessageIOGateway framing;
  const zorbel::ByteBufferRef one = framing.FlattenHeaderAndMessage(CreateGatewayMessage(FourCC("qnt1"), &block, nullptr, 0));
  std::vector<zorbel::uint8> burst;
  for (int i = 0; i < 20; i++) burst.insert(burst.end(), one()->GetBuffer(), one()->GetBuffer() + one()->GetNumBytes());
  for (auto _ : state) {
    OwnSimulator own;
    if (!own.Running()) {
      state.SkipWithError(own.error.GetChars());
      return;
    }
    const zorbel::ConstSocketRef flooder = ConnectDeaf(own.Sim().GetControlPointPort());
    std::atomic<bool> stop{false};
    std::atomic<int> bursts{0};
    std::thread flood([&] {
      for (bool ok = (flooder() != nullptr); ok && !stop;) {
        for (size_t sent = 0; ok && !stop && (sent < burst.size());) {
          const zorbel::int32 n = zorbel::SendData(flooder, burst.data() + sent, uint32(burst.size() - sent), false);
          ok = (n >= 0);
          if (n > 0) sent += size_t(n);
          if (n == 0) zorbel::SleepMicros(1000);
        }
        bursts++;
      }
    });
    std::vector<double> answers;
    if (own.ConnectControl(own.Sim().GetControlPointPort())) {
      while (bursts.load() < 2) zorbel::SleepMicros(1000);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      answers = own.AskWhile([&] { return std::chrono::steady_clock::now() < until; });
    }
    stop = true;
    if (flooder()) (void)shutdown(zorbel::GetSocketDescriptor(flooder), SHUT_RDWR);
    flood.join();
    if (!ReportAnswers(state, std::move(answers))) return;
  }
}

void BM_AnswersDuringBombs(benchmark::State& state) {
  constexpr uint32 kBombs = 16;
  zorbel::CompleteSetupSystem setup;
  // States the sessions' bound and inflates a MiB past it: inflated up to the bound, then refused.
  const std::vector<zorbel::uint8> bomb = testsupport::DeflateBombFrame(StreamSession::kMaxIncomingFrameBytes, 17);
  for (auto _ : state) {
    OwnSimulator own;
    if (!own.Running()) {
      state.SkipWithError(own.error.GetChars());
      return;
    }
    const zorbel::uint16 port = own.Sim().GetAutomationPort();
    std::vector<double> answers;
    size_t peak = 0;
    {
      testsupport::ResidentPeak resident;
      std::atomic<uint32> finished{0};
      std::vector<std::thread> bombers;
      if (own.ConnectControl(port)) {
        for (uint32 i = 0; i < kBombs; i++)
          bombers.emplace_back([&] {
            FramedMessageClient hostile;
            if (hostile.Connect(zorbel::kLocalhostIPv6Address, port).IsOK() &&
                hostile.SendRawBytes(bomb.data(), zorbel::uint32(bomb.size())).IsOK())
              (void)hostile.WaitForClose(60000000);
            finished++;
          });
        answers = own.AskWhile([&] { return finished.load() < kBombs; });
      }
      for (std::thread& t : bombers) t.join();
      peak = resident.Peak();
    }
    if (!ReportAnswers(state, std::move(answers))) return;
    const double budget = double(zorbel::GatewayMemoryBudget::GetLimit());
    state.counters["peak_resident_mb"] = double(peak) / (1024.0 * 1024.0);
    state.counters["budget_mb"] = budget / (1024.0 * 1024.0);
    state.counters["resident_per_budget"] = double(peak) / budget;
  }
}

// Range over repetitions: the "min" and "max" aggregates beside the median.
void OncePerRepetition(benchmark::internal::Benchmark* b) {
  b->Apply(benchmarksupport::AddMinStatistic)
      ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_AnswersDuringBombs)->Apply(OncePerRepetition);
BENCHMARK(BM_AnswersDuringFlood)->Apply(OncePerRepetition);

}  // namespace
