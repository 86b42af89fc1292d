// The plug-in's framework for the layer's entry points: JUCE's GUI and message machinery, started
// by the host's first start-up on the host's thread, which becomes JUCE's message thread, and run
// by the message-loop service in the host's idle time. The start-up holds one of the library's
// counted initialisers, like every live instance does, so the framework stops at the later of the
// last shut-down and the last instance's deletion, never under a live instance.
//
// Loading the library runs nothing but the static initialisers: on this system the framework needs
// no module handle from a load-time entry (its window hooks are the only user, see WindowHooks).
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "aax/ScopedFrameworkInitialiser.h"
#include "aax/sdk/AAX_PlugInBinding.h"

namespace juce {

/** The framework's dispatch of its next event on the message thread (its own timed loop runs on
 *  it): with returnIfNoPendingMessages false it waits for an event and dispatches it. */
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);

}  // namespace juce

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
  if (milliseconds <= 0) {
    juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
    return;
  }
  // The framework's own timed loop looks for work and, finding none, sleeps a whole millisecond
  // before it looks again, so a value posted from the network or a host thread would wait up to
  // that long at every hand-over to this thread. Instead the loop blocks in the framework's wait
  // for its next event, which a posted message ends at once, and a timer's message ends the slice.
  struct SliceEnd : juce::Timer {
    bool reached = false;
    void timerCallback() override {
      reached = true;
      stopTimer();
    }
  } sliceEnd;
  sliceEnd.startTimer(static_cast<int>(milliseconds));
  while (!sliceEnd.reached) juce::dispatchNextMessageOnSystemQueue(false);
}

}  // namespace AAX_Framework
