// zorbel::Thread: the base class of every worker thread: a thread of its own plus a Message queue
// in each direction.
//
// One object has two sides. The owner side is used by the thread that created the object (it
// starts, feeds and shuts down the worker); the internal side by the thread the object starts.
// Each side has a queue guarded by its own mutex and a wake-up socket that its reader waits on,
// together with sockets of its own (an event loop hands the wake-up socket to its multiplexer). A
// Message put into a queue that was empty is announced on it: to the owner by one 'S' byte from the
// internal thread's end of a connected loopback socket pair (whose closing also tells the owner
// that the internal thread has ended), to the internal thread by raising a wake-up signal
// (CreateWakeupSignal), which wakes it at about half the cost of a byte through the loopback
// stack: every write to the network passes through that hand-over. Later Messages of the same
// burst announce nothing more: the reader drains the whole queue.
// A null Message asks the internal thread to end its loop. As an ICallbackSubscriber the object
// can also wake its owner through a callback mechanism; DispatchCallbacks then drains the replies.
//
//   class Worker : public Thread {
//     status_t MessageReceivedFromOwner(const MessageRef& msg, uint32 numLeft) override { ... }
//   };
//   Worker w(nullptr, true);
//   w.StartInternalThread();
//   w.SendMessageToInternalThread(msg);
//   w.ShutdownInternalThread();   // before deleting it: deleting a running Thread is fatal
//
// The owner side (start, shutdown, sends to the worker, the owner's socket tables) belongs to the
// owning thread, the internal side to the internal thread. Not copyable.
#ifndef ZORBEL_SYSTEM_THREAD_H
#define ZORBEL_SYSTEM_THREAD_H

#include <thread>

#include "message/Message.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "support/ZorbelSupport.h"
#include "system/ICallbackSubscriber.h"
#include "system/Mutex.h"
#include "util/Hashtable.h"
#include "util/Queue.h"
#include "util/Socket.h"

namespace zorbel {

/** The assertion text of a Thread deleted while its internal thread still runs. */
inline constexpr char kThreadDeletedWhileRunningText[] =
    "You must not delete a Thread object while its internal thread is still running! (i.e. You must "
    "call thread.ShutdownInternalThread() or thread.WaitForThreadToExit() before deleting the Thread "
    "object)";

/** Sockets in a Thread's tables are keyed by their descriptor. */
struct SocketDescriptorHashFunctor {
  static uint32 Hash(const ConstSocketRef& s) { return HashFunctor<int32>::Hash(GetSocketDescriptor(s)); }
  static bool AreKeysEqual(const ConstSocketRef& a, const ConstSocketRef& b) {
    return GetSocketDescriptor(a) == GetSocketDescriptor(b);
  }
};

class Thread : public ICallbackSubscriber {
 public:
  /** The readiness kinds of the socket tables. */
  enum : uint32 { SOCKET_SET_READ = 0, SOCKET_SET_WRITE, SOCKET_SET_EXCEPTION, NUM_SOCKET_SETS };

  /** After a wait: true for each socket that was ready for the table's kind. */
  using SocketTable = Hashtable<ConstSocketRef, bool, SocketDescriptorHashFunctor>;

  /** mechanism: the owner's callback mechanism, or null. Without messaging sockets (only for a
   *  worker that never waits on its queue) no socket pair is ever made and waits never block. */
  explicit Thread(ICallbackMechanism* mechanism = nullptr, bool useMessagingSockets = true);

  /** Deleting an object whose internal thread is still marked running stops the process. */
  ~Thread() override;

  /** Owner side: drains the replies of the internal thread into MessageReceivedFromInternalThread
   *  (the bits are ignored). Also drains the wake-up bytes waiting on the owner's socket. */
  void DispatchCallbacks(uint32 eventBits) override;

  /** Starts the internal thread, first making the socket pair when needed. kBadObject when it
   *  runs already or the pair cannot be made (Messages then stay queued); the platform's error
   *  when no thread could be started. Messages queued before the start get one wake-up. */
  virtual status_t StartInternalThread();

  /** Asks the internal thread to end (a null Message) and, with wait, joins it on the calling
   *  thread and releases the socket pair. Without wait the thread stays marked running until a
   *  later call with wait. Does nothing when the thread is not running. */
  virtual void ShutdownInternalThread(bool wait = true);

  /** Queues a Message for the internal thread (null: end the loop); kOutOfMemory when it could
   *  not be queued (nobody is then signalled). */
  virtual status_t SendMessageToInternalThread(const MessageRef& msg);

  /** Owner side: the next Message from the internal thread, waiting until it arrives, a
   *  registered owner socket is ready or the run-time clock reaches wakeupTime (kNever: no limit;
   *  0: no wait). Answers how many are still queued after it, or -1 when none was returned. */
  virtual int32 GetNextReplyFromInternalThread(MessageRef& retMsg, uint64 wakeupTime = kNever);

