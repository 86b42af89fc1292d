#include "util/Socket.h"

#include <fcntl.h>
#include <unistd.h>

#include "util/DefaultObject.h"
#include "util/ObjectPool.h"

namespace zorbel {

Socket::~Socket() { CloseOwnedDescriptor(); }

Socket& Socket::operator=(const Socket& other) {
  if (this != &other) SetFileDescriptor(other.mFileDescriptor, false);
  return *this;
}

void Socket::CloseOwnedDescriptor() {
  if (mOkayToClose && mFileDescriptor >= 0) (void)close(mFileDescriptor);
}

void Socket::SetFileDescriptor(int32 fd, bool okayToClose) {
  if (fd != mFileDescriptor) {
    CloseOwnedDescriptor();
    mFileDescriptor = fd;
  }
  mOkayToClose = okayToClose;
}

int32 Socket::ReleaseFileDescriptor() {
  const int32 fd = mFileDescriptor;
  mFileDescriptor = -1;
  mOkayToClose = false;
  return fd;
}

namespace {

// Made on first use, so that it exists whatever the order of static initialisation; destroyed at
// exit like the other pools.
ObjectPool<Socket>& GetSocketPool() {
  static ObjectPool<Socket> sPool(kDefaultPoolSpareLimit);
  return sPool;
}

}  // namespace

ConstSocketRef GetSocketRefFromPool(int32 fd, bool okayToClose, bool returnNullOnInvalidDescriptor) {
  ObjectPool<Socket>& pool = GetSocketPool();
  if (fd < 0 && returnNullOnInvalidDescriptor) return ConstSocketRef();

  Socket* s = pool.ObtainObject();  // reports the shortage itself
  if (s == nullptr) {
    if (okayToClose && fd >= 0) (void)close(fd);
    return ConstSocketRef();
  }
  s->SetFileDescriptor(fd, okayToClose);
  // Without this a child process started by the host would keep our connections open.
  if (fd >= 0) (void)fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
  return ConstSocketRef(s);
}

const ConstSocketRef& GetInvalidSocketRef() {
  static const ConstSocketRef sInvalid(&GetDefaultObject<Socket>(), false);
  return sInvalid;
}

const ConstSocketRef& GetNullSocketRef() {
  static const ConstSocketRef sNull;
  return sNull;
}

}  // namespace zorbel
