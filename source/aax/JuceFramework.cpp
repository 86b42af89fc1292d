// The plug-in's framework for the layer's entry points: JUCE's GUI and message machinery, started
// by the host's first start-up on the host's thread, which becomes JUCE's message thread, and run
// by the message-loop service in the host's idle time.
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "aax/sdk/AAX_PlugInBinding.h"

namespace AAX_Framework {

void Startup() {
  juce::initialiseJuce_GUI();
  juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void Shutdown() { juce::shutdownJuce_GUI(); }

bool IsMessageThread() {
  const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
  return (manager != nullptr) && manager->isThisTheMessageThread();
}

void RunMessageLoop(int32_t milliseconds) {
  juce::MessageManager::getInstance()->runDispatchLoopUntil(static_cast<int>(milliseconds));
}

}  // namespace AAX_Framework
