// The discovery page without a network: its layout in the 800 x 512 editor, the list's rows as the
// client reports systems (arrival order, a repeated name, names differing in case, lost names,
// names with control characters, more rows than fit, which scroll), a row that cannot be made,
// and the address box's keyboard behaviour and layout, driven through the text editor's own
// callbacks. Connecting is tested where a private network namespace keeps it off the machine's
// network (the gui_loopback tests).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTest.h"
#include "PageTestSupport.h"
#include "SyntheticMouse.h"
#include "glue/DiscoveryProtocol.h"
#include "gui/views/DiscoveryView.h"
#include "gui/views/EditorStyle.h"
#include "gui/views/TextBox.h"
#include "support/CountingAllocator.h"
#include "support/plugin/SpdlogCapture.h"
#include "zonegram/ZonegramClient.h"

namespace {

using Node = ViewTreeDescription::Node;
using Row = DiscoveredSystemsListView::Row;

const EditorStyle::Palette& palette() { return EditorStyle::get().palette; }

/** Longer than the address box's field. */
constexpr char kLongAddress[] = "fe80::1234:5678:9abc:def0:1234:5678:9abc:def0@12";

/** What discovery tells the client of an online system with a named module. */
zorbel::ConstMessageRef onlineInfo(const char* model) {
  zorbel::MessageRef info = zorbel::GetMessageFromPool(0);
  zorbel::MessageRef reply = zorbel::GetMessageFromPool(orvacommon::kDiscoveryReplyCode);
  (void)reply()->AddString(orvacommon::kDiscoveryReplyModuleNameField, model);
  (void)info()->AddMessage(orvacommon::kDiscoveryModuleInfoField, reply);
  return info;
}

class DiscoveryPageTest : public guitest::GuiTest {
 protected:
  DiscoveryPageTest() {
    root.setLookAndFeel(&lookAndFeel);
    root.setBounds(0, 0, 800, 512);
  }
  ~DiscoveryPageTest() override {
    page.reset();
    root.setLookAndFeel(nullptr);
  }
  DiscoveryView& makePage() {
    page = std::make_unique<DiscoveryView>(client, context);
    root.addAndMakeVisible(*page);
    page->setBounds(root.getLocalBounds());
    return *page;
  }
  DiscoveredSystemsListView& list() { return page->getList(); }
  /** "name|model" of each row, in order. */
  std::string rows() {
    std::string out;
    for (int i = 0; i < list().getNumRows(); i++) {
      const Row& r = *list().getRow(i);
      out += (out.empty() ? "" : ", ") + (r.nameLabel.getText() + "|" + r.modelLabel.getText()).toStdString();
    }
    return out;
  }