  /** The owner side's socket tables, watched together with the wake-up socket in the owner's
   *  waits. Registering: kBadArgument for a null socket, kOutOfMemory when the table cannot grow.
   *  Unregistering: kDataNotFound when the socket is not there. */
  virtual status_t RegisterOwnerThreadSocket(const ConstSocketRef& socket, uint32 whichSet);
  virtual status_t UnregisterOwnerThreadSocket(const ConstSocketRef& socket, uint32 whichSet);
  virtual void UnregisterAllOwnerThreadSockets(uint32 whichSet);

  /** The internal side's wake-up socket (a wake-up signal: read it with TakeWakeupSignal, or
   *  through a WakeupSignalDataIO), or the owner side's end of the socket pair: made first when
   *  needed. GetInvalidSocketRef() when they cannot be made; a null reference without messaging
   *  sockets. Subclasses hand these to their event loops. */
  const ConstSocketRef& GetInternalThreadWakeupSocket();
  const ConstSocketRef& GetOwnerWakeupSocket();

  /** True from a successful start until the join of ShutdownInternalThread. */
  bool IsInternalThreadRunning() const { return mThreadRunning; }

 protected:
  /** Internal side: one Message of the default loop; numLeft are still queued behind it. The
   *  default answers kError for a null Message (which ends the loop) and success otherwise. */
  virtual status_t MessageReceivedFromOwner(const MessageRef& msg, uint32 numLeft);

  /** Owner side: one reply handed over by DispatchCallbacks. The default does nothing. */
  virtual void MessageReceivedFromInternalThread(const MessageRef& msg, uint32 numLeft);

  /** The body of the internal thread. The default waits for Messages without limit and hands each
   *  to MessageReceivedFromOwner until that fails. */
  virtual void InternalThreadEntry();

  /** Internal side: the next Message from the owner (same results as
   *  GetNextReplyFromInternalThread), watching the internal side's socket tables meanwhile. */
  virtual int32 WaitForNextMessageFromOwner(MessageRef& retMsg, uint64 wakeupTime = kNever);

  /** Wake the internal thread, or the owner (the owner also through the callback mechanism, with
   *  every event bit). */
  virtual void SignalInternalThread();
  virtual void SignalOwner();

  /** The internal side's socket tables; the same rules as the owner side's. */
  virtual status_t RegisterInternalThreadSocket(const ConstSocketRef& socket, uint32 whichSet);
  virtual status_t UnregisterInternalThreadSocket(const ConstSocketRef& socket, uint32 whichSet);
  virtual void UnregisterAllInternalThreadSockets(uint32 whichSet);

  /** Internal side: queues a reply for the owner and wakes it when the queue was empty. */
  status_t SendMessageToOwner(const MessageRef& msg);

  /** Whether Messages from the owner wait in the internal side's queue (any thread; the answer may
   *  be out of date at once unless the caller keeps the owner from sending meanwhile). */
  bool HasMessagesFromOwner();

  /** After a wait on that side: the socket table of one kind with each socket's readiness. */
  const SocketTable& GetOwnerSocketTable(uint32 whichSet) const;
  const SocketTable& GetInternalSocketTable(uint32 whichSet) const;

 private:
  // One direction: the queue its reader drains and the socket its reader waits on.
  struct Side {
    Mutex mQueueMutex;                          // guards mMessages only
    ConstSocketRef mWakeupSocket;               // the reader's: the owner's end of the pair, the
                                                // internal thread's signal; null until made
    Queue<MessageRef> mMessages;                // oldest first
    SocketTable mSocketTables[NUM_SOCKET_SETS];  // by readiness kind; watched by the reader
    SocketMultiplexer mMultiplexer;             // the reader's waits
  };

  static void InternalThreadEntryFunc(Thread* self);
  void InternalThreadEntryAux();
  status_t EnsureSocketsAllocated();
  void ReleaseSockets();
  status_t SendMessageToSide(Side& side, const MessageRef& msg);
  int32 WaitForNextMessageAux(Side& side, MessageRef& retMsg, uint64 wakeupTime);
  static status_t RegisterSocket(Side& side, const ConstSocketRef& socket, uint32 whichSet);
  static status_t UnregisterSocket(Side& side, const ConstSocketRef& socket, uint32 whichSet);
  static void UnregisterAllSockets(Side& side, uint32 whichSet);
  const ConstSocketRef& GetWakeupSocket(Side& side);

  const bool mUseMessagingSockets;
  bool mMessagingSocketsAllocated;  // also true for an object that never uses sockets
  Side mInternal;                   // Messages from the owner to the internal thread
  Side mOwner;                      // Messages from the internal thread to the owner
  ConstSocketRef mOwnerNotifySocket;  // the internal thread's end of the pair: wakes the owner
  bool mThreadRunning;              // changed by the owning thread only
  std::thread mThread;              // joinable while a platform thread is attached
};

}  // namespace zorbel

#endif
