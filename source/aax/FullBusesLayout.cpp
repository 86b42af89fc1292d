#include "aax/FullBusesLayout.h"

#include <algorithm>

namespace AAXClasses {

namespace {

using juce::AudioChannelSet;
using juce::AudioProcessor;
using BusesLayout = AudioProcessor::BusesLayout;

constexpr int kMaxMainLikeOutputs = 16;  // outputs that may follow the main output's set

/** Whether the bus takes the set in the layout (the framework's query, which may move the layout
 *  to the nearest one the processor accepts). */
bool busSupports(const AudioProcessor& processor, bool isInput, int index, const AudioChannelSet& set,
                 BusesLayout& layout) {
  const AudioProcessor::Bus* bus = processor.getBus(isInput, index);
  return (bus != nullptr) && bus->isLayoutSupported(set, &layout);
}

/** Both main buses take their sets in the layout, and the layout keeps them. */
bool mainSetsHold(const AudioProcessor& processor, const AudioChannelSet& mainInput,
                  const AudioChannelSet& mainOutput, BusesLayout& layout) {
  const int numIns = processor.getBusCount(true);
  const int numOuts = processor.getBusCount(false);
  if ((numIns > 0) && !busSupports(processor, true, 0, mainInput, layout)) return false;
  if ((numOuts > 0) && !busSupports(processor, false, 0, mainOutput, layout)) return false;
  if ((numIns > 0) && (layout.inputBuses.getReference(0) != mainInput)) return false;
  if ((numOuts > 0) && (layout.outputBuses.getReference(0) != mainOutput)) return false;
  return true;
}

/** The side-chain test: the second input mono or disabled, the further inputs disabled, the main
 *  sets still held. */
bool sideChainInputsHold(const AudioProcessor& processor, const AudioChannelSet& mainInput,
                         const AudioChannelSet& mainOutput, BusesLayout& layout) {
  const int numIns = processor.getBusCount(true);
  bool ok = busSupports(processor, true, 1, AudioChannelSet::mono(), layout) ||
            busSupports(processor, true, 1, AudioChannelSet::disabled(), layout);
  for (int i = 2; ok && (i < numIns); i++) ok = busSupports(processor, true, i, AudioChannelSet::disabled(), layout);
  if (!ok || !mainSetsHold(processor, mainInput, mainOutput, layout)) return false;
  const AudioChannelSet& second = layout.inputBuses.getReference(1);
  if ((second != AudioChannelSet::mono()) && (second != AudioChannelSet::disabled())) return false;
  for (int i = 2; i < numIns; i++)
    if (layout.inputBuses.getReference(i) != AudioChannelSet::disabled()) return false;
  return true;
}

}  // namespace

bool fullBusesLayoutFromMainLayout(const AudioProcessor& processor, const AudioChannelSet& mainInput,
                                   const AudioChannelSet& mainOutput, BusesLayout& outLayout) {
  const int numIns = processor.getBusCount(true);
  const int numOuts = processor.getBusCount(false);

  // 1. Every bus at its default set.
  BusesLayout layout;
  for (int i = 0; i < numIns; i++) layout.inputBuses.add(processor.getBus(true, i)->getDefaultLayout());
  for (int i = 0; i < numOuts; i++) layout.outputBuses.add(processor.getBus(false, i)->getDefaultLayout());
  processor.checkBusesLayoutSupported(layout);

  // 2. The main buses take the host's sets.
  if ((numIns > 0) && !busSupports(processor, true, 0, mainInput, layout)) return false;
  if ((numOuts > 0) && !busSupports(processor, false, 0, mainOutput, layout)) return false;
  if ((numIns > 0) && (layout.inputBuses.getReference(0) != mainInput)) return false;

  // 3. The main buses alone.
  bool found = false;
  BusesLayout mainOnly = layout;
  for (int i = 1; i < numIns; i++) mainOnly.inputBuses.getReference(i) = AudioChannelSet::disabled();
  for (int i = 1; i < numOuts; i++) mainOnly.outputBuses.getReference(i) = AudioChannelSet::disabled();
  if (processor.checkBusesLayoutSupported(mainOnly)) {
    outLayout = mainOnly;
    found = true;
  }

  // 4. A mono side-chain input, where there is a second input bus.
  if (numIns > 1) {
    if (!sideChainInputsHold(processor, mainInput, mainOutput, layout)) return found;
    if (layout.inputBuses.getReference(1) == AudioChannelSet::mono()) {
      BusesLayout withSideChain = layout;
      for (int i = 1; i < numOuts; i++) withSideChain.outputBuses.getReference(i) = AudioChannelSet::disabled();
      if (processor.checkBusesLayoutSupported(withSideChain)) {
        outLayout = withSideChain;
        found = true;
      }
    }
  }

  // 5. Additional outputs like the main output.
  if (numOuts > 1) {
    const int limit = std::min(kMaxMainLikeOutputs, numOuts);
    BusesLayout allOutputs = layout;
    for (int i = 0; i < numOuts; i++)
      allOutputs.outputBuses.getReference(i) = (i < limit) ? mainOutput : AudioChannelSet::disabled();
    if (processor.checkBusesLayoutSupported(allOutputs)) {
      outLayout = allOutputs;
      found = true;
    } else {
      bool ok = true;
      for (int i = 0; ok && (i < limit); i++) ok = !layout.outputBuses.getReference(i).isDisabled();
      for (int i = limit; ok && (i < numOuts); i++)
        ok = busSupports(processor, false, i, AudioChannelSet::disabled(), layout) &&
             layout.outputBuses.getReference(i).isDisabled();
      if (ok) ok = (numIns > 1) ? sideChainInputsHold(processor, mainInput, mainOutput, layout)
                                : mainSetsHold(processor, mainInput, mainOutput, layout);
      if (ok) {
        outLayout = layout;
        found = true;
      }
    }
  }

  return found;
}

}  // namespace AAXClasses
