// ViewSnapshot: renders a component offscreen (no display needed) and writes it as a PNG file, one
// file per view and state, for people to look at; tests compare view-tree descriptions, not these
// pixels. The files go to gui-snapshots/ beside the test program (in the build folder), or to the
// folder named by ZGL_SNAPSHOT_DIR.
//
//   guitest::ViewSnapshot::write(panner, "PannerView-mapA");  // gui-snapshots/PannerView-mapA.png
//
// A picture shows the view as a user sees it: on the editor's black ground (what lies behind every
// view of the editor), opaque, and at rest: a view with a button still held down (a posted click's
// flash that has not ended, say) is not written.
//
// Message thread only.
#ifndef TESTS_PLUGIN_GUI_VIEWSNAPSHOT_H
#define TESTS_PLUGIN_GUI_VIEWSNAPSHOT_H

#include <juce_gui_basics/juce_gui_basics.h>

namespace guitest {

class ViewSnapshot {
 public:
  static juce::File folder();
  /** Renders component at scale and writes <name>.png; returns the image written (invalid when
   *  the file could not be written, or when a button shown in the view is down). */
  static juce::Image write(juce::Component& component, const juce::String& name, float scale = 1.0f);
  /** The first button down in component's tree as it is shown (itself and its visible
   *  descendants), or null. */
  static const juce::Button* findButtonDown(const juce::Component& component);
};

}  // namespace guitest

#endif
