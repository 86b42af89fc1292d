// zorbel::ICallbackSubscriber: the receiving end of the callback mechanism.
//
// An object whose worker thread produces results derives from this class, registers with the
// owner's ICallbackMechanism and, after putting the results into a table or queue of its own
// (under its own mutex, released again), calls RequestCallback with the event bits that say what
// is waiting. The mechanism later calls DispatchCallbacks on the dispatch thread, once per batch,
// with the union of the bits requested since the previous dispatch. The bits mean whatever the
// subscriber wants them to mean.
//
// Lives on the dispatch thread: construction, SetCallbackMechanism and destruction run there.
// RequestCallback may be called from any thread.
#ifndef ZORBEL_SYSTEM_ICALLBACKSUBSCRIBER_H
#define ZORBEL_SYSTEM_ICALLBACKSUBSCRIBER_H

#include "support/ZorbelSupport.h"

namespace zorbel {

class ICallbackMechanism;

class ICallbackSubscriber {
 public:
  /** Every event bit: what a subscriber asks for when it has just one kind of news. */
  static constexpr uint32 kAllEventBits = 0xFFFFFFFF;

  /** Registers with the mechanism when one is given (null: none yet). */
  explicit ICallbackSubscriber(ICallbackMechanism* mechanism = nullptr);

  /** Leaves the mechanism; bits still pending for this subscriber are never delivered. */
  virtual ~ICallbackSubscriber();

  ICallbackSubscriber(const ICallbackSubscriber&) = delete;
  ICallbackSubscriber& operator=(const ICallbackSubscriber&) = delete;

  /** Called on the dispatch thread with the union of the bits requested since the last dispatch
   *  (never 0). No lock of the mechanism is held. */
  virtual void DispatchCallbacks(uint32 eventBits) = 0;

  /** Moves to another mechanism (or to none). Registering the current one again changes nothing.
   *  Dispatch thread only. */
  void SetCallbackMechanism(ICallbackMechanism* mechanism);

  /** The mechanism this subscriber is registered with, or null. */
  ICallbackMechanism* GetCallbackMechanism() const { return mMechanism; }

 protected:
  /** Asks for a DispatchCallbacks call: the pending bits become (pending & ~clearBits) | setBits.
   *  Setting no bits changes nothing. Dropped when there is no mechanism. Any thread. */
  void RequestCallback(uint32 setBits = kAllEventBits, uint32 clearBits = 0);

 private:
  friend class ICallbackMechanism;

  ICallbackMechanism* mMechanism;  // null: none; cleared by a mechanism that goes away first
};

}  // namespace zorbel

#endif
