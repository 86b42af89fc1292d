// The look and feel's own drawing, checked through the recording context: text buttons in each
// state, the invisible toggle button, the bare text editor and combo box, the linear slider's
// centre-start dot and thumb, and the label font.
#include <gtest/gtest.h>

#include "GuiTest.h"
#include "gui/views/EditorStyle.h"

namespace {

using guitest::RecordingGraphicsContext;
using Operation = RecordingGraphicsContext::Operation;

// Draws single JUCE components into a recording context and checks the list of drawing operations
// instead of pixels. Each case builds a component, sets its colours and state, passes it to
// record, and then looks through the fills and texts that come back. The components are given no
// look and feel of their own, so they are drawn by the default one, which the last case shows to
// be the fixture's. Fills are told apart by colour and size, so the cases use colours that stand
// out from each other.
const EditorStyle::Palette& palette() { return EditorStyle::get().palette; }

/** The non-glyph fills that show (some alpha). */
std::vector<const Operation*> visibleFills(const RecordingGraphicsContext& context) {
  // The pointers are taken over from the recording, so keep the context alive while using them.
  // Fills with alpha 0 change nothing on screen and would upset the checks for exactly one fill.
  std::vector<const Operation*> out;
  for (const Operation* op : context.fills())
    if (op->colour.getAlpha() > 0) out.push_back(op);
  return out;
}

class CustomLookAndFeelTest : public guitest::GuiTest {};

TEST_F(CustomLookAndFeelTest, TextButtonBackgroundAndTextByState) {
  const juce::Colour buttonColour(0xFF102030), buttonOnColour(0xFF405060);
  struct Case {
    const char* name;
    bool enabled;
    bool toggled;
    juce::Button::ButtonState state;
    juce::Colour background;
    juce::Colour text;
  };
  // The order of precedence: disabled wins over toggled on. Toggled on and pressed share the "on"
  // background, but only toggled on changes the text colour; a pressed button keeps the normal
  // one. The mouse being over the button changes nothing.
  const Case cases[] = {
      {"disabled", false, false, juce::Button::buttonNormal, palette().controlBackground.withAlpha(0.5f),
       palette().textDisabled},
      {"disabled and toggled on", false, true, juce::Button::buttonNormal,
       palette().controlBackground.withAlpha(0.5f), palette().textDisabled},
      // The contrasting colour of the light grey text: black.
      {"toggled on", true, true, juce::Button::buttonNormal, buttonOnColour, juce::Colours::black},
      {"pressed", true, false, juce::Button::buttonDown, buttonOnColour, palette().text},
      {"up", true, false, juce::Button::buttonNormal, buttonColour, palette().text},
      {"under the mouse", true, false, juce::Button::buttonOver, buttonColour, palette().text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    juce::TextButton button("Mix");
    button.setBounds(0, 0, 120, 40);
    button.setColour(juce::TextButton::buttonColourId, buttonColour);
    button.setColour(juce::TextButton::buttonOnColourId, buttonOnColour);
    button.setToggleState(c.toggled, juce::dontSendNotification);
    button.setEnabled(c.enabled);
    // Set last, so that enabling or toggling the button cannot change the state again before it is
    // drawn.
    button.setState(c.state);
    auto drawn = record(button);

    const auto backgrounds = visibleFills(*drawn);
    // Exactly one visible fill also means that no outline is drawn.
    ASSERT_EQ(backgrounds.size(), 1u) << drawn->log();
    const Operation& background = *backgrounds[0];
    EXPECT_EQ(background.colour.getARGB(), c.background.getARGB()) << drawn->log();
    EXPECT_EQ(background.bounds, juce::Rectangle<float>(0, 0, 120, 40));
    EXPECT_TRUE(background.covers({60, 20}));
    EXPECT_FALSE(background.covers({0.5f, 0.5f})) << "corners are rounded";

    const auto text = drawn->findText("Mix");
    ASSERT_TRUE(text.has_value()) << drawn->log();
    EXPECT_EQ(text->colour.getARGB(), c.text.getARGB());
    EXPECT_EQ(text->fontHeight, 17.0f);
    EXPECT_EQ(text->typefaceName, CustomLookAndFeel::getCustomTypeface()->getName());
  }
}

TEST_F(CustomLookAndFeelTest, ToggleButtonDrawsNothing) {
  juce::ToggleButton toggle("Enable");
  toggle.setBounds(0, 0, 100, 30);
  // Switched on, the state in which a tick would normally show. The empty list covers the button's
  // text as well.
  toggle.setToggleState(true, juce::dontSendNotification);
  EXPECT_TRUE(record(toggle)->operations().empty());
}

TEST_F(CustomLookAndFeelTest, TextEditorShowsOnlyItsText) {
  juce::TextEditor editor;
  editor.setBounds(0, 0, 200, 30);
  editor.setText("fe80::1", false);
  auto drawn = record(editor);
  EXPECT_TRUE(drawn->hasText("fe80::1")) << drawn->log();
  // A background or an outline along the top would be about 200 pixels wide, far over the limit.
  for (const Operation* op : visibleFills(*drawn))
    EXPECT_LE(op->bounds.getWidth(), 3.0f) << "only a caret may be drawn besides the text\n" << drawn->log();
}

TEST_F(CustomLookAndFeelTest, ComboBoxShowsOnlyItsTextAndChevron) {
  const juce::Colour arrow(0xFF000000);
  struct Case {
    bool enabled;
    float alpha;
  };
  for (const Case c : {Case{true, 0.9f}, Case{false, 0.2f}}) {
    SCOPED_TRACE(c.enabled ? "enabled" : "disabled");
    juce::ComboBox box;
    box.setBounds(0, 0, 300, 31);
    box.addItem("1: Lead vocal", 2);
    box.setSelectedId(2, juce::dontSendNotification);
    box.setColour(juce::ComboBox::arrowColourId, arrow);
    box.setEnabled(c.enabled);
    auto drawn = record(box);

    EXPECT_TRUE(drawn->hasText("1: Lead vocal")) << drawn->log();
    const auto fills = visibleFills(*drawn);
    // The chevron is the only visible fill, so the box has neither a background nor an outline.
    ASSERT_EQ(fills.size(), 1u) << drawn->log();
    const Operation& chevron = *fills[0];
    EXPECT_EQ(chevron.colour.getARGB(), arrow.withAlpha(c.alpha).getARGB());
    // Its right end is 11 pixels inside the right edge (plus what the 2-pixel stroke adds there),
    // its left end at 23; the middle is 15 (= 31 / 2) and the tip 5 pixels lower.
    const float m = 31 / 2;
    EXPECT_GT(chevron.bounds.getRight(), 300.0f - 11.0f);
    EXPECT_LT(chevron.bounds.getRight(), 300.0f - 11.0f + 1.0f);
    EXPECT_LT(chevron.bounds.getX(), 300.0f - 23.0f);
    EXPECT_GT(chevron.bounds.getX(), 300.0f - 23.0f - 1.0f);
    // The first probe, (283, 17.5), is on the stroke near the tip. The second, (283, 14), is in
    // the gap between the two arms, which a filled triangle would cover.
    EXPECT_TRUE(chevron.covers({300.0f - 17.0f, m + 3.0f - 0.5f}));
    EXPECT_FALSE(chevron.covers({300.0f - 17.0f, m - 1.0f})) << "a stroke, not a filled triangle";
  }
}

TEST_F(CustomLookAndFeelTest, LinearSliderTrackDotAndThumb) {
  const juce::Colour track(0xFF00FF00), background(0xFF0000FF);
  struct Case {
    const char* name;
    bool enabled;
    bool centreStart;
    double value;  // -10..10
    bool dot;
    bool thumb;
  };
  // A centre-start slider draws its value line from the middle to the thumb. At 0 that line has no
  // length, so a dot takes its place. Disabling the slider removes the thumb but keeps the dot.
  const Case cases[] = {
      {"centre start at the centre", true, true, 0.0, true, true},
      {"centre start beside the centre", true, true, 2.5, false, true},
      {"plain slider at the centre", true, false, 0.0, false, true},
      {"disabled", false, true, 0.0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange(-10.0, 10.0);
    slider.setValue(c.value, juce::dontSendNotification);
    slider.setColour(juce::Slider::trackColourId, track);
    slider.setColour(juce::Slider::backgroundColourId, background);
    // A slider asks for the centre start through this property; without it the line starts at the
    // minimum.
    if (c.centreStart) slider.getProperties().set(CustomLookAndFeel::centreSliderProperty, true);
    slider.setEnabled(c.enabled);
    slider.setBounds(0, 0, 301, 40);
    auto drawn = record(slider);

    const float centreY = 20.0f;
    // Read after the bounds are set, since the position of a value depends on the slider's width.
    const float thumbX = float(slider.getPositionOfValue(c.value));
    const float middleX = float(slider.getPositionOfValue(0.0));
    const auto backgrounds = drawn->fillsOf(background);
    ASSERT_EQ(backgrounds.size(), 1u) << drawn->log();
    EXPECT_NEAR(backgrounds[0]->bounds.getHeight(), 6.0f, 0.01f) << "track width min(6, 40 / 4)";

    bool dot = false, valueLine = false;
    for (const Operation* op : drawn->fillsOf(track)) {
      // The dot is as wide and as high as the 6-pixel track, so a fill wider than that must be the
      // value line.
      const bool round = std::abs(op->bounds.getWidth() - 6.0f) < 0.01f && std::abs(op->bounds.getHeight() - 6.0f) < 0.01f;
      if (round && op->bounds.getCentre().getDistanceFrom({middleX, centreY}) < 0.01f) dot = true;
      if (op->bounds.getWidth() > 6.0f) {
        valueLine = true;
        const float start = c.centreStart ? middleX : float(slider.getPositionOfValue(-10.0));
        // The line reaches 3 pixels, half the track width, past both of its ends. Taking the
        // smaller and the larger position keeps the check right for values on either side of the
        // start.
        EXPECT_NEAR(op->bounds.getX(), std::min(start, thumbX) - 3.0f, 0.01f);
        EXPECT_NEAR(op->bounds.getRight(), std::max(start, thumbX) + 3.0f, 0.01f);
      }
    }
    EXPECT_EQ(dot, c.dot) << drawn->log();
    // Either the dot or the line is drawn, never both and never neither.
    EXPECT_EQ(valueLine, !c.dot) << drawn->log();

    const auto shadows = drawn->fillsOf(juce::Colours::black.withAlpha(0.15f));
    const auto rings = drawn->fillsOf(palette().sliderThumb);
    ASSERT_EQ(shadows.size(), c.thumb ? 1u : 0u) << drawn->log();
    ASSERT_EQ(rings.size(), c.thumb ? 1u : 0u) << drawn->log();
    // Without a thumb both lists are empty, and the checks below read their first entries.
    if (!c.thumb) continue;
    EXPECT_EQ(shadows[0]->bounds, juce::Rectangle<float>(22.0f, 22.0f).withCentre({thumbX, centreY}));
    EXPECT_TRUE(shadows[0]->covers({thumbX, centreY}));
    // Half of the stroke lies outside the circle on each side: 22 + 2 * 0.9 = 23.8.
    EXPECT_NEAR(rings[0]->bounds.getWidth(), 22.0f + 1.8f, 0.01f) << "a 22-pixel ring stroked 1.8 wide";
    EXPECT_FALSE(rings[0]->covers({thumbX, centreY}));
  }
}

TEST_F(CustomLookAndFeelTest, EveryLabelIsDrawnAtSeventeenInTheEditorTypeface) {
  // One font smaller than 17, and one larger, bold and of another typeface: the label's own font
  // must not matter in either direction.
  for (const juce::Font& given : {juce::Font(12.0f), juce::Font("Serif", 30.0f, juce::Font::bold)}) {
    juce::Label label({}, "Zonegram System");
    label.setFont(given);
    label.setBounds(0, 0, 300, 30);
    auto drawn = record(label);
    const auto text = drawn->findText("Zonegram System");
    ASSERT_TRUE(text.has_value()) << drawn->log();
    EXPECT_EQ(text->fontHeight, 17.0f);
    EXPECT_EQ(text->typefaceName, CustomLookAndFeel::getCustomTypeface()->getName());
  }
}

TEST_F(CustomLookAndFeelTest, IsTheDefaultWithItsColoursAndTypeface) {
  EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &lookAndFeel);
  struct Case {
    int id;
    juce::Colour colour;
  };
  // The thumb's colour id holds the slider background colour, although the ring is drawn in the
  // palette's sliderThumb, as the slider case checks. Changing this id therefore does not recolour
  // the ring.
  const Case cases[] = {
      {juce::ResizableWindow::backgroundColourId, juce::Colours::white},
      {juce::PopupMenu::backgroundColourId, palette().controlBackground},
      {juce::Slider::trackColourId, palette().sliderTrack},
      {juce::Slider::backgroundColourId, palette().sliderBackground},
      {juce::Slider::thumbColourId, palette().sliderBackground},
      {juce::TextButton::textColourOffId, palette().text},
      {juce::TextButton::textColourOnId, palette().textOnLight},
  };
  for (const Case& c : cases) EXPECT_EQ(lookAndFeel.findColour(c.id), c.colour) << c.id;
  // A font made from a height alone resolves to the embedded typeface.
  EXPECT_EQ(juce::Font(14.0f).getTypefacePtr(), CustomLookAndFeel::getCustomTypeface());
  EXPECT_EQ(lookAndFeel.getTextButtonFont(*std::make_unique<juce::TextButton>(), 30).getHeight(), 14.0f);
}

}  // namespace
