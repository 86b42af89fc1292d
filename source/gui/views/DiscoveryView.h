// DiscoveryView: the editor page shown while no system is connected: the list of the systems found
// on the network at the left (70 % of the page's width) and, in a column at the right, the console
// maker's logo pane (it shows the product's own mark, logoAvid_png), an empty placeholder panel
// and the maker's logo. In the 800 x 512 editor the list
// is (10, 10, 560, 492) and the right column's panes are (580, 10, 210, 157), (580, 177, 210, 157)
// and (580, 344, 210, 158).
//
// Lives on the message thread; the client and the window context are lent and outlive the page.
#ifndef GUI_VIEWS_DISCOVERYVIEW_H
#define GUI_VIEWS_DISCOVERYVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/views/DiscoveredSystemsListView.h"
#include "gui/views/DummyView.h"
#include "gui/views/ImagePaneView.h"
#include "gui/views/WindowContext.h"

class DiscoveryView : public juce::Component {
 public:
  /** Drawn behind the children, centred in the page. */
  static const char* const pageText;

  DiscoveryView(ZonegramClient& client, WindowContext& context);

  DiscoveredSystemsListView& getList() { return list; }

  void paint(juce::Graphics&) override;
  void resized() override;

 private:
  DiscoveredSystemsListView list;
  ImagePaneView makerLogo;         // the maker's, at the bottom of the column
  ImagePaneView consoleMakerLogo;  // the console maker's, at the top
  DummyView placeholder;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DiscoveryView)
};

#endif
