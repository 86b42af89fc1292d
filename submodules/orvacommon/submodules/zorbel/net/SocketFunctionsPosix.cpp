// The POSIX (Linux) platform layer: the socket functions, the address conversions, numeric address
// text, the system resolver, the interface list and the descriptor wait. This is the only source of
// the library that includes system networking headers.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "net/NetworkInterfaceInfo.h"
#include "net/NetworkPlatform.h"
#include "net/SocketFunctions.h"
#include "syslog/SysLog.h"

namespace zorbel {

namespace {

constexpr char kV6OnlyRefused[] = "Could not disable v6-only mode for socket %i [%s]\n";
constexpr uint32 kMaxTransferSize = 0x7FFFFFFF;  // keeps every byte count representable as int32

/** A null reference or a negative descriptor. */
bool IsInvalid(const ConstSocketRef& socket) { return GetSocketDescriptor(socket) < 0; }

uint32 ClampSize(uint32 size) { return (size > kMaxTransferSize) ? kMaxTransferSize : size; }

status_t SetIntOption(int32 fd, int level, int name, int value) {
  return (setsockopt(fd, level, name, &value, sizeof(value)) == 0) ? kOK : OSErrorStatus();
}

sockaddr_in6 MakeSocketAddress(const IPAddress& address, uint16 port) {
  sockaddr_in6 sa;
  memset(&sa, 0, sizeof(sa));
  SocketAddressFromIPAddress(sa, address);
  if (port != 0) sa.sin6_port = htons(port);
  return sa;
}

uint16 PortOfSocketAddress(const sockaddr_storage& ss) {
  if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(ss).sin6_port);
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(ss).sin_port);
  return 0;
}

/** The port a socket is bound to; 0 for another family. */
status_t GetBoundPort(int32 fd, uint16& retPort) {
  sockaddr_storage ss;
  socklen_t len = sizeof(ss);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return OSErrorStatus();
  retPort = PortOfSocketAddress(ss);
  return kOK;
}

ssize_t SendRetrying(int32 fd, const void* bytes, uint32 size, const sockaddr* to, socklen_t toLen) {
  ssize_t r;
  do {
    r = to ? sendto(fd, bytes, size, MSG_NOSIGNAL, to, toLen) : send(fd, bytes, size, MSG_NOSIGNAL);
  } while ((r < 0) && (errno == EINTR));
  return r;
}

// A datagram that leaves by the interface of the given index whatever the socket's multicast
// interface: the index goes with the datagram (IPV6_PKTINFO), so the socket's option is neither
// read nor set nor set back.
ssize_t SendThroughInterfaceRetrying(int32 fd, const void* bytes, uint32 size, const sockaddr_in6& to,
                                     uint32 interfaceIndex) {
  iovec part;
  part.iov_base = const_cast<void*>(bytes);
  part.iov_len = size;
  alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in6_pktinfo))];
  memset(control, 0, sizeof(control));
  msghdr message;
  memset(&message, 0, sizeof(message));
  message.msg_name = const_cast<sockaddr_in6*>(&to);
  message.msg_namelen = sizeof(to);
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof(control);
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = IPPROTO_IPV6;
  header->cmsg_type = IPV6_PKTINFO;
  header->cmsg_len = CMSG_LEN(sizeof(in6_pktinfo));
  in6_pktinfo info;
  memset(&info, 0, sizeof(info));  // the source address: the system's choice
  info.ipi6_ifindex = interfaceIndex;
  memcpy(CMSG_DATA(header), &info, sizeof(info));
  ssize_t r;
  do {
    r = sendmsg(fd, &message, MSG_NOSIGNAL);
  } while ((r < 0) && (errno == EINTR));
  return r;
}

ssize_t RecvRetrying(int32 fd, void* buffer, uint32 size, sockaddr* from, socklen_t* fromLen) {
  ssize_t r;
  do {
    r = from ? recvfrom(fd, buffer, size, 0, from, fromLen) : recv(fd, buffer, size, 0);
  } while ((r < 0) && (errno == EINTR));
  return r;
}

}  // namespace

// ---- Address conversions ----------------------------------------------------------------------------

void SocketAddressFromIPAddress(sockaddr_in6& out, const IPAddress& address) {
  out.sin6_family = AF_INET6;
  uint8* bytes = reinterpret_cast<uint8*>(&out.sin6_addr);
  if (address.IsIPv4()) {
    // Dual-stack sockets reach IPv4 peers through ::ffff:a.b.c.d, whichever form the value had.
    const uint32 v4 = uint32(address.GetLowBits());
    memset(bytes, 0, 10);
    bytes[10] = bytes[11] = 0xFF;
    for (int i = 0; i < 4; i++) bytes[12 + i] = uint8(v4 >> (24 - (8 * i)));
  } else {
    address.WriteNetworkBytes(bytes);
  }
  const uint32 index = address.GetInterfaceIndex();
  out.sin6_scope_id = (index == kNoInterfaceIndex) ? 0 : index;
}

