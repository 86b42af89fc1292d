// zorbel::Socket: a pooled, reference-counted socket descriptor; zorbel::ConstSocketRef holds one.
//
// A Socket that owns its descriptor (okay-to-close set) closes it when the descriptor is replaced
// or when its last reference goes and the pool resets it. Sockets come from one process-wide pool
// (GetSocketRefFromPool); descriptors handed out there are not inherited by child processes.
// The counts are atomic, so references may be dropped on any thread; one Socket's descriptor is
// changed by one thread at a time.
#ifndef ZORBEL_UTIL_SOCKET_H
#define ZORBEL_UTIL_SOCKET_H

#include "support/ZorbelSupport.h"
#include "util/RefCount.h"

namespace zorbel {

class Socket : public RefCountable {
 public:
  /** No descriptor. */
  Socket() : mFileDescriptor(-1), mOkayToClose(false) {}
  Socket(int32 fd, bool okayToClose) : mFileDescriptor(fd), mOkayToClose(okayToClose) {}
  ~Socket() override;

  Socket(const Socket&) = delete;

  /** The pool's reset: takes the other's descriptor without its ownership (the other still owns
   *  it), after closing an owned descriptor of its own. Resetting from the default Socket so closes
   *  and forgets the descriptor; nothing else assigns Sockets. */
  Socket& operator=(const Socket& other);

  /** The descriptor, -1 for none. */
  int32 GetFileDescriptor() const { return mFileDescriptor; }
  bool IsOkayToClose() const { return mOkayToClose; }

  /** The same descriptor only updates the flag; a different one first closes the old descriptor
   *  (when it was owned and is 0 or more), then takes the new descriptor and flag. */
  void SetFileDescriptor(int32 fd, bool okayToClose);

  /** Forgets the descriptor without closing it; the caller owns it afterwards. */
  int32 ReleaseFileDescriptor();

 private:
  void CloseOwnedDescriptor();

  int32 mFileDescriptor;  // -1 = none
  bool mOkayToClose;      // close mFileDescriptor when it is replaced or this Socket is reset
};

typedef ConstRef<Socket> ConstSocketRef;

/** A counting reference to a pooled Socket holding fd, marked not inherited by child processes.
 *  A negative fd with returnNullOnInvalidDescriptor gives a null reference. When no Socket can be
 *  had: the out-of-memory report, fd closed when it was to be owned, and a null reference. */
ConstSocketRef GetSocketRefFromPool(int32 fd, bool okayToClose = true, bool returnNullOnInvalidDescriptor = true);

/** A process-wide, non-counting reference to the default Socket (descriptor -1). */
const ConstSocketRef& GetInvalidSocketRef();

/** A null socket reference, for streams that cannot be waited on. */
const ConstSocketRef& GetNullSocketRef();

}  // namespace zorbel

#endif
