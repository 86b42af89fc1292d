// Where the interface enumeration gets the host's adapters from.
//
// GetNetworkInterfaceInfos reads the raw adapter list from an INetworkInterfaceSource and applies
// its filters, broadcast rules and the recorded local address on top. The system source reads the
// platform's lists; unit tests install a source of their own to describe any host they need.
#ifndef ZORBEL_NET_NETWORKINTERFACESOURCE_H
#define ZORBEL_NET_NETWORKINTERFACESOURCE_H

#include "net/IPAddress.h"
#include "util/Queue.h"
#include "util/String.h"

namespace zorbel {

/** One unicast address of an adapter as the system reports it. */
struct NetworkAdapterAddress {
  /** The address (IPv4 in plain form, IPv6 with its scope); invalid for an entry without a usable
   *  address. */
  IPAddress address;
  /** IPv4 only: netmask and broadcast address (plain form, no interface); otherwise invalid. A
   *  broadcast of 255.255.255.255 is turned into the directed one by the enumeration. */
  IPAddress netmask;
  IPAddress broadcast;
};

/** One adapter with its unicast addresses in the system's order. */
struct NetworkAdapterRecord {
  String name;
  String description;
  /** The adapter's IPv6 interface index; 0 when IPv6 is not enabled on it. */
  uint32 ipv6InterfaceIndex = 0;
  /** Operational status up (link present). */
  bool operationalUp = false;
  /** The 6-byte hardware address as a 48-bit number, first byte most significant; 0 when none. */
  uint64 macAddress = 0;
  /** One of the NETWORK_INTERFACE_TYPE_* values. */
  uint32 type = 0;
  Queue<NetworkAdapterAddress> addresses;
};

/** Supplier of the raw adapter list. Must be callable from any thread. */
class INetworkInterfaceSource {
 public:
  virtual ~INetworkInterfaceSource() {}
  /** Appends the host's adapters; a failure status stops the enumeration with it. */
  virtual status_t ListAdapters(Queue<NetworkAdapterRecord>& out) = 0;
};

/** Replaces the system source (null restores it). The source is not owned. Tests only: swap
 *  sources while no other thread enumerates. */
void SetNetworkInterfaceSource(INetworkInterfaceSource* source);

/** Forgets the recorded local address, so that the next enumeration records one again. Tests only. */
void ResetRecordedLocalAddressForTesting();

}  // namespace zorbel

#endif