void IPAddressFromSocketAddress(const sockaddr* in, IPAddress& out) {
  if (in == nullptr) return;
  if (in->sa_family == AF_INET) {
    const sockaddr_in* sin = reinterpret_cast<const sockaddr_in*>(in);
    out = IPAddress(ntohl(sin->sin_addr.s_addr), 0);
  } else if (in->sa_family == AF_INET6) {
    const sockaddr_in6* sin6 = reinterpret_cast<const sockaddr_in6*>(in);
    IPAddress a;
    a.ReadNetworkBytes(reinterpret_cast<const uint8*>(&sin6->sin6_addr));
    a.SetInterfaceIndex((sin6->sin6_scope_id == 0) ? kNoInterfaceIndex : sin6->sin6_scope_id);
    if (a.IsIPv4()) a.SetLowBits(a.GetLowBits() & 0xFFFFFFFFull);  // IPv4 peers in plain form
    out = a;
  }
}

namespace platform {

// ---- Numeric text and the resolver ------------------------------------------------------------------

bool ParseNumericIPv6(const char* text, uint8 outBytes[16]) {
  if ((text == nullptr) || (text[0] == '\0')) return false;
  addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET6;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* result = nullptr;
  if ((getaddrinfo(text, nullptr, &hints, &result) != 0) || (result == nullptr)) return false;
  bool ok = false;
  IPAddress a;
  if (result->ai_addr != nullptr) {
    if (result->ai_family == AF_INET6) {
      memcpy(outBytes, &reinterpret_cast<const sockaddr_in6*>(result->ai_addr)->sin6_addr, 16);
      ok = true;
    } else if (result->ai_family == AF_INET) {
      IPAddressFromSocketAddress(result->ai_addr, a);
      IPAddress(a.GetLowBits() | 0x0000FFFF00000000ull, 0).WriteNetworkBytes(outBytes);  // mapped form
      ok = true;
    }
  }
  freeaddrinfo(result);
  return ok;
}

bool FormatNumericIPv6(const uint8 bytes[16], char* out, uint32 outSize) {
  return inet_ntop(AF_INET6, bytes, out, outSize) != nullptr;
}

bool ResolveWithSystem(const char* name, IPAddress& firstIPv4, IPAddress& firstIPv6) {
  addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &result) != 0) return false;
  bool haveV4 = false, haveV6 = false;
  for (const addrinfo* ai = result; ai; ai = ai->ai_next) {
    if (ai->ai_addr == nullptr) continue;
    if ((ai->ai_family == AF_INET) && !haveV4) {
      IPAddress plain;
      IPAddressFromSocketAddress(ai->ai_addr, plain);
      firstIPv4 = IPAddress(plain.GetLowBits() | 0x0000FFFF00000000ull, 0);
      haveV4 = true;
    } else if ((ai->ai_family == AF_INET6) && !haveV6) {
      const sockaddr_in6* sin6 = reinterpret_cast<const sockaddr_in6*>(ai->ai_addr);
      IPAddress a;
      a.ReadNetworkBytes(reinterpret_cast<const uint8*>(&sin6->sin6_addr));
      a.SetInterfaceIndex((sin6->sin6_scope_id == 0) ? kNoInterfaceIndex : sin6->sin6_scope_id);
      firstIPv6 = a;
      haveV6 = true;
    }
  }
  freeaddrinfo(result);
  return true;
}

// ---- Interface list ---------------------------------------------------------------------------------

