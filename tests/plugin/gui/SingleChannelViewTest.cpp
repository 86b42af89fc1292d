// The single-channel page: the bounds of every pane and of their children in the 800 x 512
// editor, the version line, its look taken from the parent rather than the process default, the
// page's snapshots in the states an operator sees, and a page closed mid-drag.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GuiTest.h"
#include "PageTestSupport.h"
#include "SyntheticMouse.h"
#include "gui/views/ControlPaneView.h"
#include "gui/views/EditorStyle.h"
#include "gui/views/SingleChannelView.h"
#include "plugin/zonegram/ChannelSubscriberTestSupport.h"
#include "zonegram/ZonegramClient.h"

namespace {

using namespace zonegramtest;
using namespace orvacommon;
using Node = ViewTreeDescription::Node;

const EditorStyle::Palette& palette() { return EditorStyle::get().palette; }

class SingleChannelViewTest : public guitest::GuiTest {
 protected:
  // The channel index is set before the page is made, so the page starts out with channel 2
  // selected. The index counts from zero: the snapshot test reads channel 2 back as "3: Lead
  // Vocal".
  SingleChannelViewTest() {
    parameters.setSelectedChannelIndex(2, nullptr);
    makePage();
  }
  void makePage() {
    page.reset();
    page = std::make_unique<SingleChannelView>(parameters, client, context);
    // As in the editor: the root view holds the look and feel and the page inherits it.
    root.setLookAndFeel(&lookAndFeel);
    // The page fills this parent, and the bounds table below holds for exactly this size.
    root.setBounds(0, 0, 800, 512);
    root.addAndMakeVisible(*page);
    page->setBounds(root.getLocalBounds());
  }
  // The page goes while its parent still holds the look it inherits, and then the parent lets go
  // of that look. A test may already have closed the page itself; a second reset does nothing.
  ~SingleChannelViewTest() override {
    page.reset();
    root.setLookAndFeel(nullptr);
  }
  ControlPaneView& pane() { return *child<ControlPaneView>(*page); }
  // Calls the pane's subscriber method directly and in list order, so a test can show any system
  // state without a connection.
  void deliver(const std::vector<Delivery>& deliveries) {
    for (const Delivery& d : deliveries) pane().ControlPointValueUpdated(d.address, d.value);
  }
  /** Channel 2 of a system with maps, a trajectory and channel names. */
  void showChannel(bool bothMaps, bool playing) {
    // The entries name the ids that the deliveries below refer to: map 1 is "Stage", map 2 "Hall
    // Surround", trajectory 1 "Circle left". Without them the snapshot test would not find "Hall
    // Surround" as the name of map B.
    context.connectedSystemName.set("Zonegram Simulator");
    pane().AutomationEntryUpdated("default/maps/1", pagetest::namedEntry("Stage"));
    pane().AutomationEntryUpdated("default/maps/2", pagetest::namedEntry("Hall Surround"));
    pane().AutomationEntryUpdated("default/traj/1", pagetest::namedEntry("Circle left"));
    auto& selector = *child<ChannelSelectorView>(pane());
    selector.channelNameChanged(2, "Lead Vocal");
    // An id of -1 stands for none. With bothMaps false, map B goes to -1 and the crossfade slider
    // is expected at -100 and disabled, although 0.3 is delivered here as well.
    deliver({{Position(2), At(300.0f, 450.0f)},
             {MapA(2), Int(1)},
             {MapB(2), Int(bothMaps ? 2 : -1)},
             {Trajectory(CPK_Crossfade, 2), Float(0.3f)},
             {Trajectory(CPK_Spread, 2), Float(0.12f)},
             {Trajectory(CPK_Rate, 2), Float(1.0f)},
             {Trajectory(CPK_ID, 2), Int(playing ? 1 : -1)},
             {Trajectory(CPK_Status, 2), Int(playing ? 2 : 0)}});
    // Runs what the calls above have posted, so that the page is up to date before a caller
    // describes or draws it.
    ASSERT_TRUE(pagetest::runPostedMessages());
  }

