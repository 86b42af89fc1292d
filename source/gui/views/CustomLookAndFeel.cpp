/*
 * Paints the editor's buttons, combo boxes and linear sliders and picks the label font, through
 * overrides the framework calls when such a component is drawn. One typeface, built from embedded
 * font data, sits in a process-wide singleton from which both the constructor and the drawing code
 * take it. The constructor sets the shared colours and installs the object as default look.
 * Drawing then mixes colours looked up on the component, which a view can override, with palette
 * entries read straight from EditorStyle, which it can't.
 */
#include "gui/views/CustomLookAndFeel.h"

#include "gui/views/EditorResources.h"
#include "gui/views/EditorStyle.h"

namespace {

constexpr float kTextHeight = 17.0f;
constexpr float kTextButtonFitHeight = 14.0f;
constexpr float kThumbDiameter = 22.0f;
constexpr float kThumbLineWidth = 1.8f;
constexpr float kThumbShadowOpacity = 0.15f;
constexpr float kChevronWidth = 2.0f;

/** Holds the editor typeface for the process. It goes with the framework's other singletons when
 *  the framework shuts down (as the library unloads), not later among the static destructors,
 *  when the font machinery it leans on may already be gone. */
class EditorTypeface : private juce::DeletedAtShutdown {
 public:
  EditorTypeface()
      : typeface(juce::Typeface::createSystemTypefaceFor(EditorResources::editorFont_otf,
                                                         EditorResources::editorFont_otfSize)) {}
  // Resets the singleton's static pointer, which would otherwise still point at the deleted
  // object.
  ~EditorTypeface() override { clearSingletonInstance(); }

  const juce::Typeface::Ptr typeface;

  // With false, a call to getInstance after the shutdown deletion makes a new instance instead of
  // returning null, so an editor opened later in the same process still gets its typeface.
  JUCE_DECLARE_SINGLETON(EditorTypeface, false)
};

JUCE_IMPLEMENT_SINGLETON(EditorTypeface)

}  // namespace

const juce::Identifier CustomLookAndFeel::centreSliderProperty("CustomLookAndFeel_CenterSlider");
const juce::Identifier CustomLookAndFeel::maximumEndSliderProperty("CustomLookAndFeel_MaximumEndSlider");

CustomLookAndFeel::CustomLookAndFeel() {
  setDefaultSansSerifTypeface(getCustomTypeface());
  // The framework resolves fonts without a named face through the default look, so the typeface
  // set above reaches them only once this object is that default.
  juce::LookAndFeel::setDefaultLookAndFeel(this);

  const auto& palette = EditorStyle::get().palette;
  setColour(juce::ResizableWindow::backgroundColourId, juce::Colours::white);
  setColour(juce::PopupMenu::backgroundColourId, palette.controlBackground);
  setColour(juce::Slider::trackColourId, palette.sliderTrack);
  setColour(juce::Slider::backgroundColourId, palette.sliderBackground);
  // In drawLinearSlider this id colours the pointers of two- and three-value sliders; the round
  // thumb takes palette.sliderThumb instead.
  setColour(juce::Slider::thumbColourId, palette.sliderBackground);
  setColour(juce::TextButton::textColourOffId, palette.text);
  setColour(juce::TextButton::textColourOnId, palette.textOnLight);
}

juce::Typeface::Ptr CustomLookAndFeel::getCustomTypeface() { return EditorTypeface::getInstance()->typeface; }

juce::Font CustomLookAndFeel::getCustomFont(float height) { return juce::Font(getCustomTypeface()).withHeight(height); }

//==============================================================================
void CustomLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                             bool shouldDrawButtonAsDown) {
  // A toggled button counts as on only while enabled. Pressing also selects the "on" colour, but
  // the disabled colour below replaces whatever was chosen here.
  const bool on = button.getToggleState() && button.isEnabled();
  const int colourId =
      (on || shouldDrawButtonAsDown) ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId;
  g.setColour(button.findColour(colourId));
  if (!button.isEnabled()) g.setColour(EditorStyle::get().palette.controlBackground.withAlpha(0.5f));
  g.fillRoundedRectangle(button.getLocalBounds().toFloat(), EditorStyle::get().cornerSize);
}

