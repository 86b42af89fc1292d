// The whole editor of a plug-in instance, as the host opens and repaints it:
//
//   BM_OpenEditor/<page>     the processor makes its editor (the whole view tree, wired to the
//                            client, the gateways and the parameter set) and it is painted once
//                            into an 800 x 512 image; deleting it is not timed. Limit: 50 ms.
//   BM_FullRepaint/<page>    the open editor painted whole into an 800 x 512 image. Limit: 16 ms
//                            (one frame at 60 Hz). The @2x variants paint at scale 2 into
//                            1600 x 1024, as on a high-density screen (no limit, for comparison).
//
// Pages: discovery (no connection; three systems found), singleChannel (connected by address to
// the simulated system, which runs in this process on [::1] in a network namespace of this
// program's own, entered in main, and serves a channel with both maps, a playing trajectory and
// channel names). The processors start discovery, which stays inside that namespace.
//
// Medians over interleaved repetitions, with their range, against the limits (TimeTargetReporter).
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <thread>

#include "Simulator.h"
#include "controlpoints/TrajectoryPlaybackTimeBaseObjectPool.h"
#include "glue/DiscoveryProtocol.h"
#include "gui/views/PluginEditor.h"
#include "gui/views/ViewTreeDescription.h"
#include "plugin/PluginProcessor.h"
#include "settings/CoreSettings.h"
#include "support/CountingAllocator.h"
#include "support/PeerRatioReporter.h"
#include "support/PluginBenchSupport.h"
#include "support/PrivateNetworkNamespace.h"
#include "support/ScopedTemporaryHome.h"
#include "support/TimeTargetReporter.h"
#include "system/SetupSystem.h"

using namespace orvacommon;

namespace {

constexpr double kOpenLimit = 50e-3;
constexpr double kRepaintLimit = 16e-3;
constexpr zorbel::uint16 kChannel = 0;

bool gInPrivateNetwork = false;

enum class Shown { Discovery, SingleChannel };

zorbel::ConstMessageRef OnlineInfo(const char* model) {
  zorbel::MessageRef info = zorbel::GetMessageFromPool(0);
  zorbel::MessageRef reply = zorbel::GetMessageFromPool(kDiscoveryReplyCode);
  (void)reply()->AddString(kDiscoveryReplyModuleNameField, model);
  (void)info()->AddMessage(kDiscoveryModuleInfoField, reply);
  return info;
}

constexpr char kPosition[] = "RootView/SingleChannelView/ControlPaneView/PannerView";
constexpr char kTrajectory[] = "RootView/SingleChannelView/ControlPaneView/TrajectoryTransportView";

/** Whether the view at path in the editor holds the fact. */
bool Holds(juce::Component& editor, const char* path, const char* key, const char* value) {
  const ViewTreeDescription::Node tree = ViewTreeDescription::describe(editor);
  const ViewTreeDescription::Node* node = tree.find(path);
  return node != nullptr && node->fact(key) == value;
}

/** Whether an editor opened now shows the fact at once. */
bool Shows(PluginProcessor& processor, const char* path, const char* key, const char* value) {
  std::unique_ptr<juce::AudioProcessorEditor> probe(processor.createEditorIfNeeded());
  return Holds(*probe, path, key, value);
}

/** Two instances: one that found three systems and connects nowhere, one connected to the
 *  simulated system with channel 1 selected. */
class Fixture {
 public:
  Fixture() {
    if (!gInPrivateNetwork) return;
    sim.reset(new zonegramsim::Simulator(benchmarksupport::ShowScenario(kChannel)));
    sim->GetLog().SetFile(nullptr);
    zorbel::String error;
    if (sim->Setup(error).IsError()) return;
    loop = std::thread([this] { sim->Run(); });

    searching = std::make_unique<PluginProcessor>();
    for (auto [name, model] : {std::pair<const char*, const char*>{"Stage", "Core A"}, {"Balcony", "Core B"},
                               {"Apron", "Core C"}})
      searching->getZonegramClient().DiscoveryUpdate(name, OnlineInfo(model));

    connected = std::make_unique<PluginProcessor>();
    connected->getPluginParameters().setSelectedChannelIndex(kChannel, nullptr);
    connected->getPluginParameters().setMixSnapshotsEnabled(true);
    if (!connected->getZonegramClient().connectWithIpAddress("::1")) return;
    if (!benchmarksupport::PumpUntil([&] { return connected->getZonegramClient().isConnected(); }, 10000)) return;
    // The channel's values have arrived (the parameter set subscribes the channel, so the gateway
    // holds them for every editor) once an editor opened now shows them at once. Names and map
    // entries come to an editor only after its own subscriptions.
    ready = benchmarksupport::PumpUntil([&] { return Shows(*connected, kPosition, "position", "0.25,-0.5"); }, 10000);
  }
  ~Fixture() {
    searching.reset();
    connected.reset();
    if (loop.joinable()) {
      sim->RequestStop();
      loop.join();
    }
  }
  PluginProcessor& instance(Shown page) { return page == Shown::Discovery ? *searching : *connected; }

