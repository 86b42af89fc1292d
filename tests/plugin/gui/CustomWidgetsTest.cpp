// The editor's style record, embedded resources and its two plain widgets: the per-corner rounded
// CustomTextButton, whose colours change only between up and down, and StaticLabel.
#include <gtest/gtest.h>

#include "GuiTest.h"
#include "gui/views/CustomTextButton.h"
#include "gui/views/EditorResources.h"
#include "gui/views/EditorStyle.h"
#include "gui/views/StaticLabel.h"

namespace {

using guitest::RecordingGraphicsContext;
using Operation = RecordingGraphicsContext::Operation;

// Returns a reference into the shared record rather than a copy, so the expectations below read
// the same palette object that EditorStyle::get() hands out.
const EditorStyle::Palette& palette() { return EditorStyle::get().palette; }

// Checks each value twice, on the shared record and on a freshly constructed one, so a default
// that only get() filled in would fail on the second pass.
TEST(EditorStyleTest, SharedAndOwnRecordsCarryThePalette) {
  struct Entry {
    const char* name;
    // A pointer to member, so one row of the table can be read from either record through
    // style->palette.*e.colour.
    juce::Colour EditorStyle::Palette::*colour;
    juce::uint32 argb;
  };
  using P = EditorStyle::Palette;
  const Entry entries[] = {
      {"foreground", &P::foreground, 0xFFFFFFFF},
      {"textOnLight", &P::textOnLight, 0xFF000000},
      {"text", &P::text, 0xFF99A1B0},
      {"textDisabled", &P::textDisabled, 0xFF404349},
      {"background", &P::background, 0xFF222731},
      {"paneBackground", &P::paneBackground, 0xFF000000},
      {"controlBackground", &P::controlBackground, 0xFF323B4A},
      {"controlBackgroundOver", &P::controlBackgroundOver, 0xFF434F64},
      {"controlBackgroundDown", &P::controlBackgroundDown, 0xFF54647D},
      {"selectorBackground", &P::selectorBackground, 0xFF99A1B0},
      {"pannerBackground", &P::pannerBackground, 0xFF222731},
      {"mapNone", &P::mapNone, 0xFF707172},
      {"pannerFrame", &P::pannerFrame, 0xFF2E3F5A},
      {"pannerGrid", &P::pannerGrid, 0xFF3A404C},
      {"bullsEyeLine", &P::bullsEyeLine, 0xFFC7C9CC},
      {"bullsEyeRing", &P::bullsEyeRing, 0xFF75777E},
      {"valueText", &P::valueText, 0xFFFFFFFF},
      {"mapA", &P::mapA, 0xFF5984D6},
      {"mapB", &P::mapB, 0xFFCE8D24},
      {"sliderThumb", &P::sliderThumb, 0xFFC8C8C8},
      {"highlight", &P::highlight, 0xFFFEED3A},
      {"sliderTrack", &P::sliderTrack, 0xFFBBC0CA},
      {"sliderBackground", &P::sliderBackground, 0xFF222732},
  };
  // A colour added to or removed from the palette changes its size and stops the build here. The
  // 23 is not derived from the table, so change the number and the rows of entries together.
  static_assert(sizeof(EditorStyle::Palette) == sizeof(juce::Colour) * 23, "23 palette entries");
  const EditorStyle own;
  for (const EditorStyle* style : {&EditorStyle::get(), &own}) {
    for (const Entry& e : entries) EXPECT_EQ((style->palette.*e.colour).getARGB(), e.argb) << e.name;
    EXPECT_EQ(style->cornerSize, 10.0f);
    EXPECT_EQ(style->headerHeight, 22);
    EXPECT_EQ(style->width, 800);
    EXPECT_EQ(style->height, 512);
  }
  // Compares addresses: two calls must return the same object, not two equal ones.
  EXPECT_EQ(&EditorStyle::get(), &EditorStyle::get());
}

TEST(EditorResourcesTest, FontAndLogosAreUsable) {
  auto typeface = CustomLookAndFeel::getCustomTypeface();
  ASSERT_NE(typeface, nullptr);
  EXPECT_EQ(typeface, CustomLookAndFeel::getCustomTypeface()) << "one typeface for the process";
  EXPECT_EQ(typeface->getName(), "DejaVu Sans");
  juce::Path a;
  // A typeface can carry the right name and still have no glyphs, so the outline of one letter
  // must be found and be non-empty.
  EXPECT_TRUE(typeface->getOutlineForGlyph('A', a) && !a.isEmpty()) << "the font has outlines";
  EXPECT_STREQ(EditorResources::editorFont_otfFileName, "editorFont.otf");

  struct Logo {
    const unsigned char* data;
    std::size_t size;
    const char* fileName;
    int width;
    int height;
  };
  const Logo logos[] = {
      {EditorResources::logoOrvane_png, EditorResources::logoOrvane_pngSize, EditorResources::logoOrvane_pngFileName,
       1000, 570},
      {EditorResources::logoAvid_png, EditorResources::logoAvid_pngSize, EditorResources::logoAvid_pngFileName, 1024,
       338},
  };
  for (const Logo& logo : logos) {
    SCOPED_TRACE(logo.fileName);
    const juce::Image image = juce::ImageFileFormat::loadFrom(logo.data, logo.size);
    // ASSERT leaves the whole test, so a logo that fails to decode also keeps the ones after it
    // from being checked.
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), logo.width);
    EXPECT_EQ(image.getHeight(), logo.height);
    EXPECT_TRUE(image.hasAlphaChannel());
  }
}

