// Lookups in the address facts table over a mixed set of addresses: plain kinds of several groups,
// deep rows, the Select and prefix rules, and unlisted addresses. Every record is built before
// timing, so the loops measure the decision tree alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/ControlPointAddressInfoTable.h"

namespace {

using namespace orvacommon;

// Builds 75 addresses: eight kinds for each of channels 0 to 7, which makes 64, then eleven single
// cases. The order is fixed, so each pass makes the same sequence of lookups.
std::vector<ControlPointAddress> MixedAddresses() {
  std::vector<ControlPointAddress> addresses;
  for (zorbel::uint16 channel = 0; channel < 8; channel++) {
    addresses.emplace_back(CPK_Input, CPK_Level, channel);
    addresses.emplace_back(CPK_Output, CPK_Mute, channel);
    addresses.emplace_back(CPK_Input, CPK_Meter, channel);
    addresses.emplace_back(CPK_MatrixRow, CPK_Output, CPK_Level, channel, 3);
    addresses.emplace_back(CPK_MatrixRow, CPK_Position, CPK_X, channel);
    // The channel fills both index positions, so the pairs run from 0, 0 to 7, 7 and not over all
    // 64 combinations.
    addresses.emplace_back(CPK_Output, CPK_Parametric, CPK_Frequency, channel, channel);
    addresses.emplace_back(CPK_Input, CPK_Dynamics, CPK_Compressor, CPK_Attack, channel);
    addresses.emplace_back(CPK_MatrixRow, CPK_Trajectory, CPK_Active, CPK_Spread, channel);
  }
  addresses.emplace_back(CPK_System, CPK_Pulse);
  addresses.emplace_back(CPK_System, CPK_TimeCode);
  addresses.emplace_back(CPK_CueListPlayer, CPK_Active, CPK_CueEntry, CPK_ID, 0);
  addresses.emplace_back(CPK_Torvan, CPK_Analog, CPK_Input, CPK_Preamp, CPK_Gain, 1, 2);
  addresses.emplace_back(CPK_Input, CPK_Select, 4);
  addresses.emplace_back(CPK_Info, CPK_Input, CPK_Level, 4);
  addresses.emplace_back(CPK_Normalized, CPK_MatrixRow, CPK_Trajectory, CPK_Crossfade, 2);
  addresses.emplace_back(CPK_Master, CPK_Input, CPK_Mute);
  addresses.emplace_back(CPK_Minimum, CPK_Level);
  addresses.emplace_back(CPK_Input, CPK_Reverb, 2);
  // A default-constructed address, with no keyword given, stands for the empty input.
  addresses.emplace_back(ControlPointAddress());
  return addresses;
}

void BM_MixedLookups(benchmark::State& state) {
  const std::vector<ControlPointAddress> addresses = MixedAddresses();
  // Looks up each address once outside the timed loop, so that work done only on a first lookup is
  // not charged to the measurement.
  for (const ControlPointAddress& a : addresses) benchmark::DoNotOptimize(&GetControlPointAddressInfo(a));
  for (auto _ : state) {
    // Reading a field makes the loop load from the record itself, while the two benchmarks below
    // only keep its address.
    for (const ControlPointAddress& a : addresses) benchmark::DoNotOptimize(GetControlPointAddressInfo(a).ValueCat);
  }
  // Counts lookups, not passes: 75 per iteration, so the reported rate stays comparable if the mix
  // grows.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(addresses.size()));
}
BENCHMARK(BM_MixedLookups);

void BM_PlainKindLookup(benchmark::State& state) {
  const ControlPointAddress a(CPK_Input, CPK_Level, 3);
  for (auto _ : state) benchmark::DoNotOptimize(&GetControlPointAddressInfo(a));
}
BENCHMARK(BM_PlainKindLookup);

// Stacks Info, Normalized and Master in front of Input Mute, where the mixed set puts just one of
// them before an address.
void BM_NestedPrefixLookup(benchmark::State& state) {
  const ControlPointAddress a(CPK_Info, CPK_Normalized, CPK_Master, CPK_Input, CPK_Mute);
  for (auto _ : state) benchmark::DoNotOptimize(&GetControlPointAddressInfo(a));
}
BENCHMARK(BM_NestedPrefixLookup);

}  // namespace
