// The Linux source of the host network facts: one rtnetlink dump of the links and one of the routes
// of each address family, read on the calling thread.
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "HostNetworkFacts.h"

namespace zonegramsim {

using zorbel::status_t;
using zorbel::uint32;

namespace {

// Room for one read of a dump; recv cuts a longer datagram and its tail would be lost.
constexpr uint32 kReceiveBufferSize = 32768;

// The netlink socket of one query, closed when it goes.
class NetlinkSocket {
 public:
  NetlinkSocket() : mFd(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
  ~NetlinkSocket() {
    if (mFd >= 0) close(mFd);
  }
  // A copy would close the same descriptor twice.
  NetlinkSocket(const NetlinkSocket&) = delete;
  NetlinkSocket& operator=(const NetlinkSocket&) = delete;

  // Sends one dump request with the family header, then hands every answer message to each until
  // the dump is done.
  template <class Header, class Each>
  status_t Dump(uint16_t type, const Header& header, Each each) {
    // The constructor cannot report a failed socket call, so its errno is read here; nothing in
    // between may change it.
    if (mFd < 0) return zorbel::OSErrorStatus();
    struct {
      nlmsghdr nh;
      Header body;
    } request;
    // Clears the padding too, so no stray stack bytes go to the kernel.
    memset(&request, 0, sizeof(request));
    // Header and body without trailing padding: 16 + 16 = 32 bytes for the links, 16 + 12 = 28 for
    // the routes.
    request.nh.nlmsg_len = NLMSG_LENGTH(sizeof(Header));
    request.nh.nlmsg_type = type;
    request.nh.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.nh.nlmsg_seq = 1;
    request.body = header;
    if (send(mFd, &request, request.nh.nlmsg_len, 0) < 0) return zorbel::OSErrorStatus();

    alignas(nlmsghdr) char buffer[kReceiveBufferSize];
    // A dump may take several reads with several messages in each; its end is marked by
    // NLMSG_DONE, not by an empty read.
    while (true) {
      const ssize_t got = recv(mFd, buffer, sizeof(buffer), 0);
      if (got < 0) {
        if (errno == EINTR) continue;
        return zorbel::OSErrorStatus();
      }
      int remaining = static_cast<int>(got);
      for (nlmsghdr* nh = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(nh, remaining); nh = NLMSG_NEXT(nh, remaining)) {
        if (nh->nlmsg_type == NLMSG_DONE) return zorbel::kOK;
        if (nh->nlmsg_type == NLMSG_ERROR) return zorbel::kIOError;
        // nh points into buffer, which the next read overwrites, so each must copy what it keeps.
        each(nh);
      }
      if (got == 0) return zorbel::kIOError;
    }
  }

 private:
  int mFd;
};

class SystemHostNetworkFacts : public IHostNetworkFacts {
 public:
  status_t ListLinks(zorbel::Queue<HostLink>& out) override {
    NetlinkSocket nl;
    ifinfomsg header;
    memset(&header, 0, sizeof(header));
    header.ifi_family = AF_UNSPEC;
    // The callback returns nothing to Dump, so append failures gather here while the dump runs on.
    status_t appendStatus;
    const status_t r = nl.Dump(RTM_GETLINK, header, [&](nlmsghdr* nh) {
      if (nh->nlmsg_type != RTM_NEWLINK) return;
      const ifinfomsg* info = static_cast<const ifinfomsg*>(NLMSG_DATA(nh));
      HostLink link;
      link.isLoopback = (info->ifi_flags & IFF_LOOPBACK) != 0;
      int attrLength = static_cast<int>(IFLA_PAYLOAD(nh));
      for (const rtattr* a = IFLA_RTA(info); RTA_OK(a, attrLength); a = RTA_NEXT(a, attrLength)) {
        if (a->rta_type == IFLA_IFNAME) link.name = static_cast<const char*>(RTA_DATA(a));
        // IFLA_LINKINFO holds attributes of its own, walked below for the kind; a link without it
        // keeps kind empty.
        if (a->rta_type != IFLA_LINKINFO) continue;
        int nestedLength = static_cast<int>(RTA_PAYLOAD(a));
        for (const rtattr* n = static_cast<const rtattr*>(RTA_DATA(a)); RTA_OK(n, nestedLength); n = RTA_NEXT(n, nestedLength))
          if (n->rta_type == IFLA_INFO_KIND) link.kind = static_cast<const char*>(RTA_DATA(n));
      }
      appendStatus |= out.AddTail(link);
    });
    // Links appended before a failure stay in out.
    return r | appendStatus;
  }

  status_t HasDefaultRoute(bool& retHasDefault) override {
    retHasDefault = false;
    // Each family gets its own socket, so the answers of the two dumps cannot mix.
    for (const unsigned char family : {AF_INET, AF_INET6}) {
      NetlinkSocket nl;
      rtmsg header;
      memset(&header, 0, sizeof(header));
      header.rtm_family = family;
      // The IPv4 dump may have set retHasDefault before the IPv6 one fails, so the status has to
      // be looked at first.
      ZRETURN_ON_ERROR(nl.Dump(RTM_GETROUTE, header, [&](nlmsghdr* nh) {
        if (nh->nlmsg_type != RTM_NEWROUTE) return;
        const rtmsg* route = static_cast<const rtmsg*>(NLMSG_DATA(nh));
        // rtm_table has 8 bits; a table number above 255 comes in the RTA_TABLE attribute, which
        // therefore overrides it.
        uint32 table = route->rtm_table;
        int attrLength = static_cast<int>(RTM_PAYLOAD(nh));
        for (const rtattr* a = RTM_RTA(route); RTA_OK(a, attrLength); a = RTA_NEXT(a, attrLength))
          if (a->rta_type == RTA_TABLE) memcpy(&table, RTA_DATA(a), sizeof(table));
        // A prefix length of 0 matches every address. Asking for a unicast route leaves out
        // "unreachable" or "blackhole" defaults, which lead nowhere.
        if ((route->rtm_dst_len == 0) && (route->rtm_type == RTN_UNICAST) && (table != RT_TABLE_LOCAL))
          retHasDefault = true;
      }));
    }
    return zorbel::kOK;
  }
};

}  // namespace

IHostNetworkFacts& GetSystemHostNetworkFacts() {
  // Made once even when threads race here, and without fields, so callers share no state.
  static SystemHostNetworkFacts facts;
  return facts;
}

}  // namespace zonegramsim
