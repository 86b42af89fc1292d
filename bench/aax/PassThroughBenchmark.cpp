// The native pass-through procedure beside memcpy, over algorithm contexts of 1 to 16 channels
// and 32 to 1024 samples, equal input and output counts:
//
//   BM_PassThrough/C/N   the procedure over one context of C channels and N samples
//   BM_Memcpy/C/N        memcpy of the same channels between the same buffers: the copy's limit
//
// Each context's channel counts were written by an adapter of the channel count's stem format
// through its field reset, and the adapter was destroyed before anything runs: the procedure
// touches nothing but its context. A run that allocates (counting allocator) fails.
//
// Goal: each BM_PassThrough median within 1.2x of its BM_Memcpy median. Where the copy itself is
// only a few nanoseconds (one or two channels of 32 or 128 samples) the procedure's fixed cost per
// context shows above it: the call and the host's indirection (the context's fields point to the
// sample count and the channel counts) take about 3 ns that a bare memcpy does not pay.
#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostController.h"
#include "aax/AAX_Processor.h"
#include "support/plugin/BareAudioProcessor.h"
#include "aax/AlgorithmContext.h"
#include "aax/sdk/AAX_StemFormat.h"
#include "support/CountingAllocator.h"
#include "support/PeerRatioReporter.h"

namespace {

using AAXClasses::AlgorithmContext;
using AAXClasses::JuceAAX_Processor;

constexpr int kMaxSamples = 1024;
/** Channel counts and the stem formats that have them. */
const std::pair<int, int32_t> kChannelFormats[] = {{1, AAX_eStemFormat_Mono},
                                                   {2, AAX_eStemFormat_Stereo},
                                                   {8, AAX_eStemFormat_7_1_DTS},
                                                   {16, AAX_eStemFormat_Ambi_3_ACN}};
const int kSampleCounts[] = {32, 128, 1024};

/** A processor that takes any layout whose output equals its input: enough for the adapter to be
 *  prepared for every stem format here. */
class BenchProcessor : public testsupport::BareAudioProcessor {
 public:
  BenchProcessor()
      : BareAudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)) {}
  bool isBusesLayoutSupported(const BusesLayout& layouts) const override {
    return layouts.getMainInputChannelSet() == layouts.getMainOutputChannelSet();
  }
};

/** One instance's context and its buffers, as a host keeps them. */
struct BenchContext {
  explicit BenchContext(int channels)
      : inputs(size_t(channels), std::vector<float>(kMaxSamples, 0.5f)),
        outputs(size_t(channels), std::vector<float>(kMaxSamples, 0.0f)) {
    for (auto& b : inputs) inputPointers.push_back(b.data());
    for (auto& b : outputs) outputPointers.push_back(b.data());
    context.inputChannels = inputPointers.data();
    context.outputChannels = outputPointers.data();
    context.bufferLength = &numSamples;
    context.bypass = &bypass;
    context.inputChannelCount = &inputCount;
    context.outputChannelCount = &outputCount;
  }

  std::vector<std::vector<float>> inputs;
  std::vector<std::vector<float>> outputs;
  std::vector<float*> inputPointers;
  std::vector<float*> outputPointers;
  int32_t numSamples = 0;
  int32_t bypass = 0;
  int32_t inputCount = 0;
  int32_t outputCount = 0;
  AlgorithmContext context{};
};

std::map<int, std::unique_ptr<BenchContext>> gContexts;
bool gSetUp = false;

/** The contexts, their counts written by adapters that are gone again. */
bool SetUpContexts() {
  const juce::ScopedJuceInitialiser_GUI framework;
  for (const auto& [channels, format] : kChannelFormats) {
    auto bench = std::make_unique<BenchContext>(channels);
    aaxhost::HostController controller;
    controller.SetStemFormats(format, format);
    std::unique_ptr<JuceAAX_Processor> adapter(static_cast<JuceAAX_Processor*>(JuceAAX_Processor::Create()));
    if ((adapter == nullptr) || (adapter->Initialize(&controller) != AAX_SUCCESS)) return false;
    adapter->ResetFieldData(AlgorithmContext::kInputChannelCount, &bench->inputCount, sizeof(int32_t));
    adapter->ResetFieldData(AlgorithmContext::kOutputChannelCount, &bench->outputCount, sizeof(int32_t));
    adapter->Uninitialize();
    adapter.reset();
    if ((bench->inputCount != channels) || (bench->outputCount != channels)) return false;
    gContexts[channels] = std::move(bench);
  }
  return true;
}

void BM_PassThrough(benchmark::State& state) {
  if (!gSetUp) return state.SkipWithError("the contexts could not be set up");
  BenchContext& bench = *gContexts.at(int(state.range(0)));
  bench.numSamples = int32_t(state.range(1));
  void* const slot = &bench.context;
  testsupport::AllocationCounter allocations;
  for (auto _ : state) {
    JuceAAX_Processor::algorithmProcessCallback(&slot, &slot + 1);
    benchmark::ClobberMemory();
  }
  const auto allocated = allocations.Allocations();
  state.counters["allocations"] = double(allocated);
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1) * int64_t(sizeof(float)));
  if (allocated != 0) state.SkipWithError("the procedure allocated");
}

void BM_Memcpy(benchmark::State& state) {
  if (!gSetUp) return state.SkipWithError("the contexts could not be set up");
  BenchContext& bench = *gContexts.at(int(state.range(0)));
  const int channels = int(state.range(0));
  const size_t bytes = size_t(state.range(1)) * sizeof(float);
  for (auto _ : state) {
    for (int k = 0; k < channels; k++)
      std::memcpy(bench.context.outputChannels[k], bench.context.inputChannels[k], bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1) * int64_t(sizeof(float)));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const auto& channelFormat : kChannelFormats)
    for (const int samples : kSampleCounts) b->Args({channelFormat.first, samples});
}

BENCHMARK(BM_PassThrough)->Apply(Sizes);
BENCHMARK(BM_Memcpy)->Apply(Sizes);

}  // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new BenchProcessor(); }

int main(int argc, char** argv) {
  gSetUp = SetUpContexts();
  if (!gSetUp) std::fprintf(stderr, "the adapters did not set the contexts up\n");
  benchmarksupport::WithRepetitionsByDefault args(argc, argv, 15, 0.05);
  benchmark::Initialize(&args.Argc(), args.Argv());
  if (benchmark::ReportUnrecognizedArguments(args.Argc(), args.Argv())) return 1;
  std::vector<benchmarksupport::PeerRatio> ratios;
  for (const auto& channelFormat : kChannelFormats)
    for (const int samples : kSampleCounts) {
      const std::string size = std::to_string(channelFormat.first) + "/" + std::to_string(samples);
      ratios.push_back({"BM_PassThrough/" + size, "BM_Memcpy/" + size, 1.2});
    }
  benchmarksupport::PeerRatioReporter reporter(ratios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
