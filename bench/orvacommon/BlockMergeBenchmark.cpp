// Merging single-address blocks into blocks, as the compaction of a large subscription does.
// Goals: 1024 single addresses in shuffled order merge into their block in under a millisecond.
// A shuffled 32 x 32 grid of matrix-row outputs is the hard case for the neighbour pass: the sort
// orders by row only, so within a row the columns stay shuffled and the group pass does most of
// the merging, along two positions; goal under 5 ms. Each iteration also resets the blocks, a
// linear cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/BlockAddressSetMerge.h"

namespace {

using namespace orvacommon;

typedef zorbel::Queue<ControlPointAddressSetRef> SetQueue;

void RunMerge(benchmark::State& state, const std::vector<ControlPointAddress>& addresses) {
  std::vector<ControlPointAddressSetRef> blocks;
  for (size_t i = 0; i < addresses.size(); i++) blocks.emplace_back(new BlockAddressSet);
  SetQueue input, output;
  for (auto _ : state) {
    input.Clear();
    output.Clear();
    for (size_t i = 0; i < addresses.size(); i++) {
      static_cast<BlockAddressSet*>(blocks[i]())->SetCorners(addresses[i], addresses[i]);
      (void)input.AddTail(blocks[i]);
    }
    benchmark::DoNotOptimize(MergeBlockAddressSets(input, output, false));
    benchmark::DoNotOptimize(output.GetNumItems());
  }
  state.SetItemsProcessed(state.iterations() * zorbel::int64(addresses.size()));
}

void BM_MergeShuffledSingles(benchmark::State& state) {
  std::vector<ControlPointAddress> addresses;
  for (zorbel::int64 i = 0; i < state.range(0); i++) addresses.emplace_back(CPK_Input, zorbel::uint16(i), CPK_Level);
  std::shuffle(addresses.begin(), addresses.end(), std::mt19937(7));
  RunMerge(state, addresses);
}
BENCHMARK(BM_MergeShuffledSingles)->Arg(64)->Arg(1024);

void BM_MergeGrid(benchmark::State& state) {
  std::vector<ControlPointAddress> addresses;
  for (zorbel::uint16 row = 0; row < 32; row++)
    for (zorbel::uint16 column = 0; column < 32; column++)
      addresses.emplace_back(CPK_MatrixRow, row, CPK_Output, column, CPK_Level);
  std::shuffle(addresses.begin(), addresses.end(), std::mt19937(7));
  RunMerge(state, addresses);
}
BENCHMARK(BM_MergeGrid);

}  // namespace