namespace {

constexpr char kSysClassNet[] = "/sys/class/net/";
constexpr uint32 kMaxDescriptionBytes = 512;  // terminator included

/** The first line of a small system file, without its line end; false when unreadable. */
bool ReadFirstLine(const String& path, char* out, uint32 outSize) {
  FILE* f = fopen(path.GetChars(), "r");
  if (f == nullptr) return false;
  const bool ok = fgets(out, int(outSize), f) != nullptr;
  fclose(f);
  if (!ok) return false;
  out[strcspn(out, "\r\n")] = '\0';
  return true;
}

bool PathExists(const String& path) {
  struct stat st;
  return stat(path.GetChars(), &st) == 0;
}

/** The sysfs folder of an interface, or empty when sysfs shows another namespace's interfaces
 *  (a process in a network namespace of its own often sees the sysfs of its parent's): a folder of
 *  that name must also carry this interface's index before anything in it is believed. */
String SysfsFolderOf(const String& name, uint32 ifIndex) {
  const String dir = String(kSysClassNet) + name;
  char line[32];
  if ((ifIndex == 0) || !ReadFirstLine(dir + "/ifindex", line, sizeof(line)) || (uint32(atoi(line)) != ifIndex))
    return String();
  return dir;
}

/** The interface type from the hardware type of the link (ARPHRD_*), refined by sysfs. */
uint32 InterfaceTypeOf(const String& name, uint32 ifIndex, int hardwareType) {
  if (hardwareType == 772) return NETWORK_INTERFACE_TYPE_LOOPBACK;  // ARPHRD_LOOPBACK
  const String dir = SysfsFolderOf(name, ifIndex);
  if (dir.HasChars()) {
    if (PathExists(dir + "/wireless") || PathExists(dir + "/phy80211")) return NETWORK_INTERFACE_TYPE_WIFI;
    if (PathExists(dir + "/bridge")) return NETWORK_INTERFACE_TYPE_BRIDGE;
    if (PathExists(dir + "/bonding")) return NETWORK_INTERFACE_TYPE_BONDED;
  }
  if (PathExists(String("/proc/net/vlan/") + name)) return NETWORK_INTERFACE_TYPE_VLAN;  // per namespace
  switch (hardwareType) {
    case 1: return NETWORK_INTERFACE_TYPE_ETHERNET;                      // ARPHRD_ETHER
    case 6: case 800: return NETWORK_INTERFACE_TYPE_TOKENRING;           // IEEE802, IEEE802_TR
    case 512: return NETWORK_INTERFACE_TYPE_PPP;                         // ARPHRD_PPP
    case 19: return NETWORK_INTERFACE_TYPE_ATM;                          // ARPHRD_ATM
    case 768: case 769: case 776: case 778: case 823: case 65534:        // IP tunnels, "none" (tun)
      return NETWORK_INTERFACE_TYPE_TUNNEL;
    case 24: return NETWORK_INTERFACE_TYPE_FIREWIRE;                     // ARPHRD_IEEE1394
    case 783: return NETWORK_INTERFACE_TYPE_IRDA;                        // ARPHRD_IRDA
    case 256: case 257: case 258: case 259: return NETWORK_INTERFACE_TYPE_SERIAL;  // SLIP family
    case 519: return NETWORK_INTERFACE_TYPE_CELLULAR;                    // ARPHRD_RAWIP
    default: return NETWORK_INTERFACE_TYPE_UNKNOWN;
  }
}

/** Link up: the kernel sets IFF_RUNNING exactly when the operational state is up (or unknown, for
 *  links such as lo that do not track it). */
bool IsOperationallyUp(uint32 flags) { return ((flags & IFF_UP) != 0) && ((flags & IFF_RUNNING) != 0); }

/** The link's hardware type (ARPHRD_*) asked of the kernel, for links that getifaddrs lists without
 *  a link-layer entry (a tun device has no hardware address, so it gets none); -1 when unknown.
 *  The ioctl answers for the caller's own network namespace, unlike sysfs. */
int HardwareTypeFromKernel(const String& name) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  ifreq request;
  memset(&request, 0, sizeof(request));
  strncpy(request.ifr_name, name.GetChars(), IFNAMSIZ - 1);
  const int type = (ioctl(fd, SIOCGIFHWADDR, &request) == 0) ? int(request.ifr_hwaddr.sa_family) : -1;
  close(fd);
  return type;
}

/** The interface index, or 0 when IPv6 is off on the interface. */
uint32 IPv6IndexOf(const String& name, uint32 ifIndex) {
  char line[16];
  const String conf = String("/proc/sys/net/ipv6/conf/") + name + "/disable_ipv6";
  if (!ReadFirstLine(conf, line, sizeof(line)) || (atoi(line) != 0)) return 0;
  return ifIndex;
}

/** The adapter's index in the list, appended when new; -1 when out of memory. */
int32 FindOrAddAdapter(Queue<NetworkAdapterRecord>& adapters, Queue<uint32>& flags, Queue<int32>& hardwareTypes,
                       const String& name) {
  for (uint32 i = 0; i < adapters.GetNumItems(); i++)
    if (adapters[i].name == name) return int32(i);
  NetworkAdapterRecord fresh;
  fresh.name = name;
  if (adapters.AddTail(std::move(fresh)).IsError()) return -1;
  if (flags.AddTail(0u).IsError() || hardwareTypes.AddTail(-1).IsError()) {
    (void)adapters.RemoveTail();
    if (flags.GetNumItems() > adapters.GetNumItems()) (void)flags.RemoveTail();
    return -1;
  }
  return int32(adapters.GetNumItems() - 1);
}

}  // namespace