class CustomWidgetsTest : public guitest::GuiTest {};

TEST_F(CustomWidgetsTest, TextButtonRoundsOnlyItsChosenCornersAndChangesColourOnlyWhenDown) {
  CustomTextButton button;
  button.setBounds(0, 0, 194, 36);
  button.setText("Mix Snapshots");
  button.setRoundedCorners(true, true, false, false);
  EXPECT_EQ(describe(button).fact("roundedCorners"), "TL+TR");

  struct Case {
    const char* name;
    juce::Button::ButtonState state;
    juce::Colour background;
  };
  // The state under the mouse expects the same background as up; only down has a colour of its
  // own.
  const Case cases[] = {
      {"up", juce::Button::buttonNormal, palette().controlBackground},
      {"under the mouse", juce::Button::buttonOver, palette().controlBackground},
      {"down", juce::Button::buttonDown, palette().controlBackgroundDown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    button.setState(c.state);
    auto drawn = record(button);
    // Ends up at the last clip recorded. It points into the recording, so drawn must outlive it.
    const Operation* clip = nullptr;
    for (const Operation& op : drawn->operations())
      if (op.kind == RecordingGraphicsContext::Kind::Clip) clip = &op;
    ASSERT_NE(clip, nullptr) << drawn->log();
    // The four points are the centres of the corner pixels, for example 194 - 0.5 = 193.5 across
    // and 36 - 0.5 = 35.5 down. With a radius of 10, (0.5, 0.5) lies about 13.4 from the arc's
    // centre at (10, 10), so a rounded corner leaves it out while a square one covers it.
    EXPECT_FALSE(clip->covers({0.5f, 0.5f})) << "top left rounded";
    EXPECT_FALSE(clip->covers({193.5f, 0.5f})) << "top right rounded";
    EXPECT_TRUE(clip->covers({0.5f, 35.5f})) << "bottom left square";
    EXPECT_TRUE(clip->covers({193.5f, 35.5f})) << "bottom right square";

    const auto fills = drawn->fills();
    // Exactly one fill means no extra layer is painted over the background in any state, and it
    // makes fills[0] valid to read.
    ASSERT_EQ(fills.size(), 1u) << drawn->log();
    EXPECT_EQ(fills[0]->colour, c.background);
    const auto text = drawn->findText("Mix Snapshots");
    ASSERT_TRUE(text.has_value()) << drawn->log();
    EXPECT_EQ(text->colour, palette().text);
    EXPECT_EQ(text->fontHeight, 17.0f);
  }
  // The loop leaves the button down.
  button.setState(juce::Button::buttonNormal);  // pictured at rest
  snapshot(button, "CustomTextButton-topCornersRounded");
}

TEST_F(CustomWidgetsTest, TextButtonShapeIsItsOwnWhenOnlyPartIsRepainted) {
  CustomTextButton button;
  button.setBounds(0, 0, 194, 36);
  RecordingGraphicsContext context(button.getLocalBounds());
  // The clip has to be set before painting to stand for a partial repaint. A shape built from the
  // clipped area would be 97 wide instead of 194 and round its corners in the middle of the
  // button.
  context.clipToRectangle({0, 0, 97, 36});  // the left half only
  context.paint(button);
  // front() below needs at least one operation.
  ASSERT_FALSE(context.operations().empty());
  const Operation& clip = context.operations().front();
  ASSERT_EQ(clip.kind, RecordingGraphicsContext::Kind::Clip);
  EXPECT_EQ(clip.bounds, juce::Rectangle<float>(0, 0, 194, 36)) << "corners of the button, not of the dirty area";
}

TEST_F(CustomWidgetsTest, StaticLabelDrawsItsTextAtSeventeen) {
  StaticLabel label;
  label.setBounds(0, 0, 200, 22);
  // The style's font height of 40 differs from the 17 expected below, so text drawn at the style's
  // own height would fail.
  label.setStyle({juce::Justification::right, juce::Font(40.0f), palette().mapB});
  label.setText("Map B");
  auto drawn = record(label);
  const auto text = drawn->findText("Map B");
  ASSERT_TRUE(text.has_value()) << drawn->log();
  EXPECT_EQ(text->fontHeight, 17.0f);
  EXPECT_EQ(text->colour, palette().mapB);
  // The label is 200 wide, so its middle is at 100. Left-justified text would start near 0 and
  // centred text somewhere before 100; only text pushed to the right starts beyond it.
  EXPECT_GT(text->bounds.getX(), 100.0f) << "right-justified";
  EXPECT_EQ(describe(label).fact("text"), "Map B");
  snapshot(label, "StaticLabel-right");
}

}  // namespace