// The framework asks for this font when it works out a button's width from its text. Painting
// doesn't use it: drawButtonText sets its own font at height 17.
juce::Font CustomLookAndFeel::getTextButtonFont(juce::TextButton&, int) { return juce::Font(kTextButtonFitHeight); }

void CustomLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool) {
  g.setFont(getCustomFont(kTextHeight));
  juce::Colour colour = button.findColour(juce::TextButton::textColourOffId);
  // At full strength contrasting gives plain black for a light colour and white for a dark one.
  // The disabled colour is applied after it and so wins over the toggle state.
  if (button.getToggleState()) colour = colour.contrasting(1.0f);
  if (!button.isEnabled()) colour = EditorStyle::get().palette.textDisabled;
  g.setColour(colour);
  g.drawFittedText(button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 0.0f);
}

// Left empty on purpose of the look: a plain juce::ToggleButton shows neither tick box nor text,
// yet still takes clicks.
void CustomLookAndFeel::drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool, bool) {}

// Painting nothing lets whatever lies behind the text editor show through.
void CustomLookAndFeel::fillTextEditorBackground(juce::Graphics&, int, int, juce::TextEditor&) {}

void CustomLookAndFeel::drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) {}

//==============================================================================
void CustomLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                     juce::ComboBox& box) {
  // Only the arrow is drawn, so the box has no background or frame of its own. At width 100 and
  // height 30 the chevron runs (77, 13), (83, 18), (89, 13).
  const int m = height / 2;
  juce::Path chevron;
  chevron.startNewSubPath(float(width - 26 + 3), float(m - 2));
  chevron.lineTo(float(width - 17), float(m + 3));
  chevron.lineTo(float(width - 8 - 3), float(m - 2));
  g.setColour(box.findColour(juce::ComboBox::arrowColourId).withAlpha(box.isEnabled() ? 0.9f : 0.2f));
  g.strokePath(chevron, juce::PathStrokeType(kChevronWidth));
}

// The label's own font is ignored, so calling setFont on a label doesn't change how this look
// draws it.
juce::Font CustomLookAndFeel::getLabelFont(juce::Label&) { return getCustomFont(kTextHeight); }