status_t ListSystemNetworkAdapters(Queue<NetworkAdapterRecord>& out) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return OSErrorStatus();

  // Adapters in the order they first appear; an address label ("eth0:1") belongs to its adapter.
  Queue<NetworkAdapterRecord> adapters;
  Queue<uint32> adapterFlags;
  Queue<int32> adapterHardwareTypes;
  status_t ret;
  for (const ifaddrs* ifa = list; ifa && ret.IsOK(); ifa = ifa->ifa_next) {
    if (ifa->ifa_name == nullptr) continue;
    const char* colon = strchr(ifa->ifa_name, ':');
    const String name(ifa->ifa_name, colon ? uint32(colon - ifa->ifa_name) : uint32(strlen(ifa->ifa_name)));
    const int32 index = FindOrAddAdapter(adapters, adapterFlags, adapterHardwareTypes, name);
    if (index < 0) {
      ret = kOutOfMemory;
      break;
    }
    NetworkAdapterRecord* adapter = &adapters[uint32(index)];
    adapterFlags[uint32(index)] |= ifa->ifa_flags;

    const int family = ifa->ifa_addr ? ifa->ifa_addr->sa_family : AF_UNSPEC;
    if (family == AF_PACKET) {
      const sockaddr_ll* ll = reinterpret_cast<const sockaddr_ll*>(ifa->ifa_addr);
      adapterHardwareTypes[uint32(index)] = ll->sll_hatype;
      if (ll->sll_halen == 6) {
        uint64 mac = 0;
        for (int i = 0; i < 6; i++) mac = (mac << 8) | ll->sll_addr[i];
        adapter->macAddress = mac;
      }
      continue;
    }
    if ((family != AF_INET) && (family != AF_INET6) && (family != AF_UNSPEC)) continue;

    NetworkAdapterAddress entry;  // AF_UNSPEC: an entry without a usable address
    if (family == AF_INET) {
      IPAddressFromSocketAddress(ifa->ifa_addr, entry.address);
      IPAddressFromSocketAddress(ifa->ifa_netmask, entry.netmask);
      // Without a broadcast address of its own the limited one stands in; the enumeration then
      // computes the directed broadcast from the netmask.
      entry.broadcast = IPAddress(0xFFFFFFFFull, 0);
      if ((ifa->ifa_flags & IFF_BROADCAST) && ifa->ifa_broadaddr)
        IPAddressFromSocketAddress(ifa->ifa_broadaddr, entry.broadcast);
    } else if (family == AF_INET6) {
      IPAddressFromSocketAddress(ifa->ifa_addr, entry.address);
    }
    if (adapter->addresses.AddTail(entry).IsError()) ret = kOutOfMemory;
  }
  freeifaddrs(list);
  if (ret.IsError()) {
    if (ret == kOutOfMemory) ZWARN_OUT_OF_MEMORY;
    return ret;
  }

  for (uint32 i = 0; i < adapters.GetNumItems(); i++) {
    NetworkAdapterRecord& a = adapters[i];
    const uint32 ifIndex = if_nametoindex(a.name.GetChars());
    const String sysfs = SysfsFolderOf(a.name, ifIndex);
    char alias[kMaxDescriptionBytes];
    if (sysfs.HasChars() && ReadFirstLine(sysfs + "/ifalias", alias, sizeof(alias))) a.description = alias;
    a.ipv6InterfaceIndex = IPv6IndexOf(a.name, ifIndex);
    a.operationalUp = IsOperationallyUp(adapterFlags[i]);
    const int32 hardwareType =
        (adapterHardwareTypes[i] >= 0) ? adapterHardwareTypes[i] : HardwareTypeFromKernel(a.name);
    a.type = InterfaceTypeOf(a.name, ifIndex, hardwareType);
    if (out.AddTail(std::move(a)).IsError()) {
      ZWARN_OUT_OF_MEMORY;
      return kOutOfMemory;
    }
  }
  return kOK;
}

// ---- Descriptor wait --------------------------------------------------------------------------------

int32 WaitForDescriptors(WaitEntry* entries, uint32 numEntries, uint64 timeoutMicros, ByteBuffer& scratch) {
  const uint64 needed = uint64(numEntries) * sizeof(pollfd);
  if (needed > scratch.GetNumAllocatedBytes()) {
    const uint64 doubled = 2 * uint64(scratch.GetNumAllocatedBytes());
    const uint64 size = (doubled > needed) ? doubled : needed;
    if ((size > 0xFFFFFFFFull) || scratch.Resize(uint32(size), false).IsError()) {
      errno = ENOMEM;
      return -1;
    }
  }
  pollfd* fds = reinterpret_cast<pollfd*>(scratch.GetBuffer());
  for (uint32 i = 0; i < numEntries; i++) {
    fds[i].fd = entries[i].descriptor;
    fds[i].events = short((entries[i].wantRead ? POLLIN : 0) | (entries[i].wantWrite ? POLLOUT : 0) |
                          (entries[i].wantException ? POLLPRI : 0));
    fds[i].revents = 0;
  }
  timespec timeout;
  timespec* timeoutArg = nullptr;
  if (timeoutMicros != kNever) {
    const uint64 seconds = timeoutMicros / 1000000;
    timeout.tv_sec = (seconds > uint64(INT_MAX)) ? INT_MAX : time_t(seconds);
    timeout.tv_nsec = long((timeoutMicros % 1000000) * 1000);
    timeoutArg = &timeout;
  }
  const int r = ppoll(fds, nfds_t(numEntries), timeoutArg, nullptr);
  if (r < 0) return (errno == EINTR) ? 0 : -1;

  // Readiness as select reports it: errors and hang-ups make a descriptor readable, errors make
  // it writable (so a failed connect shows as writable), and urgent data is the exception.
  int32 numReady = 0;
  for (uint32 i = 0; i < numEntries; i++) {
    const short re = fds[i].revents;
    if (re & POLLNVAL) {
      errno = EBADF;
      return -1;
    }
    WaitEntry& e = entries[i];
    e.readReady = e.wantRead && (re & (POLLIN | POLLHUP | POLLERR));
    e.writeReady = e.wantWrite && (re & (POLLOUT | POLLERR));
    e.exceptionRaised = e.wantException && (re & POLLPRI);
    numReady += int32(e.readReady) + int32(e.writeReady) + int32(e.exceptionRaised);
  }
  return numReady;
}

}  // namespace platform

