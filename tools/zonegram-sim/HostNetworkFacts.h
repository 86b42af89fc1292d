// zonegramsim::IHostNetworkFacts: what the simulator must know about the network it runs in before
// it may join a multicast group or listen on a non-loopback address: the links and whether there
// is a default route.
//
// GetSystemHostNetworkFacts reads the calling process's own network namespace (Linux rtnetlink);
// tests give facts of their own. Any thread may ask; nothing is kept between calls.
#ifndef ZONEGRAMSIM_HOSTNETWORKFACTS_H
#define ZONEGRAMSIM_HOSTNETWORKFACTS_H

#include "util/Queue.h"
#include "util/String.h"

namespace zonegramsim {

/** One network link of the namespace. */
struct HostLink {
  zorbel::String name;
  /** The link's kind as the system names it ("veth", "bridge"); empty for a plain device. */
  zorbel::String kind;
  bool isLoopback = false;
};

class IHostNetworkFacts {
 public:
  virtual ~IHostNetworkFacts() {}
  /** Appends every link; a failure status when they cannot be listed. */
  virtual zorbel::status_t ListLinks(zorbel::Queue<HostLink>& out) = 0;
  /** Whether an IPv4 or IPv6 default route exists (any table but the local one). */
  virtual zorbel::status_t HasDefaultRoute(bool& retHasDefault) = 0;
};

/** The facts of the process's own network namespace (a process-wide object). */
IHostNetworkFacts& GetSystemHostNetworkFacts();

}  // namespace zonegramsim

#endif
