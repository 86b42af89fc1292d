// The host's channel orders and the channel maps they give a processor's buses.
#include <gtest/gtest.h>

#include "aax/HostChannelOrder.h"
#include "aax/StemFormats.h"
#include "aax/sdk/AAX_StemFormat.h"
#include "support/plugin/BareAudioProcessor.h"

namespace {

using juce::AudioChannelSet;
using namespace AAXClasses;

/** A processor with the given buses, taking any layout. */
using BusesOnly = testsupport::BareAudioProcessor;

// The list of codes drives the check, and channelSetFromStemFormat supplies the set that each
// order must agree with. This proves size and membership but not sequence, so a wrong order of the
// right channels passes here and is caught by the exact maps in the next test.
TEST(HostChannelOrder, EveryNamedFormatOrdersTheChannelsOfItsSetAndAmbisonicsHaveNone) {
  for (const int32_t code : kStemFormatList) {
    SCOPED_TRACE(testing::Message() << std::hex << code);
    const AudioChannelSet set = channelSetFromStemFormat(code, false);
    const juce::Array<AudioChannelSet::ChannelType> order = hostChannelOrder(code);
    // getAmbisonicOrder gives -1 for a set that is not ambisonic, so zero or more picks out the
    // ambisonic formats, for which an empty order is the expected answer.
    if (set.getAmbisonicOrder() >= 0) {
      EXPECT_TRUE(order.isEmpty());
      continue;
    }
    // With the sizes equal, the loop below cannot pass merely because the order is empty or cut
    // short.
    ASSERT_EQ(order.size(), set.size());
    for (const auto type : order) EXPECT_GE(set.getChannelIndexForType(type), 0);
  }
  EXPECT_TRUE(hostChannelOrder(AAX_eStemFormat_Empty).isEmpty());
}

TEST(HostChannelOrder, MapsListEachBusInTheHostsOrderAfterTheChannelsOfTheBusesBefore) {
  struct Case {
    const char* what;
    AudioChannelSet main;
    AudioChannelSet second;  // disabled: no second bus
    juce::Array<int> inputMap;
  };
  // An entry's place is the host's channel and its value is the processor's. JUCE keeps 5.1 as L R
  // C LFE Ls Rs, so the host's L C R Ls Rs LFE reads 0, 2, 1, 4, 5, 3. With a side chain, the mono
  // channel follows the three of LCR and gets index 3.
  const Case cases[] = {
      {"stereo", AudioChannelSet::stereo(), AudioChannelSet::disabled(), {0, 1}},
      {"5.1: L C R Ls Rs LFE", AudioChannelSet::create5point1(), AudioChannelSet::disabled(), {0, 2, 1, 4, 5, 3}},
      {"7.0 DTS", AudioChannelSet::create7point0(), AudioChannelSet::disabled(), {0, 2, 1, 3, 4, 5, 6}},
      {"LCR", AudioChannelSet::createLCR(), AudioChannelSet::disabled(), {0, 2, 1}},
      {"ambisonics keep the framework's order",
       AudioChannelSet::ambisonic(1),
       AudioChannelSet::disabled(),
       {0, 1, 2, 3}},
      {"a mono side chain after LCR", AudioChannelSet::createLCR(), AudioChannelSet::mono(), {0, 2, 1, 3}},
      {"discrete channels", AudioChannelSet::discreteChannels(3), AudioChannelSet::disabled(), {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BusesOnly::BusesProperties buses;
    buses = buses.withInput("Input", c.main, true).withOutput("Output", c.main, true);
    if (!c.second.isDisabled()) buses = buses.withInput("Side", c.second, true);
    const BusesOnly processor(buses);
    EXPECT_EQ(channelMapForBuses(processor, true), c.inputMap);
    // The second bus is added to the inputs alone, so LCR with a mono side chain gives four input
    // entries but three output entries.
    EXPECT_EQ(channelMapForBuses(processor, false).size(), c.main.size());
  }
  // A disabled bus has no channels in the map.
  BusesOnly::BusesProperties buses;
  // The side chain is declared but switched off, so the map must stop after the stereo pair and
  // not run on to a third entry.
  buses = buses.withInput("Input", AudioChannelSet::stereo(), true).withInput("Side", AudioChannelSet::mono(), false);
  EXPECT_EQ(channelMapForBuses(BusesOnly(buses), true), (juce::Array<int>{0, 1}));
}

}  // namespace
