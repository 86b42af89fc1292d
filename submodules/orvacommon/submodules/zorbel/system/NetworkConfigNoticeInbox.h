// zorbel::NetworkConfigNoticeInbox: where the network-change watcher thread leaves its notices for
// one receiver (a DetectNetworkConfigChangesSession), and the socket that tells the receiver's
// event loop that some are waiting.
//
// The watcher thread calls PostNotice (while it holds the registration lock); the receiver's own
// thread makes the socket pair before registering, watches the receiving socket, and on each
// readable burst drains the bytes and takes every queued notice at once. The receiver owns the
// inbox and unregisters it from the watcher thread before destroying it.
#ifndef ZORBEL_SYSTEM_NETWORKCONFIGNOTICEINBOX_H
#define ZORBEL_SYSTEM_NETWORKCONFIGNOTICEINBOX_H

#include "message/Message.h"
#include "support/NotCopyable.h"
#include "system/Mutex.h"
#include "util/Queue.h"
#include "util/Socket.h"

namespace zorbel {

class NetworkConfigNoticeInbox : private NotCopyable {
 public:
  NetworkConfigNoticeInbox() {}

  /** Makes the connected non-blocking pair: the notify end stays here, the receiving end is
   *  returned (and kept). On failure both stay null and the platform's error is returned; the
   *  inbox then takes no notices. */
  status_t CreateSocketPair(ConstSocketRef& retReceivingSocket);

  /** The receiving end; null before CreateSocketPair succeeded. */
  const ConstSocketRef& GetReceivingSocket() const { return mReceivingSocket; }

  /** Any thread: queues the notice (shared, never modified) and writes one 'S' byte to the notify
   *  end. Without a socket pair nothing is queued, since nobody would ever read it. kOutOfMemory
   *  when the queue cannot grow (the notice is dropped and no byte is written). */
  status_t PostNotice(const ConstMessageRef& notice);

  /** Receiver's thread: reads and discards up to 128 waiting bytes without blocking. The byte
   *  count (0: none waited), or -1 when the receiving socket failed or has none. */
  int32 DrainWakeupBytes();

  /** Receiver's thread: moves every queued notice, oldest first, into out (emptied first). */
  void TakeNotices(Queue<ConstMessageRef>& out);

 private:
  mutable Mutex mNoticeLock;               // guards mNotices and mNotifySocket
  Queue<ConstMessageRef> mNotices;         // oldest first
  ConstSocketRef mNotifySocket;            // written by PostNotice, one byte per notice
  ConstSocketRef mReceivingSocket;         // read by the receiver's event loop
};

}  // namespace zorbel

#endif
