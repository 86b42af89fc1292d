// zorbel::IPAddress and zorbel::IPAddressAndPort: the value types that name network endpoints.
//
// The networking layer uses dual-stack IPv6 sockets only, so one 128-bit type carries IPv4 and IPv6
// addresses alike, together with the index of the interface the address belongs to (needed for
// link-local and multicast traffic). IPv4 lives in the 128 bits either in plain form (high half 0,
// low half the 32-bit value) or in IPv4-mapped form (::ffff:a.b.c.d); every test and conversion
// accepts both.
//
//   IPAddressAndPort ep;
//   ep.SetFromString("[fe80::1@4]:9999", 0, false);   // fe80::1, interface 4, port 9999
//   String text = ep.ToString();                       // "[fe80::1@4]:9999"
//
// Plain values without shared state: any thread may use them.
#ifndef ZORBEL_NET_IPADDRESS_H
#define ZORBEL_NET_IPADDRESS_H

#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace zorbel {

/** Interface index that means "no interface". */
constexpr uint32 kNoInterfaceIndex = 0xFFFFFFFF;

/** Size of the buffer that FormatIPAddressToBuffer fills, terminator included. */
constexpr uint32 kIPAddressTextBufferSize = 64;

class IPAddress {
 public:
  /** The invalid address: all 128 bits zero, no interface. */
  constexpr IPAddress() : mLowBits(0), mHighBits(0), mInterfaceIndex(kNoInterfaceIndex) {}
  constexpr IPAddress(uint64 lowBits, uint64 highBits, uint32 interfaceIndex = kNoInterfaceIndex)
      : mLowBits(lowBits), mHighBits(highBits), mInterfaceIndex(interfaceIndex) {}

  /** Bits 0..63: bytes 8..15 of the address in network order, read as one big-endian number. */
  uint64 GetLowBits() const { return mLowBits; }
  /** Bits 64..127: bytes 0..7 in network order. */
  uint64 GetHighBits() const { return mHighBits; }
  /** The IPv6 scope; kNoInterfaceIndex when none. */
  uint32 GetInterfaceIndex() const { return mInterfaceIndex; }

  void SetLowBits(uint64 bits) { mLowBits = bits; }
  void SetHighBits(uint64 bits) { mHighBits = bits; }
  void SetInterfaceIndex(uint32 index) { mInterfaceIndex = index; }
  void SetBits(uint64 lowBits, uint64 highBits) {
    mLowBits = lowBits;
    mHighBits = highBits;
  }

  /** The 16 address bytes in network order (bytes 0..7 the high half, big-endian). */
  void WriteNetworkBytes(uint8 out[16]) const;
  /** Sets the 128 bits from 16 bytes in network order; the interface index is untouched. */
  void ReadNetworkBytes(const uint8 in[16]);

  /** Either half is non-zero; the interface index does not matter. */
  bool IsValid() const { return (mLowBits != 0) || (mHighBits != 0); }
  /** Plain or mapped IPv4 (also ::a.b.c.d, except :: and ::1). */
  bool IsIPv4() const;
  /** ::1, the plain 127.0.0.1 or fe80::1, whatever the interface index. */
  bool IsLoopback() const;
  /** ff00::/8, or an IPv4 address (plain or mapped) in 224.0.0.0 .. 239.255.255.255. */
  bool IsMulticast() const;

  /** Parses "addr", "addr@index" or a dotted quad; kBadArgument (address unchanged) otherwise, also
   *  for an index that does not fit in 32 bits. */
  status_t SetFromString(const String& text);

  /** The text form (see FormatIPAddress). */
  String ToString(bool printIPv4Style = true) const;

  /** Hash of the three fields, for tables keyed by address. */
  uint32 HashCode() const;

  bool operator==(const IPAddress& o) const {
    return (mLowBits == o.mLowBits) && (mHighBits == o.mHighBits) && (mInterfaceIndex == o.mInterfaceIndex);
  }
  bool operator!=(const IPAddress& o) const { return !(*this == o); }

  /** Orders by high half, low half, then interface index (for sorted lists). */
  bool operator<(const IPAddress& o) const;

 private:
  uint64 mLowBits;
  uint64 mHighBits;
  uint32 mInterfaceIndex;
};

// Each file that includes this header has its own copies of these constants.
/** The invalid address (the default). */
constexpr IPAddress kInvalidIPAddress;
/** ::1, also the host address that loopback socket pairs use. */
constexpr IPAddress kLocalhostIPv6Address(1, 0);
/** 127.0.0.1 in plain form. */
constexpr IPAddress kLocalhostIPv4Address((127ull << 24) | 1, 0);
/** fe80::1, the link-local loopback. */
constexpr IPAddress kLinkLocalLoopbackAddress(1, 0xFE80000000000000ull);
/** ff02::1, the link-local all-nodes group. */
constexpr IPAddress kLinkLocalAllNodesGroup(1, 0xFF02000000000000ull);

