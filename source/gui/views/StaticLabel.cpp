#include "gui/views/StaticLabel.h"

#include <cmath>

#include "gui/views/CustomLookAndFeel.h"

namespace {
constexpr float kTextHeight = 17.0f;
}

void StaticLabel::setText(const juce::String& text) {
  mText = text;
  repaint();
}

int StaticLabel::getTextWidth() const {
  return int(std::ceil(CustomLookAndFeel::getCustomFont(kTextHeight).getStringWidthFloat(mText)));
}

void StaticLabel::paint(juce::Graphics& g) {
  g.setFont(CustomLookAndFeel::getCustomFont(kTextHeight));
  g.setColour(mStyle.colour);
  g.drawFittedText(mText, getLocalBounds(), mStyle.justification, 1, 0.0f);
}

void StaticLabel::describeFacts(ViewFacts& facts) const {
  facts.text("text", mText);
  facts.colour("colour", mStyle.colour);
}
