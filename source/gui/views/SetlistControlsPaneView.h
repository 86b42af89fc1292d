// SetlistControlsPaneView: the single-channel page's pane of the two setlist switches, "Mix
// Snapshots" and "Channel Snapshots": two toggle buttons bound both ways to the parameter store's
// mix and channel snapshot switches. A click sets the switch; a change of the switch, from the
// console, a restored state or another view, sets the button without sending it on again. The
// channel button is enabled only while the mix button is on (its own state is kept meanwhile).
//
// Lives on the message thread. The parameter store is lent and must outlive the pane.
#ifndef GUI_VIEWS_SETLISTCONTROLSPANEVIEW_H
#define GUI_VIEWS_SETLISTCONTROLSPANEVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/views/DescribedView.h"
#include "plugin/PluginParametersBase.h"
#include "util/TouchHandle.h"

class SetlistControlsPaneView : public juce::Component, public DescribedView, private PluginParametersBase::Listener {
 public:
  static const char* const title;

  /** Builds the buttons and listens to the store, which shows its switches on them at once. */
  explicit SetlistControlsPaneView(PluginParametersBase& parameters);

  void paint(juce::Graphics&) override;
  void resized() override;
  void describeFacts(ViewFacts& facts) const override;

 private:
  void mixSnapshotsEnabledChanged(bool enabled) override;
  void channelSnapshotsEnabledChanged(bool enabled) override;

  PluginParametersBase& parameters;
  TouchHandle listenerRemover;  // leaves the store's listeners when the pane goes
  juce::TextButton mixSnapshotsButton;
  juce::TextButton channelSnapshotsButton;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SetlistControlsPaneView)
};

#endif
