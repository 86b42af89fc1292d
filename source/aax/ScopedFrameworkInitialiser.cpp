/*
 * Makes and ends JUCE's counted GUI initialiser under one mutex.
 */
#include "aax/ScopedFrameworkInitialiser.h"

#include <mutex>

namespace AAXClasses {

namespace {

std::mutex& initialiserLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

ScopedFrameworkInitialiser::ScopedFrameworkInitialiser() {
  const std::lock_guard<std::mutex> lock(initialiserLock());
  mInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

ScopedFrameworkInitialiser::~ScopedFrameworkInitialiser() {
  const std::lock_guard<std::mutex> lock(initialiserLock());
  // Reset explicitly, because members are destroyed after the body, when the lock is already
  // released.
  mInitialiser.reset();
}

}  // namespace AAXClasses
