// IconButton and TrajectoryTransportView: the icons and their fit, the play/pause choice by the
// icon shown, unset callbacks, the hidden buttons, the layout and the snapshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTest.h"
#include "gui/views/EditorStyle.h"
#include "gui/views/IconButton.h"
#include "gui/views/TrajectoryTransportView.h"

namespace {

using guitest::RecordingGraphicsContext;

const EditorStyle::Palette& palette() { return EditorStyle::get().palette; }

// Holds a transport whose three callbacks append their names to calls, so a test can check both
// which callback ran and in what order.
class TrajectoryTransportViewTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    // The layout test compares against this size: its description text and the right edge of the
    // name both assume a width of 386.
    transport.setBounds(0, 0, 386, 59);
    transport.setVisible(true);
    transport.onPlay = [this] { calls.push_back("play"); };
    transport.onPause = [this] { calls.push_back("pause"); };
    transport.onStop = [this] { calls.push_back("stop"); };
  }

  IconButton& playPause() { return *child<IconButton>(transport, 0); }
  IconButton& stop() { return *child<IconButton>(transport, 1); }
  /** Clicks the button and waits for the click to arrive. */
  void click(IconButton& button) {
    // The click is posted, so its callback runs later. Waiting for the list to grow makes each
    // click finish before the next starts, which keeps the order in calls dependable. If no
    // callback arrives within the time limit, the helper returns without failing, and the
    // comparison of the list shows the gap.
    const size_t before = calls.size();
    button.triggerClick();
    pumpUntil([&] { return calls.size() > before; }, 2000);
  }

  TrajectoryTransportView transport;
  std::vector<std::string> calls;
};

