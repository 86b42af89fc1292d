// WindowContext: the editor's shared page state. The root view owns it and lends it by reference
// to the pages; a page switches by setting selectedPage, and the system configuration pane shows
// connectedSystemName. Message thread only.
#ifndef GUI_VIEWS_WINDOWCONTEXT_H
#define GUI_VIEWS_WINDOWCONTEXT_H

#include <juce_core/juce_core.h>

#include "gui/views/Observable.h"

struct WindowContext {
  enum class SelectedPage {
    Discovery = 0,      // the systems found on the network
    SingleChannel = 1,  // the controls of the connected system
  };

  Observable<SelectedPage> selectedPage{SelectedPage::Discovery};
  /** Display name of the system of the latest connection module; empty before the first. */
  Observable<juce::String> connectedSystemName;
};

#endif
