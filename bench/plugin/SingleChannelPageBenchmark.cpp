// The single-channel page as an operator sees it during a show:
//
//   BM_PagePaint          the whole page (a channel with both maps, a playing trajectory, names
//                         and switches) painted into an 800 x 512 image. Limit: 8 ms.
//   BM_PositionReports    the simulated system in this process (on [::1], ports 38002 and 38001,
//                         in a network namespace of this program's own, entered in main) reports
//                         the selected channel's position 100 times a second, as another console
//                         moving it would; the page and a second subscriber of the channel (as the
//                         parameter set is) follow it, and the page's dirty area is painted at most
//                         every 16 ms, as a window would. One iteration is one second of that on
//                         the message thread (this program's main thread): its CPU time is the
//                         time the message thread was busy in that second. Limit: 0.1 s (10 %).
//                         Counters: busy_percent, reports (arrived per second) and the message
//                         thread's allocations per report outside the paints.
//
// Medians over interleaved repetitions, with their range, against the limits (TimeTargetReporter).
#include <benchmark/benchmark.h>
#include <time.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "FramedMessageClient.h"
#include "Simulator.h"
#include "controlpoints/TrajectoryPlaybackTimeBaseObjectPool.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "gui/views/ChannelSelectorView.h"
#include "gui/views/ControlPaneView.h"
#include "gui/views/CustomLookAndFeel.h"
#include "gui/views/SingleChannelView.h"
#include "plugin/PluginParametersBase.h"
#include "plugin/gui/RepaintRecorder.h"
#include "settings/CoreSettings.h"
#include "support/CountingAllocator.h"
#include "support/PeerRatioReporter.h"
#include "support/PluginBenchSupport.h"
#include "support/PrivateNetworkNamespace.h"
#include "support/ScopedTemporaryHome.h"
#include "support/TimeTargetReporter.h"
#include "system/SetupSystem.h"
#include "util/GatewayMessageFunctions.h"
#include "zonegram/ZonegramClient.h"

using namespace orvacommon;

namespace {

using testsupport::NamedRecord;
using testsupport::RowAtRest;

constexpr double kPaintLimit = 8e-3;
constexpr double kBusyLimit = 0.1;  // CPU seconds of the message thread per second of reports
constexpr int kReportsPerSecond = 100;
constexpr int kPaintIntervalMs = 16;
constexpr zorbel::uint16 kChannel = 0;

bool gInPrivateNetwork = false;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

ControlPointAddress Row(zorbel::uint16 k0, zorbel::uint16 k1) {
  return ControlPointAddress(CPK_MatrixRow, k0, k1, kChannel);
}

/** A second subscriber of the channel, as the parameter set is; it counts the positions. */
class PositionCounter : public ZonegramSingleChannelSubscriber {
 public:
  explicit PositionCounter(ZonegramClient& client) : ZonegramSingleChannelSubscriber(client, "Plugin Parameters") {
    subscribeToChannel(kChannel);
  }
  void positionChanged(const zorbel::Point&) override { ++positions; }
  int positions = 0;
};

/** The editor as far as the page goes: the root with its look and the page in it. */
struct Editor {
  Editor(PluginParametersBase& parameters, ZonegramClient& client) : page(parameters, client, context) {
    root.setLookAndFeel(&lookAndFeel);
    root.setBounds(0, 0, 800, 512);
    root.addAndMakeVisible(page);
    page.setBounds(root.getLocalBounds());
    context.connectedSystemName.set("Zonegram Simulator");
  }
  ~Editor() { root.setLookAndFeel(nullptr); }

  CustomLookAndFeel lookAndFeel;
  WindowContext context;
  juce::Component root;
  SingleChannelView page;
};

// ======== The whole page painted

void BM_PagePaint(benchmark::State& state) {
  ZonegramClient client;
  PluginParametersBase parameters;
  parameters.setMixSnapshotsEnabled(true);
  parameters.setMixLevelEnabled(true);
  Editor editor(parameters, client);
  auto& pane = *dynamic_cast<ControlPaneView*>(editor.page.getChildComponent(0));
  pane.AutomationEntryUpdated("default/maps/1", NamedRecord("Stage"));
  pane.AutomationEntryUpdated("default/maps/2", NamedRecord("Hall Surround"));
  pane.AutomationEntryUpdated("default/traj/1", NamedRecord("Circle left"));
  for (const auto& [address, value] : std::initializer_list<std::pair<ControlPointAddress, ControlPointValue>>{
           {ControlPointAddress(CPK_MatrixRow, CPK_Position, 1), ControlPointValue(zorbel::Point(300.0f, 450.0f))},
           {ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_A, 1), ControlPointValue(zorbel::int32(1))},
           {ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_B, 1), ControlPointValue(zorbel::int32(2))},
           {ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Crossfade, 1), ControlPointValue(0.3f)},
           {ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Spread, 1), ControlPointValue(0.12f)},
           {ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Rate, 1), ControlPointValue(1.0f)},
           {ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, CPK_ID, 1), ControlPointValue(zorbel::int32(1))},
           {ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Status, 1), ControlPointValue(zorbel::int32(2))}})
    pane.ControlPointValueUpdated(address, value);
  juce::Image image(juce::Image::ARGB, 800, 512, true);
  for (auto _ : state) {
    juce::Graphics g(image);
    editor.root.paintEntireComponent(g, false);
  }
  state.counters["pixels"] = 800.0 * 512.0;
}
BENCHMARK(BM_PagePaint)->Unit(benchmark::kMillisecond);

// ======== Position reports from the system

