// The system configuration pane, the channel selector and the map names: the system button
// following the connected system's name and returning to the discovery page, the selector's items,
// reports and name refreshes, the map-name boxes, their layout and snapshots.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GuiTest.h"
#include "PageTestSupport.h"
#include "gui/views/ChannelSelectorView.h"
#include "gui/views/CustomTextButton.h"
#include "gui/views/EditorStyle.h"
#include "gui/views/SystemConfigPaneView.h"
#include "gui/views/WindowContext.h"
#include "gui/views/ZonegramSelectionView.h"
#include "zonegram/ZonegramClient.h"

namespace {

// Checks each view from two sides: what it tells the model or its listener, and what it describes
// and draws. The fixtures hold a view together with the WindowContext or ZonegramClient it is
// built on, and the tests act through that object, the view's own setters or simulated input.
// Clicks and choices are posted as messages, so a test runs the message loop before it looks at
// their effect. Most expected colours come from the shared EditorStyle palette, so those checks
// prove which palette entry a view uses, not its value.
const EditorStyle::Palette& palette() { return EditorStyle::get().palette; }

// ======== System configuration pane

class SystemConfigPaneTest : public guitest::GuiTest {
 protected:
  SystemConfigPaneTest() { pane.setBounds(0, 0, 386, 80); }
  // Looked up anew on each call and dereferenced unchecked, so the pane must exist and have a
  // CustomTextButton as a direct child.
  CustomTextButton& button() { return *child<CustomTextButton>(pane); }

  // Declared before the pane, and so destroyed after it: the pane takes its callback off
  // connectedSystemName when it goes.
  WindowContext context;
  // Held by pointer so that a test can destroy the pane while the context lives on.
  std::unique_ptr<SystemConfigPaneView> owned = std::make_unique<SystemConfigPaneView>(context);
  // Dangles after owned.reset(), and button() with it; use neither from then on.
  SystemConfigPaneView& pane = *owned;
};

TEST_F(SystemConfigPaneTest, ButtonFollowsTheSystemNameAndReturnsToDiscovery) {
  // The name observable calls the pane at once: its empty name replaces the placeholder.
  EXPECT_EQ(button().getButtonText(), "");
  context.connectedSystemName.set("Stage Left");
  EXPECT_EQ(button().getButtonText(), "Stage Left");

  std::vector<WindowContext::SelectedPage> pages;
  context.selectedPage.set(WindowContext::SelectedPage::SingleChannel);
  auto removePages = context.selectedPage.add([&](WindowContext::SelectedPage p) { pages.push_back(p); });
  // add has just reported SingleChannel to the new observer; dropping that leaves only what the
  // click causes.
  pages.clear();
  button().triggerClick();
  // triggerClick only posts the click. The message posted here is queued behind it, so the click
  // has run once this returns true.
  ASSERT_TRUE(pagetest::runPostedMessages());
  EXPECT_EQ(pages, std::vector<WindowContext::SelectedPage>{WindowContext::SelectedPage::Discovery});
  EXPECT_EQ(context.connectedSystemName.get(), "Stage Left") << "the connection stays";
  // The callback writes to the local vector pages, while the context belongs to the fixture and
  // outlives it.
  removePages();

  // The one callback left is the pane's own, so the count must fall to 0 when the pane is
  // destroyed.
  EXPECT_EQ(context.connectedSystemName.size(), 1);
  owned.reset();
  EXPECT_EQ(context.connectedSystemName.size(), 0) << "the pane left the name's callbacks";
  context.connectedSystemName.set("Other");  // reaches no pane that is gone
}

TEST_F(SystemConfigPaneTest, LayoutDrawingAndSnapshot) {
  context.connectedSystemName.set("Zonegram Simulator");
  const auto tree = describe(pane);
  EXPECT_EQ(tree.fact("title"), "Zonegram System");
  ASSERT_EQ(tree.children.size(), 1u);
  // A margin of 8 at the left, right and bottom: 386 - 2 * 8 = 370 wide, and 30 + 42 = 72, which
  // is 8 above the pane's lower edge at 80.
  EXPECT_EQ(tree.children[0].bounds, juce::Rectangle<int>(8, 30, 370, 42));
  EXPECT_EQ(tree.children[0].fact("roundedCorners"), "TL+TR+BR+BL");
  // Facts are text, so the colour is compared in its display form; true includes the alpha.
  EXPECT_EQ(tree.children[0].fact("textColour"), palette().text.toDisplayString(true));
  EXPECT_EQ(tree.children[0].fact("backgroundColour"), palette().controlBackground.toDisplayString(true));

  auto drawn = record(pane);
  const auto title = drawn->findText("Zonegram System");
  ASSERT_TRUE(title) << drawn->log();
  EXPECT_EQ(title->colour, palette().text);
  EXPECT_EQ(title->fontHeight, 17.0f);
  EXPECT_LT(title->bounds.getX(), 10.0f);
  EXPECT_TRUE(drawn->hasText("Zonegram Simulator"));
  snapshot(pane, "SystemConfigPaneView");
}

// ======== Channel selector

class ChannelSelectorTest : public guitest::GuiTest {
 protected:
  ChannelSelectorTest() {
    selector.setBounds(0, 0, 386, 40);
    // getComponentAt finds nothing in an invisible component, and the mouse wheel test looks up
    // its target that way.
    selector.setVisible(true);
    selector.onChannelSelected = [this](int channel) { reports.push_back(channel); };
  }
  juce::ComboBox& box() { return *child<juce::ComboBox>(selector); }
  /** The user picks an item from the popup (whose choice reaches the box asynchronously). */
  void choose(int id) {
    box().setSelectedId(id, juce::sendNotificationAsync);
    // Delivers the pending change before returning. A failed ASSERT leaves only this helper, not
    // the test that called it.
    ASSERT_TRUE(pagetest::runPostedMessages());
  }

