// zorbel::ICallbackMechanism: carries "work is waiting" notices from worker threads to one
// dispatch thread.
//
// Requests are coalesced, not queued: the mechanism keeps one 32-bit event word per subscriber in
// its pending table and wakes the dispatch thread (SignalDispatchThread) only when that table goes
// from empty to non-empty, so a hundred requests before a dispatch cost one signal and give one
// call. DispatchCallbacks swaps the whole table out under the mutex and then calls each subscriber
// that is still registered, in the order of their first requests, with no lock held; requests
// made meanwhile (also from inside a callback) go to the next dispatch. A callback may dispatch
// again from inside (a modal loop): that dispatch delivers the rest of the interrupted batch first,
// then the requests that arrived meanwhile, so every request is delivered exactly once.
//
//   class MyMechanism : public ICallbackMechanism {
//     void SignalDispatchThread() override { /* make the dispatch thread call DispatchCallbacks */ }
//   };
//
// A thread that requests callbacks of many mechanisms at once can hold their signals back until
// all are recorded (CallbackSignalBatch).
//
// Created by its owner on the dispatch thread before any subscriber that uses it and destroyed
// there after them. RequestCallback: any thread. Everything else: the dispatch thread only (the
// table of registered subscribers is read there without the mutex).
#ifndef ZORBEL_SYSTEM_ICALLBACKMECHANISM_H
#define ZORBEL_SYSTEM_ICALLBACKMECHANISM_H

#include "support/Void.h"
#include "support/ZorbelSupport.h"
#include "system/ICallbackSubscriber.h"
#include "system/Mutex.h"
#include "util/Hashtable.h"

namespace zorbel {

class ICallbackMechanism {
 public:
  ICallbackMechanism() = default;

  /** Every subscriber still registered is left with no mechanism (its later requests are
   *  dropped); pending bits are dropped. */
  virtual ~ICallbackMechanism();

  ICallbackMechanism(const ICallbackMechanism&) = delete;
  ICallbackMechanism& operator=(const ICallbackMechanism&) = delete;

  /** Delivers the batch of pending requests. Dispatch thread only. */
  virtual void DispatchCallbacks();

  /** Records a request of the subscriber: its pending bits become (bits & ~clearBits) | setBits.
   *  With setBits 0 nothing changes (not even the clearing). A request that cannot be recorded
   *  (no memory) is lost after the table's report. Any thread. */
  void RequestCallback(ICallbackSubscriber* subscriber, uint32 setBits, uint32 clearBits);

 protected:
  /** Makes the dispatch thread call DispatchCallbacks soon; must not call it directly. Called from
   *  any thread, with no lock of the mechanism held. */
  virtual void SignalDispatchThread() = 0;

 private:
  friend class ICallbackSubscriber;
  friend class CallbackSignalBatch;

  /** A signal that a CallbackSignalBatch held back; not sent when a dispatch has meanwhile taken
   *  every pending request (one started for another mechanism's signal, on a dispatch thread that
   *  serves several). */
  static void SendHeldSignal(ICallbackMechanism* mechanism);

  void RegisterSubscriber(ICallbackSubscriber* subscriber);
  void UnregisterSubscriber(ICallbackSubscriber* subscriber);
  /** Calls and removes the entries of the scratch table one by one until it is empty. */
  void DeliverScratchTable();

  using SubscriberSet = Hashtable<ICallbackSubscriber*, Void>;
  using EventBitsTable = Hashtable<ICallbackSubscriber*, uint32>;

  SubscriberSet mRegistered;   // dispatch thread only
  EventBitsTable mScratch;     // the undelivered rest of the current batch; empty between dispatches
  Mutex mMutex;                // guards mPending
  EventBitsTable mPending;     // insertion order = order of first requests since the last swap
};

}  // namespace zorbel

#endif
