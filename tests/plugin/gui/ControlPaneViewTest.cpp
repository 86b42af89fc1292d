// The control pane without a system: the scaling between the system's values, the views and the
// sends, the rim and bulls-eye rules (with the crossfade slider kept at a map's end while only one
// map is assigned), the reset on "None", the stored channel coming back without a report, one
// touch per control for the channel shown, and the touches ended when the pane goes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GuiTest.h"
#include "PageTestSupport.h"
#include "SyntheticMouse.h"
#include "gui/views/ControlPaneView.h"
#include "gui/views/EditorStyle.h"
#include "plugin/zonegram/ChannelSubscriberTestSupport.h"
#include "support/CountingAllocator.h"
#include "zonegram/ZonegramClient.h"

namespace {

using namespace zonegramtest;
using namespace orvacommon;
using pagetest::CountingParameters;
using Node = ViewTreeDescription::Node;

// Drives a ControlPaneView from both sides and checks what comes out at the other. Values from the
// system go in through deliver, and their effect is read from the description that tree returns.
// User moves go in through the views' callbacks, their sliders or a synthetic mouse, and their
// effect is read from the recorded gateway writes and the touch log. Both records are emptied as
// they are read, so each check covers what happened since the last one. The pane keeps its values
// from one delivery to the next, so the cases of a table build on each other unless the pane is
// rebuilt.
const EditorStyle::Palette& palette() { return EditorStyle::get().palette; }
// The description gives its facts as text, so a colour is compared as its hex digits, alpha
// included.
juce::String argb(juce::Colour c) { return c.toDisplayString(true); }

// The expected texts and the addresses in the cases spell this channel out as 3, so they have to
// change along with it.
constexpr int kChannel = 3;

class ControlPaneTest : public guitest::GuiTest {
 public:  // the cases' lambdas drive the pane through the fixture
  // The channel is stored before the pane is built, because the pane takes its first channel from
  // the store. That write is then wiped from the record, which leaves only the writes a case
  // causes. The touch listener is in place before any pane exists.
  ControlPaneTest() {
    client.addListener(&touches);
    parameters.setSelectedChannelIndex(kChannel, nullptr);
    parameters.channelWrites.clear();
    pane = std::make_unique<ControlPaneView>(client, parameters);
    pane->setBounds(0, 0, 788, 394);
    pane->ChangeGateway(&gateway, false);
  }
  // A case may have destroyed the pane itself, hence the check. The pane goes before the listener
  // is removed, so touches it still holds can be logged as ended.
  ~ControlPaneTest() override {
    if (pane) pane->ChangeGateway(nullptr, false);
    pane.reset();
    client.removeListener(&touches);
  }

  /** A new pane on the same client and store (and gateway). */
  void rebuildPane() {
    // The old pane lets go of the gateway before it is destroyed. The new one starts without the
    // maps, crossfade or names delivered to the old one, but on the channel that is in the store.
    pane->ChangeGateway(nullptr, false);
    pane.reset();
    pane = std::make_unique<ControlPaneView>(client, parameters);
    pane->setBounds(0, 0, 788, 394);
    pane->ChangeGateway(&gateway, false);
  }
  // Calls the pane directly and in order, without passing through the gateway. Whatever the
  // gateway records afterwards was therefore sent by the pane.
  void deliver(const std::vector<Delivery>& deliveries) {
    for (const Delivery& d : deliveries) pane->ControlPointValueUpdated(d.address, d.value);
  }
  // A description of the pane as it is now. It does not follow later changes, so take a new one
  // after each step.
  Node tree() { return describe(*pane); }
  template <typename View>
  View& view() {
    return *child<View>(*pane);
  }
  juce::Slider& sliderOf(juce::Component& v) { return *child<juce::Slider>(v); }
  // Joins the writes in the order they were sent and empties the record. Two sends would read "a,
  // b", so a comparison with one write's text also proves that there was exactly one.
  std::string writes() {
    std::string all;
    for (const auto& w : gateway.writes) all += (all.empty() ? "" : ", ") + w;
    gateway.writes.clear();
    return all;
  }

