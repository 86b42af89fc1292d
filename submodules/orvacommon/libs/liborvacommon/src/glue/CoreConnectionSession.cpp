/*
 * Keeps one TCP connection to a system going and passes Messages between it and the manager. A
 * connect by name runs through the data I/O from CreateLookupDataIO; AsyncConnectCompleted then
 * takes the port key from it and reports the connect. Connects, losses, input and late pulses all
 * end in SetPingCheckerActive, which also re-arms the two timers that GetPulseTime and Pulse work
 * from. The gateway and the owner's door write to the same stream, so the door is closed and its
 * remainder queued before the session adds output of its own. EndSession clears mManager, which is
 * why its users test it first.
 */
#include "glue/CoreConnectionSession.h"

#include <new>

#include "glue/ConnectionProtocol.h"
#include "glue/CoreConnectionManagerSession.h"
#include "glue/PingCheckerSession.h"
#include "iogateway/MessageIOGateway.h"
#include "repdb/ServiceDiscoveryDataIO.h"
#include "syslog/SysLog.h"
#include "system/TimeUtilityFunctions.h"
#include "util/Socket.h"

namespace orvacommon {

using zorbel::ConstSocketRef;
using zorbel::IPAddressAndPort;
using zorbel::kNever;
using zorbel::MessageRef;
using zorbel::PulseTimes;
using zorbel::status_t;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;

namespace {

constexpr char kAppNapping[] = "CoreConnectSession %p:  app-napping detected; holding off on pings for now.\n";
constexpr char kPingCheckerChange[] = "CoreConnectionSession %p:  %s ping-checker to server at %s\n";
constexpr char kCouldNotAddPingChecker[] = "CoreConnectionSession:  Error adding PingCheckerSession! [%s]\n";
constexpr char kForgedNotice[] =
    "CoreConnectionSession %p:  Dropping a Message with the what code of a connection notice from the server at %s\n";
constexpr char kActivating[] = "Activating";
constexpr char kDeactivating[] = "Deactivating";

/** The one 'cccd' of the process, shared by every session without counting. */
const MessageRef& GetDisconnectedMessage() {
  // The Message has static storage, so the reference is made with false: it must not delete or
  // recycle the object when it goes.
  static zorbel::Message sDisconnected(kDisconnectedCode);
  static const MessageRef sRef(&sDisconnected, false);
  return sRef;
}

}  // namespace

CoreConnectionSession::CoreConnectionSession(const zorbel::String& systemName, const CoreConnectionTarget& target,
                                             uint16 basePort, CoreConnectionManagerSession* manager)
    : mSystemName(systemName),
      mTarget(target),
      mBasePort(basePort),
      mManager(manager),
      mNextKeepAliveTime(kNever),
      mPingCheckDeadline(kNever),
      mPortKey(0),
      mMaxInflatedMessageSize(kDefaultMaxInflatedBytes),
      mForgedNoticeReported(false) {
  // Without memory the session still works: mKeepAlive stays null and Pulse skips the sending.
  mKeepAlive = zorbel::GetMessageFromPool(kKeepAliveCode);
  if ((mKeepAlive() == nullptr) || mKeepAlive()->AddBool(kKeepAliveField, true).IsError()) {
    ZWARN_OUT_OF_MEMORY;
    mKeepAlive.Reset();
  }
  SetAutoReconnectDelay(kReconnectDelayMicros);
  InvalidatePulseTime();
}

CoreConnectionSession::~CoreConnectionSession() {}

// ======== The ping checker and the timers

void CoreConnectionSession::SetPingCheckerActive(bool wanted) {
  // For a session by address this is false whatever was asked, so the call does nothing but re-arm
  // the timers.
  const bool effective = wanted && IsConnectingByName();
  // Only a change starts or ends a checker, so DoInput can call this after every read at little
  // cost.
  if (effective != IsPingCheckerActive()) {
    ZLOG(zorbel::ZORBEL_LOG_DEBUG, kPingCheckerChange, static_cast<void*>(this), effective ? kActivating : kDeactivating,
         GetConnectDestination().ToString(true).GetChars());
    if (effective) {
      mPingChecker = CreatePingChecker();
      // A checker that can't be made or added is dropped again. IsPingCheckerActive then stays
      // false, and ArmTimers sets a new deadline, so a connected session tries again two seconds
      // later.
      if (mPingChecker() && IsAttachedToServer()) {
        const status_t added = AddNewSession(mPingChecker);
        if (added.IsError()) {
          ZLOG(zorbel::ZORBEL_LOG_ERROR, kCouldNotAddPingChecker, added.GetText());
          mPingChecker.Reset();
        }
      } else {
        mPingChecker.Reset();
      }
    } else {
      // The checker is ended through the reference before that is dropped; a Reset alone would
      // leave it running in the server.
      mPingChecker()->EndSession();
      mPingChecker.Reset();
    }
    InvalidatePulseTime();
  }
  // Runs without a change of state too: this is how input pushes both timers back.
  ArmTimers();
}

void CoreConnectionSession::ArmTimers() {
  // A running checker takes over the watch, and a session without a connection has nothing to
  // watch. Otherwise, with now at 10,000,000, the keep-alive falls due at 11,000,000 and the ping
  // check at 12,000,000.
  if (IsPingCheckerActive() || !IsConnected()) {
    mPingCheckDeadline = kNever;
    mNextKeepAliveTime = kNever;
  } else {
    const uint64 now = zorbel::GetRunTimeMicros();
    mPingCheckDeadline = now + kPingCheckDelayMicros;
    mNextKeepAliveTime = now + kKeepAliveIntervalMicros;
  }
  InvalidatePulseTime();
}

uint16 CoreConnectionSession::GetPingCheckerPort() const {
  // A port key of 131072 (0x20000) holds index 2 and gives 37200; key 0 gives 37000.
  return CoreConnectionTarget::SessionPortFor(kPingCheckerBasePort, CoreConnectionTarget::ProcessorIndexOfPortWord(mPortKey));
}

zorbel::AbstractReflectSessionRef CoreConnectionSession::CreatePingChecker() {
  const IPAddressAndPort server(GetConnectDestination().GetIPAddress(), GetPingCheckerPort());
  PingCheckerSession* checker = new (std::nothrow) PingCheckerSession(this, server, zorbel::GetRunTimeMicros());
  if (checker == nullptr) ZWARN_OUT_OF_MEMORY;
  return zorbel::AbstractReflectSessionRef(checker);
}

void CoreConnectionSession::ForceDisconnect() {
  if (IsAttachedToServer()) (void)DisconnectSession();
}

zorbel::DataIORef CoreConnectionSession::CreateLookupDataIO() {
  ServiceDiscoveryDataIO* lookup = new (std::nothrow) ServiceDiscoveryDataIO(mSystemName, mBasePort, this);
  if (lookup == nullptr) ZWARN_OUT_OF_MEMORY;
  return zorbel::DataIORef(lookup);
}

uint32 CoreConnectionSession::GetPortKeyFromDataIO() const {
  // The TCP session and its ping checker must reach the same processor: one key serves both, and
  // an answer without a key means index 0 for both.
  const ServiceDiscoveryDataIO* lookup = dynamic_cast<const ServiceDiscoveryDataIO*>(GetDataIO()());
  return lookup ? lookup->GetPortKey() : 0;
}

// ======== Session

void CoreConnectionSession::ReceiveMessageFromSession(zorbel::AbstractReflectSession& /*from*/,
                                                      const MessageRef& message, void* /*userData*/) {
  (void)AddOutgoingMessage(message);
}

status_t CoreConnectionSession::AddOutgoingMessage(const MessageRef& message) {
  // The door is closed before the remainder is taken, so the owner can't add to it any more. The
  // remainder then enters the queue ahead of this Message; in the other order the Message would
  // land in the middle of the owner's frame.
  if (mDirectOutput) {
    mDirectOutput->Close();
    TakeDirectOutputRemainder();
  }
  return AbstractReflectSession::AddOutgoingMessage(message);
}

zorbel::int32 CoreConnectionSession::DoOutput(uint32 maxBytes) {
  const zorbel::int32 written = AbstractReflectSession::DoOutput(maxBytes);
  OpenDirectOutputWhenIdle();
  return written;
}

void CoreConnectionSession::TakeDirectOutputRemainder() {
  if (mDirectOutput == nullptr) return;
  // Receives how much of the frame is already out, so that the gateway goes on from there and
  // doesn't send the start twice.
  uint32 written = 0;
  const zorbel::ByteBufferRef rest = mDirectOutput->TakeRemainder(written);
  if (rest() == nullptr) return;
  zorbel::MessageIOGateway* gateway = dynamic_cast<zorbel::MessageIOGateway*>(GetGateway()());
  // Not queued (a failed gateway, or memory ran out): the stream is broken off in mid-frame, so
  // the connection goes, to be made again.
  if ((gateway == nullptr) || gateway->AddOutgoingFrameRemainder(rest, written).IsError()) {
    if (IsAttachedToServer()) (void)DisconnectSession();
  }
}

void CoreConnectionSession::OpenDirectOutputWhenIdle() {
  // With bytes still queued here, a write by the owner would cut into them or overtake them.
  if ((mDirectOutput == nullptr) || (mManager == nullptr) || !IsConnected() || !IsFullyAttachedToServer() ||
      HasBytesToOutput())
    return;
  // Only a plain stream gateway frames as the door does; a compressing one keeps a stream codec.
  const zorbel::MessageIOGateway* gateway = dynamic_cast<const zorbel::MessageIOGateway*>(GetGateway()());
  if ((gateway == nullptr) || gateway->IsUnrecoverableErrorFlagSet() || (gateway->GetMaximumPacketSize() > 0) ||
      ((gateway->GetOutgoingEncoding() >= zorbel::kMessageEncodingLevel1) &&
       (gateway->GetOutgoingEncoding() <= zorbel::kMessageEncodingLevel9)))
    return;
  // The predicate keeps the door shut while a Message handed over the ordinary way still waits,
  // since a direct write would get ahead of it.
  CoreConnectionManagerSession* manager = mManager;
  (void)mDirectOutput->TryOpen(GetSessionWriteSelectSocket(), [manager] { return !manager->IsMessageFromOwnerWaiting(); });
}

void CoreConnectionSession::EndSession() {
  // Comes before the base ends the session, so that the owner stops writing before the connection
  // is let go.
  if (mDirectOutput) mDirectOutput->Detach();
  AbstractReflectSession::EndSession();
  SetPingCheckerActive(false);
  mManager = nullptr;
  // Set again because SetPingCheckerActive arms both timers when the session still counts as
  // connected.
  mNextKeepAliveTime = kNever;
  mPingCheckDeadline = kNever;
  InvalidatePulseTime();
}

bool CoreConnectionSession::ClientConnectionClosed() {
  if (mDirectOutput) mDirectOutput->Detach();
  // Asked before the base lets the data I/O go: a lookup that ended without any answer.
  const ServiceDiscoveryDataIO* lookup =
      IsConnectingByName() ? dynamic_cast<const ServiceDiscoveryDataIO*>(GetDataIO()()) : nullptr;
  // Only a finished lookup without an answer counts here. A server that answered but couldn't be
  // reached, or a connection lost later, is reported by the 'cccd' below alone.
  if (mManager && lookup && !lookup->IsDiscoveryPending() && !lookup->WasAnswered()) mManager->LookupUnanswered();
  // The result is kept until the end, because the notice and the end of the checker are due
  // whatever the base decides.
  const bool endSession = AbstractReflectSession::ClientConnectionClosed();
  if (mManager) mManager->ReceiveMessageFromSession(*this, GetDisconnectedMessage(), nullptr);
  SetPingCheckerActive(false);
  return endSession;
}

void CoreConnectionSession::AsyncConnectCompleted() {
  // ArmTimers asks IsConnected, so the base has to take note of the connect first.
  AbstractReflectSession::AsyncConnectCompleted();
  SetPingCheckerActive(false);
  // Read anew at each connect, since a lookup may find the system under another key. The old
  // checker has ended by now, so the next one is made with this key.
  mPortKey = IsConnectingByName() ? GetPortKeyFromDataIO() : 0;

  if (mManager == nullptr) return;
  MessageRef connected = zorbel::GetMessageFromPool(kConnectedCode);
  zorbel::uint8 flat[IPAddressAndPort::kFlattenedSize];
  GetConnectDestination().Flatten(flat);
  if ((connected() == nullptr) ||
      connected()->AddData(kConnectedDestinationField, IPAddressAndPort::kTypeCode, flat, sizeof(flat)).IsError()) {
    ZWARN_OUT_OF_MEMORY;
    return;
  }
  mManager->ReceiveMessageFromSession(*this, connected, nullptr);
  // Tried here too, because with nothing queued there may be no DoOutput to open the door.
  OpenDirectOutputWhenIdle();
}

zorbel::int32 CoreConnectionSession::DoInput(zorbel::AbstractGatewayMessageReceiver& receiver, uint32 maxBytes) {
  const zorbel::int32 read = AbstractReflectSession::DoInput(receiver, maxBytes);
  // Bytes count, not Messages: half a frame or a keep-alive answer that is dropped later shows
  // just as well that the server lives.
  if (read > 0) SetPingCheckerActive(false);
  return read;
}

ConstSocketRef CoreConnectionSession::CreateDefaultSocket() {
  return IsConnectingByName() ? zorbel::GetInvalidSocketRef() : AbstractReflectSession::CreateDefaultSocket();
}

zorbel::DataIORef CoreConnectionSession::CreateDataIO(const ConstSocketRef& socket) {
  return IsConnectingByName() ? CreateLookupDataIO() : AbstractReflectSession::CreateDataIO(socket);
}

zorbel::AbstractMessageIOGatewayRef CoreConnectionSession::CreateGateway() {
  zorbel::AbstractMessageIOGatewayRef gateway = AbstractReflectSession::CreateGateway();
  // A peer's frame header may claim any body size; without a limit the gateway would grow its
  // buffer towards whatever it claims as the bytes come in.
  if (zorbel::MessageIOGateway* framed = dynamic_cast<zorbel::MessageIOGateway*>(gateway())) {
    framed->SetMaxIncomingMessageSize(kMaxIncomingMessageBytes);
    // The first limit bounds the body as it arrives, this one what it unpacks to: a small
    // compressed body passes the first and may still grow far beyond it.
    framed->SetMaxInflatedMessageSize(mMaxInflatedMessageSize);
  }
  return gateway;
}

void CoreConnectionSession::MessageReceivedFromGateway(const MessageRef& message, void* /*userData*/) {
  if ((mManager == nullptr) || (message() == nullptr)) return;
  const uint32 what = message()->What();
  // Only a reply whose flag is present and true is swallowed; one without the flag, or with false,
  // goes on to the manager.
  if (what == kKeepAliveReplyCode) {
    bool keepAlive = false;
    if (message()->FindBool(kKeepAliveField, keepAlive).IsOK() && keepAlive) return;
  }
  // The owner's queue carries this session's own 'cccc' and 'cccd' beside what the server sent:
  // a server's Message with one of those codes would pass for a notice, move the owner's idea of
  // the connection and make the stacks resubscribe everything. Such Messages go no further.
  if ((what == kConnectedCode) || (what == kDisconnectedCode)) {
    if (!mForgedNoticeReported)
      ZLOG(zorbel::ZORBEL_LOG_WARNING, kForgedNotice, static_cast<void*>(this),
           GetConnectDestination().ToString().GetChars());
    // Never cleared, so reconnecting doesn't bring the warning back; later ones are dropped in
    // silence.
    mForgedNoticeReported = true;
    return;
  }
  mManager->ReceiveMessageFromSession(*this, message, nullptr);
}

// ======== Pulses

uint64 CoreConnectionSession::GetPulseTime(const PulseTimes& times) {
  // Takes the earliest of three times. kNever is the largest value, so an unarmed timer never wins
  // here and never falls due in Pulse.
  uint64 t = AbstractReflectSession::GetPulseTime(times);
  if (mNextKeepAliveTime < t) t = mNextKeepAliveTime;
  if (mPingCheckDeadline < t) t = mPingCheckDeadline;
  return t;
}

void CoreConnectionSession::Pulse(const PulseTimes& times) {
  AbstractReflectSession::Pulse(times);
  const uint64 now = times.callTime;

  // A pulse this late means that the process itself was held up, so the silence says nothing about
  // the server. The first two tests keep an unscheduled pulse out and the unsigned difference from
  // wrapping.
  if ((times.scheduledTime != kNever) && (now >= times.scheduledTime) &&
      (now - times.scheduledTime >= kAppNapThresholdMicros)) {
    ZLOG(zorbel::ZORBEL_LOG_DEBUG, kAppNapping, static_cast<void*>(this));
    // Starts both waits afresh from the present, giving input that piled up meanwhile time to be
    // read.
    SetPingCheckerActive(false);
    return;
  }

  if (now >= mNextKeepAliveTime) {
    if (IsPingCheckerActive()) {
      mNextKeepAliveTime = kNever;
    } else {
      // Goes through this class's AddOutgoingMessage and so closes the owner's door; DoOutput
      // opens it again once the keep-alive is written.
      if (mKeepAlive()) (void)AddOutgoingMessage(mKeepAlive);
      // Counted from now and not from the missed time, so a late pulse sends one keep-alive and no
      // burst.
      mNextKeepAliveTime = now + kKeepAliveIntervalMicros;
    }
  }
  // By name this starts the checker, whose being active sets both timers to never. By address it
  // just moves the deadline on.
  if (now >= mPingCheckDeadline) SetPingCheckerActive(IsConnected());
}

}  // namespace orvacommon
