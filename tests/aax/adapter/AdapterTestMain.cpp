// The adapter's tests run with the framework's message thread on the program's main thread, as a
// host's main thread is: the adapters they make keep the framework alive themselves, and a
// test pumps the message loop where the console's idle time would run it.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const juce::ScopedJuceInitialiser_GUI framework;
  juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
  return RUN_ALL_TESTS();
}
