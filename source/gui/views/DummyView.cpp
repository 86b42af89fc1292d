/*
 * Draws a rounded panel and its text in the shared style; text is a plain public member, so
 * whoever changes it must also ask for a repaint.
 */
#include "gui/views/DummyView.h"

#include "gui/views/CustomLookAndFeel.h"
#include "gui/views/EditorStyle.h"

namespace {
constexpr float kTextHeight = 17.0f;
}

void DummyView::paint(juce::Graphics& g) {
  const auto& style = EditorStyle::get();
  g.setColour(style.palette.controlBackground);
  g.fillRoundedRectangle(getLocalBounds().toFloat(), style.cornerSize);
  g.setColour(style.palette.text);
  g.setFont(CustomLookAndFeel::getCustomFont(kTextHeight));
  g.drawFittedText(text, getLocalBounds(), juce::Justification::centred, 1, 0.0f);
}
