// The system time base record's cost per raw clock sample (the sample added to a full history,
// then the estimate computed) for history lengths from the default 200 to the longest allowed,
// 100,000: it must stay flat, the history being a ring with running sums. BM_SampleFlatness runs
// the shortest and the longest history side by side in one program and reports the ratio of their
// times per sample (1.0 is flat). Reported per sample: the allocations (0 once the ring is full).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "controlpoints/records/clock/SystemTimeBaseCallbackRecord.h"
#include "support/CountingAllocator.h"

using orvacommon::ControlPointValue;
using orvacommon::SystemTimeBaseCallbackRecord;
using zorbel::int64;
using zorbel::uint32;

namespace {

constexpr int64 kSampleMicros = 50000;

/** A record whose history of length holds length samples, 50 ms apart, with a little jitter. */
struct FullHistory {
  explicit FullHistory(uint32 length) {
    SystemTimeBaseCallbackRecord::SetMaxHistoryLength(length);
    record = std::make_unique<SystemTimeBaseCallbackRecord>();
    for (uint32 i = 0; i < length; i++) AddNext();
  }
  ~FullHistory() {
    SystemTimeBaseCallbackRecord::SetMaxHistoryLength(SystemTimeBaseCallbackRecord::kDefaultHistoryLength);
  }
  void AddNext() {
    local += kSampleMicros + (local % 7);
    (void)record->AddTimeMeasurement((local + 123456 + (local % 13)) * 1000, local);
  }
  int64 SampleAndEstimate() {
    AddNext();
    ControlPointValue v;
    record->ComputeValue(v);
    return v.GetInt64();
  }
  std::unique_ptr<SystemTimeBaseCallbackRecord> record;
  int64 local = 1000000;
};

void BM_ClockSample(benchmark::State& state) {
  FullHistory history(uint32(state.range(0)));
  const testsupport::AllocationCounter allocations;
  for (auto _ : state) benchmark::DoNotOptimize(history.SampleAndEstimate());
  state.counters["allocs_per_sample"] = double(allocations.Allocations()) / double(state.iterations());
}
BENCHMARK(BM_ClockSample)->Arg(200)->Arg(1000)->Arg(10000)->Arg(100000);

/** Nanoseconds per sample over rounds samples. */
double TimePerSample(FullHistory& history, int rounds) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; i++) benchmark::DoNotOptimize(history.SampleAndEstimate());
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_SampleFlatness(benchmark::State& state) {
  constexpr int kRounds = 20000;
  double shortest = 0, longest = 0;
  for (auto _ : state) {
    {
      FullHistory history(200);
      shortest += TimePerSample(history, kRounds);
    }
    {
      FullHistory history(SystemTimeBaseCallbackRecord::kMaxHistoryLength);
      longest += TimePerSample(history, kRounds);
    }
  }
  state.counters["ns_per_sample_200"] = shortest / double(state.iterations());
  state.counters["ns_per_sample_100000"] = longest / double(state.iterations());
  state.counters["ratio_100000_to_200"] = longest / shortest;
}
BENCHMARK(BM_SampleFlatness)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
