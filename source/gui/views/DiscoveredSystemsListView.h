// DiscoveredSystemsListView: the discovery page's list of the Zonegram systems the client has
// found, one clickable row per system name in the order the client reported them (never sorted),
// with the "Connect manually" button and its address box at the bottom. A click on a row connects
// to that system by name; an address typed into the box and submitted connects to that address.
// Either way the editor switches to the single-channel page, which then follows the connection.
//
// Rows take the space under the title first, 80 pixels each: in the editor's 560 x 492 list five
// fit above the button's strip; a sixth takes what the strip had, and later rows get no height.
//
// It is a client listener (told of every known system when it registers) and leaves the client
// in its destructor. Lives on the message thread; the client and the window context are lent and
// outlive the list.
#ifndef GUI_VIEWS_DISCOVEREDSYSTEMSLISTVIEW_H
#define GUI_VIEWS_DISCOVEREDSYSTEMSLISTVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/views/CustomTextButton.h"
#include "gui/views/StaticLabel.h"
#include "gui/views/TextBox.h"
#include "gui/views/WindowContext.h"
#include "zonegram/IZonegramClientSubscriber.h"
#include "zonegram/ZonegramClient.h"

class DiscoveredSystemsListView : public juce::Component, private IZonegramClientSubscriber {
 public:
  /** One system: its name above its model name. Keyed by the name label's text (exact,
   *  case-sensitive). The labels take no clicks, so a click anywhere on the row clicks it. */
  class Row : public juce::Button {
   public:
    static const char* const componentName;

    Row();

    void paintButton(juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void resized() override;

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
  TextBox& getAddressBox() { return addressBox; }
  CustomTextButton& getConnectManuallyButton() { return connectManuallyButton; }

  void paint(juce::Graphics&) override;
  void resized() override;

 private:
  /** The address box's submission: an empty text does nothing, a refused one is cleared. */
  void connectManually(const juce::String& text);

  ZonegramClient& client;
  WindowContext& context;
  juce::Label titleLabel;
  juce::OwnedArray<Row> rows;  // in arrival order; owned, and children while they live
  TextBox addressBox;
  CustomTextButton connectManuallyButton;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DiscoveredSystemsListView)
};

#endif
