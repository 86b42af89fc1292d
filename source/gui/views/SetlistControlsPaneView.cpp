#include "gui/views/SetlistControlsPaneView.h"

#include "gui/views/TogglePane.h"

namespace {
constexpr char kMixSnapshots[] = "Mix\nSnapshots";
constexpr char kChannelSnapshots[] = "Channel\nSnapshots";
}  // namespace

const char* const SetlistControlsPaneView::title = "Setlist Controls";

SetlistControlsPaneView::SetlistControlsPaneView(PluginParametersBase& parametersToUse) : parameters(parametersToUse) {
  TogglePane::setUpToggle(mixSnapshotsButton, kMixSnapshots);
  // Called by the framework for every change of the button's state or toggle state.
  mixSnapshotsButton.onStateChange = [this] { channelSnapshotsButton.setEnabled(mixSnapshotsButton.getToggleState()); };
  mixSnapshotsButton.onClick = [this] { parameters.setMixSnapshotsEnabled(mixSnapshotsButton.getToggleState()); };
  addAndMakeVisible(mixSnapshotsButton);

  TogglePane::setUpToggle(channelSnapshotsButton, kChannelSnapshots);
  channelSnapshotsButton.setEnabled(false);
  channelSnapshotsButton.onClick = [this] {
    parameters.setChannelSnapshotsEnabled(channelSnapshotsButton.getToggleState());
  };
  addAndMakeVisible(channelSnapshotsButton);
  channelSnapshotsButton.setEnabled(mixSnapshotsButton.getToggleState());

  listenerRemover = parameters.addListener(this, true);
}

void SetlistControlsPaneView::mixSnapshotsEnabledChanged(bool enabled) {
  // With notification: the click handler writes the value the store already holds (a no-op) and
  // the state handler brings the channel button's enablement in line.
  mixSnapshotsButton.setToggleState(enabled, juce::sendNotification);
}

void SetlistControlsPaneView::channelSnapshotsEnabledChanged(bool enabled) {
  channelSnapshotsButton.setToggleState(enabled, juce::dontSendNotification);
}

void SetlistControlsPaneView::paint(juce::Graphics& g) { TogglePane::paint(g, getLocalBounds(), title); }

void SetlistControlsPaneView::resized() { TogglePane::layout(*this, mixSnapshotsButton, channelSnapshotsButton); }

void SetlistControlsPaneView::describeFacts(ViewFacts& facts) const { facts.text("title", title); }