//==============================================================================
void CustomLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                         juce::Slider& slider) {
  const float fx = float(x), fy = float(y), fw = float(width), fh = float(height);
  const bool horizontal = slider.isHorizontal();
  // Bar styles have no thumb or rounded track: the fill runs from the left edge to sliderPos, or
  // from sliderPos down to the bottom, and the method ends here.
  if (slider.isBar()) {
    g.setColour(slider.findColour(juce::Slider::trackColourId));
    g.fillRect(horizontal ? juce::Rectangle<float>(fx, fy + 0.5f, sliderPos - fx, fh - 1.0f)
                          : juce::Rectangle<float>(fx + 0.5f, sliderPos, fw - 1.0f, fy + fh - sliderPos));
    return;
  }

  const bool twoValue = style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
  const bool threeValue = style == juce::Slider::ThreeValueHorizontal || style == juce::Slider::ThreeValueVertical;
  // A quarter of the slider's thickness, at most 6: a height of 20 gives 5, a height of 40 gives
  // 6.
  const float trackWidth = juce::jmin(6.0f, (horizontal ? fh : fw) * 0.25f);
  const juce::PathStrokeType trackStroke(trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

  // The start is the minimum end: left when horizontal, bottom when vertical, where y grows
  // downwards.
  const juce::Point<float> start = horizontal ? juce::Point<float>(fx, fy + fh * 0.5f)
                                              : juce::Point<float>(fx + fw * 0.5f, fy + fh);
  const juce::Point<float> end = horizontal ? juce::Point<float>(fx + fw, start.y) : juce::Point<float>(start.x, fy);
  juce::Path background;
  background.startNewSubPath(start);
  background.lineTo(end);
  g.setColour(slider.findColour(juce::Slider::backgroundColourId));
  g.strokePath(background, trackStroke);

  const bool centreStart = slider.getProperties().contains(centreSliderProperty);
  const bool fromMaximumEnd = slider.getProperties().contains(maximumEndSliderProperty);
  juce::Point<float> minPoint, maxPoint, thumbPoint;
  if (twoValue || threeValue) {
    // Positions across the track as the version-4 look takes them: relative to the slider's
    // own origin, not to the track area.
    auto across = [&](float along) {
      return horizontal ? juce::Point<float>(along, fh * 0.5f) : juce::Point<float>(fw * 0.5f, along);
    };
    minPoint = across(minSliderPos);
    thumbPoint = across(sliderPos);
    maxPoint = across(maxSliderPos);
  } else {
    thumbPoint = horizontal ? juce::Point<float>(sliderPos, fy + fh * 0.5f) : juce::Point<float>(fx + fw * 0.5f, sliderPos);
    if (fromMaximumEnd) {
      // The thumb's mirror image: the line's length is the thumb's distance from the minimum end.
      const float mirrored = minSliderPos + maxSliderPos - sliderPos;
      // With minSliderPos 0, maxSliderPos 200 and the track ending at 200, a thumb at 50 is
      // mirrored to 150, so the line covers 150 to 200.
      minPoint = horizontal ? juce::Point<float>(mirrored, start.y) : juce::Point<float>(start.x, mirrored);
      maxPoint = end;
    } else {
      minPoint = centreStart ? juce::Point<float>(fx + fw * 0.5f, fy + fh * 0.5f) : start;
      maxPoint = thumbPoint;
    }
  }

  g.setColour(slider.findColour(juce::Slider::trackColourId));
  // A thumb exactly in the middle leaves a line of no length, so a dot as wide as the track marks
  // the spot.
  if (centreStart && minPoint == maxPoint)
    g.fillEllipse(juce::Rectangle<float>(trackWidth, trackWidth).withCentre(minPoint));
  juce::Path value;
  value.startNewSubPath(minPoint);
  // A three-value slider fills from its minimum to the middle thumb; a two-value one fills up to
  // its maximum.
  value.lineTo(threeValue ? thumbPoint : maxPoint);
  g.strokePath(value, trackStroke);

  // A disabled slider keeps its track but loses its thumb, and two-value sliders have only the
  // pointers below.
  if (!twoValue && slider.isEnabled()) {
    const juce::Rectangle<float> thumb(thumbPoint.x - kThumbDiameter * 0.5f, thumbPoint.y - kThumbDiameter * 0.5f,
                                       kThumbDiameter, kThumbDiameter);
    g.setColour(juce::Colours::black);
    // setOpacity acts on the current colour, so it has to follow setColour. The result is a faint
    // disc inside a solid ring.
    g.setOpacity(kThumbShadowOpacity);
    g.fillEllipse(thumb);
    g.setOpacity(1.0f);
    g.setColour(EditorStyle::get().palette.sliderThumb);
    g.drawEllipse(thumb, kThumbLineWidth);
  }

  if (twoValue || threeValue) {
    const float pointerOffset = juce::jmin(trackWidth, (horizontal ? fh : fw) * 0.4f);
    const juce::Colour pointerColour = slider.findColour(juce::Slider::thumbColourId);
    if (horizontal) {
      // The last argument counts quarter turns clockwise from pointing up, so 2 points down and 4
      // up. With height 40, y 0 and track width 6, this pointer spans 8 to 20 and the maximum's 20
      // to 32, their tips meeting on the line.
      drawPointer(g, minSliderPos - pointerOffset, juce::jmax(0.0f, fy + fh * 0.5f - trackWidth * 2.0f),
                  trackWidth * 2.0f, pointerColour, 2);
      drawPointer(g, maxSliderPos - trackWidth, juce::jmin(fy + fh - trackWidth * 2.0f, fy + fh * 0.5f),
                  trackWidth * 2.0f, pointerColour, 4);
    } else {
      // When vertical, the minimum's pointer sits left of the line pointing right and the
      // maximum's sits right of it pointing left, both kept inside the slider's width.
      drawPointer(g, juce::jmax(0.0f, fx + fw * 0.5f - trackWidth * 2.0f), minSliderPos - trackWidth,
                  trackWidth * 2.0f, pointerColour, 1);
      drawPointer(g, juce::jmin(fx + fw - trackWidth * 2.0f, fx + fw * 0.5f), maxSliderPos - pointerOffset,
                  trackWidth * 2.0f, pointerColour, 3);
    }
  }
}
