#include "support/PrivateNetworkNamespace.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

/** A fresh namespace has lo down. */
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

bool EnterPrivateNetworkNamespace() { return (unshare(CLONE_NEWNET) == 0) && BringLoopbackUp(); }

bool RouteMulticastOverLoopback() {
  return std::system("ip -6 route replace local ff00::/8 dev lo table local >/dev/null 2>&1") == 0;
}

}  // namespace testsupport
