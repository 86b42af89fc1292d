/*
 * Tracks in one flag whether an end is still owed: a drag start sets it, and the first of release,
 * next press or disabling clears it.
 */
#include "gui/views/SliderGesture.h"

SliderGesture::SliderGesture(juce::Slider& sliderToFollow, std::function<void(bool)> reportGesture)
    : slider(sliderToFollow), report(std::move(reportGesture)) {
  slider.onDragStart = [this] {
    if (dragging) end();  // a drag the framework never ended
    dragging = true;
    report(true);
  };
  slider.onDragEnd = [this] {
    if (dragging) end();
  };
}

void SliderGesture::setSliderEnabled(bool enabled) {
  slider.setEnabled(enabled);
  if (!enabled && dragging) end();
}

// The flag falls first, so a callback that disables the slider cannot report a second end.
void SliderGesture::end() {
  dragging = false;
  report(false);
}
