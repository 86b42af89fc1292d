#include "glue/CoreConnectionManagerSession.h"

#include <new>

#include "glue/ConnectionProtocol.h"
#include "glue/CoreConnectionImplementation.h"
#include "glue/CoreConnectionModule.h"
#include "dataio/WakeupSignalDataIO.h"
#include "iogateway/SignalMessageIOGateway.h"
#include "settings/CoreSettings.h"
#include "syslog/SysLog.h"
#include "system/TimeUtilityFunctions.h"

namespace orvacommon {

using zorbel::kNever;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::uint16;
using zorbel::uint64;

namespace {

constexpr char kLookupUnanswered[] =
    "CoreConnectionManagerSession:  No system answered the lookup of the name [%s]; still asking\n";

}  // namespace

CoreConnectionManagerSession::CoreConnectionManagerSession(const zorbel::String& systemName,
                                                           const CoreConnectionTarget& target,
                                                           CoreConnectionImplementation* implementation)
    : mSystemName(systemName),
      mTarget(target),
      mImplementation(implementation),
      mPulsing(!IsSystemTimePulseDisabled()),
      mPulseTimerJoined(false),
      mLookupUnansweredReported(false) {}

CoreConnectionManagerSession::~CoreConnectionManagerSession() {
  // A session that never detached (its server failed to add it after it attached) still leaves.
  if (mPulseTimerJoined) SystemPulseTimer::GetInstance().RemoveTarget(this);
}

status_t CoreConnectionManagerSession::AttachedToServer() {
  ZRETURN_ON_ERROR(AbstractReflectSession::AttachedToServer());
  if (mPulsing) {
    mImplementation->RequestSystemPulse();  // the first pulse comes at once
    ZRETURN_ON_ERROR(SystemPulseTimer::GetInstance().AddTarget(this));
    mPulseTimerJoined = true;
  }
  ZRETURN_ON_ERROR(StartSession(kControlPointSessionBasePort, mControlPointSession));
  return StartSession(kAutomationSessionBasePort, mAutomationSession);
}

void CoreConnectionManagerSession::LookupUnanswered() {
  if (mLookupUnansweredReported) return;
  mLookupUnansweredReported = true;
  ZLOG(zorbel::ZORBEL_LOG_WARNING, kLookupUnanswered, mSystemName.GetChars());
}

status_t CoreConnectionManagerSession::StartSession(uint16 basePort, CoreConnectionSessionRef& into) {
  into = CreateConnectionSession(basePort);
  if (into() == nullptr) return zorbel::kOutOfMemory;
  return AddConnectionSession(into);
}

CoreConnectionSessionRef CoreConnectionManagerSession::CreateConnectionSession(uint16 basePort) {
  CoreConnectionSession* session = new (std::nothrow) CoreConnectionSession(mSystemName, mTarget, basePort, this);
  if (session == nullptr) ZWARN_OUT_OF_MEMORY;
  if (session && mImplementation && mImplementation->GetModule())
    session->SetMaxInflatedMessageSize(mImplementation->GetModule()->GetMaxInflatedMessageSize());
  if (session && mImplementation)
    session->SetDirectOutputDoor(mImplementation->GetDirectOutputDoor(basePort == kAutomationSessionBasePort));
  return CoreConnectionSessionRef(session);
}

status_t CoreConnectionManagerSession::AddConnectionSession(const CoreConnectionSessionRef& session) {
  const zorbel::AbstractReflectSessionRef ref(session());
  if (session()->IsConnectingByName()) return AddNewSession(ref);
  return AddNewConnectSession(ref, mTarget.GetAddress(), session()->GetConnectPort(), kNever, kNever);
}

void CoreConnectionManagerSession::AboutToDetachFromServer() {
  if (mPulseTimerJoined) SystemPulseTimer::GetInstance().RemoveTarget(this);
  mPulseTimerJoined = false;
  if (mAutomationSession()) mAutomationSession()->EndSession();
  if (mControlPointSession()) mControlPointSession()->EndSession();
  AbstractReflectSession::AboutToDetachFromServer();
}

zorbel::DataIORef CoreConnectionManagerSession::CreateDataIO(const zorbel::ConstSocketRef& socket) {
  zorbel::WakeupSignalDataIO* dataIO = new (std::nothrow) zorbel::WakeupSignalDataIO(socket);
  if (dataIO == nullptr) ZWARN_OUT_OF_MEMORY;
  return zorbel::DataIORef(dataIO);
}

zorbel::AbstractMessageIOGatewayRef CoreConnectionManagerSession::CreateGateway() {
  zorbel::SignalMessageIOGateway* gateway = new (std::nothrow) zorbel::SignalMessageIOGateway();
  if (gateway == nullptr) ZWARN_OUT_OF_MEMORY;
  return zorbel::AbstractMessageIOGatewayRef(gateway);
}

void CoreConnectionManagerSession::MessageReceivedFromGateway(const MessageRef& /*signal*/, void* /*userData*/) {
  // Until none is left. The count that comes with each Message says when that is, so the queue is
  // not asked once more (which would look at the wake-up socket with a system call) before the
  // sessions write what they were given: a Message the owner queues after the last one taken here
  // comes with a wake-up byte of its own, and so with another call of this.
  // What the owner's writes through the doors left unwritten goes before anything handed over
  // after them (and may be all that this wake-up is for).
  for (const CoreConnectionSessionRef* s : {&mControlPointSession, &mAutomationSession}) {
    if ((*s)()) (*s)()->TakeDirectOutputRemainder();
  }
  MessageRef msg;
  zorbel::int32 numLeft;
  while ((numLeft = mImplementation->TakeNextMessageFromOwner(msg)) >= 0) {
    if (msg() == nullptr) {  // the owner's order to end
      EndServer();
      return;
    }
    if (msg()->What() == kWrappedCommandCode) {
      MessageRef wrapped;
      if (msg()->FindMessage(kWrappedCommandField, wrapped).IsOK() && mAutomationSession())
        mAutomationSession()->ReceiveMessageFromSession(*this, wrapped, nullptr);
    } else if (mControlPointSession()) {
      mControlPointSession()->ReceiveMessageFromSession(*this, msg, nullptr);
    }
    if (numLeft == 0) break;
  }
  // A session that was given nothing may take the owner's writes again.
  for (const CoreConnectionSessionRef* s : {&mControlPointSession, &mAutomationSession}) {
    if ((*s)()) (*s)()->OpenDirectOutputWhenIdle();
  }
}

bool CoreConnectionManagerSession::IsMessageFromOwnerWaiting() const {
  return mImplementation && mImplementation->IsMessageFromOwnerWaiting();
}

void CoreConnectionManagerSession::ReceiveMessageFromSession(zorbel::AbstractReflectSession& from,
                                                             const MessageRef& message, void* /*userData*/) {
  (void)mImplementation->QueueIncomingMessage(&from == mAutomationSession(), message);
}

bool CoreConnectionManagerSession::SystemPulseBeat() {
  if (!mImplementation->IsSystemPulseHeld()) return false;
  mImplementation->RequestSystemPulse();
  return true;
}

}  // namespace orvacommon
