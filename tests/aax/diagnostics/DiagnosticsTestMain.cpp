// The diagnostics service over the editor of a whole plug-in instance. The processors start
// discovery and the clicks connect: the program moves into a network namespace of its own before
// any thread starts (the tests skip where that is refused), with HOME in a temporary folder. The
// main thread is the framework's message thread, as the host's thread is after ACFStartup.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "plugin/PluginProcessor.h"
#include "support/PrivateNetworkNamespace.h"
#include "support/ScopedTemporaryHome.h"

namespace diagnosticstest {

bool gInPrivateNetwork = false;

}  // namespace diagnosticstest

namespace {

class FrameworkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    (void)PluginProcessor::getLoggingSetup();
  }
  void TearDown() override { mJuce.reset(); }

 private:
  std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("JUCE_FONT_PATH", "/usr/share/fonts/truetype/dejavu", 0);
  const testsupport::ScopedTemporaryHome home("zgl-diagnostics-home");
  diagnosticstest::gInPrivateNetwork = testsupport::EnterPrivateNetworkNamespace();
  ::testing::AddGlobalTestEnvironment(new FrameworkEnvironment);
  const int result = RUN_ALL_TESTS();
  return result;
}
