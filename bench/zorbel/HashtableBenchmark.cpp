// Put, find and remove on zorbel::Hashtable against the table size. The per-item times should
// stay flat as the size grows (constant-time operations, amortised growth).
#include <benchmark/benchmark.h>

#include "util/Hashtable.h"

namespace {

using Table = zorbel::Hashtable<zorbel::uint32, zorbel::uint32>;

// Keys spread over the 32-bit range so that buckets are not filled in key order.
zorbel::uint32 KeyOf(zorbel::uint32 i) { return i * 2654435761u; }

void Fill(Table& t, zorbel::uint32 n) {
  for (zorbel::uint32 i = 0; i < n; ++i) t.Put(KeyOf(i), i);
}

// Puts n new keys into a new table, growing from the default capacity.
void BM_PutGrowing(benchmark::State& state) {
  const auto n = zorbel::uint32(state.range(0));
  for (auto _ : state) {
    Table t;
    Fill(t, n);
    benchmark::DoNotOptimize(t.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Puts n new keys into a table that kept its array from the last round (no allocation).
void BM_PutPresized(benchmark::State& state) {
  const auto n = zorbel::uint32(state.range(0));
  Table t;
  t.EnsureSize(n);
  for (auto _ : state) {
    Fill(t, n);
    t.Clear(false);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_FindPresent(benchmark::State& state) {
  const auto n = zorbel::uint32(state.range(0));
  Table t;
  Fill(t, n);
  zorbel::uint32 i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.FindValue(KeyOf(i)));
    if (++i == n) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FindAbsent(benchmark::State& state) {
  const auto n = zorbel::uint32(state.range(0));
  Table t;
  Fill(t, n);
  zorbel::uint32 i = n;
  for (auto _ : state) benchmark::DoNotOptimize(t.FindValue(KeyOf(i++)));
  state.SetItemsProcessed(state.iterations());
}

// Removes every key of a full table and puts it back (the free list is reused).
void BM_RemoveAndPutBack(benchmark::State& state) {
  const auto n = zorbel::uint32(state.range(0));
  Table t;
  Fill(t, n);
  for (auto _ : state) {
    for (zorbel::uint32 i = 0; i < n; ++i) t.Remove(KeyOf(i));
    Fill(t, n);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Removes every entry through a registered iterator during the walk.
void BM_RemoveWhileIterating(benchmark::State& state) {
  const auto n = zorbel::uint32(state.range(0));
  Table t;
  for (auto _ : state) {
    state.PauseTiming();
    Fill(t, n);
    state.ResumeTiming();
    for (zorbel::HashtableIterator<zorbel::uint32, zorbel::uint32> it(t); it.HasCurrentKey();
         it.IterateToNextEntry()) {
      t.Remove(it.GetKey());
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}

#define ZGL_TABLE_SIZES RangeMultiplier(8)->Range(8, 1 << 18)
BENCHMARK(BM_PutGrowing)->ZGL_TABLE_SIZES;
BENCHMARK(BM_PutPresized)->ZGL_TABLE_SIZES;
BENCHMARK(BM_FindPresent)->ZGL_TABLE_SIZES;
BENCHMARK(BM_FindAbsent)->ZGL_TABLE_SIZES;
BENCHMARK(BM_RemoveAndPutBack)->ZGL_TABLE_SIZES;
BENCHMARK(BM_RemoveWhileIterating)->ZGL_TABLE_SIZES;

}  // namespace
