// AAXClasses::ModifierKeyProvider: where a window's peer asks for the modifier keys held down when
// the window system cannot tell it, because the keys go to the host's window first. The GUI object
// answers from the host's view container. A peer that can take a provider asks while it is active;
// this build's peers read the keys themselves and take none, so only the answer's rule is used.
// Called on the message thread.
#ifndef AAX_MODIFIERKEYPROVIDER_H
#define AAX_MODIFIERKEYPROVIDER_H

namespace AAXClasses {

class ModifierKeyProvider {
 public:
  virtual ~ModifierKeyProvider() = default;
  /** The keys as the framework's modifier flags (juce::ModifierKeys::shiftModifier, ...). */
  virtual int getModifierKeys() const = 0;
};

}  // namespace AAXClasses

#endif