  // Declared before the selector, which is constructed from it and has to be destroyed first.
  ZonegramClient client;
  ChannelSelectorView selector{client};
  std::vector<int> reports;
};

TEST_F(ChannelSelectorTest, Items) {
  // None and 32 channels. A channel's item id is its index plus 1, since JUCE keeps id 0 for no
  // selection; None has id -1.
  ASSERT_EQ(box().getNumItems(), 33);
  EXPECT_EQ(box().getItemId(0), -1);
  EXPECT_EQ(box().getItemText(0), "None");
  EXPECT_EQ(box().getItemId(1), 1);
  EXPECT_EQ(box().getItemText(1), "1: ");
  EXPECT_EQ(box().getItemText(32), "32: ");
  EXPECT_EQ(box().findColour(juce::ComboBox::textColourId), palette().textOnLight);
  EXPECT_EQ(box().findColour(juce::ComboBox::arrowColourId), palette().textOnLight);
  EXPECT_EQ(selector.getSelectedChannel(), -1) << "nothing selected yet";
}

TEST_F(ChannelSelectorTest, ChoicesAndChannelsSetFromOutside) {
  struct Case {
    const char* name;
    int chooseId;    // the user's pick, 0 for none
    // -1 cannot stand for "not set" here, because it is itself a channel value under test.
    int setChannel;  // set from outside first (-2: not set)
    int selectedId;  // the box's selection afterwards
    int channel;     // getSelectedChannel afterwards
    std::vector<int> reports;
  };
  const Case cases[] = {
      {"choosing None reports -1", -1, 4, -1, -1, {-1}},
      {"choosing the item of id 5 reports channel 4", 5, -2, 5, 4, {4}},
      {"setting -1 selects None and reports nothing", 0, -1, -1, -1, {}},
      {"setting 31 selects id 32 and reports nothing", 0, 31, 32, 31, {}},
      {"any negative channel selects None", 0, -7, -1, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports.clear();
    // Starts each case from channel 0 (id 1), so every pick or set below is a real change. It
    // comes after the clear, so a report caused by setting from outside would show up in the
    // comparison.
    selector.setSelectedChannel(0);
    if (c.setChannel != -2) selector.setSelectedChannel(c.setChannel);
    if (c.chooseId != 0) choose(c.chooseId);
    // Needed even when nothing was chosen: a report still queued would otherwise be missed and the
    // empty expectation would prove nothing.
    ASSERT_TRUE(pagetest::runPostedMessages());
    EXPECT_EQ(box().getSelectedId(), c.selectedId);
    EXPECT_EQ(selector.getSelectedChannel(), c.channel);
    EXPECT_EQ(describe(selector).fact("selectedId"), juce::String(c.selectedId));
    EXPECT_EQ(reports, c.reports);
  }
}

TEST_F(ChannelSelectorTest, ChannelNames) {
  selector.setSelectedChannel(3);
  struct Case {
    const char* name;
    int channel;
    const char* channelName;
    int itemIndex;
    const char* itemText;
    const char* shown;  // the box's text afterwards
    std::vector<int> reports;
  };
  // The cases build on each other, as the names stay: the last two still show "4: Vocals" from the
  // second. Channel 32 is one past the end, so item 32, which is channel 31's, must keep its empty
  // name.
  const Case cases[] = {
      {"another channel changes only its item", 7, "Keys", 8, "8: Keys", "4: ", {}},
      {"the selected channel's name is shown and the channel reported once more", 3, "Vocals", 4, "4: Vocals",
       "4: Vocals", {3}},
      {"a channel without an item is ignored", 32, "Far", 32, "32: ", "4: Vocals", {}},
      {"a name with a line break shows on one line", 9, "Keys\r\nPad", 10, "10: Keys‹CR›‹LF›Pad", "4: Vocals", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports.clear();
    selector.channelNameChanged(c.channel, c.channelName);
    EXPECT_EQ(box().getItemText(c.itemIndex), c.itemText);
    ASSERT_TRUE(pagetest::runPostedMessages());
    EXPECT_EQ(box().getText(), c.shown);
    EXPECT_EQ(reports, c.reports);
    // Renaming, even of the selected channel, must not move the selection.
    EXPECT_EQ(selector.getSelectedChannel(), 3);
  }
}

TEST_F(ChannelSelectorTest, TheMouseWheelStepsTheSelectionLikeAChoice) {
  selector.setSelectedChannel(2);
  // The wheel turns over the box's text: the deepest component there gets it first.
  const juce::Point<int> over(60, 20);
  juce::Component* target = selector.getComponentAt(over);
  ASSERT_NE(target, nullptr);
  // Finding the selector itself would mean that the point misses the box.
  ASSERT_NE(target, &selector);
  // A mouse event carries its position relative to the component it is sent to.
  const juce::Point<float> local = target->getLocalPoint(&selector, over).toFloat();
  juce::MouseWheelDetails wheel{};
  wheel.deltaY = -0.25f;  // one step down the list
  const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), local, {},
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                           juce::MouseInputSource::defaultTiltY, target, target, juce::Time::getCurrentTime(), local,
                           juce::Time::getCurrentTime(), 0, false);
  // A JUCE component that does not handle the wheel passes it on to its parent, so a child lying
  // over the box's text can hand it to the box.
  target->mouseWheelMove(e, wheel);
  ASSERT_TRUE(pagetest::runPostedMessages());
  // The selection goes from id 3 (channel 2) to id 4 (channel 3), and the report carries the
  // channel, not the id.
  EXPECT_EQ(reports, std::vector<int>{3});
  EXPECT_EQ(selector.getSelectedChannel(), 3);
}

TEST_F(ChannelSelectorTest, LayoutDrawingAndSnapshot) {
  selector.channelNameChanged(0, "Lead Vocal");
  selector.setSelectedChannel(0);
  const auto tree = describe(selector);
  ASSERT_NE(tree.find("juce::ComboBox"), nullptr);
  // The box sits 8 pixels inside each edge: 386 - 16 = 370 by 40 - 16 = 24.
  EXPECT_EQ(tree.find("juce::ComboBox")->bounds, juce::Rectangle<int>(8, 8, 370, 24));
  EXPECT_EQ(tree.find("juce::ComboBox")->fact("text"), "1: Lead Vocal");

  auto drawn = record(selector);
  const auto field = drawn->fillsOf(palette().selectorBackground);
  ASSERT_FALSE(field.empty()) << drawn->log();
  EXPECT_EQ(field[0]->bounds, juce::Rectangle<float>(0, 0, 386, 40));
  const auto text = drawn->findText("1: Lead Vocal");
  ASSERT_TRUE(text) << drawn->log();
  EXPECT_EQ(text->colour, palette().textOnLight);
  snapshot(selector, "ChannelSelectorView");
}

// ======== Map names

TEST_F(SystemConfigPaneTest, MapNameBoxes) {
  // Independent of the fixture's pane and context; the fixture serves only for its look and feel
  // and the describe, record and snapshot helpers.
  ZonegramSelectionView names;
  names.setBounds(0, 0, 386, 59);
  struct Case {
    const char* name;
    const char* a;
    const char* b;
  };
  const Case cases[] = {{"empty names", "", ""}, {"both names", "Stage", "Hall Surround"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag picks the box: true is map A, false is map B.
    names.setMapName(true, c.a);
    names.setMapName(false, c.b);
    EXPECT_EQ(describe(names).fact("mapAName"), c.a);
    EXPECT_EQ(describe(names).fact("mapBName"), c.b);
    auto drawn = record(names);
    const auto boxes = drawn->fillsOf(palette().controlBackground);
    ASSERT_EQ(boxes.size(), 2u) << drawn->log();
    // The halves of 386 below the 22-pixel band, 8 pixels apart in the middle.
    EXPECT_EQ(boxes[0]->bounds, juce::Rectangle<float>(0, 22, 189, 37));
    // Each box is (386 - 8) / 2 = 189 wide, so the second starts at 189 + 8 = 197; the height is
    // 59 - 22 = 37.
    EXPECT_EQ(boxes[1]->bounds, juce::Rectangle<float>(197, 22, 189, 37));
    const auto titleA = drawn->findText("Zonegram A");
    const auto titleB = drawn->findText("Zonegram B");
    ASSERT_TRUE(titleA && titleB) << drawn->log();
    EXPECT_EQ(titleA->colour, juce::Colour(0xFF808080));
    EXPECT_LT(titleA->bounds.getX(), 10.0f);
    // Title A starts at the left edge while title B ends near the right one, at 386.
    EXPECT_GT(titleB->bounds.getRight(), 370.0f);
    // Counts text by its colour, because an empty name leaves no words to search for.
    int nameRuns = 0;
    for (const auto& run : drawn->textRuns())
      nameRuns += (run.colour == palette().mapA || run.colour == palette().mapB);
    // Only a is looked at, so a new case must have both names empty or both filled.
    EXPECT_EQ(nameRuns, juce::String(c.a).isEmpty() ? 0 : 2) << "the boxes stay empty without names";
    if (juce::String(c.a).isNotEmpty()) {
      const auto a = drawn->findText(c.a);
      const auto b = drawn->findText(c.b);
      ASSERT_TRUE(a && b) << drawn->log();
      EXPECT_EQ(a->colour, palette().mapA);
      EXPECT_EQ(b->colour, palette().mapB);
      // Half of 189 is 94.5; box B's centre is 197 + 94.5 = 291.5. The tolerance allows for the
      // placing of the glyphs.
      EXPECT_NEAR(a->bounds.getCentreX(), 94.5f, 1.5f) << "centred in its box";
      EXPECT_NEAR(b->bounds.getCentreX(), 291.5f, 1.5f);
    }
    // The suffix gives each case a picture of its own.
    snapshot(names, juce::String("ZonegramSelectionView-") + (juce::String(c.a).isEmpty() ? "empty" : "named"));
  }
  names.setMapName(true, "Stage\r\nFront");
  EXPECT_EQ(describe(names).fact("mapAName"), "Stage‹CR›‹LF›Front") << "a name from the system, on one line";
  // The marks are not ASCII, so the expected text has to be decoded as UTF-8 explicitly. This
  // checks the drawn name as well as the described one.
  EXPECT_TRUE(record(names)->hasText(juce::String::fromUTF8("Stage‹CR›‹LF›Front")));
}

}  // namespace
