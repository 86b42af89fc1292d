// orvacommon::CoreDiscoveryImplementation: the discovery thread of one CoreDiscoveryModule, and the
// hand-over table through which its results reach the module.
//
// The thread runs a zorbel::ReflectServer with a network-change session (interface changes, sleep
// and wake) and a CoreDiscoveryManagerSession (the pings, replies and merging). The manager posts
// each system whose information changed; a pending entry of the same name is replaced in place, so
// however often a system changes before the owner dispatches, the owner sees its latest state once.
// A null Message shuts the thread down (zorbel::Thread's order to end).
//
// One thread serves many modules: a module of the same settings in another plug-in instance need
// not ping the network again. The thread's implementation then has listeners (other modules'
// implementations, whose own threads do not run): every post reaches each of them as well, and a
// listener added later is first posted the systems that are known at that moment, so it hears of
// every system as if its own thread had found it (SharedCoreDiscovery arranges this).
//
// Made and deleted by the module on the owner thread. Starting and stopping belong to the owner;
// the posting operations and the hand to the manager belong to the discovery thread; the pending
// table is touched only under its mutex, held for one put or one swap and never while calling out.
#ifndef ORVACOMMON_GLUE_COREDISCOVERYIMPLEMENTATION_H
#define ORVACOMMON_GLUE_COREDISCOVERYIMPLEMENTATION_H

#include "glue/CoreDiscoveryModule.h"
#include "system/Mutex.h"
#include "system/Thread.h"
#include "util/Queue.h"

namespace orvacommon {

class CoreDiscoveryImplementation : private zorbel::Thread {
 public:
  /** For module, which must outlive this object; no callback mechanism of its own, wake-up
   *  sockets on; the thread is not started. */
  explicit CoreDiscoveryImplementation(CoreDiscoveryModule* module);

  /** Stops the thread and waits for its end, then drops the pending updates. */
  ~CoreDiscoveryImplementation() override;

  // ---- Owner side --------------------------------------------------------------------------------

  using zorbel::Thread::IsInternalThreadRunning;
  using zorbel::Thread::SendMessageToInternalThread;
  using zorbel::Thread::ShutdownInternalThread;
  using zorbel::Thread::StartInternalThread;

  /** Moves every pending update into out (which should be empty) in posting order and leaves the
   *  pending table empty; one swap under the mutex. */
  void TakePendingUpdates(DiscoveredSystemTable& out);

  /** Drops the pending updates, keeping the table's storage. */
  void ClearPendingUpdates();

  // ---- Discovery thread side ----------------------------------------------------------------------

  /** The latest state of one system: its information, or a null reference when it went away.
   *  Replaces a pending update of the same name in its place and asks the module for bit 1. A put
   *  that fails (out of memory) loses the update and asks for nothing. */
  void PostDiscoveryUpdate(const zorbel::String& systemName, const zorbel::ConstMessageRef& optInfo);

  /** Ask the module for the sleep bit (clearing the wake bit), or the other way round. */
  void PostSleepNotice();
  void PostWakeNotice();

  /** The module's query interval, fixed while the thread runs. */
  zorbel::uint64 GetQueryInterval() const { return mModule->GetQueryInterval(); }

  /** The module's bound on systems known at once, fixed while the thread runs. */
  zorbel::uint32 GetMaxKnownSystems() const { return mModule->mMaxKnownSystems; }

  /** The probe that chooses the discovery interfaces; null for the host's own. */
  IMulticastInterfaceProbe* GetInterfaceProbe() const { return mModule->GetInterfaceProbe(); }

  /** The next Message the owner queued for the thread, without waiting: the number still queued
   *  after it, or a negative number when none was queued. */
  zorbel::int32 TakeNextMessageFromOwner(zorbel::MessageRef& retMsg);

  // ---- Sharing ------------------------------------------------------------------------------------

  /** Posts from now on reach listener too, after the systems known now (any thread; listener must
   *  stay alive until it is removed). False when there is no memory for it. */
  bool AddListener(CoreDiscoveryImplementation* listener);
  /** No post reaches listener once this returns; false when it was no listener. Any thread. */
  bool RemoveListener(CoreDiscoveryImplementation* listener);
  /** Listeners added and not removed. Any thread. */
  zorbel::uint32 GetNumListeners() const;
  /** Posts go to the listeners only: this implementation's own module is a holder that never
   *  dispatches. */
  void ServeListenersOnly() { mServesListenersOnly = true; }

 protected:
  /** The thread's body: the event loop with its two sessions, until the owner's null Message. */
  void InternalThreadEntry() override;

 private:
  CoreDiscoveryModule* const mModule;
  zorbel::Mutex mPendingUpdatesMutex;  // guards mPendingUpdates, mListeners and mKnownSystems
  DiscoveredSystemTable mPendingUpdates;  // latest unreported state per system name; null: gone
  zorbel::Queue<CoreDiscoveryImplementation*> mListeners;
  DiscoveredSystemTable mKnownSystems;  // as posted (the gone left out), for listeners added later
  bool mServesListenersOnly = false;
};

}  // namespace orvacommon

#endif
