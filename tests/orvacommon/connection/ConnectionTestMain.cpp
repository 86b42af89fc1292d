// The connection tests run in a network namespace of their own, entered before any thread starts:
// there the simulated system listens on its standard ports on [::1] without meeting any other
// program of this machine, and nothing can leave the machine. Where the namespace is refused, the
// tests that need a system skip.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "ConnectionTestSupport.h"

namespace connectiontest {

bool gInPrivateNetwork = false;

namespace {

/** Brings lo up (a fresh namespace has it down). */
bool BringLoopbackUp() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  ifreq request;
  memset(&request, 0, sizeof(request));
  strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  if (up) {
    request.ifr_flags = short(request.ifr_flags | IFF_UP | IFF_RUNNING);
    up = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  }
  close(fd);
  return up;
}

}  // namespace

void EnterPrivateNetwork() { gInPrivateNetwork = (unshare(CLONE_NEWNET) == 0) && BringLoopbackUp(); }

}  // namespace connectiontest

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  connectiontest::EnterPrivateNetwork();
  return RUN_ALL_TESTS();
}
