#include "system/ICallbackMechanism.h"

#include "system/CallbackSignalBatch.h"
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
  // Signalled outside the lock: the signal may take a lock of its own (the framework's queue). A
  // batch of this thread sends it when its group of requests is complete.
  if (wasEmpty && recorded && !CallbackSignalBatch::HoldSignal(this)) SignalDispatchThread();
}

void ICallbackMechanism::SendHeldSignal(ICallbackMechanism* mechanism) {
  {
    // An empty table was swapped out by a dispatch that began after the requests were recorded:
    // it delivers them, and a request made since then found the table empty and signalled itself.
    MutexGuard guard(mechanism->mMutex);
    if (mechanism->mPending.IsEmpty()) return;
  }
  mechanism->SignalDispatchThread();
}

void ICallbackMechanism::DispatchCallbacks() {
  // A callback may run a modal loop that dispatches again (a host dialog does). That inner dispatch
  // first delivers the rest of the batch it interrupted, so the scratch table is empty again before
  // the swap: nothing is left behind in the pending table without a signal, and nothing is
  // delivered twice. Outside such nesting the first call finds nothing to do.
  DeliverScratchTable();
  {
    MutexGuard guard(mMutex);
    mPending.SwapContents(mScratch, false);
  }
  DeliverScratchTable();
}

void ICallbackMechanism::DeliverScratchTable() {
  // Each entry leaves the table before its call, so that a nested dispatch never sees it again. A
  // callback may unregister (even destroy) any subscriber, itself included: each one is looked up
  // right before its call. Removal keeps the table's array, so the next swap hands it to the
  // pending table.
  while (const ICallbackSubscriber* const* first = mScratch.GetFirstKey()) {
    ICallbackSubscriber* subscriber = const_cast<ICallbackSubscriber*>(*first);
    const uint32 bits = *mScratch.GetFirstValue();
    (void)mScratch.Remove(subscriber);
    if (mRegistered.ContainsKey(subscriber)) subscriber->DispatchCallbacks(bits);
  }
}

}  // namespace zorbel
