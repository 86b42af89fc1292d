// ListScrollBar: a vertical scroll bar drawn plainly enough to tell at a glance that a list holds
// more than it shows: a track as wide as the bar, rounded at the top and square at the bottom
// (where it meets the strip below the rows), and on it a rounded thumb of the same width, in the
// bar's track and thumb colours (juce::ScrollBar::trackColourId and thumbColourId). It lies in the
// list's right margin; both keep off the bar's rightmost pixel column, the list's own outline.
// The framework's scroll bar does all the scrolling (its range, dragging the thumb, clicks on the
// track); this class only draws it, and says where the thumb is.
//
//   ListScrollBar bar;
//   bar.setColour(juce::ScrollBar::thumbColourId, palette.sliderTrack);
//   bar.setRangeLimits(0.0, 8.0);        // eight rows
//   bar.setCurrentRange(0.0, 5.0);       // five of them shown
//
// Message thread only.
#ifndef GUI_VIEWS_LISTSCROLLBAR_H
#define GUI_VIEWS_LISTSCROLLBAR_H

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/views/DescribedView.h"

class ListScrollBar : public juce::ScrollBar, public DescribedView {
 public:
  ListScrollBar();

  /** The thumb in the bar's coordinates: the bar's whole width, its length the shown share of the
   *  range (at least the look and feel's least thumb length), placed along the track as the
   *  framework places the thumb it drags. Empty when the bar is too short to have a thumb. */
  juce::Rectangle<int> getThumbBounds() const;

  void paint(juce::Graphics&) override;
  void describeFacts(ViewFacts& facts) const override;

 private:
  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ListScrollBar)
};

#endif
