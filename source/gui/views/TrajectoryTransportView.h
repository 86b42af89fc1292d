// TrajectoryTransportView: the control pane's panel for the selected channel's trajectory: its
// name, a play/pause button and a stop button. A click on play/pause reports play while the button
// shows the play icon and pause while it shows pause; the click itself changes no icon, the owner
// does that with setPlaying once it has acted. Nothing set from outside is reported.
//
//   transport.onPlay = [this] { transport.setPlaying(true); send(Play); };
//
// Message thread only.
#ifndef GUI_VIEWS_TRAJECTORYTRANSPORTVIEW_H
#define GUI_VIEWS_TRAJECTORYTRANSPORTVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "gui/views/DescribedView.h"
#include "gui/views/IconButton.h"

class TrajectoryTransportView : public juce::Component, public DescribedView {
 public:
  TrajectoryTransportView();

  std::function<void()> onPlay;
  std::function<void()> onPause;
  std::function<void()> onStop;

  /** The play/pause button shows pause while playing and play otherwise; repaints. */
  void setPlaying(bool playing);
  /** Shows or hides both buttons (the owner shows them while a trajectory is assigned). */
  void setButtonsVisible(bool visible);
  /** Stores the name shown at the right of the body (as outside text is shown: shownText) and repaints. */
  void setTrajectoryName(const juce::String& name);
  const juce::String& getTrajectoryName() const { return trajectoryName; }

  void paint(juce::Graphics&) override;
  void resized() override;
  void describeFacts(ViewFacts& facts) const override;

 private:
  IconButton playPauseButton;
  IconButton stopButton;
  juce::String trajectoryName;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TrajectoryTransportView)
};

#endif
