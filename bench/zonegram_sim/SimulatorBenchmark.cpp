// The simulator under load: 200 control point sessions open at once and 10,000 served addresses.
// Each figure is the time from sending a request over loopback to receiving what it brings; the
// goal is an answer within a few milliseconds however many sessions are open (the "answer_ms"
// counter gives the mean in milliseconds).
//
//   SubscriptionAnswer  one session subscribes 200 served addresses (the most one request of the
//                       plug-in names) and waits for the 'qnr1' with their values
//   WriteFanOut         one session writes an address that every other session subscribed; time
//                       until the last of them has its 'qnr1'
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "FramedMessageClient.h"
#include "Simulator.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "system/SetupSystem.h"
#include "system/TimeUtilityFunctions.h"
#include "util/GatewayMessageFunctions.h"

using namespace zonegramsim;
using namespace orvacommon;
using zorbel::FourCC;
using zorbel::MessageRef;
using zorbel::uint32;

namespace {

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

}  // namespace