// ---- Socket functions -------------------------------------------------------------------------------

int32 MapSocketResult(int64 r, uint32 size, bool blocking) {
  if (r > 0) return int32(r);
  if (r == 0) return (size > 0) ? -1 : 0;
  if (blocking) return -1;
  const int e = errno;
  return ((e == EAGAIN) || (e == EWOULDBLOCK) || (e == EINTR) || (e == ENOBUFS)) ? 0 : -1;
}

ConstSocketRef CreateZorbelSocket(SocketType type) {
  const int fd = socket(AF_INET6, ((type == SOCKET_TYPE_DATAGRAM) ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
  if (fd < 0) return ConstSocketRef();
  ConstSocketRef ret = GetSocketRefFromPool(fd, true, true);
  if (ret() == nullptr) return ret;
  const status_t v6only = SetIntOption(fd, IPPROTO_IPV6, IPV6_V6ONLY, 0);
  if (v6only.IsError()) ZLOG(ZORBEL_LOG_DEBUG, kV6OnlyRefused, fd, v6only.GetText());
  return ret;
}

ConstSocketRef CreateUDPSocket() {
  // Linux fails later receives after a port-unreachable report only on connected datagram
  // sockets, which is what a connected peer asks for; nothing needs switching off here.
  return CreateZorbelSocket(SOCKET_TYPE_DATAGRAM);
}

ConstSocketRef Connect(const IPAddress& address, uint16 port) {
  ConstSocketRef s = CreateZorbelSocket(SOCKET_TYPE_STREAM);
  if (IsInvalid(s)) return ConstSocketRef();
  const sockaddr_in6 sa = MakeSocketAddress(address, port);
  int r;
  do {
    r = connect(GetSocketDescriptor(s), reinterpret_cast<const sockaddr*>(&sa), sizeof(sa));
  } while ((r < 0) && (errno == EINTR));
  return (r == 0) ? s : ConstSocketRef();
}

ConstSocketRef ConnectAsync(const IPAddress& address, uint16 port, bool& connectedAtOnce) {
  connectedAtOnce = false;
  ConstSocketRef s = CreateZorbelSocket(SOCKET_TYPE_STREAM);
  if (IsInvalid(s)) return ConstSocketRef();
  if (SetSocketBlockingEnabled(s, false).IsError()) return ConstSocketRef();
  const sockaddr_in6 sa = MakeSocketAddress(address, port);
  if (connect(GetSocketDescriptor(s), reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) == 0) {
    connectedAtOnce = true;
    return s;
  }
  // EINPROGRESS is the non-blocking "not yet"; an interrupted connect goes on in the background.
  if ((errno == EINPROGRESS) || (errno == EINTR) || (errno == EWOULDBLOCK)) return s;
  return ConstSocketRef();
}

status_t CompleteAsyncConnect(const ConstSocketRef& socket) {
  const int32 fd = GetSocketDescriptor(socket);
  if (fd < 0) return kBadArgument;
  // A failed connect leaves its error pending on the socket; take that one first, because once it
  // is consumed a send only reports the closed state.
  int pending = 0;
  socklen_t len = sizeof(pending);
  if ((getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &len) == 0) && (pending != 0)) return OSErrorStatus(pending);
  const char dummy = 0;
  return (SendRetrying(fd, &dummy, 0, nullptr, 0) < 0) ? OSErrorStatus() : kOK;
}

ConstSocketRef CreateAcceptingSocket(uint16 port, uint32 backlog, uint16* optRetPort, const IPAddress* optLocalAddress,
                                     bool reuseAddress) {
  ConstSocketRef s = CreateZorbelSocket(SOCKET_TYPE_STREAM);
  const int32 fd = GetSocketDescriptor(s);
  if (fd < 0) return ConstSocketRef();
  // Off unless asked: the port then stays taken until its old connections have closed, and on some
  // platforms (Windows sockets) the option would even let a second socket bind a port that still
  // listens. (Here address reuse still refuses a second listener on the same address and port.)
  if (reuseAddress && SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1).IsError()) return ConstSocketRef();
  const sockaddr_in6 sa = MakeSocketAddress(optLocalAddress ? *optLocalAddress : kInvalidIPAddress, port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) return ConstSocketRef();
  if (listen(fd, int((backlog > uint32(INT_MAX)) ? INT_MAX : backlog)) != 0) return ConstSocketRef();
  if (optRetPort) {
    *optRetPort = 0;
    (void)GetBoundPort(fd, *optRetPort);
  }
  return s;
}

