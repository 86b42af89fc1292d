#include "gui/views/CrossfadeSliderView.h"

#include "gui/views/ControlPanel.h"
#include "gui/views/CustomLookAndFeel.h"
#include "gui/views/EditorStyle.h"

namespace {

constexpr char kTitle[] = "Crossfade";
constexpr char kValueFormat[] = "A %1.0f %%   B %1.0f %%";
constexpr double kMin = -100.0;
constexpr double kMax = 100.0;

}  // namespace

CrossfadeSliderView::CrossfadeSliderView()
    : gesture(slider, [this](bool started) {
        if (onGestureChanged) onGestureChanged(started);
      }) {
  slider.setSliderStyle(juce::Slider::LinearHorizontal);
  slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
  slider.setRange(kMin, kMax, 0.0);
  slider.setColour(juce::Slider::thumbColourId, EditorStyle::get().palette.mapA);
  // Map A's share is drawn from A's end (the left, -100) in A's colour, map B's from B's end in
  // B's colour, each as long as its share: so the line reads as the header does.
  slider.getProperties().set(CustomLookAndFeel::maximumEndSliderProperty, true);
  slider.onValueChange = [this] {
    repaint();
    if (onValueChange) onValueChange(float(slider.getValue()));
  };
  addAndMakeVisible(slider);
}

void CrossfadeSliderView::setValue(float value) {
  slider.setValue(value, juce::dontSendNotification);
  repaint();
}

void CrossfadeSliderView::setMapAvailability(bool mapA, bool mapB, double value) {
  const auto& palette = EditorStyle::get().palette;
  const bool any = mapA || mapB;
  hasMap = any;
  gesture.setSliderEnabled(mapA && mapB);
  slider.setValue((mapA && mapB) ? value : (mapB ? kMax : kMin), juce::dontSendNotification);
  slider.setColour(juce::Slider::trackColourId, any ? palette.mapB : palette.sliderBackground);
  slider.setColour(juce::Slider::backgroundColourId, any ? palette.mapA : palette.sliderBackground);
  repaint();
}

juce::String CrossfadeSliderView::valueText(double v) {
  // The share of map A grows towards the slider's A end (-100), as the rim and the slider's own
  // colours show it.
  const double a = (100.0 - v) * 0.5;
  return juce::String::formatted(kValueFormat, a, 100.0 - a);
}

juce::String CrossfadeSliderView::shownValueText() const {
  // Without a map there are no shares to show: the header shows nothing, as the map names do.
  return hasMap ? valueText(slider.getValue()) : juce::String();
}

void CrossfadeSliderView::paint(juce::Graphics& g) {
  ControlPanel::paint(g, getLocalBounds(), kTitle, shownValueText());
}

void CrossfadeSliderView::resized() {
  slider.setBounds(ControlPanel::sliderArea(getLocalBounds()));
}

void CrossfadeSliderView::describeFacts(ViewFacts& facts) const {
  facts.text("title", kTitle);
  facts.text("valueText", shownValueText());
  facts.colour("trackColour", slider.findColour(juce::Slider::trackColourId));
  facts.colour("backgroundColour", slider.findColour(juce::Slider::backgroundColourId));
}