/** An address and a port (0 = no port). */
class IPAddressAndPort {
 public:
  /** Size of the byte form: low half, high half, interface index, port, little-endian. */
  static constexpr uint32 kFlattenedSize = 22;
  /** Type code of the byte form inside a Message ('IPaP'). */
  static constexpr uint32 kTypeCode = 0x49506150;

  constexpr IPAddressAndPort() : mAddress(), mPort(0) {}
  constexpr IPAddressAndPort(const IPAddress& address, uint16 port) : mAddress(address), mPort(port) {}
  /** Parses text as SetFromString does. */
  IPAddressAndPort(const String& text, uint16 defaultPort, bool allowHostNames) : mPort(0) {
    (void)SetFromString(text, defaultPort, allowHostNames);
  }

  const IPAddress& GetIPAddress() const { return mAddress; }
  uint16 GetPort() const { return mPort; }
  void SetIPAddress(const IPAddress& address) { mAddress = address; }
  void SetPort(uint16 port) { mPort = port; }

  /** Address and port both set. */
  bool IsValid() const { return mAddress.IsValid() && (mPort != 0); }

  /** Reads "[addr]:port", "addr:port" (exactly one colon) or a bare address (default port). With
   *  allowHostNames the host part may be a name that the resolver looks up. kBadArgument for a
   *  port above 65535 or with a sign (nothing is changed then) and for an unusable host (which
   *  leaves the invalid address; the port is still taken). */
  status_t SetFromString(const String& text, uint16 defaultPort, bool allowHostNames);

  /** "[addr]:port", or "a.b.c.d:port" for IPv4 with printIPv4Style; a port of 0 is never shown. */
  String ToString(bool includePort = true, bool printIPv4Style = false) const;

  /** Writes the 22-byte form; the caller gives room for kFlattenedSize bytes. */
  void Flatten(uint8* buffer) const;
  /** Reads the first 22 bytes; kBadData (value unchanged) when size is smaller. */
  status_t Unflatten(const uint8* buffer, uint32 size);

  static constexpr bool IsFixedSize() { return true; }
  static constexpr uint32 TypeCode() { return kTypeCode; }
  static constexpr uint32 FlattenedSize() { return kFlattenedSize; }

  bool operator==(const IPAddressAndPort& o) const { return (mAddress == o.mAddress) && (mPort == o.mPort); }
  bool operator!=(const IPAddressAndPort& o) const { return !(*this == o); }
  bool operator<(const IPAddressAndPort& o) const {
    return (mAddress < o.mAddress) || ((mAddress == o.mAddress) && (mPort < o.mPort));
  }

 private:
  IPAddress mAddress;
  uint16 mPort;
};

/** The hash with which tables file endpoints. */
uint32 HashCodeOf(const IPAddressAndPort& endpoint);

/** Exactly four dot-separated groups of one to three digits, each at most 255. A text ending in a
 *  dot after the third group ("1.2.3.") passes too; the parser refuses it. */
bool IsDottedQuad(const char* text);

/** The same parse as IPAddress::SetFromString from the invalid address; invalid on failure. */
IPAddress ParseIPAddress(const char* text);

/** Writes the text form into out (kIPAddressTextBufferSize characters): "a.b.c.d" for IPv4 with
 *  printIPv4Style, otherwise the numeric IPv6 text plus "@index" when an index is set. A failed
 *  conversion gives the empty text. */
void FormatIPAddressToBuffer(const IPAddress& address, char* out, bool printIPv4Style);

/** FormatIPAddressToBuffer as a String. */
String FormatIPAddress(const IPAddress& address, bool printIPv4Style = true);

/** An address literal as it reads, otherwise the first registered resolver's answer, otherwise the
 *  system resolver's (IPv6 preferred, IPv4 answers in mapped form); the invalid address when
 *  nothing is found. Blocks for as long as the system resolver takes; nothing is cached. */
IPAddress ResolveHostName(const char* name);

/** A host-name resolver that the application consults before the system's. */
class IHostNameResolver {
 public:
  virtual ~IHostNameResolver() {}
  /** Sets result and answers kOK when this resolver knows the name; any failure status passes the
   *  name on to the next resolver. Called on the resolving thread, outside every library lock. */
  virtual status_t ResolveName(const char* name, IPAddress& result) = 0;
};

/** Registers a resolver (not owned; it must outlive its registration). Resolvers of higher priority
 *  are asked first; equal priorities in the order registered. kOutOfMemory when the table is full. */
status_t PutHostNameResolver(IHostNameResolver* resolver, int32 priority);

/** Removes every registration of the resolver; kDataNotFound when it was not registered. A call
 *  to ResolveHostName already under way on another thread may still use it: remove resolvers only
 *  while no other thread resolves. */
status_t RemoveHostNameResolver(IHostNameResolver* resolver);

}  // namespace zorbel

#endif
