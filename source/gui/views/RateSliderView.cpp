/*
 * Keeps the rate solely in the child slider, from which painting and the described facts read it.
 * A user's move passes through the slider's change handler, which repaints this panel and then
 * calls the owner; drag starts and ends reach the owner separately, through the gesture object.
 */
#include "gui/views/RateSliderView.h"

#include "gui/views/ControlPanel.h"
#include "gui/views/CustomLookAndFeel.h"

namespace {

constexpr char kTitle[] = "Rate";
constexpr char kValueFormat[] = "%1.2f x";
constexpr double kMin = -10.0;
constexpr double kMax = 10.0;
constexpr double kInterval = 0.001;
// A rate of 2.5 is a quarter of the way from 0 to 10 but sits halfway along that side, as 0.25 to
// the power 0.5 is 0.5.
constexpr double kSkew = 0.5;  // symmetric about 0: values near 0 get more travel

struct SnapPointSetting {
  double value;
  double distance;
};
// A drag to 0.85 lands on 1, while the narrow zone at 0 leaves slow rates such as 0.01 within
// reach.
constexpr SnapPointSetting kSnapPoints[] = {
    {-10.0, 0.0}, {-1.0, 0.2}, {0.0, 0.005}, {1.0, 0.2}, {10.0, 0.0},
};

}  // namespace

RateSliderView::RateSliderView()
    : gesture(slider, [this](bool started) {
        if (onGestureChanged) onGestureChanged(started);
      }) {
  slider.setSliderStyle(juce::Slider::LinearHorizontal);
  slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
  slider.setSkewFactor(kSkew, true);
  slider.setDoubleClickReturnValue(true, 0.0, juce::ModifierKeys::altModifier);
  slider.getProperties().set(CustomLookAndFeel::centreSliderProperty, true);
  slider.setRange(kMin, kMax, kInterval);
  for (const SnapPointSetting& p : kSnapPoints) slider.addSnapPoint(p.value, p.distance);
  // Off again, so that a double click does not reset the rate of a running trajectory.
  slider.setDoubleClickReturnValue(false, 1.0, juce::ModifierKeys::altModifier);

  slider.onValueChange = [this] {
    // The rate text is drawn by this panel, not by the slider, so the slider's own repaint would
    // leave it stale.
    repaint();
    if (onValueChange) onValueChange(float(slider.getValue()));
  };
  addAndMakeVisible(slider);
}

void RateSliderView::setValue(float rate) {
  slider.setValue(rate, juce::dontSendNotification);
  repaint();
}

juce::String RateSliderView::valueText(double rate) { return juce::String::formatted(kValueFormat, rate); }

void RateSliderView::paint(juce::Graphics& g) {
  ControlPanel::paint(g, getLocalBounds(), kTitle, valueText(slider.getValue()));
}

void RateSliderView::resized() {
  slider.setBounds(ControlPanel::sliderArea(getLocalBounds()));
}

void RateSliderView::describeFacts(ViewFacts& facts) const {
  facts.text("title", kTitle);
  facts.text("valueText", valueText(slider.getValue()));
}
