// SliderGesture: reports a slider's drags as gestures, exactly one end (false) for each start
// (true), and ends a drag in progress when the slider is disabled in the middle of it. The
// framework itself ignores the release of a disabled slider and ends that drag only at the next
// press, so without this the owner would hold the drag's touch until the user next pressed it.
//
//   SliderGesture gesture{slider, [this](bool started) { if (onGestureChanged) onGestureChanged(started); }};
//   gesture.setSliderEnabled(false);  // instead of slider.setEnabled(false)
//
// Message thread only.
#ifndef GUI_VIEWS_SLIDERGESTURE_H
#define GUI_VIEWS_SLIDERGESTURE_H

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SliderGesture {
 public:
  /** Takes over slider's onDragStart and onDragEnd. */
  SliderGesture(juce::Slider& slider, std::function<void(bool)> report);

  /** Enables or disables the slider; disabling it ends a drag in progress. */
  void setSliderEnabled(bool enabled);
  bool isDragging() const { return dragging; }

 private:
  void end();

  juce::Slider& slider;
  std::function<void(bool)> report;
  bool dragging = false;
};

#endif