  juce::Component root;
  ZonegramClient client;
  WindowContext context;
  std::unique_ptr<DiscoveryView> page;
};

TEST_F(DiscoveryPageTest, LayoutOfThePageAndOfTheEmptyList) {
  makePage();
  struct Case {
    const char* path;
    juce::Rectangle<int> bounds;
    bool visible;
  };
  const Case cases[] = {
      {"DiscoveredSystemsListView", {10, 10, 560, 492}, true},
      {"DiscoveredSystemsListView/juce::Label", {0, 0, 560, 40}, true},
      {"DiscoveredSystemsListView/ListScrollBar", {550, 40, 10, 0}, false},
      {"DiscoveredSystemsListView/CustomTextButton", {0, 432, 560, 60}, true},
      {"DiscoveredSystemsListView/TextBox", {10, 442, 540, 40}, false},
      {"DiscoveredSystemsListView/TextBox/StaticLabel", {8, 8, 492, 24}, true},
      // The editor starts past the prompt's text (181 pixels) and a gap of 8.
      {"DiscoveredSystemsListView/TextBox/juce::TextEditor", {197, 10, 303, 19}, true},
      {"DiscoveredSystemsListView/TextBox/TransportButton", {508, 8, 24, 24}, true},
      {"ImagePaneView#1", {580, 10, 210, 157}, true},  // the console maker's logo
      {"DummyView", {580, 177, 210, 157}, true},
      {"ImagePaneView#0", {580, 344, 210, 158}, true},  // the maker's logo
      {"ImagePaneView#0/juce::ImageComponent", {42, 0, 126, 158}, true},
      {"ImagePaneView#1/juce::ImageComponent", {25, 0, 160, 157}, true},
  };
  const Node tree = describe(*page);
  for (const Case& c : cases) {
    const Node* node = tree.find(c.path);
    ASSERT_NE(node, nullptr) << c.path << "\n" << ViewTreeDescription::toText(tree);
    EXPECT_EQ(node->bounds.toString(), c.bounds.toString()) << c.path;
    EXPECT_EQ(node->visible, c.visible) << c.path;
  }
  // Back to front: the list, the maker's logo, the console maker's logo, the placeholder; in the
  // list the address box lies above the button.
  const char* order[] = {"DiscoveredSystemsListView", "ImagePaneView", "ImagePaneView", "DummyView"};
  ASSERT_EQ(tree.children.size(), 4u);
  for (size_t i = 0; i < 4; i++) EXPECT_EQ(tree.children[i].className, order[i]);
  const Node& listNode = tree.children[0];
  ASSERT_EQ(listNode.children.size(), 4u);
  EXPECT_EQ(listNode.children[1].className, "CustomTextButton");
  EXPECT_EQ(listNode.children[2].className, "TextBox");
  EXPECT_EQ(listNode.children[3].className, "ListScrollBar");

  EXPECT_EQ(tree.find("ImagePaneView#0")->fact("image"), "1000x570");
  EXPECT_EQ(tree.find("ImagePaneView#0")->fact("margins"), "0.2,0");
  EXPECT_EQ(tree.find("ImagePaneView#1")->fact("image"), "1024x338");
  EXPECT_EQ(tree.find("ImagePaneView#1")->fact("margins"), "0.12,0");
  EXPECT_EQ(listNode.children[0].fact("text"), "Connect to a Zonegram System");
  EXPECT_EQ(listNode.children[1].fact("text"), "Connect manually");
  EXPECT_EQ(listNode.children[1].fact("roundedCorners"), "BR+BL");
  const Node& box = listNode.children[2];
  EXPECT_EQ(box.find("StaticLabel")->fact("text"), "Please enter an address:");
  EXPECT_EQ(box.find("StaticLabel")->fact("colour"), palette().text.toDisplayString(true));
  EXPECT_EQ(box.fact("promptJustification"), juce::String(juce::Justification::left));
  EXPECT_EQ(box.fact("textJustification"), juce::String(juce::Justification::centred));
  EXPECT_EQ(box.fact("hidePromptWhenFilled"), "0");
  EXPECT_EQ(box.find("TransportButton")->fact("icon"), "Close");
  EXPECT_EQ(box.find("TransportButton")->fact("circleColour"),
            palette().controlBackground.brighter(0.1f).toDisplayString(true));
  EXPECT_EQ(box.find("TransportButton")->fact("iconColour"),
            palette().controlBackground.brighter(0.5f).toDisplayString(true));
}

TEST_F(DiscoveryPageTest, WhatThePageAndTheListDraw) {
  makePage();
  list().coreSystemDiscovered("Stage", "Core A");
  auto drawn = record(root);
  EXPECT_TRUE(drawn->hasText("Discovery")) << "the page's own text, under the children";
  const auto listFills = drawn->fillsOf(palette().controlBackgroundOver);
  ASSERT_FALSE(listFills.empty());
  EXPECT_EQ(listFills[0]->bounds, juce::Rectangle<float>(10, 10, 560, 492));
  const auto rowFills = drawn->fillsOf(palette().controlBackgroundDown);
  ASSERT_FALSE(rowFills.empty());
  EXPECT_EQ(rowFills[0]->bounds, juce::Rectangle<float>(20, 60, 540, 60));
  for (const auto& run : drawn->textRuns()) {
    if (run.text == "Stage") {
      EXPECT_EQ(run.colour, juce::Colours::white);
      EXPECT_EQ(run.fontHeight, 17.0f);
    }
    if (run.text == "Core A") { EXPECT_EQ(run.colour, palette().text); }
  }
  EXPECT_TRUE(drawn->hasText("Stage"));
  EXPECT_TRUE(drawn->hasText("Core A"));
  EXPECT_TRUE(drawn->hasText("Connect to a Zonegram System"));
  EXPECT_TRUE(drawn->hasText("Connect manually"));
  EXPECT_FALSE(drawn->hasText("Please enter an address:")) << "the address box starts hidden";
}

// ======== Rows

struct Event {
  bool found;  // coreSystemDiscovered, else coreSystemLost
  const char* name;
  const char* model;
};

struct RowsCase {
  const char* what;
  std::vector<Event> events;
  const char* rows;  // name|model of each row, in order
};

const RowsCase kRowsCases[] = {
    {"rows stay in arrival order, never sorted",
     {{true, "Stage", "Core A"}, {true, "Balcony", "Core B"}, {true, "Apron", "Core C"}},
     "Stage|Core A, Balcony|Core B, Apron|Core C"},
    {"a second report of a known name changes only its model line, in its place",
     {{true, "Stage", "Core A"}, {true, "Balcony", "Core B"}, {true, "Stage", "Core X"}},
     "Stage|Core X, Balcony|Core B"},
    {"names that differ only in letter case are separate rows",
     {{true, "Stage", "Core A"}, {true, "stage", "Core B"}, {true, "STAGE", ""}},
     "Stage|Core A, stage|Core B, STAGE|"},
    {"a lost name without a row changes nothing",
     {{true, "Stage", "Core A"}, {false, "Hall", nullptr}, {false, "stage", nullptr}},
     "Stage|Core A"},
    {"a lost name removes its row; the others keep their order",
     {{true, "Stage", "Core A"}, {true, "Balcony", "Core B"}, {true, "Apron", "n/a"}, {false, "Balcony", nullptr}},
     "Stage|Core A, Apron|n/a"},
    {"a name found again after it was lost comes at the end",
     {{true, "Stage", "Core A"}, {true, "Balcony", "Core B"}, {false, "Stage", nullptr}, {true, "Stage", "Core A"}},
     "Balcony|Core B, Stage|Core A"},
};

TEST_F(DiscoveryPageTest, RowsFollowTheReportedSystems) {
  for (const RowsCase& c : kRowsCases) {
    SCOPED_TRACE(c.what);
    makePage();
    for (const Event& e : c.events) {
      if (e.found)
        list().coreSystemDiscovered(e.name, e.model);
      else
        list().coreSystemLost(e.name);
    }
    EXPECT_EQ(rows(), c.rows);
    // Every row is a visible child of the list, laid out in its order under the title.
    const Node tree = describe(list());
    int y = 40;
    int seen = 0;
    for (const Node& child : tree.children) {
      if (child.className != "DiscoveredSystemsListView::Row") continue;
      EXPECT_EQ(child.name, "DiscoveredSystemsListView::Row");
      EXPECT_TRUE(child.visible);
      EXPECT_EQ(child.bounds.toString(), juce::Rectangle<int>(10, y + 10, 540, 60).toString());
      y += 80;
      seen++;
    }
    EXPECT_EQ(seen, list().getNumRows());
  }
}

TEST_F(DiscoveryPageTest, AListBuiltLaterShowsTheKnownSystemsInTheClientsOrder) {
  client.DiscoveryUpdate("Stage", onlineInfo("Core A"));
  client.DiscoveryUpdate("Balcony", onlineInfo("Core B"));
  makePage();
  EXPECT_EQ(rows(), "Balcony|Core B, Stage|Core A") << "the client replays its systems by name";
  client.DiscoveryUpdate("Apron", onlineInfo("Core C"));
  client.DiscoveryUpdate("Balcony", zorbel::ConstMessageRef());
  EXPECT_EQ(rows(), "Stage|Core A, Apron|Core C");
  page.reset();
  client.DiscoveryUpdate("Hall", onlineInfo("Core D"));  // reaches no destroyed list
  EXPECT_EQ(client.getNumListeners(), 0);
}

TEST_F(DiscoveryPageTest, RowsThatDoNotFitScrollAndConnectManuallyKeepsItsStrip) {
  makePage();
  struct Case {
    int rows;
    int shown;  // rows shown, from the first
    juce::Rectangle<int> button;
    juce::Rectangle<int> box;
    const char* closeIcon;  // in the box: where it takes clicks, and its drawn disc when smaller
    const char* closeDisc;
    bool scrollBar;
  };
  const Case cases[] = {
      {0, 0, {0, 432, 560, 60}, {10, 442, 540, 40}, "508 8 24 24", "", false},
      {4, 4, {0, 432, 560, 60}, {10, 442, 540, 40}, "508 8 24 24", "", false},
      {5, 5, {0, 440, 560, 52}, {10, 450, 540, 32}, "512 4 24 24", "4,4,16,16", false},
      {6, 5, {0, 440, 560, 52}, {10, 450, 540, 32}, "512 4 24 24", "4,4,16,16", true},
      {8, 5, {0, 440, 560, 52}, {10, 450, 540, 32}, "512 4 24 24", "4,4,16,16", true},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    while (made < c.rows) list().coreSystemDiscovered("System " + juce::String(++made), "Core");
    EXPECT_EQ(list().getConnectManuallyButton().getBounds().toString(), c.button.toString());
    EXPECT_EQ(list().getAddressBox().getBounds().toString(), c.box.toString());
    const Node tree = describe(list());
    const Node* close = tree.find("TextBox/TransportButton");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->bounds.toString(), c.closeIcon);
    EXPECT_EQ(close->fact("disc"), c.closeDisc);
    EXPECT_EQ(list().getRowsScrollBar().isVisible(), c.scrollBar);
    // Whole rows at full height from under the title; the others hidden.
    for (int i = 0; i < c.rows; i++) {
      EXPECT_EQ(list().getRow(i)->isVisible(), i < c.shown) << i;
      if (i < c.shown) {
        EXPECT_EQ(list().getRow(i)->getBounds().toString(), juce::Rectangle<int>(10, 80 * i + 50, 540, 60).toString());
      }
    }
  }
  // The lowest rows come into view by scrolling: with the wheel over a row, or the bar.
  ListScrollBar& bar = list().getRowsScrollBar();
  EXPECT_EQ(bar.getBounds().toString(), "550 40 10 400") << "in the rows' right margin";
  EXPECT_EQ(bar.getMaximumRangeLimit(), 8.0);
  EXPECT_EQ(bar.getCurrentRangeSize(), 5.0);
  juce::MouseWheelDetails down{};
  down.deltaY = -0.25f;
  juce::Component& row = *list().getRow(2);
  const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {20, 20}, {},
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                           juce::MouseInputSource::defaultTiltY, &row, &row, juce::Time::getCurrentTime(), {20, 20},
                           juce::Time::getCurrentTime(), 0, false);
  row.mouseWheelMove(e, down);
  EXPECT_EQ(list().getFirstShownRow(), 1);
  EXPECT_FALSE(list().getRow(0)->isVisible());
  EXPECT_EQ(list().getRow(5)->getBounds().toString(), "10 370 540 60");
  EXPECT_TRUE(list().getRow(5)->isVisible());
  bar.setCurrentRangeStart(100.0, juce::sendNotificationSync);
  EXPECT_EQ(list().getFirstShownRow(), 3) << "no further than the last row";
  EXPECT_EQ(list().getRow(7)->getBounds().toString(), "10 370 540 60");
  EXPECT_TRUE(list().getRow(7)->isVisible());
  EXPECT_EQ(list().getConnectManuallyButton().getBounds().toString(), "0 440 560 52");
  snapshot(*page, "DiscoveryView-eightSystemsScrolled");
  bar.setCurrentRangeStart(0.0, juce::sendNotificationSync);
  snapshot(*page, "DiscoveryView-eightSystems");

  const Node full = describe(*list().getRow(0));
  EXPECT_EQ(full.children[0].bounds.toString(), "20 2 500 26");
  EXPECT_EQ(full.children[1].bounds.toString(), "20 32 500 26");
  // Scrolled down, three rows lost from the top: all five fit again, without a scroll bar.
  bar.setCurrentRangeStart(3.0, juce::sendNotificationSync);
  for (const char* lost : {"System 1", "System 2", "System 3"}) list().coreSystemLost(lost);
  ASSERT_EQ(list().getNumRows(), 5);
  EXPECT_EQ(list().getFirstShownRow(), 0);
  for (int i = 0; i < 5; i++) EXPECT_TRUE(list().getRow(i)->isVisible()) << i;
  EXPECT_EQ(list().getRow(4)->getBounds().toString(), "10 370 540 60");
  EXPECT_FALSE(bar.isVisible());
  EXPECT_EQ(list().getConnectManuallyButton().getBounds().toString(), "0 440 560 52");
}

