// The editor's foundation views: the full paint of each into an image of its size (as laid out in
// the control pane), and a panner position update as the system reports it: the bulls-eye moves,
// and only the area the panner asks to repaint is painted again. Limits: each full paint under
// 2 ms, a position update under 0.5 ms; a position update allocates nothing once the panner has
// been painted (counter allocations_per_update; the repaint of the dirty area is counted apart, in
// allocations_per_dirty_paint, since the software renderer makes its context anew for each paint).
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

#include "gui/views/CrossfadeSliderView.h"
#include "gui/views/CustomLookAndFeel.h"
#include "gui/views/CustomTextButton.h"
#include "gui/views/EditorStyle.h"
#include "gui/views/IconButton.h"
#include "gui/views/PannerView.h"
#include "gui/views/RateSliderView.h"
#include "gui/views/SpreadSliderView.h"
#include "gui/views/StaticLabel.h"
#include "gui/views/TrajectoryTransportView.h"
#include "plugin/gui/RepaintRecorder.h"
#include "support/CountingAllocator.h"
#include "support/PeerRatioReporter.h"
#include "support/TimeTargetReporter.h"

namespace {

constexpr double kPaintLimit = 2e-3;
constexpr double kPositionUpdateLimit = 0.5e-3;

/** A view as the control pane shows it: its size and a typical state. */
template <typename View>
struct Shown;

template <>
struct Shown<PannerView> {
  static void setUp(PannerView& v) {
    v.setBounds(0, 0, 378, 378);
    v.setRimColour(EditorStyle::get().palette.mapA);
    v.setPosition({0.3f, -0.2f});
  }
};
template <>
struct Shown<CrossfadeSliderView> {
  static void setUp(CrossfadeSliderView& v) {
    v.setBounds(0, 0, 386, 59);
    v.setMapAvailability(true, true, 25.0);
  }
};
template <>
struct Shown<SpreadSliderView> {
  static void setUp(SpreadSliderView& v) {
    v.setBounds(0, 0, 386, 59);
    v.setValue(40.0f);
  }
};
template <>
struct Shown<RateSliderView> {
  static void setUp(RateSliderView& v) {
    v.setBounds(0, 0, 386, 59);
    v.setValue(1.5f);
  }
};
template <>
struct Shown<TrajectoryTransportView> {
  static void setUp(TrajectoryTransportView& v) {
    v.setBounds(0, 0, 386, 59);
    v.setTrajectoryName("Circle left");
    v.setPlaying(true);
  }
};
template <>
struct Shown<IconButton> {
  static void setUp(IconButton& v) {
    v.setBounds(0, 0, 25, 25);
    v.setIcon(IconButton::Icon::Play);
  }
};
template <>
struct Shown<CustomTextButton> {
  static void setUp(CustomTextButton& v) {
    v.setBounds(0, 0, 194, 36);
    v.setText("Mix Snapshots");
  }
};
template <>
struct Shown<StaticLabel> {
  static void setUp(StaticLabel& v) {
    v.setBounds(0, 0, 194, 22);
    v.setText("Zonegram A");
  }
};

template <typename View>
void BM_Paint(benchmark::State& state) {
  View view;
  view.setVisible(true);
  Shown<View>::setUp(view);
  juce::Image image(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
  for (auto _ : state) {
    juce::Graphics g(image);
    view.paintEntireComponent(g, false);
  }
  state.counters["pixels"] = double(view.getWidth() * view.getHeight());
}
BENCHMARK_TEMPLATE(BM_Paint, PannerView);
BENCHMARK_TEMPLATE(BM_Paint, CrossfadeSliderView);
BENCHMARK_TEMPLATE(BM_Paint, SpreadSliderView);
BENCHMARK_TEMPLATE(BM_Paint, RateSliderView);
BENCHMARK_TEMPLATE(BM_Paint, TrajectoryTransportView);
BENCHMARK_TEMPLATE(BM_Paint, IconButton);
BENCHMARK_TEMPLATE(BM_Paint, CustomTextButton);
BENCHMARK_TEMPLATE(BM_Paint, StaticLabel);

/** One position report: the bulls-eye moves, then the panner's dirty area is painted. */
void BM_PannerPositionUpdate(benchmark::State& state) {
  juce::Component window;  // stands for the editor: it hears the panner's repaint requests
  window.setBounds(0, 0, 378, 378);
  window.setVisible(true);
  PannerView panner;
  Shown<PannerView>::setUp(panner);
  window.addAndMakeVisible(panner);
  guitest::RepaintRecorder repaints(window);
  juce::Image image(juce::Image::ARGB, 378, 378, true);
  {
    juce::Graphics g(image);
    panner.paintEntireComponent(g, false);
  }

  std::uint64_t updateAllocations = 0, paintAllocations = 0;
  double dirtyPixels = 0.0;
  float angle = 0.0f;
  for (auto _ : state) {
    angle += 0.01f;
    repaints.clear();
    testsupport::AllocationCounter counter;
    panner.setPosition({0.8f * std::cos(angle), 0.8f * std::sin(angle)});
    updateAllocations += counter.Allocations();
    counter.Reset();
    const juce::Rectangle<int> dirty = repaints.area();
    {
      juce::Graphics g(image);
      g.reduceClipRegion(dirty);
      panner.paintEntireComponent(g, false);
    }
    paintAllocations += counter.Allocations();
    dirtyPixels += double(dirty.getWidth() * dirty.getHeight());
  }
  const double n = double(state.iterations());
  state.counters["allocations_per_update"] = double(updateAllocations) / n;
  state.counters["allocations_per_dirty_paint"] = double(paintAllocations) / n;
  state.counters["dirty_pixels"] = dirtyPixels / n;
  if (updateAllocations != 0) state.SkipWithError("a position update allocated");
}
BENCHMARK(BM_PannerPositionUpdate);

}  // namespace

int main(int argc, char** argv) {
  juce::ScopedJuceInitialiser_GUI juce;
  auto lookAndFeel = std::make_unique<CustomLookAndFeel>();
  benchmarksupport::WithRepetitionsByDefault args(argc, argv, 9, 0.05);
  benchmark::Initialize(&args.Argc(), args.Argv());
  benchmarksupport::TimeTargetReporter reporter({
      {"BM_Paint<PannerView>", kPaintLimit},
      {"BM_Paint<CrossfadeSliderView>", kPaintLimit},
      {"BM_Paint<SpreadSliderView>", kPaintLimit},
      {"BM_Paint<RateSliderView>", kPaintLimit},
      {"BM_Paint<TrajectoryTransportView>", kPaintLimit},
      {"BM_Paint<IconButton>", kPaintLimit},
      {"BM_Paint<CustomTextButton>", kPaintLimit},
      {"BM_Paint<StaticLabel>", kPaintLimit},
      {"BM_PannerPositionUpdate", kPositionUpdateLimit},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  lookAndFeel.reset();
  return 0;
}
