// orvacommon::IServiceDiscoveryNetwork: what the lookup of a system by name asks of the host: where
// to send its queries, and which addresses are this computer's own.
//
// The host's own answers (GetHostServiceDiscoveryNetwork) are the discovery destinations of the
// chosen multicast interfaces and the full interface list. Tests hand in one of their own, for
// instance to query a unicast loopback address or to call an address this computer's own, so that
// no query leaves the machine.
//
// Called on the lookup's internal thread, once per lookup: implementations must be callable from
// any thread and must outlive the lookups that use them.
#ifndef ORVACOMMON_REPDB_ISERVICEDISCOVERYNETWORK_H
#define ORVACOMMON_REPDB_ISERVICEDISCOVERYNETWORK_H

#include "net/IPAddress.h"
#include "support/ZorbelSupport.h"
#include "util/Queue.h"

namespace orvacommon {

class IServiceDiscoveryNetwork {
 public:
  virtual ~IServiceDiscoveryNetwork() {}

  /** Appends the endpoints to query, each with the interface it goes out on (a multicast group on
   *  an interface, or a unicast endpoint that needs no group); the lookup keeps their order. */
  virtual zorbel::status_t GetQueryDestinations(zorbel::Queue<zorbel::IPAddressAndPort>& out) = 0;

  /** Appends every address of this computer's interfaces (IPv4 and IPv6, loopback or not), each
   *  with its interface index. */
  virtual zorbel::status_t GetLocalAddresses(zorbel::Queue<zorbel::IPAddress>& out) = 0;
};

/** The host's own: GetDiscoveryQueryDestinations and GetNetworkInterfaceInfos. One process-wide
 *  object without state. */
IServiceDiscoveryNetwork& GetHostServiceDiscoveryNetwork();

}  // namespace orvacommon

#endif
