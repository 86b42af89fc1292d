/*
 * Draws a flat text button clipped to a rounded shape and reports its corners and colours as view
 * facts. Painting and describeFacts both read mStyle, except that the corner radius and font
 * height come from elsewhere, so a changed style shows at the next repaint.
 */
#include "gui/views/CustomTextButton.h"

#include "gui/views/CustomLookAndFeel.h"
#include "gui/views/EditorStyle.h"

#include <utility>

namespace {
constexpr float kTextHeight = 17.0f;
}

// Copies the editor's palette into the new style, so each button can then change its colours on
// its own.
CustomTextButton::Style::Style()
    : textColour(EditorStyle::get().palette.text),
      backgroundColour(EditorStyle::get().palette.controlBackground),
      backgroundColourDown(EditorStyle::get().palette.controlBackgroundDown),
      cornerSize(EditorStyle::get().cornerSize) {}

void CustomTextButton::setRoundedCorners(bool topLeft, bool topRight, bool bottomRight, bool bottomLeft) {
  // The braces fill Corners in declaration order, clockwise from the top left; reordering its
  // members would round the wrong corners.
  mStyle.roundedCorners = {topLeft, topRight, bottomRight, bottomLeft};
  repaint();
}

void CustomTextButton::setText(const juce::String& text) {
  setButtonText(text);
  repaint();
}

void CustomTextButton::paintButton(juce::Graphics& g, bool, bool shouldDrawButtonAsDown) {
  g.setFont(CustomLookAndFeel::getCustomFont(kTextHeight));

  const float radius = EditorStyle::get().cornerSize;
  const auto& corners = mStyle.roundedCorners;
  // The shape is the button's own, not the area being repainted: a repaint of part of the button
  // must not round the corners of that part.
  const juce::Rectangle<float> area = getLocalBounds().toFloat();
  juce::Path shape;
  // The framework takes bottom left before bottom right, unlike Corners, hence the swapped order.
  shape.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), radius, radius,
                            corners.topLeft, corners.topRight, corners.bottomLeft, corners.bottomRight);
  // The clip must come before the fill, since fillAll paints the whole clip region.
  g.reduceClipRegion(shape);

  g.fillAll(shouldDrawButtonAsDown ? mStyle.backgroundColourDown : mStyle.backgroundColour);
  g.setColour(mStyle.textColour);
  g.drawFittedText(getButtonText(), getLocalBounds(), mStyle.justification, 1, 0.0f);
}

void CustomTextButton::describeFacts(ViewFacts& facts) const {
  const auto& c = mStyle.roundedCorners;
  juce::String corners;
  // Names are joined clockwise: top left and bottom left give "TL+BL".
  for (auto [on, name] : {std::pair<bool, const char*>{c.topLeft, "TL"}, {c.topRight, "TR"},
                          {c.bottomRight, "BR"}, {c.bottomLeft, "BL"}})
    if (on) corners << (corners.isEmpty() ? "" : "+") << name;
  facts.word("roundedCorners", corners.isEmpty() ? "none" : corners);
  facts.colour("textColour", mStyle.textColour);
  facts.colour("backgroundColour", mStyle.backgroundColour);
  facts.colour("backgroundColourDown", mStyle.backgroundColourDown);
}
