// Reshaping subscriptions: the basic gateway compacts every set of 10 or more addresses it
// subscribes, and the network end splits sets above its per-request maximum of 200.
//
// Goals (release build, one core): compacting 4000 scattered addresses under 1 ms, and the time
// growing no more than 20 x from 1000 to 16000 addresses (16 x the input; the ratios are printed
// at the end). Every step is linear or a sort, and the large sorts are radix sorts, so the time
// follows the count. Splitting a 2000-address list into pieces of 200: under 20 us.
//
// The heap: by default this program tells glibc to keep freed memory (trim and mmap thresholds
// raised), as the heap of a busy host process keeps it. A call frees several hundred KiB at once;
// in a small process glibc hands that back to the system after every call and the next call
// faults it in again, which in a virtual machine costs tens of microseconds a page and would
// measure the allocator instead of the compaction. --default_allocator measures with glibc's
// defaults.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "controlpoints/sets/AddressSetUtilityFunctions.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/ListValueSet.h"
#include "support/PeerRatioReporter.h"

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
// With --benchmark_repetitions the ratios use each compaction's fastest repetition (the one
// least disturbed on a shared machine); the millisecond keeps its median.

BENCHMARK(BM_CompactAddresses)->Arg(200)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond)->Apply(benchmarksupport::AddMinStatistic);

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
BENCHMARK(BM_CompactAddressesAndValues)->Arg(200)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond)->Apply(benchmarksupport::AddMinStatistic);

void BM_SplitList(benchmark::State& state) {
  const ConstControlPointAddressSetRef set(new ListAddressSet(ScatteredAddresses(state.range(0))));
  for (auto _ : state) {
    zorbel::Queue<ConstControlPointAddressSetRef> pieces;
    benchmark::DoNotOptimize(OptimizeAddressSet(set, pieces, 200));
  }
}
BENCHMARK(BM_SplitList)->Arg(2000);

}  // namespace

// The time limit is a ratio to nothing: 4000 addresses are held to 1 ms by the ratio to a
// benchmark of a fixed millisecond.
void BM_OneMillisecond(benchmark::State& state) {
  for (auto _ : state) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < until) {
    }
  }
}
BENCHMARK(BM_OneMillisecond)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  constexpr char kDefaultAllocatorFlag[] = "--default_allocator";
  bool defaultAllocator = false;
  int kept = 0;
  for (int i = 0; i < argc; i++) {
    if (strcmp(argv[i], kDefaultAllocatorFlag) == 0) {
      defaultAllocator = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (!defaultAllocator) {
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
  }
  printf("heap: %s\n", defaultAllocator ? "glibc defaults" : "freed memory kept (trim and mmap thresholds 32 MiB)");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmarksupport::PeerRatioReporter reporter({
      {"BM_CompactAddresses/4000", "BM_OneMillisecond", 1.0},
      {"BM_CompactAddresses/16000", "BM_CompactAddresses/1000", 20.0},
      {"BM_CompactAddressesAndValues/4000", "BM_OneMillisecond", 1.0},
      {"BM_CompactAddressesAndValues/16000", "BM_CompactAddressesAndValues/1000", 20.0},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
