// The native audio procedure over algorithm contexts built here: the common channels copied, the
// surplus outputs silenced, nothing for an empty call, the bypass ignored, buffers shared both ways
// left as they are, and the channel counts taken from the fields the adapter wrote (still there
// once the adapter is gone), for every context of the range in order.
#include <algorithm>
#include <string>
#include <vector>

#include "AdapterTestSupport.h"
#include "aax/AlgorithmContext.h"

namespace {

using AAXClasses::AlgorithmContext;
using AAXClasses::JuceAAX_Processor;
using adaptertest::AdapterFixture;

constexpr int32_t kCapacity = 80;  // samples per buffer
constexpr float kUntouched = -7.0f;

float InputSample(int channel, int index) { return float(100 * channel + index + 1); }

/** One instance's context over buffers of its own: the given numbers of input and output
 *  buffers, inputs filled with InputSample, outputs with kUntouched. */
class TestContext {
 public:
  TestContext(int numInputBuffers, int numOutputBuffers, bool inPlace = false)
      : inputs(size_t(numInputBuffers), std::vector<float>(kCapacity)),
        outputs(size_t(numOutputBuffers), std::vector<float>(kCapacity, kUntouched)) {
    for (int k = 0; k < numInputBuffers; k++)
      for (int i = 0; i < kCapacity; i++) inputs[size_t(k)][size_t(i)] = InputSample(k, i);
    for (auto& buffer : outputs) outputPointers.push_back(buffer.data());
    if (inPlace) {
      // One set of buffers both ways; beyond the samples of a call they hold the mark as well.
      outputs = inputs;
      for (auto& buffer : outputs) std::fill(buffer.begin() + numSamples, buffer.end(), kUntouched);
      outputPointers.clear();
      for (auto& buffer : outputs) outputPointers.push_back(buffer.data());
      inputPointers = outputPointers;
    } else {
      for (auto& buffer : inputs) inputPointers.push_back(buffer.data());
    }
    context.inputChannels = inputPointers.data();
    context.outputChannels = outputPointers.data();
    context.bufferLength = &numSamples;
    context.bypass = &bypass;
    context.inputChannelCount = &inputCount;
    context.outputChannelCount = &outputCount;
  }

  /** What output channel k holds: "copy of K", "zero", "untouched", or "mixed" over the first
   *  numSamples samples; the rest must be untouched ("spilled" otherwise). */
  std::string Describe(int k, int32_t samples) const {
    const std::vector<float>& out = outputs[size_t(k)];
    for (int i = std::max(samples, 0); i < kCapacity; i++)
      if (out[size_t(i)] != kUntouched) return "spilled";
    if (samples <= 0) return "untouched";
    auto all = [&](auto predicate) {
      for (int i = 0; i < samples; i++)
        if (!predicate(i, out[size_t(i)])) return false;
      return true;
    };
    if (all([](int, float v) { return v == kUntouched; })) return "untouched";
    if (all([](int, float v) { return v == 0.0f; })) return "zero";
    for (int source = 0; source < int(inputs.size()); source++)
      if (all([&](int i, float v) { return v == InputSample(source, i); })) return "copy of " + std::to_string(source);
    return "mixed";
  }

  void Render() {
    void* const slot = &context;
    JuceAAX_Processor::algorithmProcessCallback(&slot, &slot + 1);
  }

