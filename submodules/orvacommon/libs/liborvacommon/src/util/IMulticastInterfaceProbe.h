// orvacommon::IMulticastInterfaceProbe: what the choice of multicast interfaces asks of the host.
//
// The choice (GetAppropriateInterfaceIndices) lists the host's interface addresses and tries a
// multicast join on each candidate with a test socket. The host's own probe does both for real;
// tests hand in a probe of their own to describe any host, including joins that fail, without
// touching the machine's network (a real join sends a membership report onto the link).
//
// One probe serves one selection pass at a time, on the calling thread: a pass opens the test
// socket, joins and leaves groups on it, and closes it again.
#ifndef ORVACOMMON_UTIL_IMULTICASTINTERFACEPROBE_H
#define ORVACOMMON_UTIL_IMULTICASTINTERFACEPROBE_H

#include "net/NetworkInterfaceInfo.h"
#include "support/ZorbelSupport.h"
#include "util/Queue.h"

namespace orvacommon {

class IMulticastInterfaceProbe {
 public:
  virtual ~IMulticastInterfaceProbe() {}

  /** Appends the interface addresses that flags select, as zorbel::GetNetworkInterfaceInfos does. */
  virtual zorbel::status_t ListInterfaces(zorbel::Queue<zorbel::NetworkInterfaceInfo>& out,
                                          const zorbel::GNIIFlags& flags) = 0;

  /** Creates the test socket: a datagram socket bound to an ephemeral port on all local addresses,
   *  address reuse allowed. A failure means that the pass runs without a test. */
  virtual zorbel::status_t OpenTestSocket() = 0;

  /** Joins (leaves) group on the test socket; the group's interface index names the interface. On
   *  failure the system's error number goes to outErrorNumber and the status carries its text. */
  virtual zorbel::status_t JoinGroup(const zorbel::IPAddress& group, zorbel::int32& outErrorNumber) = 0;
  virtual zorbel::status_t LeaveGroup(const zorbel::IPAddress& group, zorbel::int32& outErrorNumber) = 0;

  /** Closes the test socket; nothing when none is open. */
  virtual void CloseTestSocket() = 0;
};

}  // namespace orvacommon

#endif