ConstSocketRef Accept(const ConstSocketRef& listeningSocket, IPAddress* optRetLocalAddress) {
  const int32 lfd = GetSocketDescriptor(listeningSocket);
  if (lfd < 0) return ConstSocketRef();
  int fd;
  do {
    fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
  } while ((fd < 0) && (errno == EINTR));
  if (fd < 0) return ConstSocketRef();
  ConstSocketRef ret = GetSocketRefFromPool(fd, true, true);
  if (ret() && optRetLocalAddress) {
    *optRetLocalAddress = kInvalidIPAddress;
    sockaddr_storage ss;
    socklen_t len = sizeof(ss);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) == 0)
      IPAddressFromSocketAddress(reinterpret_cast<const sockaddr*>(&ss), *optRetLocalAddress);
  }
  return ret;
}

status_t CreateConnectedSocketPair(ConstSocketRef& retFirst, ConstSocketRef& retSecond, bool blocking) {
  uint16 port = 0;
  {
    ConstSocketRef listener = CreateAcceptingSocket(0, 1, &port, &kLocalhostIPv6Address);
    if (!IsInvalid(listener) && (port != 0)) {
      retSecond = Connect(kLocalhostIPv6Address, port);
      if (!IsInvalid(retSecond)) retFirst = Accept(listener);
    }
  }  // the listener closes here
  if (!IsInvalid(retFirst) && !IsInvalid(retSecond) && SetSocketBlockingEnabled(retFirst, blocking).IsOK() &&
      SetSocketBlockingEnabled(retSecond, blocking).IsOK()) {
    (void)SetSocketNagleEnabled(retFirst, false);
    (void)SetSocketNagleEnabled(retSecond, false);
    return kOK;
  }
  retFirst.Reset();
  retSecond.Reset();
  return kIOError;
}

status_t CreateWakeupSignal(ConstSocketRef& retSignal) {
  // An event counter: a raise adds one, a take reads the sum and sets it to zero, and the
  // descriptor is readable while the sum is above zero.
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  retSignal = GetSocketRefFromPool(fd, true, true);  // closes the descriptor when it has no object for it
  if (retSignal() != nullptr) return kOK;
  retSignal.Reset();
  return kIOError;
}

int32 RaiseWakeupSignal(const ConstSocketRef& signal) {
  const int32 fd = GetSocketDescriptor(signal);
  if (fd < 0) return -1;
  const uint64_t one = 1;
  ssize_t r;
  do {
    r = write(fd, &one, sizeof(one));
  } while ((r < 0) && (errno == EINTR));
  if (r == ssize_t(sizeof(one))) return 1;
  return ((r < 0) && (errno == EAGAIN)) ? 0 : -1;  // a full counter is raised already
}

int32 TakeWakeupSignal(const ConstSocketRef& signal) {
  const int32 fd = GetSocketDescriptor(signal);
  if (fd < 0) return -1;
  uint64_t count = 0;
  ssize_t r;
  do {
    r = read(fd, &count, sizeof(count));
  } while ((r < 0) && (errno == EINTR));
  if (r == ssize_t(sizeof(count))) return (count < 0x7FFFFFFF) ? int32(count) : 0x7FFFFFFF;
  return ((r < 0) && (errno == EAGAIN)) ? 0 : -1;
}

IPAddress GetPeerIPAddress(const ConstSocketRef& socket, bool expandLoopback, uint16* optRetPort) {
  if (optRetPort) *optRetPort = 0;
  const int32 fd = GetSocketDescriptor(socket);
  IPAddress ret;
  if (fd < 0) return ret;
  sockaddr_in6 sa;
  socklen_t len = sizeof(sa);
  if ((getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) || (sa.sin6_family != AF_INET6)) return ret;
  IPAddressFromSocketAddress(reinterpret_cast<const sockaddr*>(&sa), ret);
  if (expandLoopback) ExpandLoopbackAddress(ret);
  if (optRetPort) *optRetPort = ntohs(sa.sin6_port);
  return ret;
}

