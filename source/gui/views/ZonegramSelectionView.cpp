/*
 * Two stored strings are the view's whole state. setMapName replaces one and asks for a repaint,
 * paint works out every rectangle from the current size and draws the strings, and describeFacts
 * reports the same strings, so a description matches what is drawn.
 */
#include "gui/views/ZonegramSelectionView.h"

#include "gui/views/CustomLookAndFeel.h"
#include "gui/views/EditorStyle.h"
#include "util/ZorbelStringConversion.h"

namespace {
constexpr float kTextHeight = 17.0f;
constexpr int kTitleInset = 4;
constexpr int kHalfGap = 4;
constexpr int kNameInset = 14;
const juce::Colour kTitleColour(0xFF808080);
}  // namespace

const char* const ZonegramSelectionView::titleA = "Zonegram A";
const char* const ZonegramSelectionView::titleB = "Zonegram B";

void ZonegramSelectionView::setMapName(bool isA, juce::String name) {
  (isA ? mapAName : mapBName) = shownText(name);  // a name from the system, on one line
  repaint();
}

void ZonegramSelectionView::paint(juce::Graphics& g) {
  const auto& style = EditorStyle::get();
  g.setFont(CustomLookAndFeel::getCustomFont(kTextHeight));

  juce::Rectangle<int> body = getLocalBounds();
  // Both titles share this one rectangle and are kept apart only by their left and right
  // justification. A view lower than the header gives up its whole height here and leaves the
  // boxes empty rectangles.
  const juce::Rectangle<int> titles =
      body.removeFromTop(juce::jmin(body.getHeight(), style.headerHeight)).reduced(kTitleInset);
  g.setColour(kTitleColour);
  g.drawFittedText(titleA, titles, juce::Justification::topLeft, 1);
  g.drawFittedText(titleB, titles, juce::Justification::topRight, 1);

  // Integer halving leaves an odd pixel in the middle: at width 201 each side takes 100, loses 4
  // to the gap and becomes 96 wide, with 9 pixels between the boxes.
  const int half = getWidth() / 2;
  juce::Rectangle<int> leftBox = body.removeFromLeft(juce::jmin(body.getWidth(), half));
  juce::Rectangle<int> rightBox = body.removeFromRight(juce::jmin(body.getWidth(), half));
  leftBox.removeFromRight(juce::jmin(leftBox.getWidth(), kHalfGap));
  rightBox.removeFromLeft(juce::jmin(rightBox.getWidth(), kHalfGap));
  g.setColour(style.palette.controlBackground);
  g.fillRoundedRectangle(leftBox.toFloat(), style.cornerSize);
  g.fillRoundedRectangle(rightBox.toFloat(), style.cornerSize);

  g.setColour(style.palette.mapA);
  g.drawFittedText(mapAName, leftBox.reduced(kNameInset, 0), juce::Justification::centred, 1);
  g.setColour(style.palette.mapB);
  g.drawFittedText(mapBName, rightBox.reduced(kNameInset, 0), juce::Justification::centred, 1);
}

void ZonegramSelectionView::describeFacts(ViewFacts& facts) const {
  facts.text("mapAName", mapAName);
  facts.text("mapBName", mapBName);
}
