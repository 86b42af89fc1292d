// The crossfade, spread and rate views: their value texts, that values set from outside are never
// reported, the user's drags, the map availability rows, the logarithmic spread, the rate's snap
// points and marks, and their snapshots.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "GuiTest.h"
#include "SyntheticMouse.h"
#include "gui/views/CrossfadeSliderView.h"
#include "gui/views/EditorStyle.h"
#include "gui/views/RateSliderView.h"
#include "gui/views/SpreadSliderView.h"

namespace {

using guitest::RecordingGraphicsContext;

const EditorStyle::Palette& palette() { return EditorStyle::get().palette; }

/** Logs a view's reports. */
struct Reports {
  std::vector<float> values;
  // True for a start and false for an end, so one complete drag adds {true, false}.
  std::vector<bool> gestures;

  template <typename View>
  void listenTo(View& view) {
    // Both callbacks capture this object's address, so it must stay where it is once it listens.
    // They also replace any callbacks the view had before.
    view.onValueChange = [this](float v) { values.push_back(v); };
    view.onGestureChanged = [this](bool started) { gestures.push_back(started); };
  }
};

/** A slider view of the control pane's size, its slider and its reports. */
template <typename View>
struct SliderFixture {
  View view;
  Reports reports;

  // The bounds come first because xOf and drag depend on where the slider has been laid out. A
  // JUCE component starts out invisible, so it is shown explicitly. Listening comes last, so the
  // reports hold nothing from the setup.
  SliderFixture() {
    view.setBounds(0, 0, 386, 59);
    view.setVisible(true);
    reports.listenTo(view);
  }
  // Relies on the slider being the view's first child; for the rate view this is a SnappingSlider,
  // seen here through its base class.
  juce::Slider& slider() { return *dynamic_cast<juce::Slider*>(view.getChildComponent(0)); }
  /** The view's x of slider value v. */
  float xOf(double v) { return float(slider().getX()) + float(slider().getPositionOfValue(v)); }
  /** The user presses at value from, drags to value to and lets go. */
  void drag(double from, double to) {
    guitest::SyntheticMouse mouse(view);
    const float y = float(slider().getBounds().getCentreY());
    // The press can already move the slider and report a value before the drag does, so tests read
    // the last value and not the number of values.
    mouse.press({xOf(from), y});
    mouse.drag({xOf(to), y});
    mouse.release({xOf(to), y});
  }
};

class SliderViewsTest : public guitest::GuiTest {};

TEST_F(SliderViewsTest, HeaderTexts) {
  struct Case {
    const char* view;
    float set;
    const char* text;
  };
  // Map B's share is (value + 100) / 2: for -40 that is 30, which leaves 70 for map A, and 0 gives
  // 50 to both.
  const Case cases[] = {
      // -100 is all map A (the slider's A end, where a channel with only map A rests).
      {"crossfade", -100, "A 100 %   B 0 %"}, {"crossfade", 100, "A 0 %   B 100 %"},
      {"crossfade", 0, "A 50 %   B 50 %"},    {"crossfade", -40, "A 70 %   B 30 %"},
      {"spread", 0, "0.0 %"},                  {"spread", 100, "100.0 %"},
      {"spread", 50, "50.0 %"},                {"rate", 1, "1.00 x"},
      {"rate", -2.5f, "-2.50 x"},              {"rate", 0, "0.00 x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(juce::String(c.view) + " " + juce::String(c.set));
    // New views for each case, so no value carries over from the one before. The check at the end
    // of the loop covers all three: setting a value from code must not come back as a report.
    SliderFixture<CrossfadeSliderView> crossfade;
    SliderFixture<SpreadSliderView> spread;
    SliderFixture<RateSliderView> rate;
    juce::Component* view = nullptr;
    const char* title = nullptr;
    if (juce::String(c.view) == "crossfade") {
      crossfade.view.setValue(c.set);
      view = &crossfade.view;
      title = "Crossfade";
    } else if (juce::String(c.view) == "spread") {
      spread.view.setValue(c.set);
      view = &spread.view;
      title = "Spread";
    } else {
      rate.view.setValue(c.set);
      view = &rate.view;
      title = "Rate";
    }
    // The text is checked twice, as the view describes it and as it is really drawn.
    EXPECT_EQ(describe(*view).fact("valueText"), c.text);
    auto drawn = record(*view);
    const auto titleRun = drawn->findText(title);
    const auto valueRun = drawn->findText(c.text);
    ASSERT_TRUE(titleRun && valueRun) << drawn->log();
    EXPECT_EQ(titleRun->colour, juce::Colour(0xFF808080));
    EXPECT_EQ(valueRun->colour, juce::Colour(0xFF808080));
    EXPECT_LT(titleRun->bounds.getX(), 10.0f) << "title at the left";
    EXPECT_GT(valueRun->bounds.getRight(), 370.0f) << "value at the right";
    EXPECT_TRUE(crossfade.reports.values.empty() && spread.reports.values.empty() && rate.reports.values.empty());
  }
}

TEST_F(SliderViewsTest, UserDragsAreReportedWithTheirGesture) {
  SliderFixture<CrossfadeSliderView> crossfade;
  crossfade.drag(0.0, 50.0);
  ASSERT_FALSE(crossfade.reports.values.empty());
  // The slider spreads 200 units over at most 374 pixels, so one pixel is more than half a unit;
  // the tolerance allows for about one.
  EXPECT_NEAR(crossfade.reports.values.back(), 50.0f, 0.6f);
  EXPECT_EQ(crossfade.reports.gestures, (std::vector<bool>{true, false}));

  SliderFixture<SpreadSliderView> spread;
  // This slider runs from 0 to 1, while the view reports per cent: the drag goes to 1.0 and the
  // report is 100.
  spread.drag(0.0, 1.0);
  ASSERT_FALSE(spread.reports.values.empty());
  EXPECT_NEAR(spread.reports.values.back(), 100.0f, 0.001f) << "the right end is 100 %";
  // Cleared so that the last value below comes from the second drag. The gestures are kept, which
  // is why four are expected.
  spread.reports.values.clear();
  spread.drag(1.0, 0.0);
  EXPECT_NEAR(spread.reports.values.back(), 0.0f, 0.001f) << "the left end is 0 %";
  EXPECT_EQ(spread.reports.gestures, (std::vector<bool>{true, false, true, false}));

  SliderFixture<RateSliderView> rate;
  rate.drag(0.0, 0.9);  // within 0.2 of 1: snaps
  ASSERT_FALSE(rate.reports.values.empty());
  // Compared exactly: a snapped value is the snap point itself and not the place the mouse
  // reached.
  EXPECT_EQ(rate.reports.values.back(), 1.0f);
  EXPECT_EQ(rate.reports.gestures, (std::vector<bool>{true, false}));
}

TEST_F(SliderViewsTest, DisablingASliderMidDragEndsTheGestureOnce) {
  SliderFixture<RateSliderView> rate;
  SliderFixture<CrossfadeSliderView> crossfade;
  // The two views share no type with these methods, so each case carries them as functions. They
  // refer to the fixtures above, which outlive the cases.
  struct Case {
    const char* name;
    juce::Component& view;
    Reports& reports;
    std::function<void()> disable;
    std::function<void()> enable;
    std::function<float(double)> xOf;
    juce::Rectangle<int> slider;
  };
  const Case cases[] = {
      {"rate, no channel any more", rate.view, rate.reports, [&] { rate.view.setSliderEnabled(false); },
       [&] { rate.view.setSliderEnabled(true); }, [&](double v) { return rate.xOf(v); }, rate.slider().getBounds()},
      {"crossfade, a map unassigned", crossfade.view, crossfade.reports,
       [&] { crossfade.view.setMapAvailability(true, false, 0.0); },
       [&] { crossfade.view.setMapAvailability(true, true, 0.0); }, [&](double v) { return crossfade.xOf(v); },
       crossfade.slider().getBounds()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    guitest::SyntheticMouse mouse(c.view);
    const float y = float(c.slider.getCentreY());
    // For the rate, 2 and 3 lie outside the reach of the snap points (1 reaches to 1.2), so the
    // drag really moves the value.
    mouse.press({c.xOf(2.0), y});
    mouse.drag({c.xOf(3.0), y});
    // Disabled with the button still down: the gesture has to end right here, without waiting for
    // the release.
    c.disable();
    EXPECT_EQ(c.reports.gestures, (std::vector<bool>{true, false})) << "ended when disabled";
    // This late release belongs to a gesture that has already ended and must not report a second
    // end; the expectation after the next click would show it.
    mouse.release({c.xOf(3.0), y});
    c.enable();
    // After enabling, a new click has to start and end a gesture of its own, so nothing of the
    // interrupted one may be left behind.
    mouse.press({c.xOf(1.5), y});
    mouse.release({c.xOf(1.5), y});
    EXPECT_EQ(c.reports.gestures, (std::vector<bool>{true, false, true, false})) << "one end for each start";
  }
}

TEST_F(SliderViewsTest, CrossfadeFollowsMapAvailability) {
  struct Case {
    bool mapA;
    bool mapB;
    bool enabled;
    double value;
    juce::Colour track;
    juce::Colour background;
    const char* header;  // the value text; none without a map, as the map names show none
  };
  // Each case passes -40, but the view takes it only when both maps are there. With one map the
  // slider is disabled and rests at that map's end, -100 for A and 100 for B; with none it rests
  // at -100 and loses both map colours.
  const Case cases[] = {
      {true, true, true, -40.0, palette().mapB, palette().mapA, "A 70 %   B 30 %"},
      {true, false, false, -100.0, palette().mapB, palette().mapA, "A 100 %   B 0 %"},
      {false, true, false, 100.0, palette().mapB, palette().mapA, "A 0 %   B 100 %"},
      {false, false, false, -100.0, palette().sliderBackground, palette().sliderBackground, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(juce::String(int(c.mapA)) + juce::String(int(c.mapB)));
    SliderFixture<CrossfadeSliderView> f;
    f.view.setMapAvailability(c.mapA, c.mapB, -40.0);
    EXPECT_EQ(f.slider().isEnabled(), c.enabled);
    EXPECT_EQ(f.view.getValue(), c.value);
    EXPECT_EQ(f.slider().findColour(juce::Slider::trackColourId), c.track);
    EXPECT_EQ(f.slider().findColour(juce::Slider::backgroundColourId), c.background);
    EXPECT_EQ(f.slider().findColour(juce::Slider::thumbColourId), palette().mapA);
    EXPECT_EQ(describe(f.view).fact("valueText"), c.header);
    const auto drawn = record(f.view);
    const bool shown = *c.header != '\0';
    // An empty value text must not be drawn at all, so without a map the title is the only run of
    // text.
    EXPECT_EQ(drawn->textRuns().size(), shown ? 2u : 1u) << "the title and the value, if any\n" << drawn->log();
    if (shown) EXPECT_TRUE(drawn->hasText(c.header)) << drawn->log();
    // The view has moved its slider by itself in some of these cases, and that must stay
    // unreported too.
    EXPECT_TRUE(f.reports.values.empty());
  }
}

TEST_F(SliderViewsTest, CrossfadeLineShowsEachMapsShareInItsColourAtItsEnd) {
  // Map A's share from the left end (A's, as in the header) in A's colour, B's from the right end
  // in B's, whatever the thumb's place; with one map the whole line is that map's.
  struct Case {
    bool mapA;
    bool mapB;
    double value;
    double shareA;  // of the line's length, from the left end
  };
  // Map A's share is (100 - value) / 200: for -50 it is 0.75, for 25 it is 0.375. The colours
  // therefore meet opposite the thumb: at -50 the thumb stands a quarter of the way along and the
  // colours meet at three quarters. With a single map the 0.0 passed in gives way to that map's
  // end, so the share is 1 or 0.
  const Case cases[] = {
      {true, true, -50.0, 0.75}, {true, true, 25.0, 0.375}, {true, true, 0.0, 0.5},    {true, true, -100.0, 1.0},
      {true, true, 100.0, 0.0},  {true, false, 0.0, 1.0},   {false, true, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(juce::String(int(c.mapA)) + juce::String(int(c.mapB)) + " " + juce::String(c.value));
    SliderFixture<CrossfadeSliderView> f;
    f.view.setMapAvailability(c.mapA, c.mapB, c.value);
    // Real pixels are read here, because what counts is the colour that ends up on the line, not
    // the slider's colour settings.
    const juce::Image image = f.view.createComponentSnapshot(f.view.getLocalBounds());
    const int y = f.slider().getBounds().getCentreY();
    const float left = f.xOf(-100.0);
    const float length = f.xOf(100.0) - left;
    // Taken from the view and not from the case, since with a single map the thumb is not at the
    // value passed in.
    const float thumb = f.xOf(f.view.getValue());
    // Samples run from 0.03 to 0.99 of the length and so keep off the very ends of the line.
    for (double along = 0.03; along < 1.0; along += 0.04) {
      const float x = left + float(along) * length;
      // Away from the thumb's ring and from the point where the colours meet.
      if (std::abs(x - thumb) < 16.0f || std::abs(along - c.shareA) < 0.03) continue;
      const juce::Colour expected = along < c.shareA ? palette().mapA : palette().mapB;
      EXPECT_EQ(image.getPixelAt(juce::roundToInt(x), y), expected) << "at " << along << " of the line";
    }
  }
}

TEST_F(SliderViewsTest, SpreadIsLogarithmic) {
  struct Case {
    float percent;
    double position;
  };
  // The position is log10(1 + percent) / log10(101). Halfway is therefore sqrt(101) - 1, about
  // 9.05 per cent, and 1 per cent already lies about 0.15 along. Adding 1 lets 0 per cent have a
  // position, namely 0.
  const Case cases[] = {{0, 0.0}, {100, 1.0}, {9.0498756f, 0.5}, {1.0f, std::log10(2.0) / std::log10(101.0)}};
  for (const Case& c : cases) {
    SliderFixture<SpreadSliderView> f;
    f.view.setValue(c.percent);
    EXPECT_NEAR(f.view.getPosition(), c.position, 0.00001) << c.percent;
    // The way back is checked on its own, so the two conversions have to stay inverse to each
    // other.
    EXPECT_NEAR(SpreadSliderView::percentAt(c.position), c.percent, 0.0001);
  }
}

TEST_F(SliderViewsTest, RateSnapPoints) {
  SliderFixture<RateSliderView> f;
  auto* slider = dynamic_cast<SnappingSlider*>(&f.slider());
  ASSERT_NE(slider, nullptr);
  struct Case {
    double attempted;
    double snapped;
  };
  // The reach includes its edge: -0.005 is exactly 0.005 away from 0 and still snaps, while 0.006
  // does not. The ends at 10 and -10 have a reach of 0, so 9.999 stays as it is.
  const Case cases[] = {
      {0.9, 1.0},   {1.2, 1.0},     {1.21, 1.21},   {-0.8, -1.0},  {-1.2, -1.0},  {0.004, 0.0},
      {-0.005, 0.0}, {0.006, 0.006}, {9.999, 9.999}, {10.0, 10.0},  {-10.0, -10.0}, {-9.999, -9.999},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(slider->snapValue(c.attempted, juce::Slider::absoluteDrag), c.snapped) << c.attempted;
    // Without a drag the value comes back untouched: 0.9 stays 0.9 here, though a drag turns it
    // into 1.
    EXPECT_EQ(slider->snapValue(c.attempted, juce::Slider::notDragging), c.attempted) << "values set by code";
  }
  // The first match in insertion order wins where two points overlap.
  SnappingSlider overlapping;
  overlapping.addSnapPoint(1.0, -0.5);  // the distance is kept as its absolute value
  overlapping.addSnapPoint(1.2, 0.5);
  // 1.3 is nearer to 1.2 (0.1 away) than to 1.0 (0.3 away), but both points reach it and 1.0 was
  // added first. Had the distance stayed -0.5, the first point could not have matched.
  EXPECT_EQ(overlapping.snapValue(1.3, juce::Slider::absoluteDrag), 1.0);
  // Each entry is a point and its reach, in ascending order of the points.
  EXPECT_EQ(describe(f.slider()).fact("snapPoints"), "-10:0;-1:0.2;0:0.005;1:0.2;10:0");
}

TEST_F(SliderViewsTest, RateDoubleClickDoesNotReset) {
  SliderFixture<RateSliderView> f;
  guitest::SyntheticMouse mouse(f.view);
  const float y = float(f.slider().getBounds().getCentreY());
  // A JUCE slider can be given a value to return to on a double click. Here the double click must
  // just leave the value where it was clicked.
  mouse.doubleClick({f.xOf(3.0), y});
  EXPECT_NEAR(f.view.getValue(), 3.0, 0.05);
  // Alt is the modifier JUCE uses by default for returning with a single click. The press is at
  // -4, yet the value is expected to stay at 3: it neither returns nor follows the click.
  mouse.press({f.xOf(-4.0), y}, juce::ModifierKeys::altModifier);
  mouse.release({f.xOf(-4.0), y});
  EXPECT_NEAR(f.view.getValue(), 3.0, 0.05) << "an alt-click does not return to a value either";
}

TEST_F(SliderViewsTest, RateMarksSitAboveTheirLabels) {
  struct Case {
    int height;
    float markHeight;
  };
  // Tall enough: half the 29-pixel mark area less 7. Too low: mark and gap collapse to 0.
  for (const Case c : {Case{59, 7.5f}, Case{30, 0.0f}}) {
    SCOPED_TRACE(c.height);
    SliderFixture<RateSliderView> f;
    // Replaces the fixture's height and lays the view out again; xOf is called after this, so the
    // positions below belong to the new layout.
    f.view.setBounds(0, 0, 386, c.height);
    auto drawn = record(f.view);
    std::vector<const RecordingGraphicsContext::Operation*> marks;
    // Other things may be filled in the text colour as well, so the shape picks out the marks.
    for (const RecordingGraphicsContext::Operation* op : drawn->fillsOf(palette().text))
      if (op->shape == "rects") marks.push_back(op);
    // Five marks are expected even in the low view, where they are recorded with empty bounds.
    // They come in the order of the values below and are matched by index.
    ASSERT_EQ(marks.size(), 5u) << drawn->log();
    const double values[] = {-10, -1, 0, 1, 10};
    const char* labels[] = {"-10.0", "-1.0", "0.0", "1.0", "10.0"};
    for (int i = 0; i < 5; i++) {
      const float x = f.xOf(values[i]);
      if (c.markHeight > 0.0f) {
        // A mark starts at the value's x and is 1 pixel wide, so its middle is at x + 0.5, which
        // is where the label has to be centred.
        EXPECT_EQ(marks[size_t(i)]->bounds, juce::Rectangle<float>(x, float(f.slider().getY()) + 4.0f, 1.0f, c.markHeight));
      } else {
        EXPECT_TRUE(marks[size_t(i)]->bounds.isEmpty()) << "nothing drawn, nothing negative";
      }
      const auto label = drawn->findText(labels[i]);
      ASSERT_TRUE(label.has_value()) << labels[i] << "\n" << drawn->log();
      EXPECT_EQ(label->fontHeight, 12.0f);
      EXPECT_EQ(label->colour, palette().text);
      EXPECT_NEAR(label->bounds.getCentreX(), x + 0.5f, 2.0f) << labels[i];
    }
  }
}

TEST_F(SliderViewsTest, SnapshotsAndDescriptions) {
  SliderFixture<CrossfadeSliderView> crossfade;
  struct MapCase {
    const char* name;
    bool a;
    bool b;
    const char* slider;
  };
  const MapCase maps[] = {
      {"CrossfadeSliderView-bothMaps", true, true, "enabled=1 value=25"},
      {"CrossfadeSliderView-mapAOnly", true, false, "enabled=0 value=-100"},
      {"CrossfadeSliderView-mapBOnly", false, true, "enabled=0 value=100"},
      {"CrossfadeSliderView-noMap", false, false, "enabled=0 value=-100"},
  };
  for (const MapCase& c : maps) {
    // The same view goes through all the cases with 25 each time, so each call has to set the
    // state afresh: the value goes from 25 to -100, then 100, then back to -100.
    crossfade.view.setMapAvailability(c.a, c.b, 25.0);
    const juce::String text = ViewTreeDescription::describeAsText(crossfade.view);
    // The view itself stays enabled in every case; only the slider inside it is switched off.
    EXPECT_TRUE(text.startsWith("CrossfadeSliderView \"\" bounds=0,0,386,59 visible=1 enabled=1 title=\"Crossfade\""))
        << text;
    EXPECT_TRUE(text.contains("  juce::Slider \"\" bounds=6,22,374,37 visible=1 " + juce::String(c.slider) +
                              " min=-100 max=100\n"))
        << text;
    snapshot(crossfade.view, c.name);
  }

  SliderFixture<SpreadSliderView> spread;
  // Taken before any value is set, so it shows the state a new view starts in.
  snapshot(spread.view, "SpreadSliderView-zero");
  spread.view.setValue(50.0f);
  snapshot(spread.view, "SpreadSliderView-fifty");
  // Disabled at 50 and not at 0, so the snapshot shows a value on a slider that is switched off.
  spread.view.setSliderEnabled(false);
  EXPECT_EQ(describe(spread.view).find("juce::Slider")->enabled, false);
  snapshot(spread.view, "SpreadSliderView-disabled");

  SliderFixture<RateSliderView> rate;
  snapshot(rate.view, "RateSliderView-zero");
  rate.view.setValue(-2.5f);
  snapshot(rate.view, "RateSliderView-minusTwoAndAHalf");
  rate.view.setSliderEnabled(false);
  const auto tree = describe(rate.view);
  // The tree names the slider by its own class, so here the path is not juce::Slider as in the
  // spread view.
  ASSERT_NE(tree.find("SnappingSlider"), nullptr);
  EXPECT_FALSE(tree.find("SnappingSlider")->enabled);
  EXPECT_EQ(tree.find("SnappingSlider")->fact("centreStart"), "1");
  snapshot(rate.view, "RateSliderView-disabled");
}

}  // namespace
