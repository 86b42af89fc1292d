// The plug-in's framework for the layer's entry points: JUCE's GUI and message machinery, started
// by the host's first start-up on the host's thread, which becomes JUCE's message thread, and run
// by the message-loop service in the host's idle time. The start-up holds one of the library's
// counted initialisers, like every live instance does, so the framework stops at the later of the
// last shut-down and the last instance's deletion, never under a live instance.
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "aax/ScopedFrameworkInitialiser.h"
#include "aax/sdk/AAX_PlugInBinding.h"

namespace AAX_Framework {

namespace {

// Made by the first start-up and ended by the last shut-down, which the entry points serialise.
std::unique_ptr<AAXClasses::ScopedFrameworkInitialiser> gStarted;

}  // namespace

void Startup() {
  gStarted = std::make_unique<AAXClasses::ScopedFrameworkInitialiser>();
  juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void Shutdown() { gStarted.reset(); }

bool IsMessageThread() {
  const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
  return (manager != nullptr) && manager->isThisTheMessageThread();
}

void RunMessageLoop(int32_t milliseconds) {
  juce::MessageManager::getInstance()->runDispatchLoopUntil(static_cast<int>(milliseconds));
}

}  // namespace AAX_Framework