  zorbel::CompleteSetupSystem setup;
  std::unique_ptr<zonegramsim::Simulator> sim;
  std::thread loop;
  std::unique_ptr<PluginProcessor> searching;
  std::unique_ptr<PluginProcessor> connected;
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

/** Whether the editor shows the page the benchmark is about. */
bool Showing(PluginEditor& editor, Shown page) {
  return page == Shown::Discovery ? editor.getRootView().getDiscoveryView().isVisible()
                                  : editor.getRootView().getSingleChannelView().isVisible();
}

void BM_OpenEditor(benchmark::State& state, Shown page) {
  Fixture* f = ReadyFixture(state);
  if (f == nullptr) return;
  PluginProcessor& processor = f->instance(page);
  juce::Image image(juce::Image::ARGB, 800, 512, true);
  for (auto _ : state) {
    auto* editor = dynamic_cast<PluginEditor*>(processor.createEditorIfNeeded());
    {
      juce::Graphics g(image);
      editor->paintEntireComponent(g, false);
    }
    state.PauseTiming();
    const bool shown = Showing(*editor, page);
    delete editor;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);  // what closing posted
    state.ResumeTiming();
    if (!shown) {
      state.SkipWithError("the editor opened on the other page");
      break;
    }
  }
}
BENCHMARK_CAPTURE(BM_OpenEditor, discovery, Shown::Discovery)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenEditor, singleChannel, Shown::SingleChannel)->Unit(benchmark::kMillisecond);

void BM_FullRepaint(benchmark::State& state, Shown page, float scale) {
  Fixture* f = ReadyFixture(state);
  if (f == nullptr) return;
  std::unique_ptr<PluginEditor> editor(dynamic_cast<PluginEditor*>(f->instance(page).createEditorIfNeeded()));
  if (!Showing(*editor, page)) {
    state.SkipWithError("the editor opened on the other page");
    return;
  }
  // The page as it settles: the channel names and the map and trajectory entries its own
  // subscriptions bring.
  if (page == Shown::SingleChannel &&
      !benchmarksupport::PumpUntil([&] { return Holds(*editor, kTrajectory, "trajectoryName", "Circle left"); }, 10000)) {
    state.SkipWithError("the page's entries did not arrive");
    return;
  }
  juce::Image image(juce::Image::ARGB, juce::roundToInt(800 * scale), juce::roundToInt(512 * scale), true);
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    testsupport::AllocationCounter counter;
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    editor->paintEntireComponent(g, false);
    allocations += counter.Allocations();
  }
  state.counters["allocations_per_paint"] =
      benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_FullRepaint, discovery, Shown::Discovery, 1.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullRepaint, singleChannel, Shown::SingleChannel, 1.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullRepaint, discovery@2x, Shown::Discovery, 2.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullRepaint, singleChannel@2x, Shown::SingleChannel, 2.0f)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  gInPrivateNetwork = testsupport::EnterPrivateNetworkNamespace();
  const testsupport::ScopedTemporaryHome home("zgl-bench-home");
  {
    juce::ScopedJuceInitialiser_GUI juce;
    benchmarksupport::WithRepetitionsByDefault args(argc, argv, 9, 0.1);
    benchmark::Initialize(&args.Argc(), args.Argv());
    benchmarksupport::TimeTargetReporter reporter({
        {"BM_OpenEditor/discovery", kOpenLimit},
        {"BM_OpenEditor/singleChannel", kOpenLimit},
        {"BM_FullRepaint/discovery", kRepaintLimit},
        {"BM_FullRepaint/singleChannel", kRepaintLimit},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    gFixture.reset();
  }
  return 0;
}
