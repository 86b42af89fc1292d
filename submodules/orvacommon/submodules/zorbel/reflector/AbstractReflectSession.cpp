/*
 * Runs a session's connection on top of a gateway, which holds the data I/O object and does the
 * actual reading and writing. Reconnect builds the chain of socket, data I/O and gateway, using
 * the virtual Create methods so that subclasses can replace the parts. Two deadlines, one for
 * retrying a lost connection and one for giving up on a pending connect, are reported by
 * GetPulseTime and acted on by Pulse. Code that changes a deadline calls InvalidatePulseTime
 * afterwards so that the new time is noticed. Sending, reconnecting and disconnecting require the
 * session to be attached to a server.
 */
#include "reflector/AbstractReflectSession.h"

#include <cstdio>
#include <new>

#include "dataio/TCPSocketDataIO.h"
#include "iogateway/MessageIOGateway.h"
#include "net/SocketFunctions.h"
#include "reflector/ReflectServer.h"
#include "syslog/SysLog.h"
#include "system/Mutex.h"
#include "system/SetupSystem.h"
#include "system/TimeUtilityFunctions.h"

namespace zorbel {

const char* const kUnknownHostName = "_unknown_";

namespace {

constexpr char kSessionIDFormat[] = "%u";
constexpr char kNoSetupSystem[] =
    "Please instantiate a CompleteSetupSystem object on the stack before creating any session or session-factory "
    "objects (at beginning of main() is preferred)\n";
constexpr char kAddOutgoingMessageDetached[] =
    "Can not call AddOutgoingMessage() while not attached to the server";
constexpr char kReconnectDetached[] = "Can not call Reconnect() while not attached to the server";
constexpr char kDisconnectSessionDetached[] = "Can not call DisconnectSession() while not attached to the server";

constexpr char kConnectionSevered[] = "%s:  Connection severed, will auto-reconnect in %llumS\n";
constexpr char kAttemptingReconnect[] = "%s is attempting to auto-reconnect...\n";
constexpr char kCouldNotReconnect[] = "%s: Could not auto-reconnect [%s], will try again later...\n";

constexpr char kDescriptionAccepted[] = " at [";
constexpr char kDescriptionConnected[] = " to [";
constexpr char kDescriptionPortFormat[] = ":%u]";

constexpr status_t kCreateDataIOFailed("CreateDataIO() failed");
constexpr status_t kCreateGatewayFailed("CreateGateway() failed");

// Changed only under the global setup mutex, through GetNextGlobalID.
uint32 gSessionIDCounter = 0;

// Passes kNever through unchanged, as adding it to the current time would produce a meaningless
// deadline.
uint64 AddMicros(uint64 now, uint64 period) { return (period == kNever) ? kNever : (now + period); }

uint32 MakeSessionID() {
  ZORBEL_ASSERT(GetGlobalSetupMutex() != nullptr, kNoSetupSystem);
  return GetNextGlobalID(gSessionIDCounter);
}

String FormatSessionID(uint32 id) {
  // A uint32 takes at most 10 digits plus the terminator, so 16 bytes always suffice.
  char buffer[16];
  snprintf(buffer, sizeof(buffer), kSessionIDFormat, id);
  return String(buffer);
}

}  // namespace

// Hands out the value before the increment, so a counter starting at 0 gives 0 first. After the
// wrap, earlier numbers come round again.
uint32 GetNextGlobalID(uint32& counter) {
  Mutex* mutex = GetGlobalSetupMutex();
  ZORBEL_ASSERT(mutex != nullptr, kNoSetupSystem);
  MutexGuard guard(mutex);
  return counter++;  // unsigned: wraps from 0xFFFFFFFF to 0
}

// The ID string is formatted from mSessionID, so the class must declare mSessionID before
// mSessionIDString: members are initialised in declaration order.
AbstractReflectSession::AbstractReflectSession()
    : mSessionID(MakeSessionID()),
      mSessionIDString(FormatSessionID(mSessionID)),
      mConnectingAsync(false),
      mIsConnected(false),
      mConnectTimeoutPeriod(kNever),
      mConnectTimeoutAt(kNever),
      mReconnectOverTcp(true),
      mStallTimerStart(0),
      mLastReportedQueueSize(0),
      mInputChunkLimit(kNoByteLimit),
      mOutputChunkLimit(kNoByteLimit),
      mOutputStallLimit(kNever),
      mReconnectedDuringClose(false),
      mAutoReconnectDelay(kNever),
      mReconnectTime(kNever),
      mWasConnected(false),
      mServedInIteration(0),
      mHeavyTurnsLeft(1),  // unknown yet: its first turn may be put off, like a heavy one's
      mTurnPutOff(false) {}

AbstractReflectSession::~AbstractReflectSession() { mGateway.Reset(); }

// ---- Virtual operations -----------------------------------------------------------------------------

void AbstractReflectSession::EndSession() {
  // A session without an owner has nothing to be removed from, so the call then does nothing.
  ReflectServer* owner = GetOwner();
  if (owner) owner->AddLameDuckSession(this);
}

// Answers true when no auto-reconnect delay is set. Otherwise it schedules a retry for Pulse and
// answers false. mWasConnected affects only the log line, so repeated failed attempts do not each
// report a severed connection.
bool AbstractReflectSession::ClientConnectionClosed() {
  if (mAutoReconnectDelay == kNever) return true;
  if (mWasConnected)
    ZLOG(ZORBEL_LOG_DEBUG, kConnectionSevered, GetSessionDescriptionString().GetChars(),
         (unsigned long long)(mAutoReconnectDelay / 1000));
  mReconnectTime = GetRunTimeMicros() + mAutoReconnectDelay;
  InvalidatePulseTime();
  return false;
}

void AbstractReflectSession::AsyncConnectCompleted() {
  mWasConnected = true;
  mIsConnected = true;
}

// A session may have no gateway yet, for instance before its first Reconnect; this query and the
// two below then answer false.
bool AbstractReflectSession::HasBytesToOutput() const { return mGateway() ? mGateway()->HasBytesToOutput() : false; }

bool AbstractReflectSession::IsReadyForInput() const { return mGateway() ? mGateway()->IsReadyForInput() : false; }

bool AbstractReflectSession::HasPendingInput() const { return mGateway() ? mGateway()->HasBufferedInput() : false; }

int32 AbstractReflectSession::DoInput(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes) {
  if (mGateway() == nullptr) return 0;
  // Keeps the gateway alive even when a delivered Message makes the session replace it.
  AbstractMessageIOGatewayRef gateway = mGateway;
  GatewayInputCallGuard inputCall(receiver);
  return gateway()->DoInput(receiver, maxBytes);
}

int32 AbstractReflectSession::DoOutput(uint32 maxBytes) {
  if (mGateway() == nullptr) return 0;
  // Holds a second reference for the same reason as in DoInput: the gateway must outlive its own
  // call even if mGateway is replaced meanwhile.
  AbstractMessageIOGatewayRef gateway = mGateway;
  return gateway()->DoOutput(maxBytes);
}

// The default is an empty reference, which makes Reconnect fail with kIOError when there is no TCP
// destination to use. A subclass with another kind of connection supplies its socket here.
ConstSocketRef AbstractReflectSession::CreateDefaultSocket() { return ConstSocketRef(); }

DataIORef AbstractReflectSession::CreateDataIO(const ConstSocketRef& socket) {
  TCPSocketDataIO* dataIO = new (std::nothrow) TCPSocketDataIO(socket, false);
  if (dataIO == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return DataIORef();
  }
  // The gateway writes all it has at once and the stream is flushed whenever that leaves it drained,
  // so Nagle's algorithm could only hold back what is to go out now anyway. Off from the start, it
  // holds back nothing: each write leaves at once, without the two extra system calls per write that
  // pushing held-back output takes. (Failure only costs those calls: the flush then pushes.)
  (void)dataIO->SetNaglesAlgorithmEnabled(false);
  return DataIORef(dataIO);
}

// Called by Reconnect only while the session has no gateway. An empty reference, as after a failed
// allocation, makes Reconnect return kCreateGatewayFailed.
AbstractMessageIOGatewayRef AbstractReflectSession::CreateGateway() {
  MessageIOGateway* gateway = new (std::nothrow) MessageIOGateway(kMessageEncodingPlain);
  if (gateway == nullptr) ZWARN_OUT_OF_MEMORY;
  return AbstractMessageIOGatewayRef(gateway);
}

// Being detached is fatal, whereas a missing gateway is an ordinary kBadObject error that the
// caller can handle.
status_t AbstractReflectSession::AddOutgoingMessage(const MessageRef& message) {
  (void)GetOwnerOrDie(kAddOutgoingMessageDetached);
  return mGateway() ? mGateway()->AddOutgoingMessage(message) : kBadObject;
}

String AbstractReflectSession::GenerateHostName(const IPAddress&, const String& defaultName) const {
  return defaultName;
}

// Answers the earlier of the connect timeout and the reconnect time. While the server holds the
// session back until wake, the reconnect time counts as kNever; otherwise an overdue retry that
// Pulse refuses to run would keep asking for pulses.
uint64 AbstractReflectSession::GetPulseTime(const PulseTimes&) {
  const uint64 reconnectAt = IsAwaitingReconnectOnWake() ? kNever : mReconnectTime;
  return (mConnectTimeoutAt < reconnectAt) ? mConnectTimeoutAt : reconnectAt;
}

void AbstractReflectSession::Pulse(const PulseTimes& times) {
  ServerComponent::Pulse(times);
  const uint64 now = times.callTime;
  // A due reconnection goes first, and the connect timeout is looked at only when none is due.
  // Reconnect resets that timeout itself, so an old one cannot strike the new attempt.
  if ((now >= mReconnectTime) && !IsAwaitingReconnectOnWake()) {
    if (mAutoReconnectDelay == kNever) {
      // The delay was taken away after this reconnection had been scheduled.
      mReconnectTime = kNever;
      return;
    }
    if (mWasConnected) ZLOG(ZORBEL_LOG_DEBUG, kAttemptingReconnect, GetSessionDescriptionString().GetChars());
    // Cleared before the attempt, so that a successful Reconnect leaves no overdue time behind
    // that would make the next pulse reconnect again.
    mReconnectTime = kNever;
    const status_t r = Reconnect();
    if (r.IsError()) {
      ZLOG(ZORBEL_LOG_DEBUG, kCouldNotReconnect, r.GetText(), GetSessionDescriptionString().GetChars());
      // The next try is counted from the failure, not from the planned time: with a delay of
      // 5,000,000 microseconds, an attempt failing at 12 s is repeated at 17 s.
      ScheduleAutoReconnect();
    }
  } else if (mConnectingAsync && (now >= mConnectTimeoutAt)) {
    (void)DisconnectSession();  // the connect took too long: handled like a lost connection
  }
}

// ---- Non-virtual operations -------------------------------------------------------------------------

String AbstractReflectSession::GetSessionDescriptionString() const {
  // A non-zero accepting port marks a session that came in from outside. Session 7 on host "alpha"
  // gives "<type> 7 at [alpha:2000]" if accepted on port 2000, and "<type> 7 to [alpha:2000]" if
  // it connects out to that port.
  const bool accepted = (mAcceptedAt.GetPort() != 0);
  char portText[16];
  snprintf(portText, sizeof(portText), kDescriptionPortFormat,
           unsigned(accepted ? mAcceptedAt.GetPort() : mConnectDestination.GetPort()));

  String ret(GetTypeName());
  ret += " ";
  ret += mSessionIDString;
  ret += accepted ? kDescriptionAccepted : kDescriptionConnected;
  ret += mHostName;
  ret += portText;
  return ret;
}

const DataIORef& AbstractReflectSession::GetDataIO() const {
  // The result is returned by reference, so the empty case needs an object that outlives the call.
  static const DataIORef kNoDataIO;
  return mGateway() ? mGateway()->GetDataIO() : kNoDataIO;
}

const ConstSocketRef& AbstractReflectSession::GetSessionReadSelectSocket() const {
  const DataIORef& dataIO = GetDataIO();
  return dataIO() ? dataIO()->GetReadSelectSocket() : GetNullSocketRef();
}

const ConstSocketRef& AbstractReflectSession::GetSessionWriteSelectSocket() const {
  const DataIORef& dataIO = GetDataIO();
  return dataIO() ? dataIO()->GetWriteSelectSocket() : GetNullSocketRef();
}

// Drops the old connection's state first, then obtains a socket, wraps it and hands it to the
// gateway. An error return therefore leaves the session disconnected, with the old connection
// already gone. Success may mean that the connect is still under way, with mConnectingAsync set.
status_t AbstractReflectSession::Reconnect() {
  (void)GetOwnerOrDie(kReconnectDetached);

  if (mGateway()) {
    mGateway()->SetDataIO(DataIORef());
    mGateway()->Reset();  // drops the output queued for the old connection
  }
  mWasConnected = false;
  mConnectingAsync = false;
  mIsConnected = false;
  mConnectTimeoutAt = kNever;
  InvalidatePulseTime();

  ConstSocketRef socket;
  bool isTcpAttempt = false;
  bool isReady = false;
  // Without a valid destination address, or with TCP reconnection turned off, the socket comes
  // from CreateDefaultSocket and no connect timeout is started.
  if (mReconnectOverTcp && mConnectDestination.GetIPAddress().IsValid()) {
    isTcpAttempt = true;
    socket = ConnectAsync(mConnectDestination.GetIPAddress(), mConnectDestination.GetPort(), isReady);
  } else {
    socket = CreateDefaultSocket();
  }

  if (isTcpAttempt && (socket() == nullptr)) {
    // The connect failed at once. One failure path for every connect: the session gets a socket
    // whose peer is already gone, and its first read reports the loss as usual.
    ConstSocketRef otherEnd;
    // With the substitute socket nothing is left to wait for, so the flag is cleared and
    // SetConnectingAsync below starts no timeout. Resetting otherEnd is what makes the peer gone.
    if (CreateConnectedSocketPair(socket, otherEnd, false).IsOK()) isTcpAttempt = false;
    otherEnd.Reset();
  }
  if (socket() == nullptr) return kIOError;

  DataIORef dataIO = CreateDataIO(socket);
  if (dataIO() == nullptr) return kCreateDataIOFailed;
  // An existing gateway is kept across reconnections and merely gets the new data I/O object.
  if (mGateway() == nullptr) {
    mGateway = CreateGateway();
    if (mGateway() == nullptr) return kCreateGatewayFailed;
  }
  mGateway()->SetDataIO(dataIO);

  if (isReady) {
    // Set here as well as in AsyncConnectCompleted, so the flags already hold when an override
    // runs, even one that does not call the base method.
    mWasConnected = true;
    mIsConnected = true;
    AsyncConnectCompleted();
  } else {
    mIsConnected = false;
    SetConnectingAsync(isTcpAttempt);
  }
  // Reached only on success; the error returns above leave the flag as it was.
  mReconnectedDuringClose = true;
  return kOK;
}

bool AbstractReflectSession::DisconnectSession() {
  return GetOwnerOrDie(kDisconnectSessionDetached).DisconnectSession(*this);
}

// Starts or cancels the connect timeout together with the flag, so Pulse never finds a deadline
// from an earlier attempt. With a period of kNever, a pending connect has no deadline.
void AbstractReflectSession::SetConnectingAsync(bool connecting) {
  mConnectingAsync = connecting;
  mConnectTimeoutAt = connecting ? AddMicros(GetRunTimeMicros(), mConnectTimeoutPeriod) : kNever;
  InvalidatePulseTime();
}

void AbstractReflectSession::ScheduleAutoReconnect() {
  // With a delay of kNever this clears the schedule instead of setting a time.
  mReconnectTime = AddMicros(GetRunTimeMicros(), mAutoReconnectDelay);
  InvalidatePulseTime();
}

// A retry already scheduled keeps its time, and the new delay applies from the next scheduling on.
// If the delay is kNever when that retry falls due, Pulse drops it.
void AbstractReflectSession::SetAutoReconnectDelay(uint64 delayMicros) {
  mAutoReconnectDelay = delayMicros;
  InvalidatePulseTime();
}

// The server tracks this by session ID string; a detached session is never awaiting wake.
bool AbstractReflectSession::IsAwaitingReconnectOnWake() const {
  const ReflectServer* owner = GetOwner();
  return owner && owner->IsSessionAwaitingReconnectOnWake(mSessionIDString);
}

}  // namespace zorbel
