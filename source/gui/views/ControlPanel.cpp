/*
 * Splits a panel into header and body by one shared height rule, so the slider area a view lays
 * out starts at the same height as the painted body.
 */
#include "gui/views/ControlPanel.h"

#include "gui/views/CustomLookAndFeel.h"
#include "gui/views/EditorStyle.h"

namespace {
constexpr float kTextHeight = 17.0f;
constexpr int kHeaderTextInset = 4;
constexpr int kSliderInset = 6;
const juce::Colour kHeaderTextColour(0xFF808080);
}  // namespace

int ControlPanel::headerHeight(int panelHeight) { return juce::jmin(panelHeight, EditorStyle::get().headerHeight); }

juce::Rectangle<int> ControlPanel::sliderArea(juce::Rectangle<int> bounds) {
  const int h = headerHeight(bounds.getHeight());
  // Width and height stop at 0 in tiny panels: a width of 100 leaves 100 - 12 = 88, and 12 or less
  // leaves 0.
  return {bounds.getX() + kSliderInset, bounds.getY() + h, juce::jmax(0, bounds.getWidth() - 2 * kSliderInset),
          juce::jmax(0, bounds.getHeight() - h)};
}

juce::Rectangle<int> ControlPanel::paint(juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title,
                                         const juce::String& value) {
  const auto& style = EditorStyle::get();
  g.setFont(CustomLookAndFeel::getCustomFont(kTextHeight));
  // removeFromTop also cuts the header off bounds, which is a local copy, so from here on bounds
  // is the body that is filled and returned.
  const juce::Rectangle<int> header = bounds.removeFromTop(headerHeight(bounds.getHeight()));
  const juce::Rectangle<int> textArea = header.reduced(kHeaderTextInset);
  g.setColour(kHeaderTextColour);
  g.drawFittedText(title, textArea, juce::Justification::topLeft, 1);
  g.drawFittedText(value, textArea, juce::Justification::topRight, 1);
  g.setColour(style.palette.controlBackground);
  g.fillRoundedRectangle(bounds.toFloat(), style.cornerSize);
  return bounds;
}
