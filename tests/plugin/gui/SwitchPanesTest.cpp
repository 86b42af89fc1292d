// The setlist and system control panes: their buttons bound both ways to the parameter store's
// switches, the channel snapshots button following the mix snapshots button, the layout, what
// they draw and their snapshots.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "GuiTest.h"
#include "PageTestSupport.h"
#include "gui/views/EditorStyle.h"
#include "gui/views/SetlistControlsPaneView.h"
#include "gui/views/SystemControlsPaneView.h"

namespace {

using pagetest::CountingParameters;

// Expected colours are read from the palette in use, so a change of a palette value needs no edit
// in these tests.
const EditorStyle::Palette& palette() { return EditorStyle::get().palette; }
const PluginParametersBase::Ids& ids() { return PluginParametersBase::getIds(); }

class SwitchPanesTest : public guitest::GuiTest {
 protected:
  // The tests keep the store in a local declared before the pane, so the pane is destroyed first
  // and its store outlives it. The size of 194 by 80 is what the rectangles in LayoutAndDrawing
  // are worked out from; changing it here means working them out again. A JUCE component starts
  // invisible, hence the explicit setVisible.
  template <typename Pane>
  static std::unique_ptr<Pane> make(CountingParameters& parameters) {
    auto pane = std::make_unique<Pane>(parameters);
    pane->setBounds(0, 0, 194, 80);
    pane->setVisible(true);
    return pane;
  }
  // The result of the look-up is dereferenced without a check, so the index must name a button the
  // pane really has: 0 or 1 for both panes.
  static juce::TextButton& button(juce::Component& pane, int index) { return *child<juce::TextButton>(pane, index); }
  /** A click as the user makes it: the framework toggles, then the pane acts. */
  static void click(juce::TextButton& b) {
    // triggerClick only posts a message. Until the posted messages have run, neither the toggle
    // state nor the store has changed, so checks made straight after it would see the old values.
    // The ASSERT leaves this helper alone, not the calling test, which goes on with its next line.
    b.triggerClick();
    ASSERT_TRUE(pagetest::runPostedMessages());
  }
};

// One move in a scripted case. The click steps do not read value: a click flips whatever state the
// button has, and the value in the table just tells the reader which way the click was meant to
// go.
struct InterplayStep {
  enum Kind { ClickMix, ClickChannel, StoreMix, StoreChannel } kind;
  bool value;  // for the store steps: what the console or a restored state writes
};

// Plays a list of steps on a fresh store and pane, then compares the end state of both buttons and
// both stored switches. In each row the channel button is enabled exactly when mix is on, while
// its toggle state equals the stored channel switch whether it is enabled or not. A new row should
// keep both relations.
TEST_F(SwitchPanesTest, ChannelSnapshotsButtonFollowsTheMixSnapshotsButton) {
  struct Case {
    const char* name;
    std::vector<InterplayStep> steps;
    struct {
      bool mixOn, channelOn, channelEnabled;
      bool storedMix, storedChannel;
    } expected;
  };
  using S = InterplayStep;
  const Case cases[] = {
      // expected: mix on, channel on, channel enabled, stored mix, stored channel
      {"a fresh store", {}, {false, false, false, false, false}},
      {"mix clicked on", {{S::ClickMix, true}}, {true, false, true, true, false}},
      {"mix then channel clicked on", {{S::ClickMix, true}, {S::ClickChannel, true}}, {true, true, true, true, true}},
      {"mix off again keeps the channel switch and its state, but disables it",
       {{S::ClickMix, true}, {S::ClickChannel, true}, {S::ClickMix, false}},
       {false, true, false, false, true}},
      {"and mix on enables it again",
       {{S::ClickMix, true}, {S::ClickChannel, true}, {S::ClickMix, false}, {S::ClickMix, true}},
       {true, true, true, true, true}},
      {"a restore with channel on and mix off shows the channel on but disabled",
       {{S::StoreChannel, true}},
       {false, true, false, false, true}},
      {"the console turning mix on enables the channel button",
       {{S::StoreChannel, true}, {S::StoreMix, true}},
       {true, true, true, true, true}},
      {"a click on the disabled channel button changes nothing",
       {{S::ClickChannel, true}},
       {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store for each case, so that switches set by one row cannot leak into the next.
    CountingParameters parameters;
    auto pane = make<SetlistControlsPaneView>(parameters);
    juce::TextButton& mix = button(*pane, 0);
    juce::TextButton& channel = button(*pane, 1);
    for (const InterplayStep& step : c.steps) {
      switch (step.kind) {
        case S::ClickMix: click(mix); break;
        case S::ClickChannel: click(channel); break;
        // The store steps call the setter directly and run no messages afterwards. In the rows
        // that end with such a step, the pane must therefore have taken the change in by the time
        // the setter returns.
        case S::StoreMix: parameters.setMixSnapshotsEnabled(step.value); break;
        case S::StoreChannel: parameters.setChannelSnapshotsEnabled(step.value); break;
      }
    }
    EXPECT_EQ(mix.getToggleState(), c.expected.mixOn);
    EXPECT_EQ(channel.getToggleState(), c.expected.channelOn);
    EXPECT_EQ(channel.isEnabled(), c.expected.channelEnabled);
    // The dependency runs one way: whatever the channel switch holds, the mix button can still be
    // clicked.
    EXPECT_TRUE(mix.isEnabled());
    EXPECT_EQ(parameters.stored(ids().mixSnapshotsEnabled), c.expected.storedMix);
    EXPECT_EQ(parameters.stored(ids().channelSnapshotsEnabled), c.expected.storedChannel);
  }
}

// Guards against a feedback loop. A click writes the store, the store notifies the pane, and the
// pane must update its button without writing again. The write count shows it: 1 after the click
// that turns the switch on, 2 after the click that turns it off. An echo would push the count
// higher or flip the button back.
TEST_F(SwitchPanesTest, AClickWritesItsSwitchOnceAndTheNoticeBackDoesNotToggleAgain) {
  struct Case {
    const char* name;
    bool setlist;  // which pane
    int button;
    const juce::Identifier* id;
  };
  const Case cases[] = {
      {"mix snapshots", true, 0, &ids().mixSnapshotsEnabled},
      {"system snapshots", false, 0, &ids().systemSnapshotsEnabled},
      {"mix level", false, 1, &ids().mixLevelEnabled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingParameters parameters;
    std::unique_ptr<juce::Component> pane;
    // The two make calls return different unique_ptr types, which a conditional expression could
    // not combine; in the two branches each converts to the base pointer by itself.
    if (c.setlist)
      pane = make<SetlistControlsPaneView>(parameters);
    else
      pane = make<SystemControlsPaneView>(parameters);
    juce::TextButton& b = button(*pane, c.button);
    click(b);
    EXPECT_EQ(parameters.switchWrites, 1);
    EXPECT_TRUE(parameters.stored(*c.id));
    EXPECT_TRUE(b.getToggleState());
    click(b);
    EXPECT_EQ(parameters.switchWrites, 2);
    EXPECT_FALSE(parameters.stored(*c.id));
    EXPECT_FALSE(b.getToggleState());
  }
}

TEST_F(SwitchPanesTest, SystemPaneButtonsFollowTheStoreAndAreAlwaysEnabled) {
  CountingParameters parameters;
  // This write counts as the first of the three checked below. It also tests that a new pane reads
  // the store when it is built rather than waiting for the first change.
  parameters.setMixLevelEnabled(true);  // before the pane: shown at once
  auto pane = make<SystemControlsPaneView>(parameters);
  juce::TextButton& system = button(*pane, 0);
  juce::TextButton& level = button(*pane, 1);
  EXPECT_FALSE(system.getToggleState());
  EXPECT_TRUE(level.getToggleState());
  parameters.setSystemSnapshotsEnabled(true);
  parameters.setMixLevelEnabled(false);
  EXPECT_TRUE(system.getToggleState());
  EXPECT_FALSE(level.getToggleState());
  // The three writes are the test's own: mix level on, system snapshots on, mix level off. A pane
  // that answered a notice with a write would make it four or more.
  EXPECT_EQ(parameters.switchWrites, 3) << "a change from the store is not written back";
  // Mix snapshots off is what disables the channel button in the setlist pane; the two buttons
  // here must not react to it.
  parameters.setMixSnapshotsEnabled(false);
  EXPECT_TRUE(system.isEnabled() && level.isEnabled());
}

TEST_F(SwitchPanesTest, PanesLeaveTheStoreWhenTheyGo) {
  CountingParameters parameters;
  // The temporary pane is built and destroyed within the one statement, while the store lives on.
  make<SetlistControlsPaneView>(parameters).reset();
  make<SystemControlsPaneView>(parameters).reset();
  // A listener left behind would be called here on a pane that is gone.
  parameters.setMixSnapshotsEnabled(true);
  parameters.setChannelSnapshotsEnabled(true);
  parameters.setSystemSnapshotsEnabled(true);
  parameters.setMixLevelEnabled(true);
  // Four setters, one write each.
  EXPECT_EQ(parameters.switchWrites, 4);
}

TEST_F(SwitchPanesTest, LayoutAndDrawing) {
  CountingParameters parameters;
  auto setlist = make<SetlistControlsPaneView>(parameters);
  auto system = make<SystemControlsPaneView>(parameters);
  struct Case {
    juce::Component* pane;
    const char* title;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {setlist.get(), "Setlist Controls", "Mix\nSnapshots", "Channel\nSnapshots"},
      {system.get(), "System Controls", "System\nSnapshots", "Mix\nLevel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const auto tree = describe(*c.pane);
    EXPECT_EQ(tree.fact("title"), c.title);
    ASSERT_EQ(tree.children.size(), 2u);
    // The left half less the gap of 8, then the rest less 8: the panes trim only top and left.
    EXPECT_EQ(tree.children[0].bounds, juce::Rectangle<int>(8, 30, 89, 42));
    // The second button starts at 8 + 89 + 8 = 105 and ends at 105 + 81 = 186, which is 8 short of
    // the pane's 194. Both buttons end at 30 + 42 = 72, 8 above the bottom edge.
    EXPECT_EQ(tree.children[1].bounds, juce::Rectangle<int>(105, 30, 81, 42));
    EXPECT_EQ(tree.children[0].fact("text"), c.first);
    EXPECT_EQ(tree.children[1].fact("text"), c.second);

    auto drawn = record(*c.pane);
    const auto title = drawn->findText(c.title);
    ASSERT_TRUE(title) << drawn->log();
    EXPECT_EQ(title->colour, palette().text);
    EXPECT_EQ(title->fontHeight, 17.0f);
    EXPECT_LT(title->bounds.getX(), 10.0f);
    const auto background = drawn->fillsOf(palette().paneBackground);
    ASSERT_FALSE(background.empty()) << drawn->log();
    // The first fill in the background colour has to cover the whole pane.
    EXPECT_EQ(background[0]->bounds, juce::Rectangle<float>(0, 0, 194, 80));
    // The line break of a button text makes two lines.
    for (const juce::String& line : juce::StringArray::fromLines(c.first)) EXPECT_TRUE(drawn->hasText(line)) << line;
  }

  // A switch that is on is drawn in map A's colour.
  parameters.setMixSnapshotsEnabled(true);
  auto drawn = record(*setlist);
  const auto on = drawn->fillsOf(palette().mapA);
  // Exactly one fill, because the channel switch is still off; its bounds are those of the first
  // button in the layout above.
  ASSERT_EQ(on.size(), 1u) << drawn->log();
  EXPECT_EQ(on[0]->bounds, juce::Rectangle<float>(8, 30, 89, 42));
}

// The pictures share one store, so each shows the switches set so far and the order of the lines
// matters. The last one needs channel snapshots turned on first and mix snapshots turned off
// afterwards.
TEST_F(SwitchPanesTest, Snapshots) {
  CountingParameters parameters;
  auto setlist = make<SetlistControlsPaneView>(parameters);
  auto system = make<SystemControlsPaneView>(parameters);
  snapshot(*setlist, "SetlistControlsPaneView-off");
  snapshot(*system, "SystemControlsPaneView-off");
  parameters.setMixSnapshotsEnabled(true);
  parameters.setChannelSnapshotsEnabled(true);
  parameters.setSystemSnapshotsEnabled(true);
  snapshot(*setlist, "SetlistControlsPaneView-bothOn");
  snapshot(*system, "SystemControlsPaneView-systemOn");
  parameters.setMixSnapshotsEnabled(false);
  snapshot(*setlist, "SetlistControlsPaneView-channelOnButDisabled");
}

}  // namespace