TEST_F(DiscoveryPageTest, EightSystemsShowAScrollBarWhoseThumbFillsTheMarginAndIsWhereTheMouseTakesIt) {
  makePage();
  for (int i = 1; i <= 8; i++) list().coreSystemDiscovered("System " + juce::String(i), "Core");
  const char* const path = "DiscoveredSystemsListView/ListScrollBar";
  struct Case {
    int firstRow;
    const char* thumb;  // in the bar: the margin's whole width, five eighths of the rows' height
  };
  const Case cases[] = {{0, "0,0,10,250"}, {1, "0,50,10,250"}, {3, "0,150,10,250"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstRow);
    list().getRowsScrollBar().setCurrentRangeStart(c.firstRow, juce::sendNotificationSync);
    const Node tree = describe(*page);
    const Node* bar = tree.find(path);
    ASSERT_NE(bar, nullptr) << ViewTreeDescription::toText(tree);
    EXPECT_TRUE(bar->visible);
    EXPECT_EQ(bar->bounds.toString(), "550 40 10 400") << "in the rows' right margin, as before";
    EXPECT_EQ(bar->fact("thumb"), c.thumb);
    EXPECT_EQ(bar->fact("thumbColour"), palette().sliderTrack.toDisplayString(true));
    EXPECT_EQ(bar->fact("trackColour"), palette().controlBackground.toDisplayString(true));
    for (int i = 0; i < 8; i++) {
      const Node* row = tree.find("DiscoveredSystemsListView/DiscoveredSystemsListView::Row#" + juce::String(i));
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->visible, i >= c.firstRow && i < c.firstRow + 5) << i;
      if (row->visible) {
        EXPECT_EQ(row->bounds.toString(), juce::Rectangle<int>(10, 50 + 80 * (i - c.firstRow), 540, 60).toString());
      }
    }
    // Drawn as described: a track over the whole bar, the thumb on it, both short of the bar's
    // last column, which is the list's outline.
    auto drawn = record(list().getRowsScrollBar());
    ASSERT_EQ(drawn->fillsOf(palette().sliderTrack).size(), 1u) << drawn->log();
    EXPECT_EQ(drawn->fillsOf(palette().sliderTrack)[0]->bounds, juce::Rectangle<float>(0, 50.0f * c.firstRow, 9, 250));
    ASSERT_EQ(drawn->fillsOf(palette().controlBackground).size(), 1u);
    EXPECT_EQ(drawn->fillsOf(palette().controlBackground)[0]->bounds, juce::Rectangle<float>(0, 0, 9, 400));
    // As seen: the list's outline runs on past the thumb as above the bar, and the track meets
    // the strip below the rows without a notch of the list's colour beside its end.
    const juce::Image seen = page->createComponentSnapshot(page->getLocalBounds());
    const juce::Point<int> origin = page->getLocalPoint(&list().getRowsScrollBar(), juce::Point<int>());
    const int outline = origin.x + 9;
    const int thumbMiddle = origin.y + 50 * c.firstRow + 125;
    EXPECT_EQ(seen.getPixelAt(outline, thumbMiddle), seen.getPixelAt(outline, origin.y - 10)) << "the outline";
    for (const int x : {origin.x, origin.x + 8})
      EXPECT_EQ(seen.getPixelAt(x, origin.y + 399), palette().controlBackground) << "the track's end at " << x;
  }

  // A press on the drawn thumb's last pixel row drags it: 50 pixels down is one row. A press just
  // below it pages down instead.
  struct Press {
    int y;         // in the list, under the title
    int firstRow;  // after a drag by 50 pixels
  };
  const Press presses[] = {{40 + 249, 1}, {40 + 250, 3}};
  for (const Press& p : presses) {
    SCOPED_TRACE(p.y);
    list().getRowsScrollBar().setCurrentRangeStart(0.0, juce::sendNotificationSync);
    guitest::SyntheticMouse mouse(list());
    EXPECT_EQ(mouse.press({555.0f, float(p.y)}), &list().getRowsScrollBar());
    mouse.drag({555.0f, float(p.y + 50)});
    mouse.release({555.0f, float(p.y + 50)});
    ASSERT_TRUE(pagetest::runPostedMessages());
    EXPECT_EQ(list().getFirstShownRow(), p.firstRow);
  }
  snapshot(*page, "DiscoveryView-eightSystemsThumb");
}

