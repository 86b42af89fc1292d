// ControlPanel: the panel look shared by the control pane's small views (crossfade, spread, rate,
// trajectory transport): a header band of the style's header height with the title at its left
// and a value at its right, in grey at height 17, and below it a rounded body in the control
// background colour, on which the view puts its slider or buttons.
// Message thread only; no state.
#ifndef GUI_VIEWS_CONTROLPANEL_H
#define GUI_VIEWS_CONTROLPANEL_H

#include <juce_gui_basics/juce_gui_basics.h>

struct ControlPanel {
  /** The header band's height in a panel of this height (the style's header height at most). */
  static int headerHeight(int panelHeight);
  /** Where a panel's slider goes: below the header, 6 pixels in from the left and right. */
  static juce::Rectangle<int> sliderArea(juce::Rectangle<int> bounds);
  /** Paints header and body over bounds and returns the body (bounds below the header). */
  static juce::Rectangle<int> paint(juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title,
                                    const juce::String& value);
};

#endif
