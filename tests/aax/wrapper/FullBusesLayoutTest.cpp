// The full-layout rule over three processors: the plug-in's own shape (one input and one output
// bus, main output equal to main input), one with an optional mono side-chain input, and one with
// further outputs that follow the main output or stay off.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "aax/FullBusesLayout.h"
#include "support/plugin/BareAudioProcessor.h"

namespace {

using juce::AudioChannelSet;
using juce::AudioProcessor;
using BusesLayout = AudioProcessor::BusesLayout;

using TestProcessor = testsupport::BareAudioProcessor;

/** The plug-in's shape: main output equal to main input. */
class PassThrough : public TestProcessor {
 public:
  PassThrough()
      : TestProcessor(BusesProperties()
                          .withInput("Input", AudioChannelSet::stereo(), true)
                          .withOutput("Output", AudioChannelSet::stereo(), true)) {}
  bool isBusesLayoutSupported(const BusesLayout& layout) const override {
    // Compares the channel sets themselves, so any set is accepted, mono or 5.1 as well as the
    // stereo default, as long as both sides have the same one.
    return layout.getMainInputChannelSet() == layout.getMainOutputChannelSet();
  }
};

/** A mono side chain that may also be off. */
class WithSideChain : public TestProcessor {
 public:
  WithSideChain()
      : TestProcessor(BusesProperties()
                          .withInput("Input", AudioChannelSet::stereo(), true)
                          .withInput("Sidechain", AudioChannelSet::mono(), true)
                          .withOutput("Output", AudioChannelSet::stereo(), true)) {}
  bool isBusesLayoutSupported(const BusesLayout& layout) const override {
    // Input bus 1 is the side chain; bus 0 is the main input.
    const AudioChannelSet side = layout.getChannelSet(true, 1);
    return (layout.getMainInputChannelSet() == layout.getMainOutputChannelSet()) &&
           ((side == AudioChannelSet::mono()) || side.isDisabled());
  }
};

/** Three outputs; the further ones like the main output or off. */
class WithMoreOutputs : public TestProcessor {
 public:
  WithMoreOutputs()
      : TestProcessor(BusesProperties()
                          .withInput("Input", AudioChannelSet::stereo(), true)
                          .withOutput("Output", AudioChannelSet::stereo(), true)
                          .withOutput("Aux 1", AudioChannelSet::stereo(), true)
                          .withOutput("Aux 2", AudioChannelSet::stereo(), true)) {}
  bool isBusesLayoutSupported(const BusesLayout& layout) const override {
    if (layout.getMainInputChannelSet() != layout.getMainOutputChannelSet()) return false;
    // Starts at 1 because bus 0 is the main output, already compared above. Each further bus is
    // judged by itself, so one may be on while another is off.
    for (int i = 1; i < layout.outputBuses.size(); i++)
      if (!layout.outputBuses[i].isDisabled() && (layout.outputBuses[i] != layout.getMainOutputChannelSet()))
        return false;
    return true;
  }
};

// One request and its expected answer. Both lists stay empty when no layout is to be found, as
// Check then returns before reading them; otherwise they name every bus in order, the main one
// first.
struct LayoutCase {
  const char* name;
  AudioChannelSet mainInput;
  AudioChannelSet mainOutput;
  bool found;
  std::vector<AudioChannelSet> inputs;   // the layout found
  std::vector<AudioChannelSet> outputs;
};

// A fatal assertion leaves only this function, so a failed case does not keep the caller from
// checking the next. The sizes are asserted before the loops because these index the found layout
// by the expected lists.
void Check(const AudioProcessor& processor, const LayoutCase& c) {
  SCOPED_TRACE(c.name);
  BusesLayout layout;
  ASSERT_EQ(AAXClasses::fullBusesLayoutFromMainLayout(processor, c.mainInput, c.mainOutput, layout), c.found);
  if (!c.found) return;
  ASSERT_EQ(layout.inputBuses.size(), static_cast<int>(c.inputs.size()));
  ASSERT_EQ(layout.outputBuses.size(), static_cast<int>(c.outputs.size()));
  for (size_t i = 0; i < c.inputs.size(); i++) EXPECT_EQ(layout.inputBuses[static_cast<int>(i)], c.inputs[i]) << "input " << i;
  for (size_t i = 0; i < c.outputs.size(); i++) EXPECT_EQ(layout.outputBuses[static_cast<int>(i)], c.outputs[i]) << "output " << i;
}

// The processor starts out with stereo on both sides, so the mono and 5.1 rows show that the
// layout is built from the requested sets and not taken from the current one. The two unequal rows
// have no other bus that could make them acceptable.
TEST(FullBusesLayout, ThePlugInsShapeFindsALayoutExactlyForEqualMainSets) {
  PassThrough processor;
  const AudioChannelSet mono = AudioChannelSet::mono();
  const AudioChannelSet stereo = AudioChannelSet::stereo();
  const AudioChannelSet surround = AudioChannelSet::create5point1();
  const LayoutCase cases[] = {
      {"mono in, stereo out", mono, stereo, false, {}, {}},
      {"stereo in, mono out", stereo, mono, false, {}, {}},
      {"stereo in, stereo out", stereo, stereo, true, {stereo}, {stereo}},
      {"mono in, mono out", mono, mono, true, {mono}, {mono}},
      {"5.1 in, 5.1 out", surround, surround, true, {surround}, {surround}},
  };
  for (const LayoutCase& c : cases) Check(processor, c);
}

TEST(FullBusesLayout, AMonoSideChainAndFurtherOutputsJoinWhereTheProcessorTakesThem) {
  const AudioChannelSet stereo = AudioChannelSet::stereo();
  WithSideChain sideChain;
  // Only the main sets are asked for. The processor would also take the side chain switched off,
  // yet the expected layout has it on, as mono beside stereo mains.
  Check(sideChain, {"side chain", stereo, stereo, true, {stereo, AudioChannelSet::mono()}, {stereo}});
  // The side chain's freedom does not help when the mains differ: no setting of it makes the
  // processor accept stereo in and mono out.
  Check(sideChain, {"side chain, unequal mains", stereo, AudioChannelSet::mono(), false, {}, {}});
  WithMoreOutputs moreOutputs;
  // Both further outputs are expected on and stereo like the main output, although the processor
  // would accept them switched off too.
  Check(moreOutputs, {"three outputs", stereo, stereo, true, {stereo}, {stereo, stereo, stereo}});
}

}  // namespace
