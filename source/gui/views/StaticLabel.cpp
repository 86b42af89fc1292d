/*
 * Draws one line of text in the editor font and answers how wide that line is and where its
 * baseline lies, so that an owner can align other things with it.
 */
#include "gui/views/StaticLabel.h"

#include <cmath>

#include "gui/views/CustomLookAndFeel.h"

void StaticLabel::setText(const juce::String& text) {
  mText = text;
  repaint();
}

int StaticLabel::getTextWidth() const {
  // Rounded up so that a text 40.2 pixels wide reports 41 and still fits in bounds of that width.
  return int(std::ceil(CustomLookAndFeel::getCustomFont(kTextHeight).getStringWidthFloat(mText)));
}

float StaticLabel::getBaseline() const {
  const juce::Font font = CustomLookAndFeel::getCustomFont(kTextHeight);
  const float height = float(getHeight());
  // As the framework places one fitted line: at the top, at the bottom, or else centred.
  if (mStyle.justification.testFlags(juce::Justification::top)) return font.getAscent();
  if (mStyle.justification.testFlags(juce::Justification::bottom)) return height - font.getDescent();
  // A label 27 high with a font 17 high leaves 10 spare, so the line starts at y 5 and its
  // baseline lies at 5 plus the ascent.
  return (height - font.getHeight()) * 0.5f + font.getAscent();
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
