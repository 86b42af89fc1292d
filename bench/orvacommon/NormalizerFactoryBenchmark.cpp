// Lookups of the normalizer of a value category, as callback records and views make them for every
// new binding: a fixed instance (one dispatch and a pointer copy, no counting), a cached integer
// range (one hash lookup under the cache's mutex and a counted reference), and a sweep over every
// category 0 to 118.
#include <benchmark/benchmark.h>

#include "norm/CoreNormalizers.h"

namespace {

using namespace orvacommon;
using zorbel::uint32;

void Lookup(benchmark::State& state, uint32 category) {
  benchmark::DoNotOptimize(GetNormalizerForValueCategory(category));  // built before timing
  for (auto _ : state) {
    ConstControlPointValueNormalizerRef n = GetNormalizerForValueCategory(category);
    benchmark::DoNotOptimize(n());
  }
}

void BM_FactoryFixedInstance(benchmark::State& state) { Lookup(state, 12); }
BENCHMARK(BM_FactoryFixedInstance);

void BM_FactoryCachedIntegerRange(benchmark::State& state) { Lookup(state, 25); }
BENCHMARK(BM_FactoryCachedIntegerRange);

void BM_FactoryEveryCategory(benchmark::State& state) {
  for (uint32 c = 0; c <= 118; c++) benchmark::DoNotOptimize(GetNormalizerForValueCategory(c));
  for (auto _ : state) {
    for (uint32 c = 0; c <= 118; c++) {
      ConstControlPointValueNormalizerRef n = GetNormalizerForValueCategory(c);
      benchmark::DoNotOptimize(n());
    }
  }
  state.SetItemsProcessed(state.iterations() * 119);
}
BENCHMARK(BM_FactoryEveryCategory);

}  // namespace
