/*
 * Builds JUCE mouse events by hand and calls the component's mouse handlers directly, so no real
 * pointer or window is involved. A press finds its target and stores it with the position, time
 * and modifiers; drags and the release reuse these until the release clears the target. Without a
 * press before them, drag and release do nothing.
 */
#include "SyntheticMouse.h"

namespace guitest {

juce::MouseEvent SyntheticMouse::eventAt(juce::Component& target, juce::Point<float> rootPosition,
                                         juce::ModifierKeys mods, int clicks, bool dragged) const {
  const juce::Point<float> local = target.getLocalPoint(&mRoot, rootPosition);
  const juce::Point<float> downLocal = target.getLocalPoint(&mRoot, mDownPosition);
  return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), local, mods,
                          juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                          juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                          juce::MouseInputSource::defaultTiltY, &target, &target, juce::Time::getCurrentTime(),
                          downLocal, mDownTime, clicks, dragged);
}

namespace {

/** The deepest visible component under p (root coordinates) that takes clicks, root itself when
 *  no child does; the root need not be visible or on the desktop. */
juce::Component* componentAt(juce::Component& root, juce::Point<int> p) {
  // Children are stored back to front, so counting down tries the topmost first.
  for (int i = root.getNumChildComponents(); --i >= 0;) {
    juce::Component* child = root.getChildComponent(i);
    if (juce::Component* hit = child->getComponentAt(child->getLocalPoint(&root, p))) return hit;
  }
  return &root;
}

}  // namespace

juce::Component* SyntheticMouse::press(juce::Point<float> p, juce::ModifierKeys extra) {
  mTarget = componentAt(mRoot, p.roundToInt());
  mDownPosition = p;
  mDownTime = juce::Time::getCurrentTime();
  mDownModifiers = extra.withFlags(juce::ModifierKeys::leftButtonModifier);
  mDragged = false;
  mTarget->mouseDown(eventAt(*mTarget, p, mDownModifiers, 1, false));
  return mTarget;
}

void SyntheticMouse::drag(juce::Point<float> p) {
  if (mTarget == nullptr) return;
  mDragged = true;
  mTarget->mouseDrag(eventAt(*mTarget, p, mDownModifiers, 1, true));
}

void SyntheticMouse::release(juce::Point<float> p) {
  if (mTarget == nullptr) return;
  juce::Component* target = mTarget;
  // Cleared before the handler runs, so a second release, even one made from inside mouseUp, finds
  // no target.
  mTarget = nullptr;
  target->mouseUp(eventAt(*target, p, mDownModifiers.withoutMouseButtons(), 1, mDragged));
}

void SyntheticMouse::doubleClick(juce::Point<float> p) {
  press(p);
  release(p);
  // The target is looked up afresh, since the first click may have changed the tree.
  juce::Component* target = press(p);
  target->mouseDoubleClick(eventAt(*target, p, mDownModifiers, 2, false));
  release(p);
}

}  // namespace guitest
