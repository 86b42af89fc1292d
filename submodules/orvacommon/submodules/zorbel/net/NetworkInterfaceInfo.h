// zorbel::NetworkInterfaceInfo and the enumeration of the host's interface addresses.
//
// GetNetworkInterfaceInfos lists one record per unicast address, filtered by a GNIIFlags set. The
// discovery and metering code picks its multicast interfaces from it (by the IPv6 interface index
// of each record), the connection module tells WiFi links from it, and the first address that any
// enumeration lists becomes the process-wide recorded local address that ExpandLoopbackAddress
// puts in place of loopback peers.
//
//   Queue<NetworkInterfaceInfo> infos;
//   if (GetNetworkInterfaceInfos(infos, GNIIFlags(GNII_INCLUDE_IPV6, GNII_INCLUDE_NON_LOOPBACK,
//                                                 GNII_INCLUDE_ENABLED)).IsOK()) ...
//
// Every call reads the system afresh; any thread may call it.
#ifndef ZORBEL_NET_NETWORKINTERFACEINFO_H
#define ZORBEL_NET_NETWORKINTERFACEINFO_H

#include "net/IPAddress.h"
#include "support/BitChord.h"
#include "util/Queue.h"
#include "util/String.h"

namespace zorbel {

/** Interface types; NetworkInterfaceInfo::ToString prints their names. */
enum : uint32 {
  NETWORK_INTERFACE_TYPE_UNKNOWN = 0,
  NETWORK_INTERFACE_TYPE_LOOPBACK,
  NETWORK_INTERFACE_TYPE_ETHERNET,
  NETWORK_INTERFACE_TYPE_WIFI,
  NETWORK_INTERFACE_TYPE_TOKENRING,
  NETWORK_INTERFACE_TYPE_PPP,
  NETWORK_INTERFACE_TYPE_ATM,
  NETWORK_INTERFACE_TYPE_TUNNEL,
  NETWORK_INTERFACE_TYPE_BRIDGE,
  NETWORK_INTERFACE_TYPE_FIREWIRE,
  NETWORK_INTERFACE_TYPE_BLUETOOTH,
  NETWORK_INTERFACE_TYPE_BONDED,
  NETWORK_INTERFACE_TYPE_IRDA,
  NETWORK_INTERFACE_TYPE_DIALUP,
  NETWORK_INTERFACE_TYPE_SERIAL,
  NETWORK_INTERFACE_TYPE_VLAN,
  NETWORK_INTERFACE_TYPE_CELLULAR,
  NUM_NETWORK_INTERFACE_TYPES
};

/** Bits of GNIIFlags. */
enum : uint32 {
  GNII_INCLUDE_IPV4 = 0,
  GNII_INCLUDE_IPV6,
  GNII_INCLUDE_LOOPBACK,
  GNII_INCLUDE_NON_LOOPBACK,
  GNII_INCLUDE_ENABLED,    // as every interface counts as enabled, nothing is listed without it
  GNII_INCLUDE_DISABLED,   // never consulted: no interface counts as disabled
  GNII_LOOPBACK_IF_NOTHING_ELSE,  // nothing listed: list once more with loopback included
  GNII_INCLUDE_UNADDRESSED,       // entries without a usable address (their address is invalid)
  NUM_GNII_FLAGS
};

struct GNIIFlagsTag {};
using GNIIFlags = BitChord<NUM_GNII_FLAGS, GNIIFlagsTag>;

/** All bits but GNII_INCLUDE_UNADDRESSED. */
GNIIFlags GetDefaultGNIIFlags();

/** One listed unicast address of one adapter. */
class NetworkInterfaceInfo {
 public:
  NetworkInterfaceInfo() : mEnabled(false), mCopper(false), mMacAddress(0), mType(NETWORK_INTERFACE_TYPE_UNKNOWN) {}
  NetworkInterfaceInfo(const String& name, const String& description, const IPAddress& ip, const IPAddress& netmask,
                       const IPAddress& broadcast, bool enabled, bool copper, uint64 macAddress, uint32 type)
      : mName(name),
        mDescription(description),
        mIP(ip),
        mNetmask(netmask),
        mBroadcast(broadcast),
        mEnabled(enabled),
        mCopper(copper),
        mMacAddress(macAddress),
        mType(type) {}

  /** The adapter's system name. */
  const String& GetName() const { return mName; }
  /** Human-readable description; empty when the system gives none. */
  const String& GetDescription() const { return mDescription; }
  /** The address (IPv4 in plain form); its interface index is the adapter's IPv6 interface index,
   *  for IPv4 and IPv6 addresses alike (0 when the adapter has no IPv6). */
  const IPAddress& GetLocalAddress() const { return mIP; }
  /** IPv4 only; otherwise invalid. */
  const IPAddress& GetNetmask() const { return mNetmask; }
  /** IPv4 only (the directed broadcast); otherwise invalid. */
  const IPAddress& GetBroadcastAddress() const { return mBroadcast; }
  /** Always true on this platform. */
  bool IsEnabled() const { return mEnabled; }
  /** The link is up. */
  bool IsCopperDetected() const { return mCopper; }
  /** 48-bit hardware address, first byte most significant; 0 when none. */
  uint64 GetMACAddress() const { return mMacAddress; }
  /** One of NETWORK_INTERFACE_TYPE_*. */
  uint32 GetType() const { return mType; }

  /** "Name=[..] Description=[..] Type=[..] IP=[..] Netmask=[..] Broadcast=[..] MAC=[..] Enabled=.. Copper=..". */
  String ToString() const;

  bool operator==(const NetworkInterfaceInfo& o) const;
  bool operator!=(const NetworkInterfaceInfo& o) const { return !(*this == o); }

 private:
  String mName;
  String mDescription;
  IPAddress mIP;
  IPAddress mNetmask;
  IPAddress mBroadcast;
  bool mEnabled;
  bool mCopper;
  uint64 mMacAddress;
  uint32 mType;
};

/** The name of an interface type ("Unknown" for values out of range). */
const char* GetNetworkInterfaceTypeName(uint32 type);

/** Appends one record per listed address (the list is not cleared first). */
status_t GetNetworkInterfaceInfos(Queue<NetworkInterfaceInfo>& results, const GNIIFlags& flags = GetDefaultGNIIFlags());

/** Replaces a loopback address by the recorded local address (enumerating once when none is recorded
 *  yet); other addresses, and every address while nothing could be recorded, stay as they are. */
void ExpandLoopbackAddress(IPAddress& address);

/** The recorded local address; invalid until an enumeration listed something. */
IPAddress GetRecordedLocalAddress();

}  // namespace zorbel

#endif
