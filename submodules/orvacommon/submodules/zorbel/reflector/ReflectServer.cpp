#include "reflector/ReflectServer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "dataio/TCPSocketDataIO.h"
#include "iogateway/GatewayMemoryBudget.h"
#include "net/NetworkInterfaceInfo.h"
#include "net/SocketFunctions.h"
#include "syslog/SysLog.h"
#include "system/FreeMemoryRelease.h"
#include "system/TimeUtilityFunctions.h"
#include "util/HashtableIterator.h"

namespace zorbel {

namespace {

// ---- Texts ------------------------------------------------------------------------------------------

constexpr char kServerName[] = "ZORBEL";
constexpr char kZorbelVersion[] = "8.41";
constexpr char kIPv6SupportState[] = "enabled";
constexpr char kNoneText[] = "none";

constexpr char kCompiledOn[] = "This %s server was compiled on " __DATE__ " " __TIME__ "\n";
constexpr char kCompiledWith[] = "The server was compiled with ZORBEL version %s.  IPv6 support is %s.\n";
constexpr char kServerSessionIDLine[] = "This server's session ID is %llu.\n";
constexpr char kReadyToRunFailed[] = "Server:  ReadyToRun() failed [%s], aborting.\n";
constexpr char kListeningOnPort[] = "%s is listening on port %u ";
constexpr char kOnAllInterfaces[] = "on all network interfaces.\n";
constexpr char kOnInterface[] = "on network interface %s\n";
constexpr char kInterfaceListHeader[] = "This host's network interface addresses are as follows:\n";
constexpr char kInterfaceListEntry[] = "- %s (%s)\n";
constexpr char kInterfaceListFailed[] = "Could not retrieve this server's network interface addresses list. [%s]\n";
constexpr char kNotListening[] = "Server is not listening on any ports.\n";
constexpr char kWaitFailed[] = "WaitForEvents() failed, aborting! [%s]\n";
constexpr char kNoPlatformError[] = "OK";

constexpr char kConnectionErrorLine[] = "Connection for %s %s (%s error).\n";
constexpr char kConnectFailed[] = "failed";
constexpr char kConnectionSevered[] = "was severed";
constexpr char kReadErrorKind[] = "read";
constexpr char kWriteErrorKind[] = "write";
constexpr char kOutputStall[] = "Connection for %s timed out (output stall, no data movement for %llu seconds).\n";
constexpr char kOutgoingLimitExceeded[] =
    "Session %s from %s does not take its output: its outgoing queue passed its limit of %u bytes, closing the "
    "connection.\n";
constexpr char kProcessBudgetExceeded[] =
    "Session %s from %s does not take its output: the process's queued output and inflated input passed their "
    "budget of %llu bytes, closing the connection.\n";
constexpr char kPossibleLeak[] =
    "Session [%s] has %u Messages in its outgoing-Message-Queue, but no writeable socket (gw=[%s] dio=[%s] "
    "sock=%p).  Possible resource leak?\n";

constexpr char kLameDuckFailed[] = "Server:  AddLameDuckSession() failed [%s], I'm REALLY in trouble!  Aggh!\n";
constexpr char kSessionClosed[] = "Closed %s (%u left)\n";
constexpr char kSessionAbortedStartup[] = "%s aborted startup [%s] (%u left)\n";
constexpr char kNewSession[] = "New %s (%u total)\n";

constexpr char kDefaultClientText[] = "???";
constexpr char kAcceptFailedOnPort[] = "%s for [%s] on port %u.\n";
constexpr char kAcceptFailedOnInterface[] = "%s for [%s] on port %u on interface [%s].\n";
constexpr char kAcceptFailedWhat[] = "Accept() failed";
constexpr char kPeerAddressFailedWhat[] = "GetPeerIPAddress() failed";
constexpr char kSessionDeniedWhat[] = "Session creation denied";

constexpr char kAboutToSleep[] = "ReflectServer %p:  This computer is about to go to sleep.\n";
constexpr char kDisconnectedForSleep[] =
    "ReflectServer %p:  Disconnected %u sessions to avoid moribund TCP streams while sleeping (%u sessions "
    "scheduled for auto-reconnect-on-wake).\n";
constexpr char kJustWokeUp[] = "ReflectServer %p:  This computer just woke up.\n";
constexpr char kAutoReconnected[] = "ReflectServer %p:  Auto-reconnected %u sessions.\n";

constexpr status_t kCreateGatewayReturnedNull("CreateGateway() returned NULL");
constexpr status_t kCreateDataIOReturnedNull("CreateDataIO() returned NULL");
constexpr status_t kCreateAcceptingSocketFailed("CreateAcceptingSocket() failed");
constexpr status_t kAcceptFailed(kAcceptFailedWhat);
constexpr status_t kPeerAddressFailed(kPeerAddressFailedWhat);

constexpr uint32 kLameDuckSessionsPresize = 256;
constexpr uint32 kLameDuckFactoriesPresize = 16;
constexpr uint32 kAcceptBacklog = 20;
constexpr uint32 kLeakWarningStep = 100;  // queue growth between two leak warnings
constexpr uint64 kMicrosPerSecond = 1000000;
constexpr uint32 kNoByteLimit = AbstractReflectSession::kNoByteLimit;

// ---- Helpers ----------------------------------------------------------------------------------------

uint64 MakeServerSessionID() {
  // Unsigned arithmetic: the sum wraps modulo 2^64.
  const uint64 id = uint64(rand()) + GetCurrentTimeMicros() + GetRunTimeMicros();
  return (id == 0) ? 1 : id;
}

String HostTextOf(const IPAddress& address) {
  return (address == kInvalidIPAddress) ? String(kUnknownHostName) : FormatIPAddress(address);
}

const char* ConnectionState(bool wasConnecting) { return wasConnecting ? kConnectFailed : kConnectionSevered; }

}  // namespace

// ---- Construction -----------------------------------------------------------------------------------

ReflectServer::ReflectServer()
    : mKeepServerGoing(true),
      mServerStartedAt(0),
      mDoLogging(true),
      mServerSessionID(MakeServerSessionID()),
      mComputerIsAboutToSleep(false),
      mIterationNumber(0),
      mShortenHeavySlices(false) {
  // Pre-sized so that ending sessions and removing factories inside an iteration does not
  // normally allocate. A failure only costs that guarantee.
  (void)mLameDuckFactories.EnsureSize(kLameDuckFactoriesPresize);
  (void)mLameDuckSessions.EnsureSize(kLameDuckSessionsPresize);
}

ReflectServer::~ReflectServer() {}

status_t ReflectServer::ReadyToRun() { return kOK; }

const char* ReflectServer::GetServerName() const { return kServerName; }

void ReflectServer::BeginLoopIteration() {}

void ReflectServer::EndLoopIteration() {}

AbstractReflectSessionRef ReflectServer::GetSession(const String& sessionID) const {
  const AbstractReflectSessionRef* found = mSessions.FindValue(&sessionID);
  return found ? *found : AbstractReflectSessionRef();
}

// ---- The loop ---------------------------------------------------------------------------------------

status_t ReflectServer::ServerProcessLoop() {
  mServerStartedAt = GetRunTimeMicros();
  if (mDoLogging) LogStartup();

  const status_t ready = ReadyToRun();
  if (ready.IsError()) {
    if (mDoLogging) ZLOG(ZORBEL_LOG_CRITICAL_ERROR, kReadyToRunFailed, ready.GetText());
    return ready;
  }
  if (mDoLogging && (GetMaxLogLevel() >= ZORBEL_LOG_DEBUG)) LogListeningPorts();

  if (ClearLameDucks().IsOK()) {
    while (true) {
      BeginLoopIteration();

      uint64 nextPulseAt = kNever;
      RegisterForEvents(nextPulseAt);

      if (mMultiplexer.WaitForEvents(nextPulseAt) < 0) {
        const int waitError = errno;
        if (mDoLogging)
          ZLOG(ZORBEL_LOG_CRITICAL_ERROR, kWaitFailed, (waitError != 0) ? strerror(waitError) : kNoPlatformError);
        (void)ClearLameDucks();
        // Never report a failed wait as success, even when the platform gives no error number.
        return (waitError != 0) ? OSErrorStatus(waitError) : kError;
      }

      ServeSessions();
      CallPulseIfDue(*this, GetRunTimeMicros());
      ServeFactories();
      ReleaseDroppedOutput();

      EndLoopIteration();
      if (ClearLameDucks().IsError()) break;
    }
  }

  (void)ClearLameDucks();
  return kOK;
}

void ReflectServer::LogStartup() const {
  ZLOG(ZORBEL_LOG_DEBUG, kCompiledOn, GetServerName());
  ZLOG(ZORBEL_LOG_DEBUG, kCompiledWith, kZorbelVersion, kIPv6SupportState);
  LogBuildFlags(ZORBEL_LOG_DEBUG);
  ZLOG(ZORBEL_LOG_DEBUG, kServerSessionIDLine, (unsigned long long)mServerSessionID);
}

void ReflectServer::LogListeningPorts() const {
  if (mFactories.IsEmpty()) {
    ZLOG(ZORBEL_LOG_DEBUG, kNotListening);
    return;
  }

  bool anyOnAllInterfaces = false;
  for (FactoryTable::IteratorType it(mFactories, ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    const IPAddressAndPort& key = it.GetKey();
    ZLOG(ZORBEL_LOG_DEBUG, kListeningOnPort, GetServerName(), unsigned(key.GetPort()));
    if (key.GetIPAddress() == kInvalidIPAddress) {
      anyOnAllInterfaces = true;
      LogUnprefixed(ZORBEL_LOG_DEBUG, kOnAllInterfaces);
    } else {
      LogUnprefixed(ZORBEL_LOG_DEBUG, kOnInterface, FormatIPAddress(key.GetIPAddress()).GetChars());
    }
  }
  if (!anyOnAllInterfaces) return;

  Queue<NetworkInterfaceInfo> infos;
  const status_t r = GetNetworkInterfaceInfos(infos, GetDefaultGNIIFlags());
  if (r.IsOK() && infos.HasItems()) {
    ZLOG(ZORBEL_LOG_DEBUG, kInterfaceListHeader);
    for (uint32 i = 0; i < infos.GetNumItems(); i++)
      ZLOG(ZORBEL_LOG_DEBUG, kInterfaceListEntry, FormatIPAddress(infos[i].GetLocalAddress()).GetChars(),
           infos[i].GetName().GetChars());
  } else {
    ZLOG(ZORBEL_LOG_ERROR, kInterfaceListFailed, r.GetText());
  }
}

void ReflectServer::RegisterForEvents(uint64& nextPulseAt) {
  // Nothing is registered persistently: every wait sees the state of this iteration. Every
  // session's sockets are watched in every wait, however many sessions there are.
  const uint64 now = GetRunTimeMicros();

  for (FactoryTable::IteratorType it(mFactories); it.HasCurrentKey(); it.IterateToNextEntry()) {
    ReflectSessionFactoryRef factory = it.GetValue();
    const ConstSocketRef* acceptSocket = mAcceptSockets.FindValue(it.GetKey());
    if (factory()->IsReadyToAccept() && acceptSocket && (GetSocketDescriptor(*acceptSocket) >= 0))
      (void)mMultiplexer.RegisterSocketForRead(GetSocketDescriptor(*acceptSocket));
    QueryPulseTime(*factory(), now, nextPulseAt);
  }

  for (SessionTable::IteratorType it(mSessions); it.HasCurrentKey(); it.IterateToNextEntry()) {
    AbstractReflectSessionRef sessionRef = it.GetValue();
    AbstractReflectSession& s = *sessionRef();
    s.mInputChunkLimit = 0;
    s.mOutputChunkLimit = 0;

    AbstractMessageIOGatewayRef gateway = s.mGateway;
    if (gateway()) {
      const int32 readFd = GetSocketDescriptor(s.GetSessionReadSelectSocket());
      if ((readFd >= 0) && !s.mConnectingAsync) {
        s.mInputChunkLimit = s.IsReadyForInput() ? kNoByteLimit : 0;
        if (s.mInputChunkLimit != 0) (void)mMultiplexer.RegisterSocketForRead(readFd);
        // Input left over from the last slice is served in this turn: no waiting for it.
        if ((s.mInputChunkLimit != 0) && s.HasPendingInput()) nextPulseAt = now;
      }

      const int32 writeFd = GetSocketDescriptor(s.GetSessionWriteSelectSocket());
      if (writeFd >= 0) {
        bool wantsWrite = false;
        if (s.mConnectingAsync) {
          // Completion shows as writability; a failed connect may show as an exception.
          (void)mMultiplexer.RegisterSocketForException(writeFd);
          (void)mMultiplexer.RegisterSocketForWrite(writeFd);
          wantsWrite = true;
        } else {
          s.mOutputChunkLimit = s.HasBytesToOutput() ? kNoByteLimit : 0;
          const DataIORef& dataIO = gateway()->GetDataIO();
          wantsWrite = (s.mOutputChunkLimit != 0) || (dataIO() && dataIO()->HasBufferedOutput());
          if (wantsWrite) (void)mMultiplexer.RegisterSocketForWrite(writeFd);
        }
        if (wantsWrite) {
          if (s.mStallTimerStart == 0) s.mStallTimerStart = now;
          if (s.mOutputStallLimit != kNever) {
            const uint64 stallAt = s.mStallTimerStart + s.mOutputStallLimit;
            if (stallAt < nextPulseAt) nextPulseAt = stallAt;
          }
        } else {
          s.mStallTimerStart = 0;
        }
      }
      QueryPulseTime(*gateway(), now, nextPulseAt);
      if (MustCloseForOutputLimit(*gateway())) nextPulseAt = now;  // served at once, see ServeSession
      if (gateway()->HasDroppedMessages() && (mGatewaysToRelease.IndexOf(gateway) < 0))
        (void)mGatewaysToRelease.AddTail(gateway);
    }
    // A turn put off is due in the next iteration, whatever its sockets say.
    if (s.mTurnPutOff) nextPulseAt = now;
    QueryPulseTime(s, now, nextPulseAt);
  }
  if (mGatewaysToRelease.HasItems()) nextPulseAt = now;

  QueryPulseTime(*this, now, nextPulseAt);
}

void ReflectServer::ServeSessions() {
  mIterationNumber++;
  uint64 workSpent = 0;
  // While busy sessions wait for their turns, the heavy ones served take shorter slices: the
  // others, and the light ones behind them, come round sooner.
  mShortenHeavySlices = mPutOffSessions.HasItems();
  // The turns put off last time go first, oldest first, and the first of them whatever it costs
  // (nothing is spent yet): each put-off session gets its turn within a bounded number of
  // iterations.
  while (mPutOffSessions.HasItems() && (workSpent < kIterationWorkMicros)) {
    const AbstractReflectSessionRef session = mPutOffSessions.Head();
    (void)mPutOffSessions.RemoveHead();
    session()->mTurnPutOff = false;
    if (session()->GetOwner() != this) continue;  // detached meanwhile
    ServeSession(session, workSpent, false);
  }
  // Registered iterators: the walk survives sessions that are added or removed meanwhile.
  for (SessionTable::IteratorType it(mSessions); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const AbstractReflectSessionRef session = it.GetValue();  // alive for the whole step
    if (session()->mServedInIteration != mIterationNumber) ServeSession(session, workSpent, true);
  }
}

void ReflectServer::ServeSession(const AbstractReflectSessionRef& session, uint64& workSpent, bool mayPutOff) {
  AbstractReflectSession& s = *session();
  s.mServedInIteration = mIterationNumber;
  CallPulseIfDue(s, GetRunTimeMicros());
  {
    AbstractMessageIOGatewayRef gateway = s.mGateway;
    if (gateway()) CallPulseIfDue(*gateway(), GetRunTimeMicros());
  }

  // Before anything else reads or writes through it, so that the reason is what gets logged.
  CloseIfOutputLimitExceeded(s);

  if (s.mTurnPutOff) return;  // still waiting for its turn
  if (mayPutOff && (s.mHeavyTurnsLeft > 0) && (workSpent >= kIterationWorkMicros)) {
    if (mPutOffSessions.AddTail(session).IsOK()) {
      s.mTurnPutOff = true;
      return;
    }
  }
  // Past the iteration's work a session not put off (a light one) gets a slice that is over at once:
  // one Message, one step of a body or of reading, so that several sessions turning busy at once do
  // not add up their slices.
  uint64 slice = ((s.mHeavyTurnsLeft > 0) && mShortenHeavySlices) ? kShortSliceMicros
                                                                   : AbstractGatewayMessageReceiver::kInputSliceMicros;
  if (workSpent >= kIterationWorkMicros) slice = 0;
  s.SetInputSliceMicros(slice);
  const uint64 began = GetFineClockMicros();
  ServeInputAndOutput(s);
  const uint64 took = GetFineClockMicros() - began;
  workSpent += took;
  // Heavy: long, and with more work than the turn allowed. A short turn that merely took long
  // (the thread was preempted) leaves a light session light, and so does a slice that was over
  // from the start.
  const bool workLeft = ((slice > 0) && s.WasInputSliceUsedUp()) || s.HasPendingInput() || s.HasBytesToOutput();
  if ((took >= kHeavyTurnMicros) && workLeft)
    s.mHeavyTurnsLeft = kHeavyTurnsKept;
  else if (s.mHeavyTurnsLeft > 0)
    s.mHeavyTurnsLeft--;
}

void ReflectServer::ServeInputAndOutput(AbstractReflectSession& s) {
  // Read step: also without new bytes when the last input slice left work.
  const int32 readFd = GetSocketDescriptor(s.GetSessionReadSelectSocket());
  const bool wantsInput =
      (readFd >= 0) && (mMultiplexer.IsSocketReadReady(readFd) || ((s.mInputChunkLimit != 0) && s.HasPendingInput()));
  if (wantsInput && (s.DoInput(s, s.mInputChunkLimit) < 0)) {
    const bool wasConnecting = s.mConnectingAsync;
    WarnIfOutputLimitExceeded(s);  // answers queued while reading may be why the input call failed
    if (!DisconnectSession(s) && mDoLogging)
      ZLOG(ZORBEL_LOG_DEBUG, kConnectionErrorLine, s.GetSessionDescriptionString().GetChars(),
           ConnectionState(wasConnecting), kReadErrorKind);
  }

  // Write step (also for a session that ended itself while reading: it still gets its output).
  const int32 writeFd = GetSocketDescriptor(s.GetSessionWriteSelectSocket());
  if (writeFd < 0) {
    WarnIfOutputHasNoSocket(s);
    return;
  }

  int32 result = 0;
  // Output queued during this turn (by an earlier session, a pulse, or this session's own input)
  // while the socket was not watched for writing is written now rather than a wait later: a
  // non-blocking socket with room takes it, and one without takes nothing, and is watched next turn.
  const bool writeNow = mMultiplexer.IsSocketWriteReady(writeFd) ||
                        (!s.mConnectingAsync && (s.mOutputChunkLimit == 0) && s.HasBytesToOutput());
  if (writeNow) {
    if (s.mConnectingAsync) {
      if (CompleteAsyncConnect(s.GetSessionReadSelectSocket()).IsOK()) {
        s.SetConnectingAsync(false);
        s.mWasConnected = true;
        s.mIsConnected = true;
        s.AsyncConnectCompleted();
      } else {
        result = -1;
      }
    } else {
      DataIORef dataIO = s.GetDataIO();
      if (dataIO()) dataIO()->WriteBufferedOutput();
      result = s.DoOutput(kNoByteLimit);
    }
  }

  if (mMultiplexer.IsSocketExceptionRaised(writeFd) || (result < 0)) {
    const bool wasConnecting = s.mConnectingAsync;
    WarnIfOutputLimitExceeded(s);
    if (!DisconnectSession(s) && mDoLogging)
      ZLOG(ZORBEL_LOG_DEBUG, kConnectionErrorLine, s.GetSessionDescriptionString().GetChars(),
           ConnectionState(wasConnecting), kWriteErrorKind);
  } else if (s.mStallTimerStart != 0) {
    const uint64 t = GetRunTimeMicros();
    if ((result > 0) || (s.mOutputChunkLimit == 0)) {
      s.mStallTimerStart = t;
    } else if ((t - s.mStallTimerStart) > s.mOutputStallLimit) {
      if (mDoLogging)
        ZLOG(ZORBEL_LOG_WARNING, kOutputStall, s.GetSessionDescriptionString().GetChars(),
             (unsigned long long)(s.mOutputStallLimit / kMicrosPerSecond));
      (void)DisconnectSession(s);
    }
  }
}

bool ReflectServer::MustCloseForOutputLimit(const AbstractMessageIOGateway& gateway) {
  // Once the connection is closed (or replaced, which resets the gateway) nothing is left to do.
  const DataIORef& dataIO = gateway.GetDataIO();
  return gateway.IsOutgoingByteLimitExceeded() && dataIO() && (GetSocketDescriptor(dataIO()->GetReadSelectSocket()) >= 0);
}

bool ReflectServer::WarnIfOutputLimitExceeded(AbstractReflectSession& s) {
  const AbstractMessageIOGatewayRef& gateway = s.mGateway;
  if ((gateway() == nullptr) || !MustCloseForOutputLimit(*gateway()) || mLameDuckSessions.ContainsKey(&s.mSessionIDString))
    return false;
  // The peer's own address and port: two sessions of one host must not read as one.
  const String peer = gateway()->DescribePeer();
  if (gateway()->IsOverProcessBudget())
    ZLOG(ZORBEL_LOG_WARNING, kProcessBudgetExceeded, s.GetSessionDescriptionString().GetChars(), peer.GetChars(),
         (unsigned long long)GatewayMemoryBudget::GetLimit());
  else
    ZLOG(ZORBEL_LOG_WARNING, kOutgoingLimitExceeded, s.GetSessionDescriptionString().GetChars(), peer.GetChars(),
         unsigned(gateway()->GetMaxOutgoingBytes()));
  return true;
}

void ReflectServer::CloseIfOutputLimitExceeded(AbstractReflectSession& s) {
  // The gateway has already freed its queue; the connection goes too, through the same path as a
  // broken one (a session that reconnects by itself does so).
  if (WarnIfOutputLimitExceeded(s)) (void)DisconnectSession(s);
}

void ReflectServer::WarnIfOutputHasNoSocket(AbstractReflectSession& s) {
  const AbstractMessageIOGatewayRef& gateway = s.mGateway;
  if ((gateway() == nullptr) || mLameDuckSessions.ContainsKey(&s.mSessionIDString)) return;
  const uint32 queued = gateway()->GetNumOutgoingMessages();
  if (queued <= s.mLastReportedQueueSize + kLeakWarningStep) return;

  const DataIORef& dataIO = gateway()->GetDataIO();
  const String gatewayClass = GetQualifiedClassName(typeid(*gateway()));
  const String dataIOClass = dataIO() ? GetQualifiedClassName(typeid(*dataIO())) : String(kNoneText);
  const Socket* socket = dataIO() ? dataIO()->GetWriteSelectSocket()() : nullptr;
  ZLOG(ZORBEL_LOG_WARNING, kPossibleLeak, s.GetSessionDescriptionString().GetChars(), unsigned(queued),
       gatewayClass.GetChars(), dataIOClass.GetChars(), static_cast<const void*>(socket));
  s.mLastReportedQueueSize = queued;
}

void ReflectServer::ServeFactories() {
  for (FactoryTable::IteratorType it(mFactories); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const IPAddressAndPort key = it.GetKey();
    ReflectSessionFactoryRef factory = it.GetValue();
    CallPulseIfDue(*factory(), GetRunTimeMicros());

    const ConstSocketRef* found = mAcceptSockets.FindValue(key);
    if (found == nullptr) continue;
    const ConstSocketRef acceptSocket = *found;
    const int32 fd = GetSocketDescriptor(acceptSocket);
    if (factory()->IsReadyToAccept() && (fd >= 0) && mMultiplexer.IsSocketReadReady(fd))
      (void)DoAccept(key, acceptSocket, *factory());
  }
}

// ---- Ending and disconnecting sessions --------------------------------------------------------------

void ReflectServer::AddLameDuckSession(const AbstractReflectSessionRef& session) {
  if (session() == nullptr) return;
  const status_t r = mLameDuckSessions.Put(&session()->mSessionIDString, session);
  if (r.IsError() && mDoLogging) ZLOG(ZORBEL_LOG_CRITICAL_ERROR, kLameDuckFailed, r.GetText());
}

void ReflectServer::AddLameDuckSession(AbstractReflectSession* session) {
  if (session == nullptr) return;
  // IDs are unique in the process: the entry under the session's ID is this session or none.
  const AbstractReflectSessionRef* attached = mSessions.FindValue(&session->mSessionIDString);
  if (attached && ((*attached)() == session)) AddLameDuckSession(*attached);
}

bool ReflectServer::DisconnectSession(AbstractReflectSession& s) {
  s.SetConnectingAsync(false);
  s.mIsConnected = false;
  s.mReconnectedDuringClose = false;

  const AbstractMessageIOGatewayRef oldGateway = s.mGateway;
  const DataIORef oldDataIO = oldGateway() ? oldGateway()->GetDataIO() : DataIORef();

  const bool endIt = s.ClientConnectionClosed();
  if (endIt) {
    if (s.mGateway()) {
      const DataIORef dataIO = s.mGateway()->GetDataIO();
      if (dataIO()) dataIO()->Shutdown();
    }
    AddLameDuckSession(&s);
  } else if (!s.mReconnectedDuringClose && oldGateway() && oldDataIO() && (s.mGateway == oldGateway) &&
             (oldGateway()->GetDataIO() == oldDataIO)) {
    // Closes the broken stream; a session that made itself a new one inside the call keeps it.
    oldDataIO()->Shutdown();
  }
  return endIt;
}

void ReflectServer::DetachSession(AbstractReflectSession& s) {
  s.SetFullyAttached(false);
  s.AboutToDetachFromServer();
  (void)s.DoOutput(kNoByteLimit);  // the last flush
  // What the peer did not take is freed in steps over the next iterations, not in this one. The
  // gateway kept for that lets its stream go now: the peer sees the end when the session ends.
  const AbstractMessageIOGatewayRef gateway = s.mGateway;
  if (gateway()) {
    gateway()->DropOutgoingMessages();
    if (gateway()->HasDroppedMessages() && (mGatewaysToRelease.IndexOf(gateway) < 0) &&
        mGatewaysToRelease.AddTail(gateway).IsOK())
      gateway()->SetDataIO(DataIORef());
  }
}

void ReflectServer::ReleaseDroppedOutput() {
  // A hundred thousand Messages take tens of milliseconds to free: a step per iteration, bounded by
  // count (the same on any machine) and by time.
  constexpr uint32 kMessagesPerStep = 512;
  if (mGatewaysToRelease.IsEmpty()) return;
  const uint64 until = GetFineClockMicros() + kReleaseSliceMicros;
  uint32 released = 0;
  while (mGatewaysToRelease.HasItems() && (released < kMaxMessagesReleasedPerIteration)) {
    AbstractMessageIOGateway& gateway = *mGatewaysToRelease.Head()();
    const uint32 before = gateway.GetNumDroppedMessages();
    const uint32 left = gateway.ReleaseDroppedMessages(kMessagesPerStep);
    released += before - left;
    if (left == 0) (void)mGatewaysToRelease.RemoveHead();
    if (GetFineClockMicros() >= until) break;
  }
}

status_t ReflectServer::ClearLameDucks() {
  mLameDuckFactories.Clear();

  while (mLameDuckSessions.HasItems()) {
    // The local reference keeps the session, and so the ID string its keys point at, alive until
    // both entries are gone.
    const AbstractReflectSessionRef session = *mLameDuckSessions.GetFirstValue();
    const String* key = *mLameDuckSessions.GetFirstKey();
    if (mSessions.ContainsKey(key)) {
      DetachSession(*session());
      if (mDoLogging)
        ZLOG(ZORBEL_LOG_DEBUG, kSessionClosed, session()->GetSessionDescriptionString().GetChars(),
             unsigned(mSessions.GetCount() - 1));
      session()->SetOwner(nullptr);
      (void)mSessions.Remove(key);
      if (session()->mTurnPutOff) {
        (void)mPutOffSessions.RemoveAllInstancesOf(session);
        session()->mTurnPutOff = false;
      }
    }
    (void)mLameDuckSessions.Remove(key);
  }
  // After the sessions of this iteration are gone: a flood that was dropped would otherwise keep
  // the process at its size.
  ReturnNotedFreeMemoryToSystem();
  return mKeepServerGoing ? kOK : kError;
}

// ---- Adding and attaching sessions ------------------------------------------------------------------

status_t ReflectServer::AddNewSession(const AbstractReflectSessionRef& sessionRef, const ConstSocketRef& givenSocket) {
  AbstractReflectSession* s = sessionRef();
  if (s == nullptr) return kBadArgument;

  s->SetOwner(this);  // so that the session may reach the server while it is set up
  const ConstSocketRef socket = givenSocket() ? givenSocket : s->CreateDefaultSocket();
  if (socket()) {
    AbstractMessageIOGatewayRef gateway = s->mGateway() ? s->mGateway : s->CreateGateway();
    if (gateway() == nullptr) {
      s->SetOwner(nullptr);
      return kCreateGatewayReturnedNull;
    }
    if (gateway()->GetDataIO()() == nullptr) {
      const DataIORef dataIO = s->CreateDataIO(socket);
      if (dataIO() == nullptr) {
        s->SetOwner(nullptr);
        return kCreateDataIOReturnedNull;
      }
      gateway()->SetDataIO(dataIO);
    }
    s->mGateway = gateway;
  }
  s->mOutputStallLimit = s->mGateway() ? s->mGateway()->GetOutputStallLimit() : kNever;

  if (s->mHostName.IsEmpty()) {
    const ConstSocketRef& readSocket = s->GetSessionReadSelectSocket();
    if (GetSocketDescriptor(readSocket) >= 0) {
      const IPAddress peer = GetPeerIPAddress(readSocket, true);
      s->mHostName = s->GenerateHostName(peer, HostTextOf(peer));
    } else {
      s->mHostName = s->GenerateHostName(kInvalidIPAddress, String(kUnknownHostName));
    }
  }

  const status_t r = AttachNewSession(sessionRef);
  if (r.IsError()) {
    s->SetOwner(nullptr);
    return r;
  }
  return kOK;
}

status_t ReflectServer::AttachNewSession(const AbstractReflectSessionRef& sessionRef) {
  AbstractReflectSession* s = sessionRef();
  if (s == nullptr) return kBadArgument;
  if (mSessions.Put(&s->mSessionIDString, sessionRef).IsError()) return kOutOfMemory;

  s->SetOwner(this);
  const status_t r = s->AttachedToServer();
  if (r.IsError()) {
    DetachSession(*s);
    if (mDoLogging)
      ZLOG(ZORBEL_LOG_DEBUG, kSessionAbortedStartup, s->GetSessionDescriptionString().GetChars(), r.GetText(),
           unsigned(mSessions.GetCount() - 1));
    s->SetOwner(nullptr);
    (void)mSessions.Remove(&s->mSessionIDString);
    return r;
  }

  s->SetFullyAttached(true);
  if (mDoLogging)
    ZLOG(ZORBEL_LOG_DEBUG, kNewSession, s->GetSessionDescriptionString().GetChars(), unsigned(mSessions.GetCount()));
  return kOK;
}

status_t ReflectServer::AddNewConnectSession(const AbstractReflectSessionRef& sessionRef, const IPAddress& target,
                                             uint16 port, uint64 autoReconnectDelay, uint64 connectTimeoutPeriod) {
  AbstractReflectSession* s = sessionRef();
  if (s == nullptr) return kBadArgument;

  if (mComputerIsAboutToSleep) {
    // No connect now: the session is attached without a socket and connects when the computer wakes.
    s->mConnectDestination = IPAddressAndPort(target, port);
    s->mReconnectOverTcp = true;
    s->mHostName = s->GenerateHostName(target, HostTextOf(target));
    const status_t r = AddNewSession(sessionRef, ConstSocketRef());
    if (r.IsError()) {
      s->mConnectDestination = IPAddressAndPort();
      s->mHostName.Clear();
      return r;
    }
    if (autoReconnectDelay != kNever) s->SetAutoReconnectDelay(autoReconnectDelay);
    s->mConnectTimeoutPeriod = connectTimeoutPeriod;
    s->InvalidatePulseTime();
    (void)mSessionsToReconnectOnWake.Put(s->mSessionIDString, true);
    return kOK;
  }

  bool connectedAtOnce = false;
  ConstSocketRef socket = ConnectAsync(target, port, connectedAtOnce);
  const bool failedAtOnce = (socket() == nullptr);
  if (failedAtOnce) {
    // One failure path for every connect: the session gets a socket whose other end is already
    // closed, sees its connection end in one of the next iterations and takes its normal
    // disconnect (and reconnect) path.
    ConstSocketRef otherEnd;
    ZRETURN_ON_ERROR(CreateConnectedSocketPair(socket, otherEnd, false));
    otherEnd.Reset();
    connectedAtOnce = false;
    if (socket() == nullptr) return kError;
  }
  s->mIsConnected = connectedAtOnce;

  s->mConnectDestination = IPAddressAndPort(target, port);
  s->mReconnectOverTcp = true;
  s->mConnectTimeoutPeriod = connectTimeoutPeriod;
  s->InvalidatePulseTime();
  s->SetConnectingAsync(!failedAtOnce && !connectedAtOnce);
  s->mHostName = s->GenerateHostName(target, HostTextOf(target));

  const status_t r = AddNewSession(sessionRef, socket);
  if (r.IsError()) {
    s->mConnectDestination = IPAddressAndPort();
    s->mHostName.Clear();
    s->mIsConnected = false;
    s->SetConnectingAsync(false);
    return r;
  }
  if (autoReconnectDelay != kNever) s->SetAutoReconnectDelay(autoReconnectDelay);
  if (connectedAtOnce) {
    s->mWasConnected = true;
    s->AsyncConnectCompleted();
  }
  return kOK;
}

// ---- Accept factories -------------------------------------------------------------------------------

status_t ReflectServer::PutAcceptFactory(uint16 port, const ReflectSessionFactoryRef& factory,
                                         const IPAddress& interfaceAddress, uint16* optRetPort, bool reuseAddress) {
  if (port != 0) (void)RemoveAcceptFactory(port, interfaceAddress);  // a factory on the same key is replaced
  if (factory() == nullptr) return kBadArgument;

  uint16 boundPort = 0;
  const ConstSocketRef socket =
      CreateAcceptingSocket(port, kAcceptBacklog, &boundPort, &interfaceAddress, reuseAddress);
  if (socket() == nullptr) return kCreateAcceptingSocketFailed;

  const IPAddressAndPort key(interfaceAddress, boundPort);
  ZRETURN_ON_ERROR(SetSocketBlockingEnabled(socket, false));
  if (mFactories.Put(key, factory).IsError()) return kOutOfMemory;
  if (mAcceptSockets.Put(key, socket).IsError()) {
    (void)mFactories.Remove(key);
    return kOutOfMemory;
  }

  factory()->SetOwner(this);
  if (optRetPort) *optRetPort = boundPort;
  const status_t r = factory()->AttachedToServer();
  if (r.IsError()) {
    (void)RemoveAcceptFactory(boundPort, interfaceAddress);
    return r;
  }
  factory()->SetFullyAttached(true);
  return kOK;
}

status_t ReflectServer::RemoveAcceptFactory(uint16 port, const IPAddress& interfaceAddress) {
  if (port == 0) {
    while (mFactories.HasItems()) {
      const IPAddressAndPort key = *mFactories.GetFirstKey();
      (void)RemoveAcceptFactory(key.GetPort(), key.GetIPAddress());
    }
    return kOK;
  }

  const IPAddressAndPort key(interfaceAddress, port);
  const ReflectSessionFactoryRef* found = mFactories.FindValue(key);
  if (found == nullptr) return kDataNotFound;
  const ReflectSessionFactoryRef factory = *found;

  factory()->SetFullyAttached(false);
  factory()->AboutToDetachFromServer();
  // Lives until the end of the current iteration: the loop may be inside one of its calls.
  (void)mLameDuckFactories.AddTail(factory);
  (void)mFactories.Remove(key);
  if (mFactories.IndexOfValue(factory) < 0) factory()->SetOwner(nullptr);
  (void)mAcceptSockets.Remove(key);
  return kOK;
}

status_t ReflectServer::DoAccept(const IPAddressAndPort& factoryKey, const ConstSocketRef& acceptSocket,
                                 ReflectSessionFactory& factory) {
  IPAddress localAddress;
  const ConstSocketRef newSocket = Accept(acceptSocket, &localAddress);
  if (newSocket() == nullptr) {
    LogAcceptFailed(ZORBEL_LOG_DEBUG, kAcceptFailedWhat, nullptr, factoryKey);
    return kAcceptFailed;
  }

  const IPAddressAndPort localEndpoint(localAddress, factoryKey.GetPort());
  const IPAddress peer = GetPeerIPAddress(newSocket, true);
  if (!peer.IsValid()) {
    LogAcceptFailed(ZORBEL_LOG_DEBUG, kPeerAddressFailedWhat, nullptr, localEndpoint);
    return kPeerAddressFailed;
  }

  const String clientText = FormatIPAddress(peer);
  const AbstractReflectSessionRef session = factory.CreateSession(clientText, localEndpoint);
  if (session() == nullptr) {
    LogAcceptFailed(ZORBEL_LOG_DEBUG, kSessionDeniedWhat, clientText.GetChars(), localEndpoint);
    return kAccessDenied;
  }

  session()->mAcceptedAt = factoryKey;
  session()->mIsConnected = true;
  const status_t r = AddNewSession(session, newSocket);
  if (r.IsError()) {
    session()->mIsConnected = false;
    session()->mAcceptedAt = IPAddressAndPort();
    return r;
  }
  session()->mWasConnected = true;
  return kOK;
}

void ReflectServer::LogAcceptFailed(int32 logLevel, const char* what, const char* optClientText,
                                    const IPAddressAndPort& endpoint) {
  if (!mDoLogging) return;
  const char* clientText = optClientText ? optClientText : kDefaultClientText;
  if (endpoint.GetIPAddress() == kInvalidIPAddress)
    ZLOG(logLevel, kAcceptFailedOnPort, what, clientText, unsigned(endpoint.GetPort()));
  else
    ZLOG(logLevel, kAcceptFailedOnInterface, what, clientText, unsigned(endpoint.GetPort()),
         FormatIPAddress(endpoint.GetIPAddress()).GetChars());
}

// ---- Clean-up -----------------------------------------------------------------------------------------

void ReflectServer::Cleanup() {
  while (mSessions.HasItems()) {
    const AbstractReflectSessionRef session = *mSessions.GetFirstValue();
    const String* key = *mSessions.GetFirstKey();
    DetachSession(*session());
    session()->SetOwner(nullptr);
    (void)mLameDuckSessions.Put(key, session);  // released below, after the factories are gone
    (void)mSessions.Remove(key);
  }
  (void)RemoveAcceptFactory(0, kInvalidIPAddress);
  for (uint32 i = 0; i < mPutOffSessions.GetNumItems(); i++) mPutOffSessions[i]()->mTurnPutOff = false;
  mPutOffSessions.Clear();
  mLameDuckSessions.Clear();
  mLameDuckFactories.Clear();
  mGatewaysToRelease.Clear();  // the loop is over: what is left goes at once
}

// ---- Sleep and wake -----------------------------------------------------------------------------------

void ReflectServer::ComputerIsAboutToSleep() { SetComputerIsAboutToSleep(true); }

void ReflectServer::ComputerJustWokeUp() { SetComputerIsAboutToSleep(false); }

void ReflectServer::SetComputerIsAboutToSleep(bool sleeping) {
  if (sleeping == mComputerIsAboutToSleep) return;
  mComputerIsAboutToSleep = sleeping;
  if (sleeping)
    GoToSleep();
  else
    WakeUp();
}

void ReflectServer::GoToSleep() {
  // TCP streams to other hosts would die silently while the computer sleeps; loopback and non-TCP
  // sessions are left alone.
  uint32 numDisconnected = 0, numScheduled = 0;
  for (SessionTable::IteratorType it(mSessions); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const AbstractReflectSessionRef session = it.GetValue();
    AbstractReflectSession& s = *session();
    const TCPSocketDataIO* tcp = dynamic_cast<const TCPSocketDataIO*>(s.GetDataIO()());
    if (tcp == nullptr) continue;
    const IPAddress peer = GetPeerIPAddress(tcp->GetReadSelectSocket(), false);
    if (!peer.IsValid() || peer.IsLoopback()) continue;

    numDisconnected++;
    const bool reconnects = (s.mConnectDestination.GetIPAddress() != kInvalidIPAddress) &&
                            (s.mConnectDestination.GetPort() != 0) && (s.mAutoReconnectDelay != kNever);
    (void)s.DisconnectSession();
    if (reconnects && !mLameDuckSessions.ContainsKey(&s.mSessionIDString) &&
        mSessionsToReconnectOnWake.Put(s.mSessionIDString, false).IsOK()) {
      s.InvalidatePulseTime();  // its reconnect time is now held back until the wake
      numScheduled++;
    }
  }

  ZLOG(ZORBEL_LOG_INFO, kAboutToSleep, static_cast<const void*>(this));
  if (numDisconnected > 0)
    ZLOG(ZORBEL_LOG_INFO, kDisconnectedForSleep, static_cast<const void*>(this), unsigned(numDisconnected),
         unsigned(numScheduled));
}

void ReflectServer::WakeUp() {
  uint32 numReconnected = 0;
  for (Hashtable<String, bool>::IteratorType it(mSessionsToReconnectOnWake); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    const String sessionID = it.GetKey();
    const bool connectNow = it.GetValue();
    const AbstractReflectSessionRef session = GetSession(sessionID);
    if (session() == nullptr) continue;
    (void)mSessionsToReconnectOnWake.Remove(sessionID);
    if (connectNow)
      (void)session()->Reconnect();
    else
      session()->InvalidatePulseTime();  // its auto-reconnect pulse, no longer held back, reconnects it
    numReconnected++;
  }

  ZLOG(ZORBEL_LOG_INFO, kJustWokeUp, static_cast<const void*>(this));
  if (numReconnected > 0) ZLOG(ZORBEL_LOG_INFO, kAutoReconnected, static_cast<const void*>(this), unsigned(numReconnected));
  mSessionsToReconnectOnWake.Clear();  // entries whose session is gone go here
}

}  // namespace zorbel
