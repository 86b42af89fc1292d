// RateSliderView: the control pane's trajectory rate, -10 .. 10 times: a panel with "Rate" and the
// rate ("1.00 x") in its header and a snapping slider that draws its track from the middle, gives
// values near 0 more travel, snaps to -1, 0 and 1 while dragged (and to the ends only exactly), and
// marks -10, -1, 0, 1 and 10. A double click does not reset it. It reports the user's moves and
// drags; setValue shows a rate without reporting it.
// Message thread only.
#ifndef GUI_VIEWS_RATESLIDERVIEW_H
#define GUI_VIEWS_RATESLIDERVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "gui/views/DescribedView.h"
#include "gui/views/SliderGesture.h"
#include "gui/views/SnappingSlider.h"

class RateSliderView : public juce::Component, public DescribedView {
 public:
  RateSliderView();

  /** The user moved the slider to this rate, -10..10. */
  std::function<void(float)> onValueChange;
  /** The user's drag started (true) or ended (false). */
  std::function<void(bool)> onGestureChanged;

  /** Shows the rate without calling onValueChange, and repaints. */
  void setValue(float rate);
  /** Enables or disables the slider; disabling it ends a drag in progress (gesture false). */
  void setSliderEnabled(bool enabled) { gesture.setSliderEnabled(enabled); }
  double getValue() const { return slider.getValue(); }

  /** The header's value text for the rate: "%1.2f x". */
  static juce::String valueText(double rate);

  void paint(juce::Graphics&) override;
  void resized() override;
  void describeFacts(ViewFacts& facts) const override;

 private:
  SnappingSlider slider;
  SliderGesture gesture;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RateSliderView)
};

#endif
