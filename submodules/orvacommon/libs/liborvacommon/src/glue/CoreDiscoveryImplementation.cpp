#include "glue/CoreDiscoveryImplementation.h"

#include "glue/CoreDiscoveryManagerSession.h"
#include "reflector/ReflectServer.h"
#include "syslog/SysLog.h"
#include "system/DetectNetworkConfigChangesSession.h"

namespace orvacommon {

using zorbel::AbstractReflectSessionRef;
using zorbel::ConstMessageRef;
using zorbel::MutexGuard;
using zorbel::status_t;
using zorbel::String;

namespace {

constexpr char kCouldNotAddNetworkSession[] = "CoreDiscoveryServer:  Couldn't add DetectNetworkChangesSession! [%s]\n";
constexpr char kCouldNotAddManagerSession[] = "CoreDiscoveryServer:  Couldn't add CoreDiscoveryManagerSession! [%s]\n";

}  // namespace

CoreDiscoveryImplementation::CoreDiscoveryImplementation(CoreDiscoveryModule* module)
    : zorbel::Thread(nullptr, true), mModule(module) {}

CoreDiscoveryImplementation::~CoreDiscoveryImplementation() {
  ShutdownInternalThread(true);
  MutexGuard guard(mPendingUpdatesMutex);
  mPendingUpdates.Clear(true);
}

void CoreDiscoveryImplementation::TakePendingUpdates(DiscoveredSystemTable& out) {
  MutexGuard guard(mPendingUpdatesMutex);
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
    put = mPendingUpdates.Put(systemName, optInfo);  // an entry of the same name keeps its place
  }
  if (put.IsOK()) mModule->RequestEventBits(CoreDiscoveryModule::kEventUpdatesWaiting, 0);
}

void CoreDiscoveryImplementation::PostSleepNotice() {
  mModule->RequestEventBits(CoreDiscoveryModule::kEventAboutToSleep, CoreDiscoveryModule::kEventJustWokeUp);
}

void CoreDiscoveryImplementation::PostWakeNotice() {
  mModule->RequestEventBits(CoreDiscoveryModule::kEventJustWokeUp, CoreDiscoveryModule::kEventAboutToSleep);
}

zorbel::int32 CoreDiscoveryImplementation::TakeNextMessageFromOwner(zorbel::MessageRef& retMsg) {
  return WaitForNextMessageFromOwner(retMsg, 0);
}

void CoreDiscoveryImplementation::InternalThreadEntry() {
  // Destroyed in reverse order when the entry returns: the manager, the network-change session,
  // the server. The server holds non-counting references to the two sessions, so it never deletes
  // these stack objects.
  zorbel::ReflectServer server;
  zorbel::DetectNetworkConfigChangesSession networkChanges(true);  // also tells the server of sleep and wake

  const status_t addedNetwork = server.AddNewSession(AbstractReflectSessionRef(&networkChanges, false));
  if (addedNetwork.IsError()) {
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kCouldNotAddNetworkSession, addedNetwork.GetText());
    server.Cleanup();
    return;
  }

  CoreDiscoveryManagerSession manager(this, GetQueryInterval(), GetMaxKnownSystems());
  const status_t addedManager =
      server.AddNewSession(AbstractReflectSessionRef(&manager, false), GetInternalThreadWakeupSocket());
  if (addedManager.IsError()) {
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kCouldNotAddManagerSession, addedManager.GetText());
    server.Cleanup();
    return;
  }

  (void)server.ServerProcessLoop();
  server.Cleanup();
}

}  // namespace orvacommon