status_t BindUDPSocket(const ConstSocketRef& socket, uint16 port, uint16* optRetPort, const IPAddress* optLocalAddress,
                       bool allowShared) {
  const int32 fd = GetSocketDescriptor(socket);
  if (fd < 0) return kBadArgument;
  if (allowShared) (void)SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
  const sockaddr_in6 sa = MakeSocketAddress(optLocalAddress ? *optLocalAddress : kInvalidIPAddress, port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) return OSErrorStatus();
  if (optRetPort) ZRETURN_ON_ERROR(GetBoundPort(fd, *optRetPort));
  return kOK;
}

static status_t ChangeMembership(const ConstSocketRef& socket, const IPAddress& group, int option) {
  const int32 fd = GetSocketDescriptor(socket);
  if (fd < 0) return kBadArgument;
  ipv6_mreq req;
  memset(&req, 0, sizeof(req));
  group.WriteNetworkBytes(reinterpret_cast<uint8*>(&req.ipv6mr_multiaddr));  // no IPv4 mapping here
  req.ipv6mr_interface = (group.GetInterfaceIndex() == kNoInterfaceIndex) ? 0 : group.GetInterfaceIndex();
  return (setsockopt(fd, IPPROTO_IPV6, option, &req, sizeof(req)) == 0) ? kOK : OSErrorStatus();
}

status_t AddSocketToMulticastGroup(const ConstSocketRef& socket, const IPAddress& group) {
  return ChangeMembership(socket, group, IPV6_JOIN_GROUP);
}

status_t RemoveSocketFromMulticastGroup(const ConstSocketRef& socket, const IPAddress& group) {
  return ChangeMembership(socket, group, IPV6_LEAVE_GROUP);
}

status_t SetSocketMulticastInterface(const ConstSocketRef& socket, uint32 interfaceIndex) {
  const int32 fd = GetSocketDescriptor(socket);
  if (fd < 0) return kBadArgument;
  return SetIntOption(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, int(interfaceIndex));
}

status_t SetSocketMulticastHopLimit(const ConstSocketRef& socket, uint8 hopLimit) {
  return SetIntOption(GetSocketDescriptor(socket), IPPROTO_IPV6, IPV6_MULTICAST_HOPS, hopLimit);
}

status_t SetSocketBlockingEnabled(const ConstSocketRef& socket, bool enabled) {
  const int32 fd = GetSocketDescriptor(socket);
  if (fd < 0) return kBadArgument;
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return OSErrorStatus();
  const int wanted = enabled ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return (fcntl(fd, F_SETFL, wanted) == 0) ? kOK : OSErrorStatus();
}

status_t SetSocketNagleEnabled(const ConstSocketRef& socket, bool enabled) {
  const int32 fd = GetSocketDescriptor(socket);
  if (fd < 0) return kBadArgument;
  return SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, enabled ? 0 : 1);
}

status_t GetSocketNagleEnabled(const ConstSocketRef& socket, bool& retEnabled) {
  const int32 fd = GetSocketDescriptor(socket);
  if (fd < 0) return kBadArgument;
  int noDelay = 0;
  socklen_t len = sizeof(noDelay);
  if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &len) != 0) return OSErrorStatus();
  retEnabled = (noDelay == 0);
  return kOK;
}

status_t PushHeldBackOutput(const ConstSocketRef& socket) {
  // Switching the no-delay option on makes Linux send what Nagle's algorithm was holding back
  // (no empty send is needed); switching it off again keeps the algorithm for later output.
  ZRETURN_ON_ERROR(SetSocketNagleEnabled(socket, false));
  return SetSocketNagleEnabled(socket, true);
}

status_t SetSocketIntOption(const ConstSocketRef& socket, uint32 value, int32 optionName) {
  const int32 fd = GetSocketDescriptor(socket);
  if (fd < 0) return kBadArgument;
  return SetIntOption(fd, SOL_SOCKET, optionName, int(value));
}

status_t SetSocketReceiveBufferSize(const ConstSocketRef& socket, uint32 numBytes) {
  return SetSocketIntOption(socket, numBytes, SO_RCVBUF);
}

int32 ReceiveData(const ConstSocketRef& socket, void* buffer, uint32 size, bool blocking) {
  const int32 fd = GetSocketDescriptor(socket);
  if (fd < 0) return -1;
  size = ClampSize(size);
  return MapSocketResult(RecvRetrying(fd, buffer, size, nullptr, nullptr), size, blocking);
}

int32 SendData(const ConstSocketRef& socket, const void* bytes, uint32 size, bool blocking) {
  const int32 fd = GetSocketDescriptor(socket);
  if (fd < 0) return -1;
  size = ClampSize(size);
  return MapSocketResult(SendRetrying(fd, bytes, size, nullptr, 0), size, blocking);
}

