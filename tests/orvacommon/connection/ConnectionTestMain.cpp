// The connection tests run in a network namespace of their own, entered before any thread starts:
// there the simulated system listens on its standard ports on [::1] without meeting any other
// program of this machine, and nothing can leave the machine. Where the namespace is refused, the
// tests that need a system skip.
#include <gtest/gtest.h>

#include "ConnectionTestSupport.h"
#include "support/PrivateNetworkNamespace.h"

namespace connectiontest {

bool gInPrivateNetwork = false;

}  // namespace connectiontest

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  connectiontest::gInPrivateNetwork = testsupport::EnterPrivateNetworkNamespace();
  return RUN_ALL_TESTS();
}