class Fixture {
 public:
  Fixture() {
    if (!gInPrivateNetwork) return;
    sim.reset(new zonegramsim::Simulator(benchmarksupport::ShowScenario(kChannel)));
    sim->GetLog().SetFile(nullptr);
    zorbel::String error;
    if (sim->Setup(error).IsError()) return;
    loop = std::thread([this] { sim->Run(); });

    parameters.setSelectedChannelIndex(kChannel, nullptr);
    editor = std::make_unique<Editor>(parameters, client);
    counter = std::make_unique<PositionCounter>(client);
    if (!client.connectWithIpAddress("::1")) return;
    if (!benchmarksupport::PumpUntil([&] { return counter->positions > 0 && client.isConnected(); }, 10000)) return;
    ready = true;
  }
  ~Fixture() {
    stopFeeder();
    counter.reset();
    editor.reset();
    if (loop.joinable()) {
      sim->RequestStop();
      loop.join();
    }
  }

  /** Another console writes the channel's position kReportsPerSecond times a second. */
  void startFeeder() {
    feeding = true;
    feeder = std::thread([this] {
      zonegramsim::FramedMessageClient console(zorbel::kMessageEncodingPlain);
      if (console.Connect(zorbel::kLocalhostIPv6Address, sim->GetControlPointPort()).IsError()) return;
      const SingleAddressSet address(Row(CPK_Trajectory, CPK_TimeBase));
      auto next = std::chrono::steady_clock::now();
      for (int n = 0; feeding; n++) {
        const float angle = 0.05f * float(n);
        const SingleValueSet value{RowAtRest(800.0f * std::cos(angle), 800.0f * std::sin(angle))};
        if (console.Send(CreateGatewayMessage(zorbel::FourCC("qnt4"), &address, &value, 0)).IsError()) return;
        (void)console.Receive(0);  // nothing comes back to the writer; keep its socket drained
        next += std::chrono::microseconds(1000000 / kReportsPerSecond);
        std::this_thread::sleep_until(next);
      }
    });
  }
  void stopFeeder() {
    feeding = false;
    if (feeder.joinable()) feeder.join();
  }

  zorbel::CompleteSetupSystem setup;
  std::unique_ptr<zonegramsim::Simulator> sim;
  std::thread loop;
  ZonegramClient client;
  PluginParametersBase parameters;
  std::unique_ptr<Editor> editor;
  std::unique_ptr<PositionCounter> counter;
  std::thread feeder;
  std::atomic<bool> feeding{false};
  bool ready = false;
};

// Made on first use and released by main while the framework is still up (its views need it).
std::unique_ptr<Fixture> gFixture;

Fixture* ReadyFixture(benchmark::State& state) {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  if (gFixture->ready) return gFixture.get();
  state.SkipWithError(gInPrivateNetwork ? "the simulator or the connection did not come up"
                                        : "no private network namespace (run as root)");
  return nullptr;
}

void BM_PositionReports(benchmark::State& state) {
  Fixture* f = ReadyFixture(state);
  if (f == nullptr) return;
  juce::Image image(juce::Image::ARGB, 800, 512, true);
  {
    juce::Graphics g(image);
    f->editor->page.paintEntireComponent(g, false);
  }
  guitest::RepaintRecorder repaints(f->editor->root);
  f->startFeeder();
  (void)benchmarksupport::PumpUntil([] { return false; }, 200);  // the reports flowing before the second starts

  double busy = 0.0, reports = 0.0, allocationsPerReport = 0.0;
  for (auto _ : state) {
    const int positionsBefore = f->counter->positions;
    const double cpuStart = ThreadCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    const auto end = wallStart + std::chrono::seconds(1);
    auto nextPaint = wallStart;
    std::uint64_t dispatchAllocations = 0;
    while (std::chrono::steady_clock::now() < end) {
      testsupport::AllocationCounter allocations;
      juce::MessageManager::getInstance()->runDispatchLoopUntil(4);
      dispatchAllocations += allocations.Allocations();
      const auto now = std::chrono::steady_clock::now();
      if (now >= nextPaint && !repaints.area().isEmpty()) {
        juce::Graphics g(image);
        g.reduceClipRegion(repaints.area());
        f->editor->page.paintEntireComponent(g, false);
        repaints.clear();
        nextPaint = now + std::chrono::milliseconds(kPaintIntervalMs);
      }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const int arrived = f->counter->positions - positionsBefore;
    busy = 100.0 * (ThreadCpuSeconds() - cpuStart) / wall;
    reports = double(arrived) / wall;
    allocationsPerReport = arrived > 0 ? double(dispatchAllocations) / double(arrived) : 0.0;
  }
  f->stopFeeder();
  (void)benchmarksupport::PumpUntil([] { return false; }, 100);  // what was still on its way
  state.counters["busy_percent"] = busy;
  state.counters["reports"] = reports;
  state.counters["allocations_per_report"] = allocationsPerReport;
  if (reports < 0.8 * kReportsPerSecond) state.SkipWithError("the reports did not arrive at their rate");
}
BENCHMARK(BM_PositionReports)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  gInPrivateNetwork = testsupport::EnterPrivateNetworkNamespace();
  const testsupport::ScopedTemporaryHome home("zgl-bench-home");
  {
    juce::ScopedJuceInitialiser_GUI juce;
    benchmarksupport::WithRepetitionsByDefault args(argc, argv, 9, 0.05);
    benchmark::Initialize(&args.Argc(), args.Argv());
    benchmarksupport::TimeTargetReporter reporter({
        {"BM_PagePaint", kPaintLimit},
        {"BM_PositionReports", kBusyLimit},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    gFixture.reset();
  }
  return 0;
}
