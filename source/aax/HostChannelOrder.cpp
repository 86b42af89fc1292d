/*
 * Builds the table that relates the host's channel order to the processor's buffer order. Position
 * in the result is the host's channel and the value there is the processor's channel, counted
 * across the enabled buses. Each bus's set is turned into a stem format, the format is looked up
 * in a fixed table of speaker orders, and each speaker is then located in the set. A bus the table
 * cannot describe keeps its own order.
 */
#include "aax/HostChannelOrder.h"

#include <initializer_list>

#include "aax/StemFormats.h"
#include "aax/sdk/AAX_StemFormat.h"

namespace AAXClasses {

namespace {

using juce::AudioChannelSet;
using Type = AudioChannelSet::ChannelType;

// The initializer list only refers to its elements; they last because the table that holds the
// entries is static.
struct HostOrder {
  int32_t stemFormat;
  std::initializer_list<Type> channels;
};

// The host lists the front channels from left to right, then the surrounds, then LFE, then the
// heights.
const HostOrder kHostOrders[] = {
    {AAX_eStemFormat_Mono, {AudioChannelSet::centre}},
    {AAX_eStemFormat_Stereo, {AudioChannelSet::left, AudioChannelSet::right}},
    {AAX_eStemFormat_LCR, {AudioChannelSet::left, AudioChannelSet::centre, AudioChannelSet::right}},
    {AAX_eStemFormat_LCRS,
     {AudioChannelSet::left, AudioChannelSet::centre, AudioChannelSet::right, AudioChannelSet::centreSurround}},
    {AAX_eStemFormat_Quad,
     {AudioChannelSet::left, AudioChannelSet::right, AudioChannelSet::leftSurround, AudioChannelSet::rightSurround}},
    {AAX_eStemFormat_5_0,
     {AudioChannelSet::left, AudioChannelSet::centre, AudioChannelSet::right, AudioChannelSet::leftSurround,
      AudioChannelSet::rightSurround}},
    {AAX_eStemFormat_5_1,
     {AudioChannelSet::left, AudioChannelSet::centre, AudioChannelSet::right, AudioChannelSet::leftSurround,
      AudioChannelSet::rightSurround, AudioChannelSet::LFE}},
    {AAX_eStemFormat_6_0,
     {AudioChannelSet::left, AudioChannelSet::centre, AudioChannelSet::right, AudioChannelSet::leftSurround,
      AudioChannelSet::centreSurround, AudioChannelSet::rightSurround}},
    {AAX_eStemFormat_6_1,
     {AudioChannelSet::left, AudioChannelSet::centre, AudioChannelSet::right, AudioChannelSet::leftSurround,
      AudioChannelSet::centreSurround, AudioChannelSet::rightSurround, AudioChannelSet::LFE}},
    {AAX_eStemFormat_7_0_SDDS,
     {AudioChannelSet::left, AudioChannelSet::leftCentre, AudioChannelSet::centre, AudioChannelSet::rightCentre,
      AudioChannelSet::right, AudioChannelSet::leftSurround, AudioChannelSet::rightSurround}},
    {AAX_eStemFormat_7_1_SDDS,
     {AudioChannelSet::left, AudioChannelSet::leftCentre, AudioChannelSet::centre, AudioChannelSet::rightCentre,
      AudioChannelSet::right, AudioChannelSet::leftSurround, AudioChannelSet::rightSurround, AudioChannelSet::LFE}},
    {AAX_eStemFormat_7_0_DTS,
     {AudioChannelSet::left, AudioChannelSet::centre, AudioChannelSet::right, AudioChannelSet::leftSurroundSide,
      AudioChannelSet::rightSurroundSide, AudioChannelSet::leftSurroundRear, AudioChannelSet::rightSurroundRear}},
    {AAX_eStemFormat_7_1_DTS,
     {AudioChannelSet::left, AudioChannelSet::centre, AudioChannelSet::right, AudioChannelSet::leftSurroundSide,
      AudioChannelSet::rightSurroundSide, AudioChannelSet::leftSurroundRear, AudioChannelSet::rightSurroundRear,
      AudioChannelSet::LFE}},
    {AAX_eStemFormat_7_0_2,
     {AudioChannelSet::left, AudioChannelSet::centre, AudioChannelSet::right, AudioChannelSet::leftSurroundSide,
      AudioChannelSet::rightSurroundSide, AudioChannelSet::leftSurroundRear, AudioChannelSet::rightSurroundRear,
      AudioChannelSet::topSideLeft, AudioChannelSet::topSideRight}},
    {AAX_eStemFormat_7_1_2,
     {AudioChannelSet::left, AudioChannelSet::centre, AudioChannelSet::right, AudioChannelSet::leftSurroundSide,
      AudioChannelSet::rightSurroundSide, AudioChannelSet::leftSurroundRear, AudioChannelSet::rightSurroundRear,
      AudioChannelSet::LFE, AudioChannelSet::topSideLeft, AudioChannelSet::topSideRight}},
};

/** Appends the positions of one bus's channels, offset by the channels of the buses before it. */
void appendBusMap(const AudioChannelSet& set, int offset, juce::Array<int>& map) {
  // A format the table does not list gives an empty order, which fails the size test below for a
  // set that has channels.
  const juce::Array<Type> order = hostChannelOrder(getFormatForAudioChannelSet(set, false));
  bool reorder = !set.isDiscreteLayout() && (order.size() == set.size());
  // Every speaker must be found before the order is used: a missing one has index -1, which would
  // put a wrong channel into the map.
  for (int k = 0; reorder && (k < order.size()); k++) reorder = (set.getChannelIndexForType(order[k]) >= 0);
  // For 5.1 at offset 0 the host's L C R Ls Rs LFE meets the set's L R C LFE Ls Rs, so 0, 2, 1, 4,
  // 5, 3 is added. Without reordering, k maps to offset + k.
  for (int k = 0; k < set.size(); k++) map.add(offset + (reorder ? set.getChannelIndexForType(order[k]) : k));
}

}  // namespace

juce::Array<Type> hostChannelOrder(int32_t stemFormat) {
  juce::Array<Type> order;
  // The scan does not stop at a match, so a format must stand in the table only once; a second
  // entry would append its speakers too.
  for (const HostOrder& entry : kHostOrders)
    if (entry.stemFormat == stemFormat)
      for (const Type type : entry.channels) order.add(type);
  return order;
}

juce::Array<int> channelMapForBuses(const juce::AudioProcessor& processor, bool isInput) {
  juce::Array<int> map;
  int offset = 0;
  for (int bus = 0; bus < processor.getBusCount(isInput); bus++) {
    const juce::AudioProcessor::Bus* b = processor.getBus(isInput, bus);
    // A disabled bus adds no entries and leaves the offset alone, so the next enabled bus follows
    // directly.
    if ((b == nullptr) || !b->isEnabled()) continue;
    const AudioChannelSet set = b->getCurrentLayout();
    appendBusMap(set, offset, map);
    // Advances by the bus's full channel count: after a 5.1 main bus, a mono side chain maps to
    // channel 6.
    offset += set.size();
  }
  return map;
}

}  // namespace AAXClasses
