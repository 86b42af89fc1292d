/*
 * Binds two toggle buttons to the parameter store, with TogglePane supplying their look, painting
 * and layout. A click passes the button's state to the store, and the store's listener callbacks
 * put its state back on the buttons.
 */
#include "gui/views/SystemControlsPaneView.h"

#include "gui/views/TogglePane.h"

namespace {
constexpr char kSystemSnapshots[] = "System\nSnapshots";
constexpr char kMixLevel[] = "Mix\nLevel";
}  // namespace

const char* const SystemControlsPaneView::title = "System Controls";

SystemControlsPaneView::SystemControlsPaneView(PluginParametersBase& parametersToUse) : parameters(parametersToUse) {
  TogglePane::setUpToggle(systemSnapshotsButton, kSystemSnapshots);
  // JUCE flips the toggle state before it calls onClick, so the state read here is already the new
  // one.
  systemSnapshotsButton.onClick = [this] {
    parameters.setSystemSnapshotsEnabled(systemSnapshotsButton.getToggleState());
  };
  addAndMakeVisible(systemSnapshotsButton);

  TogglePane::setUpToggle(mixLevelButton, kMixLevel);
  mixLevelButton.onClick = [this] { parameters.setMixLevelEnabled(mixLevelButton.getToggleState()); };
  addAndMakeVisible(mixLevelButton);

  // Comes last because the store reports its current switches during this call, and the callbacks
  // write to both buttons.
  listenerRemover = parameters.addListener(this, true);
}

void SystemControlsPaneView::systemSnapshotsEnabledChanged(bool enabled) {
  // A notifying call would run onClick and write the value straight back to the store.
  systemSnapshotsButton.setToggleState(enabled, juce::dontSendNotification);
}

void SystemControlsPaneView::mixLevelEnabledChanged(bool enabled) {
  mixLevelButton.setToggleState(enabled, juce::dontSendNotification);
}

void SystemControlsPaneView::paint(juce::Graphics& g) { TogglePane::paint(g, getLocalBounds(), title); }

void SystemControlsPaneView::resized() { TogglePane::layout(*this, systemSnapshotsButton, mixLevelButton); }

void SystemControlsPaneView::describeFacts(ViewFacts& facts) const { facts.text("title", title); }
