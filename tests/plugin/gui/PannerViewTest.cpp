// PannerView: where setPosition puts the bulls-eye, what a drag reports, the pairing of gesture
// starts and ends, the repaint only on a rim change, what it draws, and its snapshots.
#include <gtest/gtest.h>

#include <vector>

#include "GuiTest.h"
#include "RepaintRecorder.h"
#include "SyntheticMouse.h"
#include "gui/views/EditorStyle.h"
#include "gui/views/PannerView.h"

namespace {

using guitest::RecordingGraphicsContext;

// Fetched from the shared style on each call, so the expectations compare against the same colours
// the view draws with rather than against copies.
const EditorStyle::Palette& palette() { return EditorStyle::get().palette; }

/** A pad of the control pane's size that logs what it reports. */
class PannerViewTest : public guitest::GuiTest {
 protected:
  // The callbacks only append to the fixture's logs, so a test that needs a fresh count clears the
  // logs itself.
  void SetUp() override {
    panner.setBounds(0, 0, 378, 378);
    panner.setVisible(true);
    panner.onPositionChanged = [this](juce::Point<float> p) { positions.push_back(p); };
    panner.onGestureChanged = [this](bool started) { gestures.push_back(started); };
    panner.onMouseUp = [this] { mouseUps++; };
  }

  // The marker is 30 pixels wide, so bounds of 174,174,30,30 give a centre of 189,189, the middle
  // of the 378 pixel pad.
  juce::Point<int> bullsEyeCentre() const { return panner.getBullsEye().getBounds().getCentre(); }

  PannerView panner;
  std::vector<juce::Point<float>> positions;
  std::vector<bool> gestures;
  int mouseUps = 0;
};

TEST_F(PannerViewTest, SetPositionCentresTheBullsEyeWithoutReporting) {
  struct Case {
    juce::Point<float> position;
    juce::Point<int> centre;
  };
  // The centre keeps half the marker (15 pixels) inside the pad: 15 .. 363 on both axes, y up.
  const Case cases[] = {
      {{0, 0}, {189, 189}},    {{1, 1}, {363, 15}},       {{-1, -1}, {15, 363}},
      {{1, -1}, {363, 363}},   {{-1, 1}, {15, 15}},       {{0.5f, -0.5f}, {276, 276}},
  };
  for (const Case& c : cases) {
    panner.setPosition(c.position);
    EXPECT_EQ(bullsEyeCentre(), c.centre) << c.position.x << "," << c.position.y;
    EXPECT_EQ(panner.getPosition(), c.position);
  }
  // Checked after all the cases, so none of the calls above may have reported anything; a position
  // set by code must not come back as if the user had dragged.
  EXPECT_TRUE(positions.empty());
  EXPECT_TRUE(gestures.empty());

  panner.setPosition({1, 1});
  // With a side of 200 the centre's range becomes 15 .. 185, so the stored 1, 1 lands at 185, 15.
  panner.setBounds(0, 0, 200, 200);  // resized: centred again on the stored position
  EXPECT_EQ(bullsEyeCentre(), juce::Point<int>(185, 15));
}

TEST_F(PannerViewTest, DraggingToTheEdgesReportsTheLimitsAndStaysInside) {
  struct Case {
    const char* name;
    juce::Point<float> to;
    juce::Point<float> reported;
  };
  // Targets outside the pad check the limiting on each axis: -50, 900 holds the centre at 15, 363,
  // which reads as -1, -1. The last case drags to the pressed point itself, and even that reports
  // once.
  const Case cases[] = {
      {"far right", {1000, 189}, {1, 0}},
      {"far top", {189, -500}, {0, 1}},
      {"far bottom left", {-50, 900}, {-1, -1}},
      {"the centre", {189, 189}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case left the marker at an edge; without this the press at 189, 189 would miss
    // it and land on the pad.
    panner.setPosition({0, 0});
    positions.clear();
    guitest::SyntheticMouse mouse(panner);
    // Stops the case unless the press hit the marker, since a press on the pad takes a different
    // route, tested on its own below.
    ASSERT_EQ(mouse.press({189, 189}), &panner.getBullsEye());
    EXPECT_TRUE(positions.empty()) << "a press reports no position";
    mouse.drag(c.to);
    mouse.release(c.to);
    // Counted after the release, so the single entry belongs to the drag and the release adds
    // none.
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0], c.reported);
    EXPECT_TRUE(panner.getLocalBounds().contains(panner.getBullsEye().getBounds()));
  }
}