// For Pause the height decides the scale: 16 / 20 = 0.8, so the width is 18 x 0.8 = 14.4 and the
// left edge is 12 + (16 - 14.4) / 2 = 12.8. For Stop in the 40 x 60 button the width decides: the
// icon stays 16 x 16 and its top is 12 + (36 - 16) / 2 = 22.
TEST_F(TrajectoryTransportViewTest, IconShapesFitTheButton) {
  struct Case {
    IconButton::Icon icon;
    int width;
    int height;
    juce::Rectangle<float> iconBounds;
  };
  // A 40 x 40 button fits the icon into (12, 12, 16, 16); the Play triangle then moves 1 to the
  // right; Pause (18 x 20) keeps its proportions, centred. A 40 x 60 button keeps the inset of the width: (12, 12, 16, 36), the icon centred in it.
  const Case cases[] = {
      {IconButton::Icon::Play, 40, 40, {13, 12, 16, 16}},  {IconButton::Icon::Stop, 40, 40, {12, 12, 16, 16}},
      {IconButton::Icon::Pause, 40, 40, {12.8f, 12, 14.4f, 16}}, {IconButton::Icon::Close, 40, 40, {12, 12, 16, 16}},
      {IconButton::Icon::Stop, 40, 60, {12, 22, 16, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(IconButton::iconName(c.icon));
    IconButton button;
    EXPECT_EQ(button.getName(), "TransportButton");
    button.setIcon(c.icon);
    button.setBounds(0, 0, c.width, c.height);
    auto drawn = record(button);
    const auto disc = drawn->fillsOf(palette().background);
    ASSERT_EQ(disc.size(), 1u) << drawn->log();
    EXPECT_EQ(disc[0]->bounds, juce::Rectangle<float>(0, 0, float(c.width), float(c.height)));
    const auto icon = drawn->fillsOf(palette().foreground);
    ASSERT_EQ(icon.size(), 1u) << drawn->log();
    // Scaled path bounds are floating-point results, so they are compared with a tolerance, unlike
    // the disc, which has the button's own whole-number size.
    EXPECT_NEAR(icon[0]->bounds.getX(), c.iconBounds.getX(), 0.01f);
    EXPECT_NEAR(icon[0]->bounds.getY(), c.iconBounds.getY(), 0.01f);
    EXPECT_NEAR(icon[0]->bounds.getWidth(), c.iconBounds.getWidth(), 0.01f);
    EXPECT_NEAR(icon[0]->bounds.getHeight(), c.iconBounds.getHeight(), 0.01f);
  }
}

// Bounds alone would not tell one shape from another of the same size, so each path is probed at a
// point that must be filled and one that must not. The points refer to the path as iconPath
// returns it, before any fitting to a button.
TEST_F(TrajectoryTransportViewTest, IconShapes) {
  struct Case {
    IconButton::Icon icon;
    juce::Point<float> inside;
    juce::Point<float> outside;  // design units
  };
  const Case cases[] = {
      {IconButton::Icon::Play, {5, 10}, {15, 3}},
      {IconButton::Icon::Stop, {2, 3}, {7, 3}},  // the bar, and beside the triangle's tip
      {IconButton::Icon::Pause, {15, 10}, {9, 10}},
      {IconButton::Icon::Close, {10, 10}, {10, 3}},
  };
  for (const Case& c : cases) {
    const juce::Path p = IconButton::iconPath(c.icon);
    EXPECT_TRUE(p.contains(c.inside)) << IconButton::iconName(c.icon);
    EXPECT_FALSE(p.contains(c.outside)) << IconButton::iconName(c.icon);
  }
}

TEST_F(TrajectoryTransportViewTest, DiscBrightensOnlyWhileDown) {
  IconButton button;
  button.setBounds(0, 0, 30, 30);
  // The state is set directly, with no mouse. Hovering must still give the plain disc colour; only
  // the down state gives the brighter one.
  button.setState(juce::Button::buttonOver);
  EXPECT_EQ(record(button)->fillsOf(palette().background).size(), 1u);
  button.setState(juce::Button::buttonDown);
  EXPECT_EQ(record(button)->fillsOf(palette().background.brighter(0.2f)).size(), 1u);
}

// A click picks its callback by the icon shown and leaves the icon alone; only setPlaying changes
// it. So the owner has to call setPlaying when playback really starts or stops, and two clicks in
// a row without it report the same action twice, as the two pauses in the expected list show.
TEST_F(TrajectoryTransportViewTest, PlayPauseFollowsTheIconShown) {
  click(playPause());
  transport.setPlaying(true);
  EXPECT_EQ(describe(transport).find("TransportButton#0")->fact("icon"), "Pause");
  click(playPause());
  click(playPause());  // the click does not change the icon: pause again
  click(stop());
  transport.setPlaying(false);
  click(playPause());
  EXPECT_EQ(calls, (std::vector<std::string>{"play", "pause", "pause", "stop", "play"}));
  EXPECT_EQ(describe(transport).find("TransportButton#0")->fact("icon"), "Play");
}

TEST_F(TrajectoryTransportViewTest, UnsetCallbacksMakeClicksDoNothing) {
  TrajectoryTransportView bare;
  bare.setVisible(true);
  bare.setBounds(0, 0, 386, 59);
  // Both clicks are only posted here; they are handled in the dispatch loop below. The test has
  // nothing to compare and passes by reaching its end.
  for (int i = 0; i < 2; i++) child<IconButton>(bare, i)->triggerClick();
  juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
  SUCCEED();
}

TEST_F(TrajectoryTransportViewTest, LayoutNameAndHiddenButtons) {
  transport.setTrajectoryName("Circle left");
  // The description must match to the character. The colours are written out here, so a palette
  // change that affects these buttons has to be made in this text too.
  EXPECT_EQ(ViewTreeDescription::describeAsText(transport),
            "TrajectoryTransportView \"\" bounds=0,0,386,59 visible=1 enabled=1 title=\"Trajectory\" "
            "trajectoryName=\"Circle left\"\n"
            "  IconButton \"TransportButton\" bounds=6,28,25,25 visible=1 enabled=1 text=\"TransportButton\" toggle=0 icon=Play "
            "circleColour=FF222731 iconColour=FFFFFFFF\n"
            "  IconButton \"TransportButton\" bounds=37,28,25,25 visible=1 enabled=1 text=\"TransportButton\" toggle=0 icon=Stop "
            "circleColour=FF222731 iconColour=FFFFFFFF\n");
  auto drawn = record(transport);
  const auto name = drawn->findText("Circle left");
  ASSERT_TRUE(name.has_value()) << drawn->log();
  EXPECT_EQ(name->colour, palette().valueText);
  EXPECT_EQ(name->fontHeight, 16.0f);
  // The right edge must lie beyond 374: the width of 386 less a margin of 10 and a tolerance of 2.
  EXPECT_GT(name->bounds.getRight(), 386.0f - 10.0f - 2.0f) << "right-justified in the body";
  EXPECT_TRUE(drawn->hasText("Trajectory"));
  snapshot(transport, "TrajectoryTransportView-stopped");

  transport.setPlaying(true);
  snapshot(transport, "TrajectoryTransportView-playing");

  transport.setButtonsVisible(false);
  const auto tree = describe(transport);
  EXPECT_FALSE(tree.find("TransportButton#0")->visible);
  EXPECT_FALSE(tree.find("TransportButton#1")->visible);
  drawn = record(transport);
  EXPECT_TRUE(drawn->hasText("Trajectory") && drawn->hasText("Circle left")) << "header and name stay";
  // The icons are filled in the foreground colour, so no such fill in the drawing means no icon
  // was drawn.
  EXPECT_TRUE(drawn->fillsOf(palette().foreground).empty()) << "no icons";
  snapshot(transport, "TrajectoryTransportView-noTrajectory");

  transport.setTrajectoryName({});
  drawn = record(transport);
  // With an empty name the header is the one text left; not even an empty run may be drawn for the
  // name.
  EXPECT_EQ(drawn->textRuns().size(), 1u) << "only the title:\n" << drawn->log();

  transport.setTrajectoryName("Circle\r\nleft");
  // Carriage return and line feed become visible marks, both in the described fact and in the
  // drawn text, so a name can neither break the description's line nor the view's.
  EXPECT_EQ(describe(transport).fact("trajectoryName"), "Circle‹CR›‹LF›left") << "a name from the system, on one line";
  EXPECT_TRUE(record(transport)->hasText(juce::String::fromUTF8("Circle‹CR›‹LF›left")));
}

TEST_F(TrajectoryTransportViewTest, IconButtonSnapshots) {
  for (auto icon : {IconButton::Icon::Play, IconButton::Icon::Stop, IconButton::Icon::Pause, IconButton::Icon::Close}) {
    IconButton button;
    button.setIcon(icon);
    button.setBounds(0, 0, 40, 40);
    // The icon's name goes into the file name, which keeps the four pictures apart.
    snapshot(button, juce::String("IconButton-") + IconButton::iconName(icon));
  }
}

}  // namespace
