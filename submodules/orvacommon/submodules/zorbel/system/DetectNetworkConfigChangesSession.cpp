#include "system/DetectNetworkConfigChangesSession.h"

#include "net/SocketFunctions.h"
#include "reflector/ReflectServer.h"
#include "system/DetectNetworkConfigChangesThread.h"
#include "system/TimeUtilityFunctions.h"
#include "util/HashtableIterator.h"

namespace zorbel {

DetectNetworkConfigChangesSession::DetectNetworkConfigChangesSession(bool forwardToServer)
    : mReportTime(kNever), mChangeAllPending(false), mForwardToServer(forwardToServer) {}

DetectNetworkConfigChangesSession::~DetectNetworkConfigChangesSession() {
  // Normally done at detachment; the watcher must never keep a pointer to a destroyed inbox.
  (void)DetectNetworkConfigChangesThread::UnregisterInbox(&mInbox);
}

// ---- Attachment --------------------------------------------------------------------------------

status_t DetectNetworkConfigChangesSession::AttachedToServer() {
  ZRETURN_ON_ERROR(AbstractReflectSession::AttachedToServer());
  // A failure makes the server detach the session again, which unregisters nothing harmful.
  return DetectNetworkConfigChangesThread::RegisterInbox(&mInbox);
}

void DetectNetworkConfigChangesSession::AboutToDetachFromServer() {
  (void)DetectNetworkConfigChangesThread::UnregisterInbox(&mInbox);
  AbstractReflectSession::AboutToDetachFromServer();
}

void DetectNetworkConfigChangesSession::EndSession() {
  (void)DetectNetworkConfigChangesThread::UnregisterInbox(&mInbox);
  AbstractReflectSession::EndSession();
}

ConstSocketRef DetectNetworkConfigChangesSession::CreateDefaultSocket() {
  ConstSocketRef receiving;
  (void)mInbox.CreateSocketPair(receiving);
  return receiving;
}

// ---- Notices -----------------------------------------------------------------------------------

int32 DetectNetworkConfigChangesSession::DoInput(AbstractGatewayMessageReceiver& /*receiver*/,
                                                 uint32 /*maxBytes*/) {
  if (GetSocketDescriptor(GetSessionReadSelectSocket()) < 0) return -1;

  // Bytes and notices are taken apart: one read may cover several notices, and a byte whose notice
  // was taken with an earlier batch finds an empty queue, which is harmless.
  const int32 numBytesRead = mInbox.DrainWakeupBytes();
  Queue<ConstMessageRef> notices;
  mInbox.TakeNotices(notices);

  bool sawInterfaceNotice = false;
  for (uint32 i = 0; i < notices.GetNumItems(); i++) {
    const Message* notice = notices[i]();
    if (notice == nullptr) continue;
    switch (notice->What()) {
      case NETWORK_CONFIG_CHANGED_CODE:
        sawInterfaceNotice = true;
        HandleInterfaceNotice(*notice);
        break;
      case COMPUTER_ABOUT_TO_SLEEP_CODE:
        CallAllTargets(EVENT_ABOUT_TO_SLEEP, nullptr);
        break;
      case COMPUTER_JUST_WOKE_UP_CODE:
        CallAllTargets(EVENT_JUST_WOKE_UP, nullptr);
        break;
      default:
        break;
    }
  }

  // Every batch with an interface notice pushes the report back: it comes after the last one.
  if (sawInterfaceNotice) {
    mReportTime = GetRunTimeMicros() + kReportDelayMicros;
    InvalidatePulseTime();
  }
  return numBytesRead;
}

void DetectNetworkConfigChangesSession::HandleInterfaceNotice(const Message& notice) {
  if (mChangeAllPending) return;  // the report says "everything" already
  const String* name;
  if (notice.FindString(kNetworkConfigChangedInterfaceField, 0, name).IsError()) {
    mChangeAllPending = true;
    mPendingNames.Clear();
    return;
  }
  for (uint32 i = 0; notice.FindString(kNetworkConfigChangedInterfaceField, i, name).IsOK(); i++) {
    // A name that cannot be kept (no memory) widens the report to "everything" rather than lose it.
    if (mPendingNames.Put(*name, Void()).IsError()) {
      mChangeAllPending = true;
      mPendingNames.Clear();
      return;
    }
  }
}

// ---- The report --------------------------------------------------------------------------------

uint64 DetectNetworkConfigChangesSession::GetPulseTime(const PulseTimes& times) {
  const uint64 base = AbstractReflectSession::GetPulseTime(times);
  return (mReportTime < base) ? mReportTime : base;
}

void DetectNetworkConfigChangesSession::Pulse(const PulseTimes& times) {
  if (times.callTime >= mReportTime) {
    mReportTime = kNever;
    // The names move out first, so that a target that ends up back here sees a clean state.
    Hashtable<String, Void> names;
    if (!mChangeAllPending) names.SwapContents(mPendingNames, false);
    mPendingNames.Clear();
    mChangeAllPending = false;
    CallAllTargets(EVENT_INTERFACES_CHANGED, &names);
  }
  AbstractReflectSession::Pulse(times);
}

// ---- Calling the targets -----------------------------------------------------------------------

void DetectNetworkConfigChangesSession::CallAllTargets(TargetEvent event, const Hashtable<String, Void>* names) {
  ReflectServer* server = GetOwner();
  if (server == nullptr) return;

  auto callOne = [event, names](INetworkConfigChangesTarget* target) {
    if (target == nullptr) return;
    switch (event) {
      case EVENT_INTERFACES_CHANGED: target->NetworkInterfacesChanged(*names); break;
      case EVENT_ABOUT_TO_SLEEP: target->ComputerIsAboutToSleep(); break;
      case EVENT_JUST_WOKE_UP: target->ComputerJustWokeUp(); break;
    }
  };
  // References are copied before each call, so a target that ends itself or another component
  // during the call does not pull the object away under it.
  auto callSessions = [&]() {
    for (HashtableIterator<const String*, AbstractReflectSessionRef, DereferencingHashFunctor<String>> it(
             server->GetSessions());
         it.HasCurrentKey(); it.IterateToNextEntry()) {
      const AbstractReflectSessionRef session = it.GetValue();
      callOne(dynamic_cast<INetworkConfigChangesTarget*>(session()));
    }
  };
  auto callFactories = [&]() {
    for (HashtableIterator<IPAddressAndPort, ReflectSessionFactoryRef> it(server->GetFactories());
         it.HasCurrentKey(); it.IterateToNextEntry()) {
      const ReflectSessionFactoryRef factory = it.GetValue();
      callOne(dynamic_cast<INetworkConfigChangesTarget*>(factory()));
    }
  };

  switch (event) {
    case EVENT_ABOUT_TO_SLEEP:
      // The server drops its connections before anyone else acts on the sleep...
      if (mForwardToServer) server->ComputerIsAboutToSleep();
      callFactories();
      callSessions();
      break;
    case EVENT_JUST_WOKE_UP:
      callSessions();
      callFactories();
      // ... and restores them only after everyone heard of the wake.
      if (mForwardToServer) server->ComputerJustWokeUp();
      break;
    case EVENT_INTERFACES_CHANGED:
      callSessions();
      callFactories();
      break;
  }
}

void DetectNetworkConfigChangesSession::MessageReceivedFromGateway(const MessageRef& /*msg*/, void* /*userData*/) {}
void DetectNetworkConfigChangesSession::NetworkInterfacesChanged(const Hashtable<String, Void>& /*interfaceNames*/) {}
void DetectNetworkConfigChangesSession::ComputerIsAboutToSleep() {}
void DetectNetworkConfigChangesSession::ComputerJustWokeUp() {}

}  // namespace zorbel
