/*
 * Shows a trajectory's name beside play/pause and stop buttons and turns clicks into the owner's
 * callbacks. The icon on the play/pause button is the one record of whether it is playing:
 * setPlaying writes it and the click handler reads it. A click therefore keeps reporting the same
 * action until the owner calls setPlaying. ControlPanel supplies the frame and the header height
 * that the layout starts from.
 */
#include "gui/views/TrajectoryTransportView.h"

#include "gui/views/ControlPanel.h"
#include "gui/views/EditorStyle.h"
#include "util/ZorbelStringConversion.h"

namespace {

constexpr char kTitle[] = "Trajectory";
constexpr float kNameHeight = 16.0f;
constexpr int kNameInset = 10;
constexpr int kButtonInset = 6;
constexpr int kButtonGap = 6;

}  // namespace

TrajectoryTransportView::TrajectoryTransportView() {
  playPauseButton.setIcon(IconButton::Icon::Play);
  stopButton.setIcon(IconButton::Icon::Stop);
  playPauseButton.onClick = [this] {
    // Decides by the icon alone; a callback the owner has not set is skipped.
    if (playPauseButton.getIcon() == IconButton::Icon::Play) {
      if (onPlay) onPlay();
    } else if (onPause) {
      onPause();
    }
  };
  stopButton.onClick = [this] {
    if (onStop) onStop();
  };
  addAndMakeVisible(playPauseButton);
  addAndMakeVisible(stopButton);
}

void TrajectoryTransportView::setPlaying(bool playing) {
  playPauseButton.setIcon(playing ? IconButton::Icon::Pause : IconButton::Icon::Play);
  repaint();
}

void TrajectoryTransportView::setButtonsVisible(bool visible) {
  // Layout ignores visibility, so hidden buttons keep their bounds and need no new layout when
  // shown again.
  playPauseButton.setVisible(visible);
  stopButton.setVisible(visible);
}

void TrajectoryTransportView::setTrajectoryName(const juce::String& name) {
  trajectoryName = shownText(name);  // a name from the system, on one line
  repaint();
}

void TrajectoryTransportView::paint(juce::Graphics& g) {
  const juce::Rectangle<int> body = ControlPanel::paint(g, getLocalBounds(), kTitle, {});
  g.setColour(EditorStyle::get().palette.valueText);
  g.setFont(kNameHeight);
  g.drawFittedText(trajectoryName, body.reduced(kNameInset), juce::Justification::right, 1);
}

void TrajectoryTransportView::resized() {
  const int h = ControlPanel::headerHeight(getHeight());
  // In a view of 200 by 60 with a header of 20, the area is 188 by 28 at x 6, y 26. Play/pause
  // then covers x 6 to 34 and stop x 40 to 68.
  juce::Rectangle<int> area(kButtonInset, h + kButtonInset, juce::jmax(0, getWidth() - 2 * kButtonInset),
                            juce::jmax(0, getHeight() - h - 2 * kButtonInset));
  // The shorter side keeps the buttons square. When the width runs out the stop button gets the
  // rest: an area 40 wide and 28 high leaves it 6 pixels.
  const int side = juce::jmin(area.getHeight(), area.getWidth());
  playPauseButton.setBounds(area.removeFromLeft(side).withHeight(side));
  area.removeFromLeft(juce::jmin(kButtonGap, area.getWidth()));
  stopButton.setBounds(area.removeFromLeft(side).withHeight(side));
}

void TrajectoryTransportView::describeFacts(ViewFacts& facts) const {
  facts.text("title", kTitle);
  facts.text("trajectoryName", trajectoryName);
}
