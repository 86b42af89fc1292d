// SystemControlsPaneView: the single-channel page's pane of the "System Snapshots" and "Mix
// Level" switches: two toggle buttons, always enabled, bound both ways to the parameter store's
// system snapshot and mix level switches. A click sets the switch; a change of the switch sets
// the button without sending it on again.
//
// Lives on the message thread. The parameter store is lent and must outlive the pane.
#ifndef GUI_VIEWS_SYSTEMCONTROLSPANEVIEW_H
#define GUI_VIEWS_SYSTEMCONTROLSPANEVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/views/DescribedView.h"
#include "plugin/PluginParametersBase.h"
#include "util/TouchHandle.h"

class SystemControlsPaneView : public juce::Component, public DescribedView, private PluginParametersBase::Listener {
 public:
  static const char* const title;

  /** Builds the buttons and listens to the store, which shows its switches on them at once. */
  explicit SystemControlsPaneView(PluginParametersBase& parameters);

  void paint(juce::Graphics&) override;
  void resized() override;
  void describeFacts(ViewFacts& facts) const override;

 private:
  void systemSnapshotsEnabledChanged(bool enabled) override;
  void mixLevelEnabledChanged(bool enabled) override;

  PluginParametersBase& parameters;
  TouchHandle listenerRemover;  // leaves the store's listeners when the pane goes
  juce::TextButton systemSnapshotsButton;
  juce::TextButton mixLevelButton;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SystemControlsPaneView)
};

#endif
