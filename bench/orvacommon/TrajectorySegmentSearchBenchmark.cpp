// The segment search of the trajectory watcher over a 10,000-node trajectory, as the records that
// follow a playing trajectory use it: one position lookup per clock value, each with the record's
// own segment hint, the time running through the trajectory in playback order (and wrapping at
// its end), backwards (a negative rate), and with several or one clock value per segment. Each
// reports the entries of the time table compared per lookup ("steps_per_lookup", the target being
// a step or two), and beside it the same lookups without a hint (from segment 0 every time) in
// the same run, with the ratio of the two.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "automation/CoreTrajectoryNode.h"
#include "automation/TrajectoryWatcher.h"

namespace {

using namespace orvacommon;
using zorbel::int64;
using zorbel::uint32;
using zorbel::uint64;

constexpr uint32 kNumNodes = 10000;
constexpr int64 kMillis = 1000000;

/** Nodes of 1 to 4 s (a quarter of it waiting), a deterministic mix. */
TrajectoryWatcher& Trajectory() {
  static TrajectoryWatcher* watcher = [] {
    auto* w = new TrajectoryWatcher(1, nullptr);
    uint32 seed = 12345;
    for (uint32 i = 0; i < kNumNodes; i++) {
      seed = seed * 1103515245u + 12345u;
      const int64 length = (1000 + int64(seed >> 16) % 3000) * kMillis;
      CoreTrajectoryNode node;
      node.SetPosition(zorbel::Point(float(i % 100), float(i / 100)));
      node.SetWaitDuration(length / 4);
      node.SetMoveDuration(length - length / 4);
      zorbel::MessageRef m = zorbel::GetMessageFromPool();
      (void)node.SaveToArchive(*m());
      const std::string key = "I" + std::to_string(i);
      w->OrderedIndexEntryInserted("default/traj/1", i, key.c_str());
      w->AutomationEntryUpdated(("default/traj/1/" + key).c_str(), m);
    }
    (void)w->GetTrajectoryDuration(TrajectoryWatcher::kFreeRunningRow);  // builds the tables
    return w;
  }();
  return *watcher;
}

/** Lookups at the clock values of a playback: lookupsPerSegment per average segment, forwards
 *  or backwards through one pass and around again. */
std::vector<uint64> PlaybackTimes(int64 lookupsPerSegment, bool backwards) {
  TrajectoryWatcher& w = Trajectory();
  const uint64 length = w.GetTrajectoryDuration(TrajectoryWatcher::kFreeRunningRow);
  const uint64 step = length / kNumNodes / uint64(lookupsPerSegment);
  std::vector<uint64> times;
  const uint64 count = uint64(kNumNodes) * uint64(lookupsPerSegment) * 2;  // two passes: the wrap included
  for (uint64 i = 0; i < count; i++) {
    const uint64 t = (i * step) % length;
    times.push_back(backwards ? (length - 1 - t) : t);
  }
  return times;
}

void RunLookups(benchmark::State& state, bool backwards) {
  TrajectoryWatcher& w = Trajectory();
  const std::vector<uint64> times = PlaybackTimes(state.range(0), backwards);
  const uint64 loopEnd = w.GetTrajectoryDuration(TrajectoryWatcher::kFreeRunningRow);

  // The same lookups from segment 0 every time, once, for comparison.
  const uint64 unhintedBefore = w.GetSearchStepCount();
  for (uint64 t : times) {
    uint32 fromStart = 0;
    zorbel::Point p;
    benchmark::DoNotOptimize(w.GetPosition(TrajectoryWatcher::kFreeRunningRow, t, loopEnd, p, fromStart));
  }
  const double unhinted = double(w.GetSearchStepCount() - unhintedBefore) / double(times.size());

  uint32 hint = 0;
  size_t i = 0;
  uint64 lookups = 0;
  const uint64 before = w.GetSearchStepCount();
  for (auto _ : state) {
    zorbel::Point p;
    benchmark::DoNotOptimize(w.GetPosition(TrajectoryWatcher::kFreeRunningRow, times[i], loopEnd, p, hint));
    benchmark::DoNotOptimize(p);
    if (++i == times.size()) i = 0;
    lookups++;
  }
  const double hinted = double(w.GetSearchStepCount() - before) / double(lookups);
  state.counters["steps_per_lookup"] = hinted;
  state.counters["unhinted_steps_per_lookup"] = unhinted;
  state.counters["unhinted_to_hinted"] = unhinted / hinted;
  state.SetItemsProcessed(int64(lookups));
}

void BM_PlaybackOrder(benchmark::State& state) { RunLookups(state, false); }
BENCHMARK(BM_PlaybackOrder)->ArgName("lookups_per_segment")->Arg(1)->Arg(4)->Arg(50);

void BM_PlaybackBackwards(benchmark::State& state) { RunLookups(state, true); }
BENCHMARK(BM_PlaybackBackwards)->ArgName("lookups_per_segment")->Arg(1)->Arg(4)->Arg(50);

}  // namespace
