// CrossfadeSliderView: the control pane's crossfade between map A (-100) and map B (100): a panel
// with "Crossfade" and the share of each map ("A 25 %   B 75 %") in its header and one horizontal
// slider. It reports the user's moves and drags through its callbacks; values set from outside
// (setValue, setMapAvailability) are shown without being reported. The line shows each map's share
// in its colour at its own end (A's at the left). With only one map assigned the slider is disabled
// at that map's end; with none it is disabled, drawn in the slider background colour, and its
// header shows no value.
// Message thread only.
#ifndef GUI_VIEWS_CROSSFADESLIDERVIEW_H
#define GUI_VIEWS_CROSSFADESLIDERVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "gui/views/DescribedView.h"
#include "gui/views/SliderGesture.h"

class CrossfadeSliderView : public juce::Component, public DescribedView {
 public:
  CrossfadeSliderView();

  /** The user moved the slider to this value, -100 (all A) .. 100 (all B). */
  std::function<void(float)> onValueChange;
  /** The user's drag started (true) or ended (false). */
  std::function<void(bool)> onGestureChanged;

  double getValue() const { return slider.getValue(); }
  /** Shows value (-100..100) without calling onValueChange, and repaints. */
  void setValue(float value);
  /** Enables the slider only when both maps are assigned and sets it, without notification, to
   *  value then, to the one assigned map's end otherwise, or to -100 with no map (and then the
   *  header shows no value). Disabling it ends a drag in progress (gesture false). */
  void setMapAvailability(bool mapA, bool mapB, double value);

  /** The header's value text for the slider value v: "A %1.0f %%   B %1.0f %%", A = (100 - v) / 2
   *  and B = 100 - A (all A at -100). */
  static juce::String valueText(double v);

  void paint(juce::Graphics&) override;
  void resized() override;
  void describeFacts(ViewFacts& facts) const override;

 private:
  /** The header's value text: valueText of the slider's value, or nothing without a map. */
  juce::String shownValueText() const;

  juce::Slider slider;
  SliderGesture gesture;
  bool hasMap = true;  // a new view shows its value until told which maps there are

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CrossfadeSliderView)
};

#endif
