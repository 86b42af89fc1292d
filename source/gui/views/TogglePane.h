// TogglePane: the look and layout shared by the single-channel page's two small switch panes
// (setlist controls, system controls): a black rounded pane with its title at the top left and two
// toggle buttons side by side below it, and the set-up of such a toggle button.
//
//   TogglePane::setUpToggle(mixSnapshotsButton, "Mix\nSnapshots");
//   void paint(juce::Graphics& g) override { TogglePane::paint(g, getLocalBounds(), "Setlist Controls"); }
//   void resized() override { TogglePane::layout(*this, mixSnapshotsButton, channelSnapshotsButton); }
//
// Message thread only; no state.
#ifndef GUI_VIEWS_TOGGLEPANE_H
#define GUI_VIEWS_TOGGLEPANE_H

#include <juce_gui_basics/juce_gui_basics.h>

struct TogglePane {
  /** Text, clicking toggles the state, the off colour controlBackground and the on colour mapA. */
  static void setUpToggle(juce::TextButton& button, const juce::String& text);
  /** The pane background over bounds and the title in its header band. */
  static void paint(juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title);
  /** Puts the two buttons side by side below the pane's header band, 8 pixels apart and in from
   *  the top and left; the first takes the pane's left half, less the gap. */
  static void layout(juce::Component& pane, juce::Component& first, juce::Component& second);
};

#endif
