// A host thread changing an automated parameter: the cost of AudioParameterProxy::
// parameterValueChanged off the message thread, per call, while the message thread (this
// program's main thread) runs the proxies' updates as the plug-in's would. Goal: under 1 us median
// per call, and no allocation in the proxy's own code.
//
//   HostChange          the proxy's host-thread path with the message thread running: a call either
//                       finds an update pending (comparison, exchange, a flag) or posts one through
//                       the framework. allocs_per_call counts the host thread's allocations, the
//                       framework's post included; bound_calls_per_change how many host changes one
//                       call of the bound function stood for.
//   HostChangePending   the same while the message thread is held busy, so that every call after the
//                       first finds the update pending: the proxy's own code alone (allocs_per_call
//                       must be 0).
//   FrameworkTrigger    a bare juce::AsyncUpdater triggered from the host thread, message thread
//                       running: the framework's floor under HostChange.
//   HostSetsParameter   the whole road of a host write: setValueNotifyingHost on the host thread,
//                       the framework's listener lock, then the proxy.
//
// Each runs in interleaved repetitions (15 by default); the table gives the median with the
// fastest and slowest repetition (_min, _max) beside it.
#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "plugin/AudioParameterProxy.h"
#include "support/CountingAllocator.h"
#include "support/plugin/BareAudioProcessor.h"
#include "support/PeerRatioReporter.h"

namespace {

using BareProcessor = testsupport::BareAudioProcessor;

class CountingUpdater : public juce::AsyncUpdater {
 public:
  void handleAsyncUpdate() override { ++calls; }
  std::atomic<long> calls{0};
};

/** What the benchmarks use, made and destroyed on the message thread. */
struct Bench {
  Bench() {
    auto owned = std::make_unique<juce::AudioParameterFloat>(juce::ParameterID("ZGL_X", 1), "X",
                                                             juce::NormalisableRange<float>(-1000.0f, 1000.0f, 0.01f), 0.0f);
    parameter = owned.get();
    processor.addParameter(owned.release());
    proxy = std::make_unique<AudioParameterProxy>(*parameter, [this](float) { ++boundCalls; });
  }

  BareProcessor processor;
  juce::AudioParameterFloat* parameter = nullptr;
  std::atomic<long> boundCalls{0};
  std::unique_ptr<AudioParameterProxy> proxy;
  CountingUpdater updater;
};

Bench* gBench = nullptr;

/** Holds the message thread in one message until released. The state is shared with that message,
 *  which may still be waking up when the hold is gone. */
class MessageThreadHold {
 public:
  MessageThreadHold() : state(std::make_shared<State>()) {
    juce::MessageManager::callAsync([s = state] {
      std::unique_lock<std::mutex> lock(s->mutex);
      s->held = true;
      s->changed.notify_all();
      s->changed.wait(lock, [&] { return s->released; });
    });
    std::unique_lock<std::mutex> lock(state->mutex);
    state->changed.wait(lock, [this] { return state->held; });
  }
  ~MessageThreadHold() {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->released = true;
    state->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
  };
  std::shared_ptr<State> state;
};

void ReportPerCall(benchmark::State& state, const testsupport::AllocationCounter& counter) {
  state.counters["allocs_per_call"] = double(counter.Allocations()) / double(state.iterations());
  state.SetItemsProcessed(state.iterations());
}

void BM_HostChange(benchmark::State& state) {
  AudioParameterProxy& proxy = *gBench->proxy;
  const long boundBefore = gBench->boundCalls.load();
  float v = 0.25f;
  const testsupport::AllocationCounter counter;
  for (auto _ : state) {
    proxy.parameterValueChanged(0, v);
    v = 0.75f - v + 0.25f;  // 0.25, 0.75, 0.25 ...: every call is a change
  }
  ReportPerCall(state, counter);
  const long bound = gBench->boundCalls.load() - boundBefore;
  state.counters["bound_calls_per_change"] = double(bound) / double(state.iterations());
}

void BM_HostChangePending(benchmark::State& state) {
  AudioParameterProxy& proxy = *gBench->proxy;
  float v = 0.25f;
  MessageThreadHold hold;
  proxy.parameterValueChanged(0, 0.5f);  // posts the one update the rest will find pending
  const testsupport::AllocationCounter counter;
  for (auto _ : state) {
    proxy.parameterValueChanged(0, v);
    v = 0.75f - v + 0.25f;
  }
  ReportPerCall(state, counter);
}

void BM_FrameworkTrigger(benchmark::State& state) {
  CountingUpdater& updater = gBench->updater;
  const testsupport::AllocationCounter counter;
  for (auto _ : state) updater.triggerAsyncUpdate();
  ReportPerCall(state, counter);
}

void BM_HostSetsParameter(benchmark::State& state) {
  juce::AudioParameterFloat& parameter = *gBench->parameter;
  float v = 0.25f;
  const testsupport::AllocationCounter counter;
  for (auto _ : state) {
    parameter.setValueNotifyingHost(v);
    v = 0.75f - v + 0.25f;
  }
  ReportPerCall(state, counter);
}

void WithRange(benchmark::internal::Benchmark* b) {
  benchmarksupport::AddMinStatistic(b);
  b->ComputeStatistics("max", [](const std::vector<double>& v) {
    double m = v.empty() ? 0.0 : v[0];
    for (double x : v) m = (x > m) ? x : m;
    return m;
  });
}

BENCHMARK(BM_HostChange)->Apply(WithRange);
BENCHMARK(BM_HostChangePending)->Apply(WithRange);
BENCHMARK(BM_FrameworkTrigger)->Apply(WithRange);
BENCHMARK(BM_HostSetsParameter)->Apply(WithRange);

}  // namespace

int main(int argc, char** argv) {
  benchmarksupport::WithRepetitionsByDefault args(argc, argv, 15, 0.1);
  benchmark::Initialize(&args.Argc(), args.Argv());
  if (benchmark::ReportUnrecognizedArguments(args.Argc(), args.Argv())) return 1;

  juce::ScopedJuceInitialiser_GUI juce;
  auto bench = std::make_unique<Bench>();
  gBench = bench.get();

  // The benchmarks run on a thread of their own, the host's; this thread is the message thread.
  std::atomic<bool> done{false};
  std::thread host([&] {
    benchmarksupport::PeerRatioReporter reporter({{"BM_HostChange", "BM_FrameworkTrigger", 0.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    done = true;
  });
  while (!done) juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
  host.join();

  juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
  gBench = nullptr;
  bench.reset();
  return 0;
}
