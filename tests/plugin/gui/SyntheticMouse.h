// SyntheticMouse: delivers mouse presses, drags and releases to a component tree without a
// display, the way the framework routes them: a press goes to the deepest visible child under the
// point that takes clicks, and the drags and the release of that press go to the same component.
// Positions are in the root component's coordinates.
//
//   guitest::SyntheticMouse mouse(panner);
//   mouse.press({189, 189});
//   mouse.drag({300, 40});
//   mouse.release({300, 40});
//
// Buttons do not see a click this way (they ask the real mouse whether it is over them): use
// Button::triggerClick for those. Message thread only.
#ifndef TESTS_PLUGIN_GUI_SYNTHETICMOUSE_H
#define TESTS_PLUGIN_GUI_SYNTHETICMOUSE_H

#include <juce_gui_basics/juce_gui_basics.h>

namespace guitest {

class SyntheticMouse {
 public:
  explicit SyntheticMouse(juce::Component& root) : mRoot(root) {}

  /** The component that got the press (null before the first press). */
  juce::Component* press(juce::Point<float> p, juce::ModifierKeys extra = {});
  void drag(juce::Point<float> p);
  void release(juce::Point<float> p);
  void doubleClick(juce::Point<float> p);

 private:
  juce::MouseEvent eventAt(juce::Component& target, juce::Point<float> rootPosition, juce::ModifierKeys mods,
                           int clicks, bool dragged) const;

  juce::Component& mRoot;
  juce::Component* mTarget = nullptr;
  juce::Point<float> mDownPosition;  // root coordinates
  juce::ModifierKeys mDownModifiers;
  juce::Time mDownTime;
  bool mDragged = false;
};

}  // namespace guitest

#endif
