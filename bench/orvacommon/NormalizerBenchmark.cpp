// Conversions through the normalizers an editor and the parameter bindings call all the time:
// a map lookup hit both ways and a text miss (the nearest-text walk) on a table of the largest
// size in use, 150 loudspeaker-model names; and a value to a position and back through a linear
// and a logarithmic (fader) normalizer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "norm/LinearFloatControlPointValueNormalizer.h"
#include "norm/LogarithmicFloatControlPointValueNormalizer.h"
#include "norm/MapControlPointValueNormalizer.h"

namespace {

using namespace orvacommon;
using zorbel::int32;
using zorbel::uint32;

constexpr int32 kNumModels = 150;

// "Bypass", then names shaped like model names with a variant suffix ("Model 17 (90x40) LF").
std::string ModelName(int32 i) {
  if (i == 0) return "Bypass";
  static const char* const kFamilies[] = {"Lineal", "Arcus", "Vertex", "Coda", "Halo"};
  static const char* const kVariants[] = {"(90x40)", "(60x60)", "(120x30)", "LF", "Sub"};
  return std::string(kFamilies[i % 5]) + " X" + std::to_string(i) + " " + kVariants[(i / 5) % 5];
}

const MapControlPointValueNormalizer& ModelMap() {
  static const MapControlPointValueNormalizer* map = [] {
    auto* m = new MapControlPointValueNormalizer(false);
    for (int32 i = 0; i < kNumModels; i++)
      (void)m->AddMapping(ControlPointValue(i), ControlPointValue(ModelName(i).c_str()));
    return m;
  }();
  return *map;
}

void BM_MapNormalizeHit(benchmark::State& state) {
  const MapControlPointValueNormalizer& map = ModelMap();
  std::vector<ControlPointValue> raws;
  for (int32 i = 0; i < kNumModels; i++) raws.emplace_back(i);
  const uint32 flags = 0;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.Normalize(raws[i], flags));
    i = (i + 1) % raws.size();
  }
}
BENCHMARK(BM_MapNormalizeHit);

void BM_MapDenormalizeHit(benchmark::State& state) {
  const MapControlPointValueNormalizer& map = ModelMap();
  std::vector<ControlPointValue> texts;
  for (int32 i = 0; i < kNumModels; i++) texts.emplace_back(ModelName(i).c_str());
  const uint32 flags = 0;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.Denormalize(texts[i], flags));
    i = (i + 1) % texts.size();
  }
}
BENCHMARK(BM_MapDenormalizeHit);

void BM_MapDenormalizeMiss(benchmark::State& state) {
  const MapControlPointValueNormalizer& map = ModelMap();
  // A typo in a name: no key, so every string key's edit distance is computed.
  const ControlPointValue typo("Vertx X42 (60x60)");
  const uint32 flags = 0;
  for (auto _ : state) benchmark::DoNotOptimize(map.Denormalize(typo, flags));
  state.SetItemsProcessed(state.iterations() * kNumModels);
}
BENCHMARK(BM_MapDenormalizeMiss);

template <class Normalizer>
void RunRoundTrip(benchmark::State& state, const Normalizer& n, float low, float high) {
  std::vector<ControlPointValue> raws;
  for (int k = 0; k < 64; k++) raws.emplace_back(low + (high - low) * float(k) / 63.0f);
  const uint32 flags = 0;
  size_t i = 0;
  for (auto _ : state) {
    const ControlPointValue position = n.Normalize(raws[i], flags);
    benchmark::DoNotOptimize(n.Denormalize(position, flags));
    i = (i + 1) % raws.size();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

void BM_LinearNormalizeAndDenormalize(benchmark::State& state) {
  LinearFloatControlPointValueNormalizer pan(ControlPointValue(-1.0f), ControlPointValue(1.0f));
  pan.SetQuantum(ControlPointValue(2.0f / 201.0f));
  RunRoundTrip(state, pan, -1.0f, 1.0f);
}
BENCHMARK(BM_LinearNormalizeAndDenormalize);

void BM_LogarithmicNormalizeAndDenormalize(benchmark::State& state) {
  LogarithmicFloatControlPointValueNormalizer level(80.0f, ControlPointValue(-90.0f), ControlPointValue(10.0f));
  level.SetDecimalPlaces(3);
  RunRoundTrip(state, level, -90.0f, 10.0f);
}
BENCHMARK(BM_LogarithmicNormalizeAndDenormalize);

}  // namespace