TEST_F(DiscoveryPageTest, NamesWithControlCharactersShowOnOneLineApartFromNamesThatLookLikeThemAndStayTheRowsKeys) {
  makePage();
  list().coreSystemDiscovered("Stage\r\nHall", "Core\a A");
  list().coreSystemDiscovered("Stage\\r\\nHall", "Core B");  // backslashes: a name of its own, shown as it is
  // FF FE 07 as the client passes it on: its bad bytes marked already, its control character not.
  list().coreSystemDiscovered(juce::String::fromUTF8("‹FF›‹FE›\x07"), "Core D");
  EXPECT_EQ(rows(), "Stage‹CR›‹LF›Hall|Core‹07› A, Stage\\r\\nHall|Core B, ‹FF›‹FE›‹07›|Core D");
  list().coreSystemDiscovered("Stage\r\nHall", "Core\tC");
  EXPECT_EQ(rows(), "Stage‹CR›‹LF›Hall|Core‹TAB›C, Stage\\r\\nHall|Core B, ‹FF›‹FE›‹07›|Core D")
      << "the first row, by the name as reported";
  EXPECT_EQ(list().getRow(0)->systemName, "Stage\r\nHall");
  auto drawn = record(root);
  EXPECT_TRUE(drawn->hasText(juce::String::fromUTF8("Stage‹CR›‹LF›Hall"))) << "one line: " << drawn->log();
  EXPECT_TRUE(drawn->hasText("Stage\\r\\nHall")) << drawn->log();
  EXPECT_FALSE(drawn->hasText("Hall")) << "no second line";
  snapshot(*page, "DiscoveryView-controlCharacters");
  list().coreSystemLost("Stage\r\nHall");
  EXPECT_EQ(rows(), "Stage\\r\\nHall|Core B, ‹FF›‹FE›‹07›|Core D");
}

