#include "glue/CoreDiscoveryModule.h"

#include <new>

#include "glue/CoreDiscoveryImplementation.h"
#include "glue/IDiscoveryNotificationTarget.h"
#include "glue/SharedCoreDiscovery.h"
#include "util/HashtableIterator.h"

namespace orvacommon {

using zorbel::ConstMessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;
using zorbel::uint64;

CoreDiscoveryModule::CoreDiscoveryModule(zorbel::ICallbackMechanism* mechanism, IMulticastInterfaceProbe* optProbe)
    : zorbel::ICallbackSubscriber(mechanism),
      mQueryInterval(0),
      mMaxKnownSystemsSetting(kDefaultMaxKnownSystems),
      mMaxKnownSystems(kDefaultMaxKnownSystems),
      mProbe(optProbe),
      mImplementation(nullptr),
      mSharesThread(optProbe == nullptr),
      mJoinedShared(false) {
  mImplementation = new (std::nothrow) CoreDiscoveryImplementation(this);
  if (mImplementation == nullptr) ZWARN_OUT_OF_MEMORY;
}

CoreDiscoveryModule::~CoreDiscoveryModule() {
  if (mJoinedShared) SharedCoreDiscovery::Leave(mImplementation);
  delete mImplementation;  // stops the discovery thread and waits for it
  mImplementation = nullptr;
  mKnownSystems.Clear(true);

  // A target destroyed after its module would otherwise reach into freed memory when it detaches.
  for (zorbel::HashtableIterator<IDiscoveryNotificationTarget*, bool> it(mTargets, zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    IDiscoveryNotificationTarget* target = it.GetKey();
    if (target->mModule == this) target->mModule = nullptr;
  }
  mTargets.Clear(true);
}

status_t CoreDiscoveryModule::Start(uint64 queryIntervalMicros) {
  if (mImplementation == nullptr) return zorbel::kOutOfMemory;
  const uint64 previousInterval = mQueryInterval;
  const uint32 previousMaxKnownSystems = mMaxKnownSystems;

  // The thread reads the interval once when it starts, so it may change only while none runs.
  mImplementation->ShutdownInternalThread(true);
  mImplementation->ClearPendingUpdates();
  mQueryInterval = 0;
  mKnownSystems.Clear(false);  // the targets are not told: the systems found again come as updates

  mQueryInterval = queryIntervalMicros;
  mMaxKnownSystems = mMaxKnownSystemsSetting;
  mImplementation->ShutdownInternalThread(true);
  if (mJoinedShared) SharedCoreDiscovery::Leave(mImplementation);
  mJoinedShared = false;
  mImplementation->ClearPendingUpdates();
  const status_t started = mSharesThread
                               ? SharedCoreDiscovery::Join(mQueryInterval, mMaxKnownSystems, mImplementation)
                               : mImplementation->StartInternalThread();
  mJoinedShared = mSharesThread && started.IsOK();
  if (started.IsError()) {
    mQueryInterval = previousInterval;
    mMaxKnownSystems = previousMaxKnownSystems;
  }
  return started;
}

void CoreDiscoveryModule::RequestEventBits(uint32 setBits, uint32 clearBits) { RequestCallback(setBits, clearBits); }

template <class Call>
void CoreDiscoveryModule::ForEachTarget(const Call& call) {
  // A registered iterator: a target may detach itself or others inside its call.
  for (zorbel::HashtableIterator<IDiscoveryNotificationTarget*, bool> it(mTargets); it.HasCurrentKey();
       it.IterateToNextEntry())
    call(it.GetKey());
}

void CoreDiscoveryModule::DispatchCallbacks(uint32 eventBits) {
  if (eventBits & kEventUpdatesWaiting) DispatchUpdates();
  if (eventBits & kEventAboutToSleep)
    ForEachTarget([](IDiscoveryNotificationTarget* target) { target->ComputerIsAboutToSleep(); });
  if (eventBits & kEventJustWokeUp)
    ForEachTarget([](IDiscoveryNotificationTarget* target) { target->ComputerJustWokeUp(); });
}

void CoreDiscoveryModule::DispatchUpdates() {
  DiscoveredSystemTable batch;
  if (mImplementation) mImplementation->TakePendingUpdates(batch);

  ForEachTarget([this, &batch](IDiscoveryNotificationTarget* target) {
    // A target that leaves inside one of its calls hears nothing more.
    auto stillAttached = [this, target]() { return mTargets.ContainsKey(target); };

    bool* owed = mTargets.FindValue(target);
    if (owed && *owed) {
      *owed = false;  // before the calls, so that a target attached again inside one is owed again
      // Only the systems the batch leaves alone: the batch itself follows, and a system it
      // reports gone must never reach the target with its old information.
      for (zorbel::HashtableIterator<String, ConstMessageRef> k(mKnownSystems); k.HasCurrentKey() && stillAttached();
           k.IterateToNextEntry()) {
        if (!batch.ContainsKey(k.GetKey())) target->DiscoveryUpdate(k.GetKey(), k.GetValue());
      }
    }
    for (zorbel::HashtableIterator<String, ConstMessageRef> b(batch, zorbel::ITERATOR_FLAG_UNREGISTERED);
         b.HasCurrentKey() && stillAttached(); b.IterateToNextEntry())
      target->DiscoveryUpdate(b.GetKey(), b.GetValue());
  });

  for (zorbel::HashtableIterator<String, ConstMessageRef> b(batch, zorbel::ITERATOR_FLAG_UNREGISTERED);
       b.HasCurrentKey(); b.IterateToNextEntry()) {
    if (b.GetValue()())
      (void)mKnownSystems.Put(b.GetKey(), b.GetValue());
    else
      (void)mKnownSystems.Remove(b.GetKey());
  }
}

}  // namespace orvacommon
