// AAXClasses::ScopedFrameworkInitialiser: keeps the framework's GUI and message machinery alive
// while it lives, as the framework's own scoped initialiser does, for objects the host may make
// and delete on several threads at once (the adapters, the library's start-up).
//
// The framework counts its scoped initialisers in a plain integer and shuts itself down when the
// count returns to 0. Two host threads making instances at the same time would lose a count, and
// a later deletion would then tear the framework down under the instances that still live. Every
// initialiser of this library is made and ended under one process-wide lock instead, and the
// library's start-up holds one too, so the count cannot reach 0 while the library is started.
// Any thread.
#ifndef AAX_SCOPEDFRAMEWORKINITIALISER_H
#define AAX_SCOPEDFRAMEWORKINITIALISER_H

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace AAXClasses {

class ScopedFrameworkInitialiser {
 public:
  ScopedFrameworkInitialiser();
  ~ScopedFrameworkInitialiser();
  ScopedFrameworkInitialiser(const ScopedFrameworkInitialiser&) = delete;
  ScopedFrameworkInitialiser& operator=(const ScopedFrameworkInitialiser&) = delete;

 private:
  std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mInitialiser;
};

}  // namespace AAXClasses

#endif