int32 SendDataWithoutWaiting(const ConstSocketRef& socket, const void* bytes, uint32 size) {
  const int32 fd = GetSocketDescriptor(socket);
  if (fd < 0) return -1;
  size = ClampSize(size);
  ssize_t r;
  do {
    r = send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while ((r < 0) && (errno == EINTR));
  return MapSocketResult(r, size, false);
}

int32 SendDataGathered(const ConstSocketRef& socket, const ByteRange* ranges, uint32 numRanges, bool blocking) {
  const int32 fd = GetSocketDescriptor(socket);
  if (fd < 0) return -1;
  iovec vectors[kMaxSendRanges];
  uint32 n = 0;
  uint32 total = 0;
  for (uint32 i = 0; (i < numRanges) && (n < kMaxSendRanges); i++) {
    const uint32 size = (ranges[i].numBytes > kMaxTransferSize - total) ? (kMaxTransferSize - total) : ranges[i].numBytes;
    if (size == 0) continue;
    vectors[n].iov_base = const_cast<uint8*>(ranges[i].bytes);
    vectors[n].iov_len = size;
    n++;
    total += size;
    if (total == kMaxTransferSize) break;  // the count must stay representable
  }
  msghdr header;
  memset(&header, 0, sizeof(header));
  header.msg_iov = vectors;
  header.msg_iovlen = n;
  ssize_t r;
  do {
    r = sendmsg(fd, &header, MSG_NOSIGNAL);  // not writev: that one raises SIGPIPE
  } while ((r < 0) && (errno == EINTR));
  return MapSocketResult(r, total, blocking);
}

int32 ReceiveDatagram(const ConstSocketRef& socket, void* buffer, uint32 size, bool blocking, IPAddress* optRetSender,
                      uint16* optRetSenderPort) {
  const int32 fd = GetSocketDescriptor(socket);
  if (fd < 0) return -1;
  size = ClampSize(size);
  ssize_t r;
  if ((optRetSender == nullptr) && (optRetSenderPort == nullptr)) {
    r = RecvRetrying(fd, buffer, size, nullptr, nullptr);
  } else {
    sockaddr_storage from;
    socklen_t fromLen = sizeof(from);
    memset(&from, 0, sizeof(from));
    r = RecvRetrying(fd, buffer, size, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (r >= 0) {
      if (optRetSender) IPAddressFromSocketAddress(reinterpret_cast<const sockaddr*>(&from), *optRetSender);
      if (optRetSenderPort) *optRetSenderPort = PortOfSocketAddress(from);
    }
  }
  return (r == 0) ? 0 : MapSocketResult(r, size, blocking);
}

int32 SendDatagram(const ConstSocketRef& socket, const void* bytes, uint32 size, bool blocking,
                   const IPAddress& address, uint16 port) {
  const int32 fd = GetSocketDescriptor(socket);
  if (fd < 0) return -1;
  size = ClampSize(size);

  ssize_t r;
  bool restoreInterface = false;
  int oldInterface = 0;
  if ((address == kInvalidIPAddress) && (port == 0)) {
    r = SendRetrying(fd, bytes, size, nullptr, 0);  // to the connected peer
  } else {
    sockaddr_in6 sa;
    memset(&sa, 0, sizeof(sa));
    sa.sin6_family = AF_INET6;
    if ((port == 0) || (address == kInvalidIPAddress)) {
      // Whatever half was not given comes from the connected peer.
      socklen_t len = sizeof(sa);
      if ((getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) || (sa.sin6_family != AF_INET6)) return -1;
    }
    uint32 throughInterface = kNoInterfaceIndex;
    if (address != kInvalidIPAddress) {
      SocketAddressFromIPAddress(sa, address);
      const uint32 index = address.GetInterfaceIndex();
      if ((index != kNoInterfaceIndex) && address.IsMulticast()) throughInterface = index;
    }
    if (port != 0) sa.sin6_port = htons(port);
    // A multicast datagram for one interface (a discovery query, once per interface and interval)
    // names its interface itself: one system call. Only a system that refuses that gets the
    // socket's multicast interface switched for the send and set back.
    r = -1;
    errno = EINVAL;
    if (throughInterface != kNoInterfaceIndex) r = SendThroughInterfaceRetrying(fd, bytes, size, sa, throughInterface);
    if ((throughInterface == kNoInterfaceIndex) || ((r < 0) && (errno == EINVAL || errno == ENOPROTOOPT))) {
      if (throughInterface != kNoInterfaceIndex) {
        int current = 0;
        socklen_t len = sizeof(current);
        const bool known = getsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, &current, &len) == 0;
        if (!known || (uint32(current) != throughInterface)) {
          if (SetSocketMulticastInterface(socket, throughInterface).IsError()) return -1;
          restoreInterface = known;
          oldInterface = current;
        }
      }
      r = SendRetrying(fd, bytes, size, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa));
    }
  }

  const int sendError = errno;
  const int32 ret = (r == 0) ? 0 : MapSocketResult(r, size, blocking);
  if (restoreInterface) {
    (void)SetSocketMulticastInterface(socket, uint32(oldInterface));
    errno = sendError;  // the caller sees the error of the send, not of the restore
  }
  return ret;
}

}  // namespace zorbel
