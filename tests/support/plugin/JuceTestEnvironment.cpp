// The JUCE message thread of every plug-in test program is its main thread: a global test
// environment holds the framework's initialiser for the whole run, so tests can post to the
// message thread and pump it with MessageManager::runDispatchLoopUntil. No display is needed.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace {

class JuceTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
  void TearDown() override { mJuce.reset(); }

 private:
  std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
};

::testing::Environment* const gJuceTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new JuceTestEnvironment);

}  // namespace
