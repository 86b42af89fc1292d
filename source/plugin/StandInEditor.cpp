/*
 * Sets its size once, at construction, and fills the whole window with opaque dark grey.
 */
#include "plugin/StandInEditor.h"

namespace {

const juce::Colour kBackground(0xff202020);

}  // namespace

StandInEditor::StandInEditor(juce::AudioProcessor& processor) : juce::AudioProcessorEditor(processor) {
  setSize(kWidth, kHeight);
}

void StandInEditor::paint(juce::Graphics& g) { g.fillAll(kBackground); }
