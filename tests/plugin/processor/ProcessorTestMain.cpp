// The processor tests run in a network namespace of their own, entered before any thread starts:
// every processor starts discovery, which pings the multicast group on each interface, and here
// the only interface is the namespace's lo. Where the namespace is refused, every test that makes
// a processor skips. HOME is a temporary folder, so the settings folder and the log file are the
// test's own; the process's logging set-up is made before the first test (not when the tests are
// only listed: it writes its banner to the console), so that log captures attach to the logger
// the processors log to.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "plugin/PluginProcessor.h"
#include "plugin/zonegram/ZonegramTestSupport.h"
#include "settings/CoreSettings.h"
#include "support/PrivateNetworkNamespace.h"
#include "system/SetupSystem.h"

namespace zonegramtest {

bool gInPrivateNetwork = false;

}  // namespace zonegramtest

namespace {

class LoggingEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { (void)PluginProcessor::getLoggingSetup(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  char home[] = "/tmp/zgl-processor-home-XXXXXX";
  if (mkdtemp(home) != nullptr) {
    (void)setenv("HOME", home, 1);
    orvacommon::ResetSettingsForTesting(nullptr);
  }
  zonegramtest::gInPrivateNetwork = testsupport::EnterPrivateNetworkNamespace();
  // Multicast on lo reaches the namespace's own sockets only through a local route.
  if (zonegramtest::gInPrivateNetwork)
    (void)system("ip -6 route add local ff00::/8 dev lo table local >/dev/null 2>&1");
  ::testing::AddGlobalTestEnvironment(new LoggingEnvironment);
  int result = 0;
  {
    zorbel::CompleteSetupSystem setup;
    result = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return result;
}