  std::vector<std::vector<float>> inputs;
  std::vector<std::vector<float>> outputs;
  std::vector<float*> inputPointers;
  std::vector<float*> outputPointers;
  int32_t numSamples = 64;
  int32_t bypass = 0;
  int32_t inputCount = 0;
  int32_t outputCount = 0;
  AlgorithmContext context{};
};

TEST(PassThrough, CopiesTheCommonChannelsAndSilencesTheSurplusOutputs) {
  struct Case {
    const char* what;
    int inputs;
    int outputs;
    int32_t samples;
    int32_t bypass;
    bool inPlace;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"equal counts", 2, 2, 64, 0, false, {"copy of 0", "copy of 1"}},
      {"more outputs", 1, 3, 64, 0, false, {"copy of 0", "zero", "zero"}},
      {"more inputs", 3, 1, 64, 0, false, {"copy of 0"}},
      {"a whole buffer", 2, 2, kCapacity, 0, false, {"copy of 0", "copy of 1"}},
      {"one sample", 1, 2, 1, 0, false, {"copy of 0", "zero"}},
      {"no samples", 2, 3, 0, 0, false, {"untouched", "untouched", "untouched"}},
      {"a negative count", 2, 3, -1, 0, false, {"untouched", "untouched", "untouched"}},
      {"in place", 2, 2, 64, 0, true, {"copy of 0", "copy of 1"}},
      {"bypass on", 2, 2, 64, 1, false, {"copy of 0", "copy of 1"}},
      {"bypass off", 2, 2, 64, 0, false, {"copy of 0", "copy of 1"}},
      {"no outputs", 2, 0, 64, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestContext t(c.inputs, c.outputs, c.inPlace);
    t.numSamples = c.samples;
    t.bypass = c.bypass;
    t.inputCount = c.inputs;
    t.outputCount = c.outputs;
    t.Render();
    std::vector<std::string> described;
    for (int k = 0; k < c.outputs; k++) described.push_back(t.Describe(k, c.samples));
    EXPECT_EQ(described, c.expected);
    for (int k = 0; k < c.inputs && !c.inPlace; k++)
      EXPECT_EQ(t.inputs[size_t(k)][5], InputSample(k, 5)) << "inputs are only read";
  }
}

TEST(PassThrough, RendersEveryContextOfTheRangeAndNothingForAnEmptyOne) {
  TestContext mono(1, 1);
  TestContext wide(2, 4);
  mono.inputCount = mono.outputCount = 1;
  wide.inputCount = 2;
  wide.outputCount = 4;
  wide.numSamples = 16;
  void* const contexts[] = {&mono.context, &wide.context};
  JuceAAX_Processor::algorithmProcessCallback(contexts, contexts);
  EXPECT_EQ(mono.Describe(0, 64), "untouched") << "an empty range";
  JuceAAX_Processor::algorithmProcessCallback(std::begin(contexts), std::end(contexts));
  EXPECT_EQ(mono.Describe(0, 64), "copy of 0");
  EXPECT_EQ(wide.Describe(1, 16), "copy of 1");
  EXPECT_EQ(wide.Describe(3, 16), "zero");
}

using PassThroughWithAdapter = AdapterFixture;

TEST_F(PassThroughWithAdapter, TakesTheChannelCountsTheAdapterWroteAndNeedsNoAdapterToRun) {
  ASSERT_EQ(MakeAndInitialize(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo), AAX_SUCCESS);
  // Buffers for more channels than the instance has: the counts come from the fields only.
  TestContext t(4, 4);
  t.inputCount = t.outputCount = 99;
  ASSERT_EQ(adapter->ResetFieldData(AlgorithmContext::kInputChannelCount, &t.inputCount, sizeof(int32_t)), AAX_SUCCESS);
  ASSERT_EQ(adapter->ResetFieldData(AlgorithmContext::kOutputChannelCount, &t.outputCount, sizeof(int32_t)),
            AAX_SUCCESS);
  EXPECT_EQ(t.inputCount, 2);
  EXPECT_EQ(t.outputCount, 2);
  t.Render();
  EXPECT_EQ(t.Describe(1, 64), "copy of 1");
  EXPECT_EQ(t.Describe(2, 64), "untouched");

  // The procedure holds nothing of the adapter's: the same context renders once it is gone.
  Destroy();
  TestContext again(4, 4);
  again.inputCount = t.inputCount;
  again.outputCount = t.outputCount;
  again.Render();
  EXPECT_EQ(again.Describe(0, 64), "copy of 0");
  EXPECT_EQ(again.Describe(3, 64), "untouched");
}

}  // namespace