  juce::Component root;
  ZonegramClient client;
  pagetest::CountingParameters parameters;
  WindowContext context;
  // Built from the three members above, so it is declared after them: members are destroyed in
  // reverse order.
  std::unique_ptr<SingleChannelView> page;
};

// Each path walks down by class name, with #n choosing among siblings of one class, and each
// rectangle is relative to its parent. The panes of the right column are 8 pixels apart: the
// channel selector ends at 8 + 40 = 48 and the next pane starts at 56, which ends at 56 + 59 =
// 115, and the one after starts at 123.
TEST_F(SingleChannelViewTest, BoundsOfEveryPaneAndChild) {
  struct Case {
    const char* path;
    juce::Rectangle<int> bounds;
  };
  const Case cases[] = {
      {"ControlPaneView", {6, 6, 788, 394}},
      {"ControlPaneView/PannerView", {8, 8, 378, 378}},
      {"ControlPaneView/ChannelSelectorView", {394, 8, 386, 40}},
      {"ControlPaneView/ChannelSelectorView/juce::ComboBox", {8, 8, 370, 24}},
      {"ControlPaneView/ZonegramSelectionView", {394, 56, 386, 59}},
      {"ControlPaneView/CrossfadeSliderView", {394, 123, 386, 60}},
      {"ControlPaneView/SpreadSliderView", {394, 191, 386, 59}},
      {"ControlPaneView/TrajectoryTransportView", {394, 258, 386, 60}},
      {"ControlPaneView/RateSliderView", {394, 326, 386, 60}},
      {"SystemConfigPaneView", {6, 406, 386, 80}},
      {"SystemConfigPaneView/CustomTextButton", {8, 30, 370, 42}},
      {"SetlistControlsPaneView", {400, 406, 194, 80}},
      {"SetlistControlsPaneView/juce::TextButton#0", {8, 30, 89, 42}},
      {"SetlistControlsPaneView/juce::TextButton#1", {105, 30, 81, 42}},
      {"SystemControlsPaneView", {600, 406, 194, 80}},
      {"SystemControlsPaneView/juce::TextButton#0", {8, 30, 89, 42}},
      {"SystemControlsPaneView/juce::TextButton#1", {105, 30, 81, 42}},
      {"juce::Label", {6, 486, 788, 20}},
  };
  const Node tree = describe(*page);
  // This has to stop the test on failure, because the loop over the order below indexes five
  // children.
  ASSERT_EQ(tree.children.size(), 5u);
  for (const Case& c : cases) {
    const Node* node = tree.find(c.path);
    ASSERT_NE(node, nullptr) << c.path << "\n" << ViewTreeDescription::toText(tree);
    EXPECT_EQ(node->bounds.toString(), c.bounds.toString()) << c.path;
    EXPECT_TRUE(node->visible) << c.path;
  }
  // The children in their order, back to front.
  const char* order[] = {"ControlPaneView", "SystemConfigPaneView", "SetlistControlsPaneView",
                         "SystemControlsPaneView", "juce::Label"};
  for (size_t i = 0; i < 5; i++) EXPECT_EQ(tree.children[i].className, order[i]);
  // The label's own text starts with a space; the next test looks up the drawn text without it.
  EXPECT_EQ(tree.find("juce::Label")->fact("text"), " Version: v1.2.0, Build: 388168502");
}

TEST_F(SingleChannelViewTest, DrawsWithTheLookOfItsParentNotTheProcessDefault) {
  // Another look is the process default now (a second editor, or none left at all).
  juce::LookAndFeel_V4 other;
  // Changed after the page was built, so a child that falls back on the process default would now
  // draw with the plain look and fail the height and typeface checks.
  juce::LookAndFeel::setDefaultLookAndFeel(&other);
  auto drawn = record(root);
  // Put back before the assertions, which can leave the test early, and before the local look goes
  // out of scope.
  juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
  const auto version = drawn->findText("Version: v1.2.0, Build: 388168502");
  ASSERT_TRUE(version) << drawn->log();
  // The editor's look draws every label at 17 with the editor typeface, the version line too.
  EXPECT_EQ(version->fontHeight, 17.0f);
  EXPECT_EQ(version->typefaceName, CustomLookAndFeel::getCustomTypeface()->getName());
  EXPECT_EQ(version->colour, palette().text);
  EXPECT_GT(version->bounds.getY(), 480.0f) << "in the bottom line";
  const auto mix = drawn->findText("Mix");
  ASSERT_TRUE(mix);
  EXPECT_EQ(mix->fontHeight, 17.0f) << "button texts by the editor's look";

  const auto background = drawn->fillsOf(palette().background);
  ASSERT_FALSE(background.empty());
  // The first fill in the background colour has to cover the whole editor.
  EXPECT_EQ(background[0]->bounds, juce::Rectangle<float>(0, 0, 800, 512));
}

TEST_F(SingleChannelViewTest, Snapshots) {
  // Index -1 means no channel. It replaces the fixture's channel 2 before anything is delivered,
  // so the list reads "None" and the rim has its neutral colour.
  parameters.setSelectedChannelIndex(-1, nullptr);
  context.connectedSystemName.set("Zonegram Simulator");
  snapshot(*page, "SingleChannelView-noChannel");
  const Node none = describe(*page);
  EXPECT_EQ(none.find("ControlPaneView/ChannelSelectorView/juce::ComboBox")->fact("text"), "None");
  EXPECT_EQ(none.find("ControlPaneView/PannerView")->fact("rimColour"), palette().mapNone.toDisplayString(true));

  // The deliveries in showChannel are addressed to channel 2, so that channel is selected again
  // first.
  parameters.setSelectedChannelIndex(2, nullptr);
  showChannel(true, false);
  snapshot(*page, "SingleChannelView-bothMaps");
  const Node both = describe(*page);
  EXPECT_EQ(both.find("ControlPaneView/ChannelSelectorView/juce::ComboBox")->fact("text"), "3: Lead Vocal");
  // With both maps assigned the rim has map B's colour; once map B is taken away below, it has map
  // A's.
  EXPECT_EQ(both.find("ControlPaneView/PannerView")->fact("rimColour"), palette().mapB.toDisplayString(true));
  EXPECT_EQ(both.find("ControlPaneView/ZonegramSelectionView")->fact("mapBName"), "Hall Surround");
  EXPECT_EQ(both.find("SystemConfigPaneView/CustomTextButton")->fact("text"), "Zonegram Simulator");

  // The same page goes on from state to state, so this also checks that the second map is cleared
  // again and not just left unset.
  showChannel(false, false);
  snapshot(*page, "SingleChannelView-oneMap");
  const Node one = describe(*page);
  EXPECT_EQ(one.find("ControlPaneView/PannerView")->fact("rimColour"), palette().mapA.toDisplayString(true));
  EXPECT_EQ(one.find("ControlPaneView/CrossfadeSliderView/juce::Slider")->fact("value"), "-100");
  EXPECT_FALSE(one.find("ControlPaneView/CrossfadeSliderView/juce::Slider")->enabled);

  showChannel(true, true);
  parameters.setMixSnapshotsEnabled(true);
  parameters.setMixLevelEnabled(true);
  snapshot(*page, "SingleChannelView-trajectoryPlaying");
  const Node playing = describe(*page);
  EXPECT_EQ(playing.find("ControlPaneView/TrajectoryTransportView")->fact("trajectoryName"), "Circle left");
  // While the trajectory plays, the first transport button shows the pause icon.
  EXPECT_EQ(playing.find("ControlPaneView/TrajectoryTransportView/TransportButton#0")->fact("icon"), "Pause");
  snapshot(pane(), "ControlPaneView");
}

TEST_F(SingleChannelViewTest, ClosingThePageWhileTheRateSliderIsHeldEndsTheRateTouch) {
  pagetest::TouchLog touches;
  client.addListener(&touches);
  juce::Slider& rate = *pagetest::find<juce::Slider>(*child<RateSliderView>(pane()));
  guitest::SyntheticMouse mouse(*page);
  // The mouse works in the page's coordinates, so the slider's centre is converted from the
  // slider's own.
  mouse.press(page->getLocalPoint(&rate, rate.getLocalBounds().getCentre()).toFloat());
  EXPECT_EQ(touches.take(), "began 2/4");
  // The button is still down and no release follows, so the end of the touch can only come from
  // the page being destroyed. The log must name the same pair that began, or the touch would stay
  // open.
  page.reset();
  EXPECT_EQ(touches.take(), "ended 2/4");
  // The client belongs to the fixture and outlives this local listener, so the listener has to be
  // taken off first.
  client.removeListener(&touches);
}

}  // namespace
