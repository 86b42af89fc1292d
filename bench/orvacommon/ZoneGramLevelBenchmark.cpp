// The map watcher's level computation on a map of 500 trisets (a grid of 25 x 10 cells of two
// trisets each, 286 speakers): a row's position moving inside one triset (the last in table
// order, the one a search would find last), against a position jumping between two far trisets
// (a search each time), and reading all outputs of a row that did not move. Reported per move:
// the weight computations (triset tests) and the allocations.
#include <benchmark/benchmark.h>

#include <string>

#include "automation/ZoneGramWatcher.h"
#include "support/CountingAllocator.h"

using namespace orvacommon;
using zorbel::MessageRef;
using zorbel::Point;
using zorbel::uint16;
using zorbel::uint32;

namespace {

constexpr uint32 kColumns = 25;
constexpr uint32 kRows = 10;
constexpr uint32 kNumTrisets = 2 * kColumns * kRows;
constexpr float kCell = 10.0f;

uint32 NodeId(uint32 column, uint32 row) { return row * (kColumns + 1) + column + 1; }

void Store(ZoneGramWatcher& w, const std::string& rest, const MessageRef& entry) {
  w.AutomationEntryUpdated(("default/maps/1/" + rest).c_str(), entry);
}

/** A watcher of the grid map, downloaded and processed. */
struct GridMap {
  ZoneGramWatcher watcher{1, nullptr};

  GridMap() {
    for (uint32 r = 0; r <= kRows; r++)
      for (uint32 c = 0; c <= kColumns; c++) {
        CoreSpaceNode node;
        node.SetPosition(Point(c * kCell, r * kCell));
        node.SetOutput(uint16(NodeId(c, r)));
        MessageRef m = zorbel::GetMessageFromPool(0);
        (void)node.SaveToArchive(*m());
        Store(watcher, "nodes/" + std::to_string(NodeId(c, r)), m);
      }
    uint32 id = 1;
    for (uint32 r = 0; r < kRows; r++)
      for (uint32 c = 0; c < kColumns; c++) {
        const zorbel::int32 corners[2][3] = {
            {zorbel::int32(NodeId(c, r)), zorbel::int32(NodeId(c + 1, r)), zorbel::int32(NodeId(c, r + 1))},
            {zorbel::int32(NodeId(c + 1, r)), zorbel::int32(NodeId(c + 1, r + 1)), zorbel::int32(NodeId(c, r + 1))}};
        for (const auto& t : corners) {
          CoreTriset triset;
          for (uint32 i = 0; i < 3; i++) triset.SetNode(i, t[i]);
          MessageRef m = zorbel::GetMessageFromPool(0);
          (void)triset.SaveToArchive(*m());
          Store(watcher, "sets/" + std::to_string(id++), m);
        }
      }
    watcher.AutomationPingReplyReceived(ZoneGramWatcher::kDownloadPingTag);
  }
};

/** Inside the last triset: the upper triangle of the top right cell. */
Point InsideLastTriset(zorbel::int64 step) {
  const float x0 = (kColumns - 1) * kCell, y0 = (kRows - 1) * kCell;
  const float t = float(step % 64) / 64.0f;
  return Point(x0 + 7.0f + t, y0 + 6.0f + t);
}

void Report(benchmark::State& state, const ZoneGramWatcher& w, zorbel::uint64 weightsBefore,
            const testsupport::AllocationCounter& allocations) {
  const double moves = double(state.iterations());
  state.counters["weight_computations_per_move"] = double(w.GetWeightComputationCount() - weightsBefore) / moves;
  state.counters["allocations_per_move"] = double(allocations.Allocations()) / moves;
  state.counters["trisets"] = kNumTrisets;
  state.SetItemsProcessed(state.iterations());
}

void BM_MoveInsideOneTriset(benchmark::State& state) {
  GridMap map;
  uint32 triset = 0xFFFFFFFF;
  (void)map.watcher.GetMatrixLevel(InsideLastTriset(0), 0.25f, CoreSpaceNode::kOutputCategoryOutput, 0, 1, triset);
  if (triset != kNumTrisets) state.SkipWithError("the position is not in the last triset");
  const zorbel::uint64 weightsBefore = map.watcher.GetWeightComputationCount();
  zorbel::int64 step = 1;
  testsupport::AllocationCounter allocations;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.watcher.GetMatrixLevel(InsideLastTriset(step++), 0.25f,
                                                        CoreSpaceNode::kOutputCategoryOutput, 0, 1, triset));
  }
  Report(state, map.watcher, weightsBefore, allocations);
}
BENCHMARK(BM_MoveInsideOneTriset);

void BM_JumpBetweenFarTrisets(benchmark::State& state) {
  GridMap map;
  uint32 triset = 0xFFFFFFFF;
  const zorbel::uint64 weightsBefore = map.watcher.GetWeightComputationCount();
  zorbel::int64 step = 0;
  testsupport::AllocationCounter allocations;
  for (auto _ : state) {
    const Point p = (step % 2) ? InsideLastTriset(step) : Point(1.0f + float(step % 64) / 64.0f, 1.0f);
    step++;
    benchmark::DoNotOptimize(map.watcher.GetMatrixLevel(p, 0.25f, CoreSpaceNode::kOutputCategoryOutput, 0, 1, triset));
  }
  Report(state, map.watcher, weightsBefore, allocations);
}
BENCHMARK(BM_JumpBetweenFarTrisets);

/** The records of one row's 16 outputs read the cached levels of a row that did not move. */
void BM_ReadSixteenOutputsOfARow(benchmark::State& state) {
  GridMap map;
  uint32 triset = 0xFFFFFFFF;
  const Point p = InsideLastTriset(3);
  const zorbel::uint64 weightsBefore = map.watcher.GetWeightComputationCount();
  testsupport::AllocationCounter allocations;
  for (auto _ : state)
    for (uint16 out = 1; out <= 16; out++)
      benchmark::DoNotOptimize(
          map.watcher.GetMatrixLevel(p, 0.25f, CoreSpaceNode::kOutputCategoryOutput, 0, out, triset));
  Report(state, map.watcher, weightsBefore, allocations);
}
BENCHMARK(BM_ReadSixteenOutputsOfARow);

}  // namespace