  ZonegramClient client;
  CountingParameters parameters;
  pagetest::TouchLog touches;
  WriteRecordingGateway gateway;
  // Declared last and so destroyed first: the pane is given the client, the parameters and the
  // gateway above and must not outlive them.
  std::unique_ptr<ControlPaneView> pane;
};

// ======== Scaling

TEST_F(ControlPaneTest, ValuesFromTheSystemAreShownScaled) {
  struct Case {
    const char* name;
    std::vector<Delivery> deliveries;
    const char* path;  // in the pane's description
    const char* fact;
    const char* shown;
  };
  // Crossfade and spread are shown times 100 and positions divided by 1000, so 0.25 gives 25 and
  // 500 gives 0.5. The crossfade case assigns both maps first, as with one map the slider would
  // stay at that map's end.
  const Case cases[] = {
      {"a crossfade of 0.25 shows 25",
       {{MapA(3), Int(1)}, {MapB(3), Int(2)}, {Trajectory(CPK_Crossfade, 3), Float(0.25f)}},
       "CrossfadeSliderView/juce::Slider", "value", "25"},
      {"a position of (500, -250) puts the bulls-eye at (0.5, -0.25)",
       {{Position(3), At(500.0f, -250.0f)}}, "PannerView", "position", "0.5,-0.25"},
      {"a spread of 0.4 shows 40 %", {{Trajectory(CPK_Spread, 3), Float(0.4f)}}, "SpreadSliderView", "valueText",
       "40.0 %"},
      {"the rate unchanged", {{Trajectory(CPK_Rate, 3), Float(-2.5f)}}, "RateSliderView", "valueText", "-2.50 x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deliver(c.deliveries);
    const Node t = tree();
    // Fatal, as the next line dereferences the result.
    ASSERT_NE(t.find(c.path), nullptr);
    EXPECT_EQ(t.find(c.path)->fact(c.fact), c.shown);
    EXPECT_EQ(writes(), "") << "nothing the system reports is sent back";
  }
}

TEST_F(ControlPaneTest, UserMovesAreSentScaled) {
  // With both maps assigned the crossfade slider is enabled and free to leave the ends.
  deliver({{MapA(3), Int(1)}, {MapB(3), Int(2)}});
  struct Case {
    const char* name;
    std::function<void(ControlPaneTest&)> move;
    const char* sent;
  };
  // The reverse of the scaling on the way in: -40 / 100 = -0.4 and 0.5 * 1000 = 500. The transport
  // sends its state as a number, 0 for stop, 1 for pause and 2 for play.
  const Case cases[] = {
      {"the crossfade slider at -40 sends -0.4",
       [](ControlPaneTest& t) {
         // The synchronous notification runs the slider's listeners inside this call, so the write
         // is recorded by the time the case is checked.
         t.sliderOf(t.view<CrossfadeSliderView>()).setValue(-40.0, juce::sendNotificationSync);
       },
       "MatrixRow Trajectory Crossfade 3 = -0.4"},
      {"a panner drag to (0.5, -0.25) sends (500, -250)",
       [](ControlPaneTest& t) { t.view<PannerView>().onPositionChanged({0.5f, -0.25f}); },
       "MatrixRow Position 3 = (500, -250)"},
      {"a spread of 40 % sends 0.4", [](ControlPaneTest& t) { t.view<SpreadSliderView>().onValueChange(40.0f); },
       "MatrixRow Trajectory Spread 3 = 0.4"},
      {"the rate as it is", [](ControlPaneTest& t) { t.view<RateSliderView>().onValueChange(1.5f); },
       "MatrixRow Trajectory Rate 3 = 1.5"},
      {"play", [](ControlPaneTest& t) { t.view<TrajectoryTransportView>().onPlay(); },
       "MatrixRow Trajectory Status 3 = 2"},
      {"pause", [](ControlPaneTest& t) { t.view<TrajectoryTransportView>().onPause(); },
       "MatrixRow Trajectory Status 3 = 1"},
      {"stop", [](ControlPaneTest& t) { t.view<TrajectoryTransportView>().onStop(); },
       "MatrixRow Trajectory Status 3 = 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.move(*this);
    EXPECT_EQ(writes(), c.sent);
  }
}

TEST_F(ControlPaneTest, TransportShowsTheTrajectoryAndItsState) {
  // An id of -1 means no trajectory, which hides both buttons.
  deliver({{Trajectory(CPK_ID, 3), Int(-1)}});
  EXPECT_FALSE(tree().find("TrajectoryTransportView/TransportButton#0")->visible);
  EXPECT_FALSE(tree().find("TrajectoryTransportView/TransportButton#1")->visible);
  // The name arrives under the trajectory's own path, before the channel refers to it. The pane
  // has to keep it and find it again when id 4 is reported below.
  pane->AutomationEntryUpdated("default/traj/4", pagetest::namedEntry("Circle"));
  deliver({{Trajectory(CPK_ID, 3), Int(4)}, {Trajectory(CPK_Status, 3), Int(2)}});
  Node t = tree();
  EXPECT_TRUE(t.find("TrajectoryTransportView/TransportButton#0")->visible);
  EXPECT_EQ(t.find("TrajectoryTransportView")->fact("trajectoryName"), "Circle");
  EXPECT_EQ(t.find("TrajectoryTransportView/TransportButton#0")->fact("icon"), "Pause") << "playing";
  // The user's pause shows play at once and sends Pause.
  view<TrajectoryTransportView>().onPause();
  // Nothing was delivered after the pause, so the icon changes without waiting for the system to
  // confirm it.
  EXPECT_EQ(tree().find("TrajectoryTransportView/TransportButton#0")->fact("icon"), "Play");
  EXPECT_EQ(writes(), "MatrixRow Trajectory Status 3 = 1");
}

// ======== Rim and bulls-eye

TEST_F(ControlPaneTest, RimAndBullsEyeFollowTheMapsAndTheCrossfade) {
  struct Case {
    const char* name;
    int mapA, mapB;
    float crossfade;  // as the system reports it
    bool bullsEye;
    juce::Colour rim;
    const char* slider;
  };
  // With one map the crossfade does not count, and the single-map rows report a value on the other
  // map's side to show it: 0.5 leans to B, yet with only map A the rim is A's and the slider
  // stands at -100. With both maps the rim turns to B as soon as the crossfade is above 0, so 0.01
  // is B while 0.0 is still A.
  const Case cases[] = {
      {"no map", -1, -1, 0.5f, false, palette().mapNone, "-100"},
      {"only map A: at A's end", 1, -1, 0.5f, true, palette().mapA, "-100"},
      {"only map B: at B's end", -1, 2, -0.5f, true, palette().mapB, "100"},
      {"both, all A", 1, 2, -1.0f, true, palette().mapA, "-100"},
      {"both, in the middle counts as A", 1, 2, 0.0f, true, palette().mapA, "0"},
      {"both, a little B", 1, 2, 0.01f, true, palette().mapB, "1"},
      {"both, all B", 1, 2, 1.0f, true, palette().mapB, "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three values are sent for each row, since the pane still holds those of the row before.
    deliver({{MapA(3), Int(c.mapA)}, {MapB(3), Int(c.mapB)}, {Trajectory(CPK_Crossfade, 3), Float(c.crossfade)}});
    const Node t = tree();
    EXPECT_EQ(t.find("PannerView/PannerView::BullsEye")->visible, c.bullsEye);
    EXPECT_EQ(t.find("PannerView")->fact("rimColour"), argb(c.rim));
    EXPECT_EQ(t.find("CrossfadeSliderView/juce::Slider")->fact("value"), c.slider);
    // There is something to fade between only when both maps are assigned.
    EXPECT_EQ(t.find("CrossfadeSliderView/juce::Slider")->enabled, c.mapA >= 0 && c.mapB >= 0);
  }
}

TEST_F(ControlPaneTest, ANewPaneShowsTheBullsEyeUntilTheSystemReportsNoMap) {
  // Nothing is known of the channel's maps yet: the pad is built with its marker.
  EXPECT_TRUE(tree().find("PannerView/PannerView::BullsEye")->visible);
  snapshot(*pane, "ControlPaneView-new");
  // Only map A is reported. Map B, still unknown, counts as unassigned, so this one report is
  // enough to hide the marker.
  deliver({{MapA(3), Int(-1)}});
  EXPECT_FALSE(tree().find("PannerView/PannerView::BullsEye")->visible) << "neither map is assigned";
  rebuildPane();
  EXPECT_TRUE(tree().find("PannerView/PannerView::BullsEye")->visible) << "a pane built anew starts with it again";
}

TEST_F(ControlPaneTest, RimAndCrossfadeSliderAgreeWhileOnlyOneMapIsAssigned) {
  struct Step {
    std::vector<Delivery> deliveries;
    double userMove;  // the user moves the slider there first; NAN: no move
    juce::Colour rim;
    const char* slider;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // The slider's place at a map's end is for show only and must not overwrite the real crossfade.
  // In the first case 0.25 shows 25, losing map B moves the slider to -100, and assigning B again
  // brings back 25 although no crossfade was reported in between. The second case does the same
  // with a value that arrives while the slider is held at the end, the third with one set by the
  // user.
  const Case cases[] = {
      {"map B unassigned with the crossfade at 25",
       {{{{MapA(3), Int(1)}, {MapB(3), Int(2)}, {Trajectory(CPK_Crossfade, 3), Float(0.25f)}}, NAN, palette().mapB,
         "25"},
        {{{MapB(3), Int(-1)}}, NAN, palette().mapA, "-100"},
        {{{MapB(3), Int(2)}}, NAN, palette().mapB, "25"}}},
      {"a crossfade of 0.25 reported with only map A",
       {{{{MapA(3), Int(1)}}, NAN, palette().mapA, "-100"},
        {{{Trajectory(CPK_Crossfade, 3), Float(0.25f)}}, NAN, palette().mapA, "-100"},
        {{{MapB(3), Int(2)}}, NAN, palette().mapB, "25"}}},
      {"a user move is kept for when both maps are back",
       {{{{MapA(3), Int(1)}, {MapB(3), Int(2)}}, 60.0, palette().mapB, "60"},
        {{{MapA(3), Int(-1)}}, NAN, palette().mapB, "100"},
        {{{MapA(3), Int(1)}}, NAN, palette().mapB, "60"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a pane that knows no maps. Without this the second case would start with map
    // B still assigned from the first, and its first step would not show -100.
    rebuildPane();
    for (size_t i = 0; i < c.steps.size(); i++) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& step = c.steps[i];
      deliver(step.deliveries);
      // NAN is unequal to itself, so a plain comparison would not find it. The move comes after
      // the step's deliveries because the slider is enabled only once both maps are there.
      if (!std::isnan(step.userMove))
        sliderOf(view<CrossfadeSliderView>()).setValue(step.userMove, juce::sendNotificationSync);
      const Node t = tree();
      EXPECT_EQ(t.find("PannerView")->fact("rimColour"), argb(step.rim));
      EXPECT_EQ(t.find("CrossfadeSliderView/juce::Slider")->fact("value"), step.slider);
    }
  }
}

// ======== Channel choice

TEST_F(ControlPaneTest, ChoosingNoneResetsThePaneAndAChannelEnablesItsSliders) {
  // The names are known before the channel refers to maps 1 and 2 and trajectory 4, so the values
  // below can be shown by name.
  pane->AutomationEntryUpdated("default/maps/1", pagetest::namedEntry("Stage"));
  pane->AutomationEntryUpdated("default/maps/2", pagetest::namedEntry("Hall"));
  pane->AutomationEntryUpdated("default/traj/4", pagetest::namedEntry("Circle"));
  deliver({{MapA(3), Int(1)},
           {MapB(3), Int(2)},
           {Trajectory(CPK_Crossfade, 3), Float(0.5f)},
           {Trajectory(CPK_Spread, 3), Float(0.4f)},
           {Trajectory(CPK_Rate, 3), Float(2.0f)},
           {Trajectory(CPK_ID, 3), Int(4)},
           {Trajectory(CPK_Status, 3), Int(2)}});
  // Makes sure that the pane shows something first; otherwise the checks for an empty pane would
  // pass without any reset.
  Node t = tree();
  ASSERT_EQ(t.find("ZonegramSelectionView")->fact("mapAName"), "Stage");
  ASSERT_EQ(t.find("PannerView")->fact("rimColour"), argb(palette().mapB));
  ASSERT_TRUE(t.find("SpreadSliderView/juce::Slider")->enabled);

  juce::ComboBox& box = *pagetest::find<juce::ComboBox>(view<ChannelSelectorView>());
  box.setSelectedId(ChannelSelectorView::noneId, juce::sendNotificationAsync);  // the user picks "None"
  // The box reports its change through a posted message, so nothing has happened until the
  // messages are run.
  ASSERT_TRUE(pagetest::runPostedMessages());
  EXPECT_EQ(parameters.storedChannel(), -1);
  EXPECT_EQ(pane->getChannel(), -1);
  t = tree();
  EXPECT_FALSE(t.find("PannerView/PannerView::BullsEye")->visible);
  EXPECT_EQ(t.find("PannerView")->fact("rimColour"), argb(palette().mapNone));
  EXPECT_EQ(t.find("ZonegramSelectionView")->fact("mapAName"), "");
  EXPECT_EQ(t.find("ZonegramSelectionView")->fact("mapBName"), "");
  EXPECT_EQ(t.find("TrajectoryTransportView")->fact("trajectoryName"), "");
  EXPECT_FALSE(t.find("TrajectoryTransportView/TransportButton#0")->visible);
  EXPECT_FALSE(t.find("TrajectoryTransportView/TransportButton#1")->visible);
  EXPECT_EQ(t.find("SpreadSliderView")->fact("valueText"), "0.0 %");
  EXPECT_EQ(t.find("RateSliderView")->fact("valueText"), "0.00 x");
  EXPECT_FALSE(t.find("SpreadSliderView/juce::Slider")->enabled);
  EXPECT_FALSE(t.find("RateSliderView/SnappingSlider")->enabled);
  EXPECT_FALSE(t.find("CrossfadeSliderView/juce::Slider")->enabled);
  EXPECT_EQ(t.find("CrossfadeSliderView")->fact("valueText"), "") << "no maps, no shares: nothing, as the names";

  // Item id 5 stands for channel 4. JUCE keeps id 0 for "nothing selected", so the ids cannot
  // simply be channel numbers counted from 0.
  box.setSelectedId(5, juce::sendNotificationAsync);
  ASSERT_TRUE(pagetest::runPostedMessages());
  EXPECT_EQ(parameters.storedChannel(), 4);
  EXPECT_EQ(pane->getChannel(), 4);
  t = tree();
  // The channel alone enables these two sliders, before any value is reported for it. The
  // crossfade slider is left out because it also needs both maps.
  EXPECT_TRUE(t.find("SpreadSliderView/juce::Slider")->enabled);
  EXPECT_TRUE(t.find("RateSliderView/SnappingSlider")->enabled);
  EXPECT_EQ(writes(), "") << "a channel choice sends nothing";
}

TEST_F(ControlPaneTest, AChannelStoredElsewhereIsSelectedWithoutAReport) {
  EXPECT_EQ(view<ChannelSelectorView>().getSelectedChannel(), kChannel) << "the stored channel at construction";
  EXPECT_EQ(pane->getChannel(), kChannel);
  parameters.setSelectedChannelIndex(7, nullptr);  // the console
  // Removes the console's own write. It happens before the messages run, so a write made by the
  // selector in response would still be seen.
  parameters.channelWrites.clear();
  ASSERT_TRUE(pagetest::runPostedMessages());
  EXPECT_EQ(view<ChannelSelectorView>().getSelectedChannel(), 7);
  EXPECT_EQ(pane->getChannel(), 7);
  EXPECT_TRUE(parameters.channelWrites.empty()) << "the selector did not call back";
}

// ======== Touches

TEST_F(ControlPaneTest, EachGestureHoldsOneTouchOfTheChannelShown) {
  struct Case {
    const char* name;
    std::function<void(ControlPaneTest&, bool)> gesture;
    int subject;
  };
  // The subject is the number after the slash in the log: a panner touch on channel 3 reads "3/1",
  // a rate touch "3/4".
  const Case cases[] = {
      {"panner", [](ControlPaneTest& t, bool s) { t.view<PannerView>().onGestureChanged(s); }, 1},
      {"crossfade", [](ControlPaneTest& t, bool s) { t.view<CrossfadeSliderView>().onGestureChanged(s); }, 2},
      {"spread", [](ControlPaneTest& t, bool s) { t.view<SpreadSliderView>().onGestureChanged(s); }, 3},
      {"rate", [](ControlPaneTest& t, bool s) { t.view<RateSliderView>().onGestureChanged(s); }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string began = "began 3/" + std::to_string(c.subject);
    const std::string ended = "ended 3/" + std::to_string(c.subject);
    c.gesture(*this, true);
    EXPECT_EQ(touches.take(), began);
    c.gesture(*this, true);  // a second start: the held touch is given back, never a second one kept
    EXPECT_EQ(touches.take(), "");
    c.gesture(*this, false);
    EXPECT_EQ(touches.take(), ended) << "one release ends it";
    c.gesture(*this, false);
    EXPECT_EQ(touches.take(), "");
  }
  // The channel the selector shows, also after it changed.
  parameters.setSelectedChannelIndex(9, nullptr);
  view<PannerView>().onGestureChanged(true);
  view<PannerView>().onGestureChanged(false);
  EXPECT_EQ(touches.take(), "began 9/1, ended 9/1");
}

TEST_F(ControlPaneTest, APannerDragHoldsTheTouchFromPressToRelease) {
  // A map is assigned so that the bulls-eye is shown.
  deliver({{MapA(3), Int(1)}});
  guitest::SyntheticMouse mouse(*pane);
  // The pad lies at (8, 8) and is 378 wide and high, so its centre is 8 + 189 = 197 both ways. The
  // drag then goes 100 pixels right and 100 up.
  mouse.press({197.0f, 197.0f});
  EXPECT_EQ(touches.take(), "began 3/1");
  mouse.drag({297.0f, 97.0f});
  mouse.release({297.0f, 97.0f});
  EXPECT_EQ(touches.take(), "ended 3/1");
  ASSERT_FALSE(gateway.writes.empty());
  // Finding the text at index 0 means that the write starts with it. The coordinates are left
  // open, as they depend on how the drag maps to positions.
  EXPECT_EQ(gateway.writes.back().rfind("MatrixRow Position 3 = (", 0), 0u) << gateway.writes.back();
}

TEST_F(ControlPaneTest, TouchesEndWhenTheSliderIsDisabledOrThePaneGoes) {
  // The user holds a slider: pressed on its thumb, not yet released.
  auto hold = [this](juce::Component& view) {
    auto mouse = std::make_unique<guitest::SyntheticMouse>(*pane);
    juce::Slider& slider = *pagetest::find<juce::Slider>(view);
    mouse->press(pane->getLocalPoint(&slider, slider.getLocalBounds().getCentre()).toFloat());
    return mouse;
  };
  auto rate = hold(view<RateSliderView>());
  auto spread = hold(view<SpreadSliderView>());
  EXPECT_EQ(touches.take(), "began 3/4, began 3/3");
  // Choosing no channel disables the two sliders, which ends their drags.
  parameters.setSelectedChannelIndex(-1, nullptr);
  // The touches end within the call that stores the channel, without a release of the mouse and
  // without running messages.
  EXPECT_EQ(touches.take(), "ended 3/4, ended 3/3");

  parameters.setSelectedChannelIndex(kChannel, nullptr);
  rate = hold(view<RateSliderView>());
  // One touch held by a real press and one by the callback alone; both must end with the pane.
  view<PannerView>().onGestureChanged(true);
  EXPECT_EQ(touches.take(), "began 3/4, began 3/1");
  pane->ChangeGateway(nullptr, false);
  pane.reset();
  EXPECT_EQ(touches.take(), "ended 3/4, ended 3/1") << "the rate first, the position last";
}

TEST_F(ControlPaneTest, AReportedPositionAllocatesNothing) {
  // The first position is delivered outside the count, so whatever is set up once is not charged
  // to the reports that follow.
  deliver({{MapA(3), Int(1)}, {Position(3), At(0.0f, 0.0f)}});
  for (int i = 0; i < 100; i++) {
    const ControlPointValue value = At(float(i), float(-i));  // made outside the count
    testsupport::AllocationCounter counter;
    pane->ControlPointValueUpdated(Position(3), value);
    ASSERT_EQ(counter.Allocations(), 0u) << "report " << i;
  }
  // The last report was (99, -99), and 99 / 1000 = 0.099.
  EXPECT_EQ(tree().find("PannerView")->fact("position"), "0.099,-0.099");
}

// ======== Layout

TEST_F(ControlPaneTest, Layout) {
  const Node t = tree();
  ASSERT_EQ(t.children.size(), 7u);
  EXPECT_EQ(t.children[0].className, "PannerView");
  // The pad is a square: the pane's height of 394 less 8 pixels at each edge.
  EXPECT_EQ(t.children[0].bounds, juce::Rectangle<int>(8, 8, 378, 378));
  // The column (394, 4, 386, 386): the selector grows 0.68 against 1 for each of the others, each
  // with 4 pixels above and below.
  const char* classes[] = {"ChannelSelectorView",  "ZonegramSelectionView",   "CrossfadeSliderView",
                           "SpreadSliderView",     "TrajectoryTransportView", "RateSliderView"};
  // The margins come off before the height is shared: 386 - 6 * 8 = 338, divided by 0.68 + 5 =
  // 5.68, is 59.5 for a full share and 40.5 for the selector.
  int y = 4;
  for (size_t i = 0; i < 6; i++) {
    SCOPED_TRACE(classes[i]);
    const Node& item = t.children[i + 1];
    EXPECT_EQ(item.className, classes[i]);
    EXPECT_EQ(item.bounds.getX(), 394);
    EXPECT_EQ(item.bounds.getWidth(), 386);
    EXPECT_NEAR(item.bounds.getY(), y + 4, 1);
    EXPECT_NEAR(item.bounds.getHeight(), i == 0 ? 40.5 : 59.5, 1);
    // Continues from the real bottom edge instead of the ideal one, so that rounding does not add
    // up over the six views.
    y = item.bounds.getBottom() + 4;
  }
  EXPECT_NEAR(y, 390, 1) << "the column ends 4 pixels above the pane's bottom";

  auto drawn = record(*pane);
  // The first fill in the background colour has to cover the whole pane.
  const auto background = drawn->fillsOf(palette().paneBackground);
  ASSERT_FALSE(background.empty());
  EXPECT_EQ(background[0]->bounds, juce::Rectangle<float>(0, 0, 788, 394));
}

}  // namespace
