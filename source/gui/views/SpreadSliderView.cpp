/*
 * Holds the spread as a slider position and converts at the edges: percentAt serves the owner's
 * callback and the header text, and setValue goes the other way. The two must stay inverses, or a
 * spread set from outside would show as another number.
 */
#include "gui/views/SpreadSliderView.h"

#include <cmath>

#include "gui/views/ControlPanel.h"

namespace {

constexpr char kTitle[] = "Spread";
constexpr char kValueFormat[] = "%1.1f %%";
constexpr double kInterval = 0.00001;
constexpr double kBase = 101.0;  // position p shows kBase^p - 1 percent

}  // namespace

SpreadSliderView::SpreadSliderView()
    : gesture(slider, [this](bool started) {
        if (onGestureChanged) onGestureChanged(started);
      }) {
  slider.setSliderStyle(juce::Slider::LinearHorizontal);
  slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
  slider.setRange(0.0, 1.0, kInterval);
  slider.onValueChange = [this] {
    repaint();
    if (onValueChange) onValueChange(float(percentAt(slider.getValue())));
  };
  addAndMakeVisible(slider);
}

void SpreadSliderView::setValue(float percent) {
  // The added 1 keeps a spread of 0 away from the logarithm of 0: 0 percent gives position 0, and
  // 100 gives log 101 / log 101 = 1.
  slider.setValue(std::log10(percent + 1.0f) / std::log10(float(kBase)), juce::dontSendNotification);
  repaint();
}

// Half the travel gives the square root of 101 minus 1, about 9 percent.
double SpreadSliderView::percentAt(double position) { return std::pow(kBase, position) - 1.0; }

juce::String SpreadSliderView::valueText(double position) {
  return juce::String::formatted(kValueFormat, percentAt(position));
}

void SpreadSliderView::paint(juce::Graphics& g) {
  ControlPanel::paint(g, getLocalBounds(), kTitle, valueText(slider.getValue()));
}

void SpreadSliderView::resized() {
  slider.setBounds(ControlPanel::sliderArea(getLocalBounds()));
}

void SpreadSliderView::describeFacts(ViewFacts& facts) const {
  facts.text("title", kTitle);
  facts.text("valueText", valueText(slider.getValue()));
}
