/*
 * Runs discovery in a ReflectServer on a thread of its own and passes the results to the module
 * and to listeners. PostDiscoveryUpdate stores each update in mPendingUpdates and raises an event
 * bit, upon which the module can fetch the batch with TakePendingUpdates. It also keeps the latest
 * state in mKnownSystems, from which AddListener brings a newcomer up to date.
 * mPendingUpdatesMutex guards both tables and the listener list; the module's events are requested
 * after it is released.
 */
#include "glue/CoreDiscoveryImplementation.h"

#include "glue/CoreDiscoveryManagerSession.h"
#include "reflector/ReflectServer.h"
#include "syslog/SysLog.h"
#include "system/DetectNetworkConfigChangesSession.h"
#include "system/ThreadName.h"
#include "util/HashtableIterator.h"

namespace orvacommon {

using zorbel::AbstractReflectSessionRef;
using zorbel::ConstMessageRef;
using zorbel::MutexGuard;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;

namespace {

constexpr char kThreadName[] = "zgl discovery";
constexpr char kCouldNotAddNetworkSession[] = "CoreDiscoveryServer:  Couldn't add DetectNetworkChangesSession! [%s]\n";
constexpr char kCouldNotAddManagerSession[] = "CoreDiscoveryServer:  Couldn't add CoreDiscoveryManagerSession! [%s]\n";

}  // namespace

CoreDiscoveryImplementation::CoreDiscoveryImplementation(CoreDiscoveryModule* module)
    : zorbel::Thread(nullptr, true), mModule(module) {}

CoreDiscoveryImplementation::~CoreDiscoveryImplementation() {
  // Waits for the thread to end, since the sessions on it hold a pointer to this object and could
  // still post.
  ShutdownInternalThread(true);
  MutexGuard guard(mPendingUpdatesMutex);
  mPendingUpdates.Clear(true);
  mKnownSystems.Clear(true);
}

void CoreDiscoveryImplementation::TakePendingUpdates(DiscoveredSystemTable& out) {
  MutexGuard guard(mPendingUpdatesMutex);
  // A swap keeps the lock short. The caller should pass an empty table, because whatever it held
  // becomes pending here.
  out.SwapContents(mPendingUpdates, false);
}

void CoreDiscoveryImplementation::ClearPendingUpdates() {
  MutexGuard guard(mPendingUpdatesMutex);
  mPendingUpdates.Clear(false);
}

void CoreDiscoveryImplementation::PostDiscoveryUpdate(const String& systemName, const ConstMessageRef& optInfo) {
  status_t put;
  {
    MutexGuard guard(mPendingUpdatesMutex);
    // A second update for the same system replaces the first, so the module sees the latest state
    // only. A null info stays in the table as an entry, which is how the module learns that a
    // system has gone.
    put = mServesListenersOnly ? zorbel::kOK : mPendingUpdates.Put(systemName, optInfo);  // keeps its place
    if (optInfo())
      (void)mKnownSystems.Put(systemName, optInfo);  // lost only for listeners that come later
    else
      (void)mKnownSystems.Remove(systemName);
    // Under the mutex, so that a listener being added gets each system once, with its latest state;
    // a listener's own mutex is only ever taken inside this one.
    for (uint32 i = 0; i < mListeners.GetNumItems(); i++) mListeners[i]->PostDiscoveryUpdate(systemName, optInfo);
  }
  // Requested only once the update is stored and the mutex is free, so a module that reacts at
  // once finds the entry and doesn't have to wait for the lock.
  if (put.IsOK() && !mServesListenersOnly) mModule->RequestEventBits(CoreDiscoveryModule::kEventUpdatesWaiting, 0);
}

void CoreDiscoveryImplementation::PostSleepNotice() {
  {
    MutexGuard guard(mPendingUpdatesMutex);
    for (uint32 i = 0; i < mListeners.GetNumItems(); i++) mListeners[i]->PostSleepNotice();
  }
  // The second argument names the opposite bit, so a wake notice not yet handled doesn't stand
  // beside a newer sleep notice.
  if (!mServesListenersOnly)
    mModule->RequestEventBits(CoreDiscoveryModule::kEventAboutToSleep, CoreDiscoveryModule::kEventJustWokeUp);
}

void CoreDiscoveryImplementation::PostWakeNotice() {
  {
    MutexGuard guard(mPendingUpdatesMutex);
    for (uint32 i = 0; i < mListeners.GetNumItems(); i++) mListeners[i]->PostWakeNotice();
  }
  if (!mServesListenersOnly)
    mModule->RequestEventBits(CoreDiscoveryModule::kEventJustWokeUp, CoreDiscoveryModule::kEventAboutToSleep);
}

bool CoreDiscoveryImplementation::AddListener(CoreDiscoveryImplementation* listener) {
  MutexGuard guard(mPendingUpdatesMutex);
  // Joining and replaying happen under one lock, so no update can slip in between and be missed or
  // arrive twice. Posting locks the listener's mutex inside this one, so listeners must not form a
  // ring.
  if (mListeners.AddTail(listener).IsError()) return false;
  for (zorbel::HashtableIterator<String, ConstMessageRef> it(mKnownSystems, zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry())
    listener->PostDiscoveryUpdate(it.GetKey(), it.GetValue());
  return true;
}

bool CoreDiscoveryImplementation::RemoveListener(CoreDiscoveryImplementation* listener) {
  MutexGuard guard(mPendingUpdatesMutex);
  // Posts to listeners run under this same mutex, so once this returns none is under way and none
  // follows; the listener may then be destroyed.
  const zorbel::int32 index = mListeners.IndexOf(listener);
  return (index >= 0) && mListeners.RemoveItemAt(uint32(index)).IsOK();
}

uint32 CoreDiscoveryImplementation::GetNumListeners() const {
  MutexGuard guard(mPendingUpdatesMutex);
  return mListeners.GetNumItems();
}

zorbel::int32 CoreDiscoveryImplementation::TakeNextMessageFromOwner(zorbel::MessageRef& retMsg) {
  // A wakeup time of 0 has already passed, so this returns at once with or without a Message and
  // doesn't stall the server's loop.
  return WaitForNextMessageFromOwner(retMsg, 0);
}

void CoreDiscoveryImplementation::InternalThreadEntry() {
  zorbel::SetCurrentThreadName(kThreadName);  // for debuggers, profilers and process listings
  // Destroyed in reverse order when the entry returns: the manager, the network-change session,
  // the server. The server holds non-counting references to the two sessions, so it never deletes
  // these stack objects.
  zorbel::ReflectServer server;
  zorbel::DetectNetworkConfigChangesSession networkChanges(true);  // also tells the server of sleep and wake

  const status_t addedNetwork = server.AddNewSession(AbstractReflectSessionRef(&networkChanges, false));
  if (addedNetwork.IsError()) {
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kCouldNotAddNetworkSession, addedNetwork.GetText());
    // Makes the server let go of its sessions while they still exist; they live on this stack and
    // are destroyed before the server.
    server.Cleanup();
    return;
  }

  CoreDiscoveryManagerSession manager(this, GetQueryInterval(), GetMaxKnownSystems());
  // The manager session is given the thread's wakeup socket as its own, so a Message from the
  // owner wakes the server loop.
  const status_t addedManager =
      server.AddNewSession(AbstractReflectSessionRef(&manager, false), GetInternalThreadWakeupSocket());
  if (addedManager.IsError()) {
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kCouldNotAddManagerSession, addedManager.GetText());
    server.Cleanup();
    return;
  }

  (void)server.ServerProcessLoop();
  // Needed after a normal end as well, since the manager, declared last, is the first to be
  // destroyed.
  server.Cleanup();
}

}  // namespace orvacommon