TEST_F(DiscoveryPageTest, ARowThatCannotBeMadeIsLoggedAndNotAdded) {
  makePage();
  list().coreSystemDiscovered("Stage", "Core A");
  testsupport::SpdlogCapture log;
  {
    testsupport::ScopedAllocationFailure noRows(sizeof(Row), sizeof(Row));
    list().coreSystemDiscovered("Balcony", "Core B");
    EXPECT_GE(noRows.Refused(), 1u);
  }
  EXPECT_EQ(rows(), "Stage|Core A");
  EXPECT_EQ(describe(list()).children.size(), 5u) << "title, row, button, box, scroll bar";
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, spdlog::level::err);
  EXPECT_EQ(log.Lines()[0].text, "Failed to create system row");
  EXPECT_EQ(log.Lines()[0].function, "DiscoveredSystemsListView::coreSystemDiscovered");
  // The next report of the name makes its row.
  list().coreSystemDiscovered("Balcony", "Core B");
  EXPECT_EQ(rows(), "Stage|Core A, Balcony|Core B");
}

// ======== The text box

class TextBoxTest : public guitest::GuiTest {
 protected:
  TextBoxTest() {
    box.setBounds(0, 0, 540, 40);
    box.onSubmit = [this](const juce::String& text) { calls.push_back("submit \"" + text.toStdString() + "\""); };
    box.onCancel = [this] { calls.push_back("cancel"); };
  }
  juce::TextEditor& editor() { return box.getEditor(); }
  StaticLabel& prompt() { return *child<StaticLabel>(box); }
  std::string takeCalls() {
    std::string all;
    for (const auto& c : calls) all += (all.empty() ? "" : ", ") + c;
    calls.clear();
    return all;
  }

