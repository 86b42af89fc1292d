// AAXClasses::ViewContentProvider: implemented by the library's GUI object to hand the diagnostics
// service (DiagnosticsService) the component that holds its view: the content it built for the
// host's container, or null while it has none. The service finds it by asking the host's GUI
// object whether it is one. Message thread only.
#ifndef AAX_VIEWCONTENTPROVIDER_H
#define AAX_VIEWCONTENTPROVIDER_H

#include <juce_gui_basics/juce_gui_basics.h>

namespace AAXClasses {

class ViewContentProvider {
 public:
  virtual ~ViewContentProvider() = default;
  /** The root of the view, owned by the GUI object; null before the content is built. */
  virtual juce::Component* getViewContent() = 0;
};

}  // namespace AAXClasses

#endif
