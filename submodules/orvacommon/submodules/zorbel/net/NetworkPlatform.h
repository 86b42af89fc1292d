// The platform layer under the networking functions: the only calls that reach the system's
// networking interface apart from the socket functions themselves.
//
// Everything declared here is implemented in the one platform source file (SocketFunctionsPosix.cpp)
// beside the socket functions, so that no other file of the library includes a system networking
// header. Only the net/ sources use this header. Every function is stateless and thread-safe.
#ifndef ZORBEL_NET_NETWORKPLATFORM_H
#define ZORBEL_NET_NETWORKPLATFORM_H

#include "net/IPAddress.h"
#include "net/NetworkInterfaceSource.h"
#include "support/ZorbelSupport.h"
#include "util/ByteBuffer.h"

struct sockaddr;
struct sockaddr_in6;

namespace zorbel {

/** Fills family, address bytes and scope of an IPv6 socket address; the port is not touched. IPv4
 *  values, plain or mapped, become ::ffff:a.b.c.d. */
void SocketAddressFromIPAddress(struct sockaddr_in6& out, const IPAddress& address);

/** The reverse: IPv4 socket addresses and IPv4 values of IPv6 ones give the plain form. Another
 *  family leaves the output as it was. */
void IPAddressFromSocketAddress(const struct sockaddr* in, IPAddress& out);

namespace platform {

/** The system's numeric IPv6 parser (numeric hosts only; a scope in the text is not used): true
 *  with the 16 network-order bytes on success. */
bool ParseNumericIPv6(const char* text, uint8 outBytes[16]);

/** The system's numeric IPv6 text of 16 network-order bytes; false when the conversion fails. */
bool FormatNumericIPv6(const uint8 bytes[16], char* out, uint32 outSize);

/** Asks the system resolver for a name (no service, any family, stream sockets): the first IPv4
 *  answer in mapped form without interface, the first IPv6 answer with its scope as interface
 *  (none for scope 0). Answers left invalid when absent; false on a resolver error. */
bool ResolveWithSystem(const char* name, IPAddress& firstIPv4, IPAddress& firstIPv6);

/** The host's adapters and their unicast addresses, in the system's order. */
status_t ListSystemNetworkAdapters(Queue<NetworkAdapterRecord>& out);

/** One descriptor of a wait and what it is watched for; the ready flags come back. */
struct WaitEntry {
  int32 descriptor;
  bool wantRead, wantWrite, wantException;
  bool readReady, writeReady, exceptionRaised;
};

/** Waits until an entry is ready or timeoutMicros pass (kNever = no limit): the number of ready
 *  (descriptor, kind) pairs, 0 on time-out or interruption, negative on failure (errno set). An
 *  invalid descriptor makes the wait fail, as select does. scratch holds the system's own array
 *  between waits (it grows, geometrically, only when a wait takes more entries than any before);
 *  when it cannot grow the wait fails with ENOMEM. */
int32 WaitForDescriptors(WaitEntry* entries, uint32 numEntries, uint64 timeoutMicros, ByteBuffer& scratch);

}  // namespace platform
}  // namespace zorbel

#endif