  TextBox box{"Please enter an address:"};
  std::vector<std::string> calls;
};

TEST_F(TextBoxTest, ReturnSubmitsTheTextAsTyped) {
  editor().setText("  fe80::1@4 ", false);
  ASSERT_TRUE(editor().onReturnKey);
  editor().onReturnKey();
  EXPECT_EQ(takeCalls(), "submit \"  fe80::1@4 \"");
  EXPECT_EQ(editor().getText(), "  fe80::1@4 ") << "the box keeps its text";
  box.onSubmit = nullptr;
  editor().onReturnKey();  // no submit handler: nothing to call
  EXPECT_EQ(takeCalls(), "");
}

TEST_F(TextBoxTest, LosingTheFocusClearsTheSelection) {
  editor().setText("10.0.0.5", false);
  editor().setHighlightedRegion({3, 7});
  ASSERT_EQ(editor().getHighlightedText(), "0.0.");
  ASSERT_TRUE(editor().onFocusLost);
  editor().onFocusLost();
  EXPECT_TRUE(editor().getHighlightedRegion().isEmpty());
  EXPECT_EQ(editor().getHighlightedRegion().getStart(), 0);
  EXPECT_EQ(editor().getText(), "10.0.0.5");
}

TEST_F(TextBoxTest, TheCloseIconEmptiesSubmitsNothingAndCancels) {
  editor().setText("10.0.0.5", false);
  auto* close = child<IconButton>(box);
  ASSERT_NE(close, nullptr);
  close->triggerClick();
  ASSERT_TRUE(pumpUntil([&] { return !calls.empty(); }));
  EXPECT_EQ(takeCalls(), "submit \"\", cancel");
  EXPECT_TRUE(editor().isEmpty());
}

