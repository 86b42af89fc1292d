#include "system/Thread.h"

#include <system_error>

#include "net/SocketFunctions.h"
#include "syslog/SysLog.h"
#include "system/ICallbackMechanism.h"
#include "util/HashtableIterator.h"

namespace zorbel {

namespace {

// The byte that announces a non-empty queue; it carries no data.
constexpr uint8 kWakeupByte = 'S';
// Wake-up bytes drained per read: one read usually empties the socket.
constexpr uint32 kWakeupDrainBytes = 256;

const char kSelfJoinRefused[] =
    "Thread::ShutdownInternalThread(): the internal thread cannot wait for itself to exit\n";

}  // namespace

Thread::Thread(ICallbackMechanism* mechanism, bool useMessagingSockets)
    : ICallbackSubscriber(mechanism),
      mUseMessagingSockets(useMessagingSockets),
      mMessagingSocketsAllocated(!useMessagingSockets),
      mThreadRunning(false) {}

Thread::~Thread() {
  ZORBEL_ASSERT(!mThreadRunning, kThreadDeletedWhileRunningText);
  if (mUseMessagingSockets) ReleaseSockets();
}

// ---- Starting and stopping -------------------------------------------------------------------

status_t Thread::EnsureSocketsAllocated() {
  if (mMessagingSocketsAllocated) return kOK;
  // The internal thread's end first: it is the accepted end of the pair.
  if (CreateConnectedSocketPair(mOwnerNotifySocket, mOwner.mWakeupSocket, false).IsError() ||
      CreateWakeupSignal(mInternal.mWakeupSocket).IsError()) {
    ReleaseSockets();
    return kBadObject;
  }
  mMessagingSocketsAllocated = true;
  return kOK;
}

void Thread::ReleaseSockets() {
  mInternal.mWakeupSocket.Reset();
  mOwner.mWakeupSocket.Reset();
  mOwnerNotifySocket.Reset();
  mMessagingSocketsAllocated = !mUseMessagingSockets;
}

status_t Thread::StartInternalThread() {
  if (mThreadRunning) return kBadObject;

  bool messagesWaiting;
  {
    MutexGuard guard(mInternal.mQueueMutex);
    messagesWaiting = mInternal.mMessages.HasItems();
  }
  ZRETURN_ON_ERROR(EnsureSocketsAllocated());

  mThreadRunning = true;
  try {
    mThread = std::thread(&Thread::InternalThreadEntryFunc, this);
  } catch (const std::system_error& e) {
    // No thread runs, so the destructor's check must not see one.
    mThreadRunning = false;
    return OSErrorStatus(e.code().value());
  }

  if (messagesWaiting) SignalInternalThread();
  return kOK;
}

void Thread::ShutdownInternalThread(bool wait) {
  if (!mThreadRunning) return;
  (void)SendMessageToInternalThread(MessageRef());
  if (!wait) return;

  // Joining itself would throw out of the standard thread facility: refuse it plainly instead.
  if (std::this_thread::get_id() == mThread.get_id()) {
    ZLOG(ZORBEL_LOG_ERROR, kSelfJoinRefused);
    return;
  }
  if (mThread.joinable()) mThread.join();
  mThread = std::thread();
  mThreadRunning = false;
  // A later start makes a fresh pair: the internal end was released when the loop ended.
  if (mUseMessagingSockets) ReleaseSockets();
}

void Thread::InternalThreadEntryFunc(Thread* self) { self->InternalThreadEntryAux(); }

void Thread::InternalThreadEntryAux() {
  bool repliesWaiting;
  {
    MutexGuard guard(mOwner.mQueueMutex);
    repliesWaiting = mOwner.mMessages.HasItems();
  }
  if (repliesWaiting) SignalOwner();

  InternalThreadEntry();

  // When nobody else holds it the socket closes, and the owner's end reads end of stream. (The
  // internal side's signal stays until the owner releases the sockets: the owner may still raise it.)
  mOwnerNotifySocket.Reset();
}

void Thread::InternalThreadEntry() {
  while (true) {
    MessageRef msg;
    const int32 numLeft = WaitForNextMessageFromOwner(msg, kNever);
    if (numLeft >= 0 && MessageReceivedFromOwner(msg, uint32(numLeft)).IsError()) break;
  }
}

status_t Thread::MessageReceivedFromOwner(const MessageRef& msg, uint32 /*numLeft*/) {
  return msg() ? kOK : kError;
}

void Thread::MessageReceivedFromInternalThread(const MessageRef& /*msg*/, uint32 /*numLeft*/) {}

void Thread::DispatchCallbacks(uint32 /*eventBits*/) {
  MessageRef msg;
  int32 numLeft;
  while ((numLeft = GetNextReplyFromInternalThread(msg, 0)) >= 0)
    MessageReceivedFromInternalThread(msg, uint32(numLeft));
}

// ---- Sending and signalling ------------------------------------------------------------------

status_t Thread::SendMessageToSide(Side& side, const MessageRef& msg) {
  bool wasEmpty;
  {
    MutexGuard guard(side.mQueueMutex);
    ZRETURN_ON_ERROR(side.mMessages.AddTail(msg));
    wasEmpty = (side.mMessages.GetNumItems() == 1);
  }
  // Signalled after the mutex is released. The reader drains the whole queue after one signal, so
  // only the first Message of a burst is announced.
  if (wasEmpty) {
    if (&side == &mInternal)
      SignalInternalThread();
    else
      SignalOwner();
  }
  return kOK;
}

status_t Thread::SendMessageToInternalThread(const MessageRef& msg) {
  return SendMessageToSide(mInternal, msg);
}

status_t Thread::SendMessageToOwner(const MessageRef& msg) { return SendMessageToSide(mOwner, msg); }

bool Thread::HasMessagesFromOwner() {
  MutexGuard guard(mInternal.mQueueMutex);
  return mInternal.mMessages.HasItems();
}

void Thread::SignalInternalThread() {
  if (!mMessagingSocketsAllocated) return;
  // Any failure (a counter that can take no more is raised already) is of no consequence.
  (void)RaiseWakeupSignal(mInternal.mWakeupSocket);
}

void Thread::SignalOwner() {
  if (mMessagingSocketsAllocated && GetSocketDescriptor(mOwnerNotifySocket) >= 0) {
    // Interrupted sends are repeated inside SendData; any other failure (such as a full buffer,
    // which already holds a wake-up) is of no consequence.
    (void)SendData(mOwnerNotifySocket, &kWakeupByte, 1, false);
  }
  RequestCallback(kAllEventBits, 0);
}

// ---- Waiting ---------------------------------------------------------------------------------

int32 Thread::WaitForNextMessageAux(Side& side, MessageRef& retMsg, uint64 wakeupTime) {
  while (true) {
    {
      MutexGuard guard(side.mQueueMutex);
      if (side.mMessages.RemoveHead(retMsg).IsOK()) return int32(side.mMessages.GetNumItems());
    }

    const ConstSocketRef& wakeup = side.mWakeupSocket;
    const int32 wakeupFd = GetSocketDescriptor(wakeup);
    if (wakeupFd < 0) return -1;

    SocketMultiplexer& mux = side.mMultiplexer;
    for (uint32 kind = 0; kind < NUM_SOCKET_SETS; kind++) {
      for (HashtableIterator<ConstSocketRef, bool, SocketDescriptorHashFunctor> it(
               side.mSocketTables[kind], ITERATOR_FLAG_UNREGISTERED);
           it.HasCurrentKey(); it.IterateToNextEntry()) {
        const int32 fd = GetSocketDescriptor(it.GetKey());
        if (fd >= 0) (void)mux.RegisterSocketForEventsByTypeIndex(fd, kind);
      }
    }
    (void)mux.RegisterSocketForRead(wakeupFd);

    if (mux.WaitForEvents(wakeupTime) < 0) return -1;

    for (uint32 kind = 0; kind < NUM_SOCKET_SETS; kind++) {
      for (HashtableIterator<ConstSocketRef, bool, SocketDescriptorHashFunctor> it(
               side.mSocketTables[kind], ITERATOR_FLAG_UNREGISTERED);
           it.HasCurrentKey(); it.IterateToNextEntry()) {
        const int32 fd = GetSocketDescriptor(it.GetKey());
        it.GetValue() = (fd >= 0) && mux.IsSocketEventOfTypeFlagged(fd, kind);
      }
    }

    if (!mux.IsSocketReadReady(wakeupFd)) return -1;  // time passed, or another socket is ready

    if (&side == &mInternal) {
      if (TakeWakeupSignal(wakeup) <= 0) return -1;  // not raised after all, or an error
    } else {
      uint8 drain[kWakeupDrainBytes];
      if (ReceiveData(wakeup, drain, sizeof(drain), false) <= 0) return -1;  // end of stream, error
    }
    // Bytes read: look at the queue again, with the same wake-up time.
  }
}

int32 Thread::WaitForNextMessageFromOwner(MessageRef& retMsg, uint64 wakeupTime) {
  return WaitForNextMessageAux(mInternal, retMsg, wakeupTime);
}

int32 Thread::GetNextReplyFromInternalThread(MessageRef& retMsg, uint64 wakeupTime) {
  return WaitForNextMessageAux(mOwner, retMsg, wakeupTime);
}

const ConstSocketRef& Thread::GetWakeupSocket(Side& side) {
  if (!mUseMessagingSockets) return side.mWakeupSocket;  // never made: the empty reference
  if (EnsureSocketsAllocated().IsError()) return GetInvalidSocketRef();
  return side.mWakeupSocket;
}

const ConstSocketRef& Thread::GetInternalThreadWakeupSocket() { return GetWakeupSocket(mInternal); }
const ConstSocketRef& Thread::GetOwnerWakeupSocket() { return GetWakeupSocket(mOwner); }

// ---- Socket tables ---------------------------------------------------------------------------

status_t Thread::RegisterSocket(Side& side, const ConstSocketRef& socket, uint32 whichSet) {
  if (socket() == nullptr || whichSet >= NUM_SOCKET_SETS) return kBadArgument;
  return side.mSocketTables[whichSet].Put(socket, false);
}

status_t Thread::UnregisterSocket(Side& side, const ConstSocketRef& socket, uint32 whichSet) {
  if (whichSet >= NUM_SOCKET_SETS) return kBadArgument;
  return side.mSocketTables[whichSet].Remove(socket);
}

void Thread::UnregisterAllSockets(Side& side, uint32 whichSet) {
  if (whichSet < NUM_SOCKET_SETS) side.mSocketTables[whichSet].Clear();
}

status_t Thread::RegisterOwnerThreadSocket(const ConstSocketRef& socket, uint32 whichSet) {
  return RegisterSocket(mOwner, socket, whichSet);
}
status_t Thread::UnregisterOwnerThreadSocket(const ConstSocketRef& socket, uint32 whichSet) {
  return UnregisterSocket(mOwner, socket, whichSet);
}
void Thread::UnregisterAllOwnerThreadSockets(uint32 whichSet) { UnregisterAllSockets(mOwner, whichSet); }

status_t Thread::RegisterInternalThreadSocket(const ConstSocketRef& socket, uint32 whichSet) {
  return RegisterSocket(mInternal, socket, whichSet);
}
status_t Thread::UnregisterInternalThreadSocket(const ConstSocketRef& socket, uint32 whichSet) {
  return UnregisterSocket(mInternal, socket, whichSet);
}
void Thread::UnregisterAllInternalThreadSockets(uint32 whichSet) {
  UnregisterAllSockets(mInternal, whichSet);
}

const Thread::SocketTable& Thread::GetOwnerSocketTable(uint32 whichSet) const {
  return mOwner.mSocketTables[whichSet < NUM_SOCKET_SETS ? whichSet : SOCKET_SET_READ];
}
const Thread::SocketTable& Thread::GetInternalSocketTable(uint32 whichSet) const {
  return mInternal.mSocketTables[whichSet < NUM_SOCKET_SETS ? whichSet : SOCKET_SET_READ];
}

}  // namespace zorbel
