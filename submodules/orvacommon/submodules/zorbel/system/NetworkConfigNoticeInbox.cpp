#include "system/NetworkConfigNoticeInbox.h"

#include "net/SocketFunctions.h"

namespace zorbel {

namespace {

constexpr uint8 kNoticeByte = 'S';
constexpr uint32 kMaxDrainBytes = 128;

}  // namespace

status_t NetworkConfigNoticeInbox::CreateSocketPair(ConstSocketRef& retReceivingSocket) {
  ConstSocketRef notify, receiving;
  const status_t ret = CreateConnectedSocketPair(notify, receiving, false);
  if (ret.IsError()) {
    retReceivingSocket.Reset();
    return ret;
  }
  {
    MutexGuard guard(mNoticeLock);
    mNotifySocket = notify;
  }
  mReceivingSocket = receiving;
  retReceivingSocket = receiving;
  return kOK;
}

status_t NetworkConfigNoticeInbox::PostNotice(const ConstMessageRef& notice) {
  MutexGuard guard(mNoticeLock);
  if (mNotifySocket() == nullptr) return kOK;
  ZRETURN_ON_ERROR(mNotices.AddTail(notice));
  // Interrupted writes are repeated inside SendData. A full socket buffer already holds bytes the
  // receiver has not read, so the notice is seen with them and the lost byte does not matter.
  (void)SendData(mNotifySocket, &kNoticeByte, 1, false);
  return kOK;
}

int32 NetworkConfigNoticeInbox::DrainWakeupBytes() {
  if (GetSocketDescriptor(mReceivingSocket) < 0) return -1;
  uint8 bytes[kMaxDrainBytes];
  return ReceiveData(mReceivingSocket, bytes, sizeof(bytes), false);
}

void NetworkConfigNoticeInbox::TakeNotices(Queue<ConstMessageRef>& out) {
  out.Clear();
  MutexGuard guard(mNoticeLock);
  mNotices.SwapContents(out);
}

}  // namespace zorbel
