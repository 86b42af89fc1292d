// The client and subscriber tests run in a network namespace of their own, entered before any
// thread starts: there discovery may ping the namespace's lo, lookups by name and connections to
// any address stay inside it, and the simulated system listens on its standard ports without
// meeting another program of this machine. Where the namespace is refused, the tests that start
// discovery or connect skip. HOME is a temporary folder, so the settings folder is the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "ZonegramTestSupport.h"
#include "settings/CoreSettings.h"
#include "support/PrivateNetworkNamespace.h"
#include "system/SetupSystem.h"

namespace zonegramtest {

bool gInPrivateNetwork = false;

}  // namespace zonegramtest

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  char home[] = "/tmp/zgl-plugin-home-XXXXXX";
  if (mkdtemp(home) != nullptr) {
    (void)setenv("HOME", home, 1);
    orvacommon::ResetSettingsForTesting(nullptr);
  }
  zonegramtest::gInPrivateNetwork = testsupport::EnterPrivateNetworkNamespace();
  // Multicast on lo reaches the namespace's own sockets only through a local route.
  if (zonegramtest::gInPrivateNetwork)
    (void)system("ip -6 route add local ff00::/8 dev lo table local >/dev/null 2>&1");
  int result = 0;
  {
    zorbel::CompleteSetupSystem setup;
    result = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return result;
}
