// Reshaping subscriptions: the basic gateway compacts every set of 10 or more addresses it
// subscribes, and the network end splits sets above its per-request maximum of 200.
//
// Goals (release build, one core): compacting 200 scattered addresses under 0.3 ms (under 1 ms
// with four values among them), so that a typical subscription adds no visible delay on the
// message thread; 2000 under 15 ms (60 ms with values). Large scattered sets are bounded by the
// pairwise pass of the block merge within one category, which sees every block that the
// neighbour pass left; collecting, interning and sorting take about a tenth of the time.
// Splitting a 2000-address list into pieces of 200: under 20 us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "controlpoints/sets/AddressSetUtilityFunctions.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/ListValueSet.h"

using namespace orvacommon;

namespace {

// Runs of four channels with a gap after each, over two parameters, in shuffled order.
ListAddressSet ScatteredAddresses(zorbel::int64 count) {
  std::vector<ControlPointAddress> addresses;
  for (zorbel::uint16 i = 0; zorbel::int64(addresses.size()) < count; i++) {
    if (i % 5 == 4) continue;
    addresses.emplace_back(CPK_Input, CPK_Level, i);
    if (zorbel::int64(addresses.size()) < count) addresses.emplace_back(CPK_Input, CPK_Mute, i);
  }
  std::shuffle(addresses.begin(), addresses.end(), std::mt19937(7));
  return ListAddressSet(addresses.data(), zorbel::uint32(addresses.size()));
}

void BM_CompactAddresses(benchmark::State& state) {
  const ListAddressSet set = ScatteredAddresses(state.range(0));
  for (auto _ : state) {
    ControlPointAddressSetRef compact = GetCompactAddressSet(set);
    benchmark::DoNotOptimize(compact());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CompactAddresses)->Arg(200)->Arg(2000);

// Every address carries one of four values, repeated in turn.
void BM_CompactAddressesAndValues(benchmark::State& state) {
  const ListAddressSet set = ScatteredAddresses(state.range(0));
  ListValueSet values;
  for (zorbel::int64 i = 0; i < state.range(0); i++)
    (void)values.GetValueList().AddTail(ControlPointValue(float(i % 4) * 0.25f));
  for (auto _ : state) {
    ControlPointAddressSetRef compact;
    ControlPointValueSetRef compactValues;
    benchmark::DoNotOptimize(GetCompactAddressAndValueSets(set, &values, compact, &compactValues));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CompactAddressesAndValues)->Arg(200)->Arg(2000);

void BM_SplitList(benchmark::State& state) {
  const ConstControlPointAddressSetRef set(new ListAddressSet(ScatteredAddresses(state.range(0))));
  for (auto _ : state) {
    zorbel::Queue<ConstControlPointAddressSetRef> pieces;
    benchmark::DoNotOptimize(OptimizeAddressSet(set, pieces, 200));
  }
}
BENCHMARK(BM_SplitList)->Arg(2000);

}  // namespace
