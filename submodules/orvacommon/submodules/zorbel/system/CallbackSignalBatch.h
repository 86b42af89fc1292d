// zorbel::CallbackSignalBatch: holds back the dispatch signals of callback requests made on one
// thread until a group of them is complete, then sends them one after the other.
//
// A thread that requests callbacks of many mechanisms at one instant (the process's pulse timer,
// for every connection) otherwise signals a dispatch thread after the first request and goes on
// with the others while that thread wakes, dispatches what it finds and sleeps again, only to be
// woken by the next request: a dozen wake-ups for what one dispatch serves. Within a batch the
// requests are all recorded first, so the first dispatch finds them all, and a held signal whose
// requests that dispatch has already taken is not sent.
//
//   {
//     CallbackSignalBatch batch;
//     for (Target* t : targets) t->RequestItsCallback();  // ICallbackMechanism::RequestCallback
//   }                                                      // the signals go out here
//
// On the requesting thread only; batches nest (the outermost one sends). A batch holds at most
// kMaxHeldSignals mechanisms; a request beyond that signals at once. The mechanisms whose signals
// are held must outlive the batch.
#ifndef ZORBEL_SYSTEM_CALLBACKSIGNALBATCH_H
#define ZORBEL_SYSTEM_CALLBACKSIGNALBATCH_H

#include "support/ZorbelSupport.h"

namespace zorbel {

class ICallbackMechanism;

class CallbackSignalBatch {
 public:
  static constexpr uint32 kMaxHeldSignals = 64;

  CallbackSignalBatch();
  /** Sends the held signals, in the order of their requests; none to a mechanism whose requests
   *  a dispatch has taken meanwhile (a dispatch thread that serves several mechanisms and was
   *  woken by the first signal). */
  ~CallbackSignalBatch();

  CallbackSignalBatch(const CallbackSignalBatch&) = delete;
  CallbackSignalBatch& operator=(const CallbackSignalBatch&) = delete;

  /** For RequestCallback: true when a batch of this thread now holds the mechanism's signal (or
   *  held it already), false when the caller must signal itself. */
  static bool HoldSignal(ICallbackMechanism* mechanism);

 private:
  CallbackSignalBatch* mOuter;  // the batch this one is nested in, or null
  ICallbackMechanism* mHeld[kMaxHeldSignals];
  uint32 mNumHeld = 0;
};

}  // namespace zorbel

#endif