TEST_F(PannerViewTest, PressOnThePadMovesTheBullsEyeUnderThePointerInsideThePad) {
  guitest::SyntheticMouse mouse(panner);
  // The marker sits at the pad's centre here, so 100, 300 is clear of it and the pad itself takes
  // the press.
  ASSERT_EQ(mouse.press({100, 300}), &panner);
  EXPECT_EQ(bullsEyeCentre(), juce::Point<int>(99, 297)) << "1 left of and 3 above the pointer";
  EXPECT_TRUE(positions.empty());
  mouse.release({100, 300});

  mouse.press({2, 377});  // the bottom-left corner: pulled back inside
  // The centre would go to 2 - 1, 377 - 3 = 1, 374, which puts the marker's corner at -14, 359;
  // limiting that to the pad gives 0, 348.
  EXPECT_EQ(panner.getBullsEye().getBounds(), juce::Rectangle<int>(0, 348, 30, 30));
  EXPECT_TRUE(positions.empty());
  // A move of one pixel leaves the marker held in the corner, yet the drag still reports, unlike
  // the press before it.
  mouse.drag({3, 377});
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_EQ(positions[0], juce::Point<float>(-1, -1));
  mouse.release({3, 377});
}

TEST_F(PannerViewTest, EveryGestureStartIsFollowedByExactlyOneEnd) {
  struct Case {
    const char* name;
    bool bullsEyeVisible;
    juce::Point<float> press;
    int mouseUps;  // the pad reports its own releases only
  };
  // The hidden marker takes no clicks, so the third case presses the same point as the first but
  // reaches the pad, which is why its release is counted.
  const Case cases[] = {
      {"on the bulls-eye", true, {189, 189}, 0},
      {"on the pad", true, {40, 40}, 1},
      {"on the pad with the bulls-eye hidden", false, {189, 189}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the marker back under 189, 189 after the drag of the case before, so that the first
    // case can hit it.
    panner.setPosition({0, 0});
    panner.setBullsEyeVisible(c.bullsEyeVisible);
    positions.clear();
    gestures.clear();
    mouseUps = 0;
    guitest::SyntheticMouse mouse(panner);
    mouse.press(c.press);
    mouse.drag(c.press + juce::Point<float>(30, 0));
    mouse.drag(c.press + juce::Point<float>(60, 10));
    mouse.release(c.press + juce::Point<float>(60, 10));
    // Comparing the whole list checks the order as well as the count: two drags within one press
    // must not open a second gesture.
    EXPECT_EQ(gestures, (std::vector<bool>{true, false}));
    EXPECT_EQ(positions.size(), 2u) << "positions are reported with the bulls-eye hidden too";
    EXPECT_EQ(mouseUps, c.mouseUps);
  }
}

TEST_F(PannerViewTest, RepaintsOnlyWhenTheRimColourChanges) {
  // Attached before the first colour change; the steps below then read as running totals: 1 for a
  // new colour, still 1 for the same colour again, 2 for the next.
  guitest::RepaintRecorder repaints(panner);
  panner.setRimColour(palette().mapA);
  EXPECT_EQ(repaints.count(), 1);
  panner.setRimColour(palette().mapA);
  EXPECT_EQ(repaints.count(), 1);
  panner.setRimColour(palette().mapB);
  EXPECT_EQ(repaints.count(), 2);
  EXPECT_EQ(panner.getRimColour(), palette().mapB);
}

TEST_F(PannerViewTest, PositionUpdateRepaintsAroundTheBullsEyeOnly) {
  // Done before the recorder is attached, so that only the small move below is measured.
  panner.setPosition({-1, 1});
  guitest::RepaintRecorder repaints(panner);
  panner.setPosition({-0.9f, 0.9f});
  EXPECT_GT(repaints.count(), 0);
  EXPECT_TRUE(repaints.area().contains(panner.getBullsEye().getBounds()));
  // At -0.9, 0.9 the marker's corner is near 17, 17, so growing by 100 and cutting to the pad
  // gives roughly 0, 0, 147, 147. That also takes in the old place at 0, 0, 30, 30, which has to
  // be redrawn to remove the marker there.
  EXPECT_EQ(repaints.area(), panner.getBullsEye().getBounds().expanded(100).getIntersection(panner.getLocalBounds()));
}

TEST_F(PannerViewTest, DrawsRimFieldFrameGridAndTranslucentBullsEye) {
  panner.setRimColour(palette().mapA);
  auto drawn = record(panner);

  const auto rim = drawn->fillsOf(palette().mapA);
  ASSERT_EQ(rim.size(), 1u) << drawn->log();
  // The rim is not a stroke: the whole pad is filled with its colour and the field is laid over it
  // 1.4 pixels in on each side (378 - 2.8 = 375.2), leaving a thin border visible.
  EXPECT_EQ(rim[0]->bounds, juce::Rectangle<float>(0, 0, 378, 378));
  const auto field = drawn->fillsOf(palette().pannerBackground);
  ASSERT_EQ(field.size(), 1u);
  EXPECT_EQ(field[0]->bounds, juce::Rectangle<float>(1.4f, 1.4f, 375.2f, 375.2f));
  EXPECT_EQ(drawn->fillsOf(palette().pannerFrame).size(), 1u) << "one rectangle outline";
  const auto grid = drawn->fillsOf(palette().pannerGrid);
  EXPECT_EQ(grid.size(), 4u + 9u + 9u) << "four circles, nine lines each way";

  // Logged colours already include the layer's opacity, so the palette colour must be scaled by
  // 0.8 to be found at all.
  const auto ring = drawn->fillsOf(palette().bullsEyeRing.withMultipliedAlpha(0.8f));
  ASSERT_EQ(ring.size(), 1u) << drawn->log();
  // Shows that the translucency comes from a layer around the marker and not from a translucent
  // fill colour.
  EXPECT_EQ(ring[0]->layerOpacity, 0.8f);
  EXPECT_FALSE(ring[0]->covers(ring[0]->bounds.getCentre())) << "a ring";
  EXPECT_EQ(drawn->fillsOf(palette().bullsEyeLine.withMultipliedAlpha(0.8f)).size(), 3u);

  panner.setBullsEyeVisible(false);
  EXPECT_TRUE(record(panner)->fillsOf(palette().bullsEyeRing.withMultipliedAlpha(0.8f)).empty());
}

TEST_F(PannerViewTest, SnapshotsAndDescriptions) {
  struct Case {
    const char* name;
    juce::Colour rim;
    bool bullsEye;
    juce::Point<float> position;
    const char* description;
  };
  // The marker's corner is 348 * (px + 1) / 2 across, so -0.5 gives 87 and 1 gives 348. The second
  // case shows that a hidden marker keeps its bounds and only its visible flag changes.
  const Case cases[] = {
      {"PannerView-new", juce::Colours::transparentBlack, true, {0, 0},
       "PannerView \"\" bounds=0,0,378,378 visible=1 enabled=1 rimColour=00000000 position=0,0\n"
       "  PannerView::BullsEye \"\" bounds=174,174,30,30 visible=1 enabled=1\n"},
      {"PannerView-noMap", palette().mapNone, false, {0, 0},
       "PannerView \"\" bounds=0,0,378,378 visible=1 enabled=1 rimColour=FF707172 position=0,0\n"
       "  PannerView::BullsEye \"\" bounds=174,174,30,30 visible=0 enabled=1\n"},
      {"PannerView-mapA", palette().mapA, true, {-0.5f, 0.5f},
       "PannerView \"\" bounds=0,0,378,378 visible=1 enabled=1 rimColour=FF5984D6 position=-0.5,0.5\n"
       "  PannerView::BullsEye \"\" bounds=87,87,30,30 visible=1 enabled=1\n"},
      {"PannerView-mapB", palette().mapB, true, {1, -1},
       "PannerView \"\" bounds=0,0,378,378 visible=1 enabled=1 rimColour=FFCE8D24 position=1,-1\n"
       "  PannerView::BullsEye \"\" bounds=348,348,30,30 visible=1 enabled=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three properties are set for each case because the cases share one panner and would
    // otherwise inherit the state of the one before.
    panner.setRimColour(c.rim);
    panner.setBullsEyeVisible(c.bullsEye);
    panner.setPosition(c.position);
    EXPECT_EQ(ViewTreeDescription::describeAsText(panner), c.description);
    snapshot(panner, c.name);
  }
}

}  // namespace