TEST_F(TextBoxTest, ThePromptHidesWhileFilledOnlyWhenTheStyleSaysSo) {
  struct Case {
    bool hideWhenFilled;
    const char* text;
    bool promptVisible;
  };
  const Case cases[] = {{false, "", true}, {false, "::1", true}, {true, "", true}, {true, "::1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.hideWhenFilled ? " hiding" : " keeping"));
    TextBox::Style style;
    style.hidePromptWhenFilled = c.hideWhenFilled;
    box.setStyle(style);
    editor().setText(c.text, true);
    ASSERT_TRUE(pagetest::runPostedMessages()) << "the change notice is posted";
    EXPECT_EQ(prompt().isVisible(), c.promptVisible);
  }
  // A style applies both justifications at once.
  TextBox::Style style;
  style.promptJustification = juce::Justification::centredRight;
  style.textJustification = juce::Justification::centred;
  box.setStyle(style);
  EXPECT_EQ(editor().getJustificationType(), juce::Justification(juce::Justification::centred));
  EXPECT_EQ(prompt().getStyle().justification, juce::Justification(juce::Justification::centredRight));
}

TEST_F(TextBoxTest, ALongTextScrollsInsideTheEditorAndNeverRunsUnderThePrompt) {
  TextBox::Style style;  // as the discovery page sets it
  style.textJustification = juce::Justification::centred;
  box.setStyle(style);
  const int promptRight = 8 + prompt().getTextWidth();
  const juce::Rectangle<int> editorBounds = editor().getBounds();
  EXPECT_GE(editorBounds.getX(), promptRight + 8) << "the editor starts past the prompt's text and a gap";
  EXPECT_EQ(editorBounds.getRight(), 500) << "and ends before the close icon";
  EXPECT_EQ(prompt().getBounds().toString(), "8 8 492 24") << "the prompt keeps the whole area";

  const juce::String address = kLongAddress;
  editor().setText(address, false);
  editor().moveCaretToEnd();
  auto drawn = record(box);
  const auto promptRun = drawn->findText("Please enter an address:");
  ASSERT_TRUE(promptRun) << drawn->log();
  int shownUnderThePrompt = 0;  // glyphs drawn, not clipped away, in the prompt's stretch
  for (const auto& op : drawn->operations()) {
    if (op.kind != guitest::RecordingGraphicsContext::Kind::Glyph) continue;
    if (!op.clip.toFloat().contains(op.origin)) continue;
    if (op.origin.x < promptRun->bounds.getRight()) shownUnderThePrompt++;
  }
  EXPECT_EQ(shownUnderThePrompt, juce::String("Pleaseenteranaddress:").length()) << "only the prompt's own";
  // The end of the text, where the caret is, is in view.
  EXPECT_TRUE(editor().getLocalBounds().contains(editor().getCaretRectangle().getCentre()))
      << editor().getCaretRectangle().toString();
  snapshot(box, "TextBox-longAddress");

  // A prompt hidden while the box is filled leaves the editor the whole area.
  style.hidePromptWhenFilled = true;
  box.setStyle(style);
  EXPECT_EQ(editor().getBounds().toString(), "8 10 492 19");
  editor().setText("", true);
  ASSERT_TRUE(pagetest::runPostedMessages());
  EXPECT_EQ(editor().getBounds(), editorBounds);
}

TEST_F(TextBoxTest, TheTypedTextSitsOnThePromptsLineInThePromptsFontInsideAMargin) {
  TextBox::Style style;  // as the discovery page sets it
  style.textJustification = juce::Justification::centred;
  box.setStyle(style);
  struct Case {
    const char* what;
    int boxHeight;  // the page's box: above fewer than five rows, and from five on
    const char* text;
    bool caretAtEnd;
    bool fadesLeft;  // the text runs past that side of the field
    bool fadesRight;
  };
  const Case cases[] = {
      {"a short address", 40, "fe80::1@4", false, false, false},
      {"a short address in the low box", 32, "fe80::1@4", false, false, false},
      {"a long address, from its start", 40, kLongAddress, false, false, true},
      {"a long address, from its start in the low box", 32, kLongAddress, false, false, true},
      {"a long address, typed to its end", 40, kLongAddress, true, true, false},
      {"a long address, typed to its end in the low box", 32, kLongAddress, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box.setBounds(0, 0, 540, c.boxHeight);
    editor().setText(c.text, false);
    if (c.caretAtEnd)
      editor().moveCaretToEnd();
    else
      editor().moveCaretToTop(false);
    auto drawn = record(box);
    const auto promptRun = drawn->findText("Please enter an address:");
    ASSERT_TRUE(promptRun) << drawn->log();
    const juce::Rectangle<int> field = editor().getBounds();
    int shown = 0;
    for (const auto& op : drawn->operations()) {
      if (op.kind != guitest::RecordingGraphicsContext::Kind::Glyph || op.origin.x < field.getX()) continue;
      EXPECT_EQ(op.fontHeight, promptRun->fontHeight) << juce::String::charToString(op.character);
      EXPECT_EQ(op.typefaceName, "DejaVu Sans");
      EXPECT_NEAR(op.origin.y, promptRun->bounds.getBottom(), 0.5) << "on the prompt's baseline";
      // What is drawn stays a margin inside the field, whether or not the text scrolls.
      const juce::Rectangle<int> visible = op.clip.getIntersection(field);
      EXPECT_GE(visible.getX(), field.getX() + 4) << juce::String::charToString(op.character);
      EXPECT_LE(visible.getRight(), field.getRight() - 4) << juce::String::charToString(op.character);
      if (!visible.isEmpty() && op.origin.x + op.advance > visible.getX()) shown++;
    }
    EXPECT_GT(shown, 8) << drawn->log();
    // A side the text runs past fades from the box's colour over the last pixels before it.
    bool fadedLeft = false;
    bool fadedRight = false;
    for (const auto& op : drawn->operations()) {
      if (op.kind != guitest::RecordingGraphicsContext::Kind::Fill ||
          op.fillKind != guitest::RecordingGraphicsContext::FillKind::Gradient)
        continue;
      EXPECT_EQ(op.bounds.getY(), float(field.getY()));
      EXPECT_EQ(op.bounds.getHeight(), float(field.getHeight()));
      fadedLeft |= op.bounds.getX() == float(field.getX() + 4);
      fadedRight |= op.bounds.getRight() == float(field.getRight() - 4);
    }
    EXPECT_EQ(fadedLeft, c.fadesLeft);
    EXPECT_EQ(fadedRight, c.fadesRight);
  }
}

TEST_F(TextBoxTest, TheCloseIconTakesClicksInASquareOfAtLeast24AroundItsDrawing) {
  auto* close = child<IconButton>(box);
  ASSERT_NE(close, nullptr);
  box.setVisible(true);  // hit tests find only what is shown
  struct Case {
    int boxHeight;                // the page's box: above fewer than five rows, and from five on
    juce::Rectangle<int> disc;    // drawn, in the box
    juce::Rectangle<int> target;  // takes the clicks, in the box
  };
  const Case cases[] = {
      {40, {508, 8, 24, 24}, {508, 8, 24, 24}},
      {32, {516, 8, 16, 16}, {512, 4, 24, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boxHeight);
    box.setBounds(0, 0, 540, c.boxHeight);
    EXPECT_EQ(close->getBounds().toString(), c.target.toString());
    auto drawn = record(box);
    const auto discs = drawn->fillsOf(palette().controlBackground.brighter(0.1f));
    ASSERT_EQ(discs.size(), 1u) << drawn->log();
    EXPECT_EQ(discs[0]->bounds, c.disc.toFloat()) << "drawn where the layout puts the icon";
    // The target's corners and edges reach the button; a pixel beyond them does not.
    const juce::Rectangle<int> t = c.target;
    for (juce::Point<int> in : {t.getTopLeft(), t.getBottomRight() - juce::Point<int>(1, 1), t.getCentre()})
      EXPECT_EQ(box.getComponentAt(in), close) << in.toString();
    for (juce::Point<int> out : {t.getTopLeft() - juce::Point<int>(1, 0), t.getBottomRight()})
      EXPECT_NE(box.getComponentAt(out), close) << out.toString();
  }
}

TEST_F(DiscoveryPageTest, SnapshotsOfThePageAtOneAndTwiceTheSize) {
  struct State {
    const char* name;
    int systems;
    const char* typed;  // null: the address box stays closed
  };
  const State states[] = {
      {"empty", 0, nullptr},
      {"oneSystem", 1, nullptr},
      {"eightSystems", 8, nullptr},
      {"longAddress", 1, kLongAddress},
      {"eightSystemsLongAddress", 8, kLongAddress},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    makePage();
    for (int i = 1; i <= state.systems; i++) list().coreSystemDiscovered("System " + juce::String(i), "Core");
    if (state.typed != nullptr) {
      ASSERT_TRUE(pagetest::clickToRest(list().getConnectManuallyButton()));
      ASSERT_TRUE(list().getAddressBox().isVisible());
      list().getAddressBox().getEditor().setText(state.typed, false);
      list().getAddressBox().getEditor().moveCaretToEnd();
    }
    for (float scale : {1.0f, 2.0f}) {
      const juce::String name = juce::String("DiscoveryView-") + state.name + (scale > 1.0f ? "@2x" : "");
      snapshot(*page, name, scale);
      // The picture as the page is seen: the editor's black around the panels, and the button at
      // rest in the strip's edge that the open box leaves.
      const juce::File file = guitest::ViewSnapshot::folder().getChildFile(name + ".png");
      const juce::Image image = juce::ImageFileFormat::loadFrom(file);
      ASSERT_TRUE(image.isValid());
      EXPECT_EQ(image.getPixelAt(0, 0), palette().paneBackground);
      const juce::Rectangle<int> strip =
          page->getLocalArea(&list().getConnectManuallyButton(), list().getConnectManuallyButton().getLocalBounds());
      const juce::Point<int> edge(strip.getCentreX(), strip.getY() + 5);
      EXPECT_EQ(image.getPixelAt(juce::roundToInt(float(edge.x) * scale), juce::roundToInt(float(edge.y) * scale)),
                palette().controlBackground);
    }
  }
}

TEST_F(DiscoveryPageTest, ALongAddressTypedIntoTheBox) {
  makePage();
  list().coreSystemDiscovered("Stage", "Core A");
  list().getConnectManuallyButton().triggerClick();
  ASSERT_TRUE(pumpUntil([&] { return list().getAddressBox().isVisible(); }));
  juce::TextEditor& editor = list().getAddressBox().getEditor();
  editor.setText(kLongAddress, false);
  editor.moveCaretToEnd();
  EXPECT_TRUE(list().getAddressBox().isVisible());
}

}  // namespace
