// SystemConfigPaneView: the pane at the left of the single-channel page's bottom row, titled
// "Zonegram System": one wide button that shows the display name of the system being connected
// (it follows WindowContext::connectedSystemName) and, when clicked, switches the editor back to
// the discovery page. It neither connects nor disconnects.
//
// Lives on the message thread. The window context is lent and must outlive the pane.
#ifndef GUI_VIEWS_SYSTEMCONFIGPANEVIEW_H
#define GUI_VIEWS_SYSTEMCONFIGPANEVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/views/CustomTextButton.h"
#include "gui/views/DescribedView.h"
#include "gui/views/WindowContext.h"
#include "util/TouchHandle.h"

class SystemConfigPaneView : public juce::Component, public DescribedView {
 public:
  static const char* const title;

  /** Builds the button and follows the context's system name, the current one at once. */
  explicit SystemConfigPaneView(WindowContext& context);

  void paint(juce::Graphics&) override;
  void resized() override;
  void describeFacts(ViewFacts& facts) const override;

 private:
  WindowContext* context;  // lent
  CustomTextButton systemButton;
  TouchHandle nameSubscription;  // leaves the name's callbacks before the button goes

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SystemConfigPaneView)
};

#endif
