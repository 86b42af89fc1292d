/*
 * Draws a round button whose icon is built as a path in a fixed design box and then scaled into
 * the disc. paintButton() takes the disc from getDiscBounds(), the room for the icon from
 * iconArea() and the outline from iconPath(), so the hit margin moves disc and icon together.
 * Changing the icon or margin repaints, while the colour setters only store their value.
 */
#include "gui/views/IconButton.h"

#include "gui/views/EditorStyle.h"

namespace {

constexpr float kDesignSize = 20.0f;
constexpr float kCloseStrokeWidth = 3.0f;
constexpr float kInsetPerWidth = 0.3f;
constexpr float kDownBrightening = 0.2f;
constexpr float kPlayNudge = 1.0f;  // a right-pointing triangle looks off centre without it

}  // namespace

const char* const IconButton::componentName = "TransportButton";

IconButton::IconButton()
    : juce::Button(componentName),
      circleColour(EditorStyle::get().palette.background),
      iconColour(EditorStyle::get().palette.foreground) {}

void IconButton::setIcon(Icon newIcon) {
  icon = newIcon;
  repaint();
}

void IconButton::setHitMargin(int pixels) {
  // A negative margin would make the disc larger than the button, so it counts as 0.
  hitMargin = juce::jmax(0, pixels);
  repaint();
}

juce::Rectangle<int> IconButton::getDiscBounds() const { return getLocalBounds().reduced(hitMargin); }

juce::Path IconButton::iconPath(Icon icon) {
  const float s = kDesignSize;
  juce::Path p;
  switch (icon) {
    case Icon::Play:
      p.addTriangle(0.0f, 0.0f, s, s * 0.5f, 0.0f, s);
      break;
    case Icon::Stop:
      p.addRectangle(0.0f, 0.0f, 4.0f, s);
      p.addTriangle(4.0f, s * 0.5f, s, 0.0f, s, s);
      break;
    case Icon::Pause:
      p.addRectangle(0.0f, 0.0f, 6.0f, s);
      p.addRectangle(12.0f, 0.0f, 6.0f, s);
      break;
    case Icon::Close: {
      juce::Path lines;
      // The segments have no thickness and enclose nothing to fill; stroking them 3 units wide
      // turns them into an outline. That outline spills slightly over the design box, which the
      // later scaling to fit absorbs.
      lines.addLineSegment({0.0f, 0.0f, s, s}, 0.0f);
      lines.addLineSegment({0.0f, s, s, 0.0f}, 0.0f);
      juce::PathStrokeType(kCloseStrokeWidth).createStrokedPath(p, lines);
      break;
    }
  }
  return p;
}

juce::Rectangle<float> IconButton::iconArea(int w, int h) {
  // The width sets the inset on all four sides: 30 x 30 gives an inset of 9 and an area of 12 x
  // 12. A button much wider than high ends with a height of 0, not a negative one.
  const float d = kInsetPerWidth * float(w);
  return {d, d, juce::jmax(0.0f, float(w) - 2.0f * d), juce::jmax(0.0f, float(h) - 2.0f * d)};
}

const char* IconButton::iconName(Icon icon) {
  switch (icon) {
    case Icon::Play:
      return "Play";
    case Icon::Stop:
      return "Stop";
    case Icon::Pause:
      return "Pause";
    case Icon::Close:
      return "Close";
  }
  return "";
}

void IconButton::paintButton(juce::Graphics& g, bool, bool shouldDrawButtonAsDown) {
  g.setColour(circleColour.brighter(shouldDrawButtonAsDown ? kDownBrightening : 0.0f));
  const juce::Rectangle<int> disc = getDiscBounds();
  g.fillEllipse(disc.toFloat());

  g.setColour(iconColour);
  juce::Path path = iconPath(icon);
  // iconArea() measures from the disc's own corner, so the disc's position is added to reach
  // button coordinates.
  const juce::Rectangle<float> area = iconArea(disc.getWidth(), disc.getHeight()) + disc.getPosition().toFloat();
  path.applyTransform(path.getTransformToScaleToFit(area, true, juce::Justification::centred));
  // Applied after the scaling, so the shift is one unit of the button's coordinates at every icon
  // size.
  if (icon == Icon::Play) path.applyTransform(juce::AffineTransform::translation(kPlayNudge, 0.0f));
  g.fillPath(path);
}

void IconButton::describeFacts(ViewFacts& facts) const {
  facts.word("icon", iconName(icon));
  facts.colour("circleColour", circleColour);
  facts.colour("iconColour", iconColour);
  if (hitMargin > 0) facts.rectangle("disc", getDiscBounds());
}
