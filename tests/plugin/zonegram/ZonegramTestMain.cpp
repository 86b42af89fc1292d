// The client and subscriber tests run in a network namespace of their own, entered before any
// thread starts: there discovery may ping the namespace's lo, lookups by name and connections to
// any address stay inside it, and the simulated system listens on its standard ports without
// meeting another program of this machine. Where the namespace is refused, the tests that start
// discovery or connect skip. HOME is a temporary folder, so the settings folder is the test's own.
#include <gtest/gtest.h>


#include "ZonegramTestSupport.h"
#include "support/PrivateNetworkNamespace.h"
#include "support/ScopedTemporaryHome.h"
#include "system/SetupSystem.h"

namespace zonegramtest {

bool gInPrivateNetwork = false;

}  // namespace zonegramtest

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const testsupport::ScopedTemporaryHome home("zgl-plugin-home");
  zonegramtest::gInPrivateNetwork = testsupport::EnterPrivateNetworkNamespace();
  if (zonegramtest::gInPrivateNetwork) (void)testsupport::RouteMulticastOverLoopback();
  int result = 0;
  {
    zorbel::CompleteSetupSystem setup;
    result = RUN_ALL_TESTS();
  }
  return result;
}
