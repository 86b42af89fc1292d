// The network interfaces on which the library speaks IPv6 multicast, the per-interface groups of a
// multicast base address, and the destinations of the discovery pings.
//
// An interface is chosen when one of its IPv6 addresses belongs to an interface that is not a
// tunnel, has its link up, is not wireless (unless the caller allows it) and accepts a test join of
// the discovery group. A group bound to one interface gets the link-local scope ff12 and that
// interface's index; when nothing is chosen, one interface-local group (ff11, no index) stands in.
//
//   zorbel::Queue<zorbel::IPAddressAndPort> destinations;
//   if (orvacommon::GetDiscoveryQueryDestinations(destinations).IsOK()) ...
//   // [ff12::bead:cede:deed:feed@2]:36000, [ff12::bead:cede:deed:feed@5]:36000
//
// No state is kept between calls: each reads the host's interfaces afresh and uses its own test
// socket, so any thread may call them at the same time. A null probe means the host's own (whose
// test joins reach the real links); tests pass one of their own.
#ifndef ORVACOMMON_UTIL_CORENETWORKUTILITYFUNCTIONS_H
#define ORVACOMMON_UTIL_CORENETWORKUTILITYFUNCTIONS_H

#include "net/IPAddress.h"
#include "support/ZorbelSupport.h"
#include "util/IMulticastInterfaceProbe.h"
#include "util/Queue.h"

namespace orvacommon {

/** The discovery base address (its first group is replaced by the scope) and port. */
constexpr char kDiscoveryBaseAddressText[] = "::bead:cede:deed:feed";
constexpr zorbel::uint16 kDiscoveryPort = 36000;

/** First groups of a multicast group: bound to one interface, and the stand-in without one. */
constexpr zorbel::uint16 kLinkLocalMulticastScope = 0xFF12;
constexpr zorbel::uint16 kInterfaceLocalMulticastScope = 0xFF11;

/** The chosen interface indices, ascending and without duplicates, possibly none: the strict pass,
 *  or the relaxed pass when the strict one chose nothing. */
zorbel::Queue<zorbel::uint32> GetAppropriateInterfaceIndices(bool allowWiFi,
                                                             IMulticastInterfaceProbe* optProbe = nullptr);

/** One selection pass over the IPv6 addresses of the host's interfaces: all of them (strict) or
 *  the loopback ones (relaxed). Drops tunnels, links that are down, wireless interfaces unless
 *  allowWiFi, and interfaces on which the test join fails (logged at the debug level); when the
 *  test socket cannot be made, nothing is dropped. The indices in list order, each once; an
 *  address without an interface index contributes none. A failed listing gives none. */
zorbel::Queue<zorbel::uint32> GetAppropriateInterfaceIndicesAux(bool relaxed, bool allowWiFi,
                                                                IMulticastInterfaceProbe* optProbe = nullptr);

/** base with its first group set to scope, on interface index. */
zorbel::IPAddress WithMulticastScope(const zorbel::IPAddress& base, zorbel::uint16 scope, zorbel::uint32 index);

/** Appends to out the group of base on each index, in order (ff12); for an empty list the single
 *  group without an interface (ff11). A group already in out (same 128 bits and interface) is not
 *  added again. Out of memory: the status, and out as it was. */
zorbel::status_t AddMulticastAddressesForInterfaces(const zorbel::IPAddress& base,
                                                    const zorbel::Queue<zorbel::uint32>& indices,
                                                    zorbel::Queue<zorbel::IPAddress>& out);

/** Appends the discovery destinations: the discovery group on every interface chosen with wireless
 *  allowed, port 36000 (exactly [ff11::bead:cede:deed:feed]:36000 when none is chosen). Out of
 *  memory: the status, and out as it was. */
zorbel::status_t GetDiscoveryQueryDestinations(zorbel::Queue<zorbel::IPAddressAndPort>& out,
                                               IMulticastInterfaceProbe* optProbe = nullptr);

}  // namespace orvacommon

#endif
