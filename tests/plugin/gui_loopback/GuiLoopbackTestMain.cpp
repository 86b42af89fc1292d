// The editor's pages against the simulated system run in a network namespace of their own,
// entered before any thread starts: the system listens on its standard ports of the namespace's
// [::1] without meeting another program of this machine, and nothing sent can leave it. Where the
// namespace is refused, the tests skip. HOME is a temporary folder, so the settings folder and the
// processors' log file are the test's own; the process's logging set-up is made before the first
// test, so that log captures attach to the logger the processors log to.
#include <gtest/gtest.h>


#include "plugin/PluginProcessor.h"
#include "support/PrivateNetworkNamespace.h"
#include "support/ScopedTemporaryHome.h"
#include "system/SetupSystem.h"

namespace guiloopback {

bool gInPrivateNetwork = false;

}  // namespace guiloopback

namespace {

class LoggingEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { (void)PluginProcessor::getLoggingSetup(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const testsupport::ScopedTemporaryHome home("zgl-gui-home");
  guiloopback::gInPrivateNetwork = testsupport::EnterPrivateNetworkNamespace();
  ::testing::AddGlobalTestEnvironment(new LoggingEnvironment);
  int result = 0;
  {
    zorbel::CompleteSetupSystem setup;
    result = RUN_ALL_TESTS();
  }
  return result;
}
