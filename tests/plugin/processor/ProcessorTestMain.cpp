// The processor tests run in a network namespace of their own, entered before any thread starts:
// every processor starts discovery, which pings the multicast group on each interface, and here
// the only interface is the namespace's lo. Where the namespace is refused, every test that makes
// a processor skips. HOME is a temporary folder, so the settings folder and the log file are the
// test's own; the process's logging set-up is made before the first test (not when the tests are
// only listed: it writes its banner to the console), so that log captures attach to the logger
// the processors log to.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <chrono>

#include "plugin/PluginProcessor.h"
#include "plugin/zonegram/ZonegramTestSupport.h"
#include "support/PrivateNetworkNamespace.h"
#include "support/ScopedTemporaryHome.h"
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
  const testsupport::ScopedTemporaryHome home("zgl-processor-home");
  zonegramtest::gInPrivateNetwork = testsupport::EnterPrivateNetworkNamespace();
  if (zonegramtest::gInPrivateNetwork) (void)testsupport::RouteMulticastOverLoopback();
  ::testing::AddGlobalTestEnvironment(new LoggingEnvironment);
  int result = 0;
  {
    zorbel::CompleteSetupSystem setup;
    result = RUN_ALL_TESTS();
  }
  return result;
}
