/*
 * Feeds both the snapping of drags and the drawing of marks from one list of points, on top of the
 * framework's own slider behaviour and painting. Adding a point requests no repaint, so points
 * belong in the set-up, before the slider is shown.
 */
#include "gui/views/SnappingSlider.h"

#include <cmath>

#include "gui/views/CustomLookAndFeel.h"
#include "gui/views/EditorStyle.h"

namespace {

constexpr float kTextHeight = 17.0f;
constexpr float kMarkTextHeight = 12.0f;
constexpr float kMarginY = 4.0f;
constexpr float kMarkHeightLoss = 7.0f;  // taken off half the height for the mark
constexpr float kMaxGap = 14.0f;         // between the mark and its label
constexpr float kLabelHeight = 6.0f;
constexpr float kLabelWidth = 100.0f;
constexpr char kMarkFormat[] = "%1.1f";

}  // namespace

// A negative distance would make an empty interval: -0.2 around 1 would ask for a value of at
// least 1.2 and at most 0.8.
void SnappingSlider::addSnapPoint(double value, double distance) { snapPoints.push_back({value, std::abs(distance)}); }

double SnappingSlider::snapValue(double attemptedValue, DragMode dragMode) {
  if (dragMode == notDragging) return attemptedValue;
  for (const SnapPoint& p : snapPoints)
    if (p.value - p.distance <= attemptedValue && attemptedValue <= p.value + p.distance) return p.value;
  return attemptedValue;
}

void SnappingSlider::paint(juce::Graphics& g) {
  g.setFont(CustomLookAndFeel::getCustomFont(kTextHeight));
  juce::Slider::paint(g);

  const float h = juce::jmax(float(getHeight()) - 2.0f * kMarginY, 0.0f);
  const float y = kMarginY;
  g.setColour(EditorStyle::get().palette.text);
  if (snapPoints.empty()) return;

  // At a component height of 22 or less, half the usable height minus 7 falls to 0 and the mark
  // has no length.
  const float markHeight = juce::jmin(h, juce::jmax(0.0f, h * 0.5f - kMarkHeightLoss));
  const float gap = juce::jmin(h - markHeight, kMaxGap);
  // Centres the label in the space left below the mark and gap. At height 50, h is 42 and mark and
  // gap take 14 each; 42 - 14 - 14 - 6 leaves 8, so the label starts at 4 + 14 + 14 + 4 = 36.
  const int labelTop = int(std::nearbyint(y + markHeight + gap + (h - markHeight - gap - kLabelHeight) * 0.5f));
  for (const SnapPoint& p : snapPoints) {
    const float x = float(getPositionOfValue(p.value));
    g.drawRect(juce::Rectangle<float>(x, y, 1.0f, markHeight), 1.0f);
    g.setFont(kMarkTextHeight);
    // Half of 99 rather than of 100 centres the label on the middle of the one-pixel mark.
    const int labelLeft = int(std::nearbyint(x - (kLabelWidth - 1.0f) * 0.5f));
    g.drawFittedText(juce::String::formatted(kMarkFormat, p.value),
                     juce::Rectangle<int>(labelLeft, labelTop, int(kLabelWidth), int(kLabelHeight)),
                     juce::Justification::centred, 1);
  }
}

void SnappingSlider::describeFacts(ViewFacts& facts) const {
  juce::String points;
  for (const SnapPoint& p : snapPoints) {
    if (points.isNotEmpty()) points << ";";
    points << ViewFacts::formatNumber(p.value) << ":" << ViewFacts::formatNumber(p.distance);
  }
  facts.word("snapPoints", points);
  facts.flag("centreStart", getProperties().contains(CustomLookAndFeel::centreSliderProperty));
}
