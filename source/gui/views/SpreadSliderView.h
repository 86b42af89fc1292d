// SpreadSliderView: the control pane's spread of the channel, 0 .. 100 percent: a panel with
// "Spread" and the percentage in its header and one horizontal slider whose position is
// logarithmic in the spread (position p shows 101^p - 1 percent), so small spreads get most of the
// travel. It reports the user's moves (in percent) and drags; setValue shows a spread without
// reporting it.
// Message thread only.
#ifndef GUI_VIEWS_SPREADSLIDERVIEW_H
#define GUI_VIEWS_SPREADSLIDERVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "gui/views/DescribedView.h"
#include "gui/views/SliderGesture.h"

class SpreadSliderView : public juce::Component, public DescribedView {
 public:
  SpreadSliderView();

  /** The user moved the slider to this spread, 0..100 percent. */
  std::function<void(float)> onValueChange;
  /** The user's drag started (true) or ended (false). */
  std::function<void(bool)> onGestureChanged;

  /** Shows the spread (percent) without calling onValueChange, and repaints. */
  void setValue(float percent);
  /** Enables or disables the slider; disabling it ends a drag in progress (gesture false). */
  void setSliderEnabled(bool enabled) { gesture.setSliderEnabled(enabled); }
  /** The slider position, 0..1. */
  double getPosition() const { return slider.getValue(); }

  /** The spread in percent at slider position p (0..1). */
  static double percentAt(double position);
  /** The header's value text for the slider position p: "%1.1f %%" of the spread. */
  static juce::String valueText(double position);

  void paint(juce::Graphics&) override;
  void resized() override;
  void describeFacts(ViewFacts& facts) const override;

 private:
  juce::Slider slider;
  SliderGesture gesture;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SpreadSliderView)
};

#endif
