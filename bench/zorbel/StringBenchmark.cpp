// Appending to a zorbel::String: the growth policy should keep appends amortised constant time.
#include <benchmark/benchmark.h>

#include "util/String.h"

using zorbel::String;

// One character at a time up to the given length.
static void BM_StringAppendChar(benchmark::State& state) {
  const int64_t length = state.range(0);
  for (auto _ : state) {
    String s;
    for (int64_t i = 0; i < length; i++) s += char('a' + (i & 15));
    benchmark::DoNotOptimize(s.GetChars());
  }
  state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_StringAppendChar)->Arg(7)->Arg(64)->Arg(4096)->Arg(65536);

// A 10-character word at a time, as log and path building does.
static void BM_StringAppendWord(benchmark::State& state) {
  const int64_t words = state.range(0);
  const String word("component/");
  for (auto _ : state) {
    String s;
    for (int64_t i = 0; i < words; i++) s += word;
    benchmark::DoNotOptimize(s.GetChars());
  }
  state.SetItemsProcessed(state.iterations() * words);
}
BENCHMARK(BM_StringAppendWord)->Arg(4)->Arg(100)->Arg(10000);

// Building with one reservation: WithAppended places all copies into an exact block.
static void BM_StringWithAppended(benchmark::State& state) {
  const String word("component/");
  const uint32_t count = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    String s = String("root/").WithAppended(word, count);
    benchmark::DoNotOptimize(s.GetChars());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StringWithAppended)->Arg(100)->Arg(10000);
