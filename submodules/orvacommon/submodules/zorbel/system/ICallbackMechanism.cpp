#include "system/ICallbackMechanism.h"

#include "util/HashtableIterator.h"

namespace zorbel {

ICallbackMechanism::~ICallbackMechanism() {
  // Subscribers that outlive the mechanism must not refer to it any more.
  for (HashtableIterator<ICallbackSubscriber*, Void> it(mRegistered); it.HasCurrentKey();
       it.IterateToNextEntry())
    it.GetKey()->mMechanism = nullptr;
  {
    MutexGuard guard(mMutex);
    mPending.Clear();
  }
  mScratch.Clear();
  mRegistered.Clear();
}

void ICallbackMechanism::RegisterSubscriber(ICallbackSubscriber* subscriber) {
  // A failed Put leaves the subscriber unregistered: its requests are then never delivered.
  (void)mRegistered.Put(subscriber, Void());
}

void ICallbackMechanism::UnregisterSubscriber(ICallbackSubscriber* subscriber) {
  (void)mRegistered.Remove(subscriber);
}

void ICallbackMechanism::RequestCallback(ICallbackSubscriber* subscriber, uint32 setBits,
                                         uint32 clearBits) {
  if (setBits == 0) return;

  bool wasEmpty;
  bool recorded;
  {
    MutexGuard guard(mMutex);
    wasEmpty = mPending.IsEmpty();
    uint32* bits = mPending.GetOrPut(subscriber, 0);
    recorded = (bits != nullptr);
    if (recorded) *bits = (*bits & ~clearBits) | setBits;
  }
  // Signalled outside the lock: the signal may take a lock of its own (the framework's queue).
  if (wasEmpty && recorded) SignalDispatchThread();
}

void ICallbackMechanism::DispatchCallbacks() {
  {
    MutexGuard guard(mMutex);
    mPending.SwapContents(mScratch, false);
  }

  // A callback may unregister (even destroy) any subscriber, itself included: each one is looked up
  // again right before its call, and the registered iterator survives the table changing.
  for (HashtableIterator<ICallbackSubscriber*, uint32> it(mScratch); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    ICallbackSubscriber* subscriber = it.GetKey();
    if (mRegistered.ContainsKey(subscriber)) subscriber->DispatchCallbacks(it.GetValue());
  }
  mScratch.Clear();  // keeps the array, so the next swap hands it to the pending table
}

}  // namespace zorbel
