// DiscoveredSystemsListView: the discovery page's list of the Zonegram systems the client has
// found, one clickable row per system name in the order the client reported them (never sorted),
// with the "Connect manually" button and its address box at the bottom. A click on a row connects
// to that system by name; an address typed into the box and submitted connects to that address.
// Either way the editor switches to the single-channel page, which then follows the connection.
//
// Rows take the space under the title first, 80 pixels each, and the button's strip at the bottom
// (60 pixels) what they leave. The rows never squeeze the strip below kMinStripHeight: when they
// do not all fit above it, as many whole rows show as fit and the list scrolls by whole rows (a
// scroll bar filling the rows' right margin, its light thumb on a dark track so that the hidden
// rows are plain to see; the mouse wheel over the list), so a venue with many systems can still
// reach "Connect manually". In the editor's 560 x 492 list five rows fit above
// a strip of 52; from six on, five show at a time. The rows stay the list's own children (the
// ones scrolled away hidden), so their paths in a view-tree description do not change.
//
// It is a client listener (told of every known system when it registers) and leaves the client
// in its destructor. Lives on the message thread; the client and the window context are lent and
// outlive the list.
#ifndef GUI_VIEWS_DISCOVEREDSYSTEMSLISTVIEW_H
#define GUI_VIEWS_DISCOVEREDSYSTEMSLISTVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/views/CustomTextButton.h"
#include "gui/views/ListScrollBar.h"
#include "gui/views/StaticLabel.h"
#include "gui/views/TextBox.h"
#include "gui/views/WindowContext.h"
#include "zonegram/IZonegramClientSubscriber.h"
#include "zonegram/ZonegramClient.h"

class DiscoveredSystemsListView : public juce::Component,
                                  private IZonegramClientSubscriber,
                                  private juce::ScrollBar::Listener {
 public:
  /** One system: its name above its model name, both shown as outside text is (shownText: on
   *  one line each, control characters and bad bytes marked). Keyed by the name as the client reported it (exact,
   *  case-sensitive). The labels take no clicks, so a click anywhere on the row clicks it. */
  class Row : public juce::Button {
   public:
    static const char* const componentName;

    Row();

    void paintButton(juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void resized() override;

    juce::String systemName;  // as reported: the row's key and what a click connects to
    StaticLabel nameLabel;
    StaticLabel modelLabel;

   private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Row)
  };

  static const char* const titleText;
  static const char* const connectManuallyText;
  static const char* const addressPrompt;
  /** Logged at error level when a row cannot be made. */
  static const char* const failedToCreateRowText;
  /** The least height the rows leave the button's strip once they scroll. */
  static constexpr int kMinStripHeight = 52;

  /** Builds the title, the button and the hidden address box, then registers with the client,
   *  which reports every system it knows at once. */
  DiscoveredSystemsListView(ZonegramClient& client, WindowContext& context);
  ~DiscoveredSystemsListView() override;

  /** A new row with both labels filled; null when it cannot be made. */
  Row* createRow(const juce::String& systemName, const juce::String& modelName);

  /** A known name changes only its row's model line; a new one gets a row at the end. */
  void coreSystemDiscovered(const juce::String& systemName, const juce::String& modelName) override;
  /** Removes the first row of that name; an unknown name changes nothing. */
  void coreSystemLost(const juce::String& systemName) override;

  int getNumRows() const { return rows.size(); }
  Row* getRow(int index) const { return rows[index]; }
  /** The rows' scroll bar, shown while not all rows fit; its range is in rows. */
  ListScrollBar& getRowsScrollBar() { return rowsScrollBar; }
  /** The index of the top row shown. */
  int getFirstShownRow() const { return firstShownRow; }
  TextBox& getAddressBox() { return addressBox; }
  CustomTextButton& getConnectManuallyButton() { return connectManuallyButton; }

  void paint(juce::Graphics&) override;
  void resized() override;
  /** Scrolls the rows by one per step of the wheel (the rows pass it on to the list). */
  void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

 private:
  void scrollBarMoved(juce::ScrollBar*, double newRangeStart) override;

  /** The address box's submission: an empty text does nothing, a refused one is cleared. */
  void connectManually(const juce::String& text);

  ZonegramClient& client;
  WindowContext& context;
  juce::Label titleLabel;
  juce::OwnedArray<Row> rows;  // in arrival order; owned, and children while they live
  TextBox addressBox;
  CustomTextButton connectManuallyButton;
  ListScrollBar rowsScrollBar;
  int firstShownRow = 0;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DiscoveredSystemsListView)
};

#endif
