/*
 * Gives a pane with two toggle buttons its colours, header and layout through static functions
 * that keep nothing between calls. A pane calls setUpToggle once per button, then paint and layout
 * from its own paint and resized. Both of those take the header height from EditorStyle, so they
 * must keep using the same value for the title to stay above the buttons.
 */
#include "gui/views/TogglePane.h"

#include "gui/views/CustomLookAndFeel.h"
#include "gui/views/EditorStyle.h"

namespace {
constexpr float kTextHeight = 17.0f;
constexpr int kInset = 8;
}  // namespace

void TogglePane::setUpToggle(juce::TextButton& button, const juce::String& text) {
  const auto& palette = EditorStyle::get().palette;
  button.setButtonText(text);
  button.setClickingTogglesState(true);
  button.setColour(juce::TextButton::buttonColourId, palette.controlBackground);
  button.setColour(juce::TextButton::buttonOnColourId, palette.mapA);
}

void TogglePane::paint(juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title) {
  const auto& style = EditorStyle::get();
  g.setFont(CustomLookAndFeel::getCustomFont(kTextHeight));
  g.setColour(style.palette.paneBackground);
  // Filled before removeFromTop below, which cuts the header off bounds and would leave the
  // background without it.
  g.fillRoundedRectangle(bounds.toFloat(), style.cornerSize);
  const juce::Rectangle<int> header = bounds.removeFromTop(juce::jmin(bounds.getHeight(), style.headerHeight));
  g.setColour(style.palette.text);
  g.drawFittedText(title, header.reduced(kInset), juce::Justification::topLeft, 1);
}

void TogglePane::layout(juce::Component& pane, juce::Component& first, juce::Component& second) {
  // Only the top and left edges are trimmed here; each button then gives up 8 pixels at its right
  // and bottom, which makes the gaps between and around them.
  const juce::Rectangle<int> b = pane.getLocalBounds();
  // With a pane of 200 by 100 and a header height of 30, inner ends up at x 8, y 38, 192 by 62.
  // The first button gets 100 of that width and shrinks to 92 by 54; the second starts at x 108
  // and shrinks to 84 by 54. That leaves 8 pixels between them, at the right and at the bottom.
  juce::Rectangle<int> inner(b.getX() + kInset, b.getY() + kInset, juce::jmax(0, b.getWidth() - kInset),
                             juce::jmax(0, b.getHeight() - kInset));
  inner.removeFromTop(juce::jmin(inner.getHeight(), EditorStyle::get().headerHeight));
  const juce::Rectangle<int> left = inner.removeFromLeft(juce::jmin(inner.getWidth(), pane.proportionOfWidth(0.5f)));
  auto shrunk = [](juce::Rectangle<int> r) {
    return r.withSize(juce::jmax(0, r.getWidth() - kInset), juce::jmax(0, r.getHeight() - kInset));
  };
  first.setBounds(shrunk(left));
  second.setBounds(shrunk(inner));
}
