// SingleChannelView: the editor page shown while a system is connected. The control pane fills
// the top; below it, from the left, the system configuration pane, the setlist controls and the
// system controls; at the bottom the version line. In the 800 x 512 editor the control pane is
// 788 x 394 at (6, 6), the bottom row lies at y 406 and the version line at y 486.
//
// The page takes its look from its parent (the root view sets the editor's look and feel there),
// and its panes draw their own text with the editor font. Lives on the message thread; the
// parameter store, the client and the window context are lent and outlive the page.
#ifndef GUI_VIEWS_SINGLECHANNELVIEW_H
#define GUI_VIEWS_SINGLECHANNELVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/views/ControlPaneView.h"
#include "gui/views/SetlistControlsPaneView.h"
#include "gui/views/SystemConfigPaneView.h"
#include "gui/views/SystemControlsPaneView.h"
#include "gui/views/WindowContext.h"

class SingleChannelView : public juce::Component {
 public:
  /** The version line; the leading blank is part of it. */
  static const char* const versionText;

  SingleChannelView(PluginParametersBase& parameters, ZonegramClient& client, WindowContext& context);

  void paint(juce::Graphics&) override;
  void resized() override;

 private:
  ControlPaneView controlPane;
  SystemConfigPaneView systemConfigPane;
  SetlistControlsPaneView setlistControlsPane;
  SystemControlsPaneView systemControlsPane;
  juce::Label versionLabel;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SingleChannelView)
};

#endif
