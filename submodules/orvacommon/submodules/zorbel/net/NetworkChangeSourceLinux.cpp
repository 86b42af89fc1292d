// The Linux platform layer of NetworkChangeSource: a route-netlink socket subscribed to the link
// and interface-address groups. This and the socket functions' source are the only files of the
// library that include system networking headers.
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/NetworkChangeSource.h"

namespace zorbel {

namespace {

// Large enough for the biggest single notice the kernel multicasts (a link notice with all its
// attributes is a few kilobytes); a datagram that still does not fit is reported as "unknown".
constexpr uint32 kReceiveBufferSize = 32 * 1024;

constexpr uint32 kSubscribedGroups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;

/** Reports one netlink message; anything that is not a link or address notice is ignored. */
void ReportNotice(const struct nlmsghdr* header, INetworkChangeListener& listener) {
  switch (header->nlmsg_type) {
    case RTM_NEWLINK:
    case RTM_DELLINK:
      if (header->nlmsg_len >= NLMSG_LENGTH(sizeof(struct ifinfomsg))) {
        const struct ifinfomsg* info = static_cast<const struct ifinfomsg*>(NLMSG_DATA(header));
        if (info->ifi_index > 0) listener.NetworkInterfaceChanged(static_cast<uint32>(info->ifi_index));
      } else {
        listener.AnyNetworkInterfaceChanged();
      }
      break;

    case RTM_NEWADDR:
    case RTM_DELADDR:
      if (header->nlmsg_len >= NLMSG_LENGTH(sizeof(struct ifaddrmsg))) {
        const struct ifaddrmsg* info = static_cast<const struct ifaddrmsg*>(NLMSG_DATA(header));
        if (info->ifa_index > 0) listener.NetworkInterfaceChanged(info->ifa_index);
      } else {
        listener.AnyNetworkInterfaceChanged();
      }
      break;

    case NLMSG_OVERRUN:
      listener.AnyNetworkInterfaceChanged();
      break;

    default:
      break;
  }
}

}  // namespace

status_t NetworkChangeSource::Open() {
  Close();
  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) return OSErrorStatus();

  struct sockaddr_nl local;
  memset(&local, 0, sizeof(local));
  local.nl_family = AF_NETLINK;
  local.nl_groups = kSubscribedGroups;
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&local), sizeof(local)) != 0) {
    const int error = errno;
    close(fd);
    return OSErrorStatus(error);
  }

  mSocket = GetSocketRefFromPool(fd, true);
  if (mSocket() == nullptr) {
    close(fd);
    ZWARN_OUT_OF_MEMORY;
    return kOutOfMemory;
  }
  return kOK;
}

status_t NetworkChangeSource::ReadNotices(INetworkChangeListener& listener) {
  if (mSocket() == nullptr) return kBadObject;
  const int fd = mSocket()->GetFileDescriptor();

  // On the stack: the reading thread is one of our own with a full-sized stack. Aligned for the
  // netlink headers laid out in it.
  alignas(struct nlmsghdr) uint8 buffer[kReceiveBufferSize];
  while (true) {
    struct sockaddr_nl from;
    memset(&from, 0, sizeof(from));
    struct iovec vector = {buffer, sizeof(buffer)};
    struct msghdr message;
    memset(&message, 0, sizeof(message));
    message.msg_name = &from;
    message.msg_namelen = sizeof(from);
    message.msg_iov = &vector;
    message.msg_iovlen = 1;

    const ssize_t received = recvmsg(fd, &message, MSG_DONTWAIT);
    if (received < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN) || (errno == EWOULDBLOCK)) return kOK;
      // The kernel dropped notices for want of buffer space: whatever they said is unknown now.
      if (errno == ENOBUFS) {
        listener.AnyNetworkInterfaceChanged();
        continue;
      }
      return OSErrorStatus();
    }
    if (received == 0) return kOK;

    // Only the kernel speaks for the interfaces; a datagram from a process is not a notice.
    if ((message.msg_namelen < sizeof(from)) || (from.nl_pid != 0)) continue;
    if ((message.msg_flags & MSG_TRUNC) != 0) {
      listener.AnyNetworkInterfaceChanged();
      continue;
    }

    int remaining = static_cast<int>(received);
    for (const struct nlmsghdr* header = reinterpret_cast<const struct nlmsghdr*>(buffer);
         NLMSG_OK(header, remaining); header = NLMSG_NEXT(header, remaining)) {
      if (header->nlmsg_type == NLMSG_DONE) break;
      ReportNotice(header, listener);
    }
  }
}

}  // namespace zorbel
