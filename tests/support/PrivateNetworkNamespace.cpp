#include "support/PrivateNetworkNamespace.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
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

/** Keeps the system's fixed ports (discovery 36000, ping 37000, the sessions from 38001 on) out of
 *  the namespace's ephemeral ports: otherwise a socket bound to port 0 or connecting out now and
 *  then takes one of them, and the simulated system cannot listen there. Only this namespace's
 *  setting changes; where it cannot be written the ports stay as they were. */
void ReserveTheSystemsPorts() {
  FILE* f = fopen("/proc/sys/net/ipv4/ip_local_reserved_ports", "w");
  if (f == nullptr) return;
  (void)fputs("36000-38999\n", f);
  (void)fclose(f);
}

}  // namespace

bool EnterPrivateNetworkNamespace() {
  if ((unshare(CLONE_NEWNET) != 0) || !BringLoopbackUp()) return false;
  ReserveTheSystemsPorts();
  return true;
}

bool RouteMulticastOverLoopback() {
  return std::system("ip -6 route replace local ff00::/8 dev lo table local >/dev/null 2>&1") == 0;
}

}  // namespace testsupport
