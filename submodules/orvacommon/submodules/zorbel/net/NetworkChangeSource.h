// zorbel::NetworkChangeSource: the system's notices of changed network interfaces, read on demand.
//
// The platform layer under the network-change detection: it subscribes to the kernel's link and
// address notices of the calling thread's network namespace and turns each waiting notice into a
// call on an INetworkChangeListener. Its socket becomes readable when notices wait, so the owner
// waits on it together with sockets of its own and calls ReadNotices when it is ready. Nothing
// here blocks.
//
//   NetworkChangeSource source;
//   if (source.Open().IsOK()) { ... wait until source.GetSocket() is readable ...
//                               source.ReadNotices(listener); }
//
// Used by one thread at a time (the watcher thread); not copyable.
#ifndef ZORBEL_NET_NETWORKCHANGESOURCE_H
#define ZORBEL_NET_NETWORKCHANGESOURCE_H

#include "support/NotCopyable.h"
#include "support/ZorbelSupport.h"
#include "util/Socket.h"

namespace zorbel {

/** Receiver of the notices; called on the thread that calls ReadNotices. */
class INetworkChangeListener {
 public:
  virtual ~INetworkChangeListener() {}

  /** An address was added to or removed from the interface with this index, or its link changed
   *  (came up or down, appeared, vanished). The index is the system's interface index, the same
   *  number NetworkInterfaceInfo puts into its local address. */
  virtual void NetworkInterfaceChanged(uint32 interfaceIndex) = 0;

  /** Some interface changed but the notice cannot say which: the system dropped notices because
   *  they arrived faster than they were read, or one was cut short. */
  virtual void AnyNetworkInterfaceChanged() = 0;
};

class NetworkChangeSource : private NotCopyable {
 public:
  NetworkChangeSource() {}
  ~NetworkChangeSource() { Close(); }

  /** Subscribes to link, IPv4-address and IPv6-address notices. Opening an open source reopens
   *  it. The platform's error when the subscription is refused (the source stays closed). */
  status_t Open();

  /** Ends the subscription; notices not read yet are lost. */
  void Close() { mSocket.Reset(); }

  bool IsOpen() const { return mSocket() != nullptr; }

  /** Readable while notices wait; a null reference while closed. */
  const ConstSocketRef& GetSocket() const { return mSocket; }

  /** Reads every waiting notice without blocking and reports each to the listener, oldest first.
   *  Success when the source was drained (also when nothing waited); kBadObject while closed; the
   *  platform's error when reading failed (the source stays open; the caller decides). */
  status_t ReadNotices(INetworkChangeListener& listener);

 private:
  ConstSocketRef mSocket;
};

}  // namespace zorbel

#endif
