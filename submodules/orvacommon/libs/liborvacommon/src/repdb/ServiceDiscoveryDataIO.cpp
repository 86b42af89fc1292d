/*
 * Looks up a system by name with UDP queries and then serves as the TCP stream to it. An internal
 * thread repeats the query until an answer leads to a TCP connection or the deadline passes, hands
 * the TCP socket to the owner's side and wakes it. While the lookup runs, Read and Write report 0
 * bytes; later they pass through to the TCP stream, or return -1 if there is none. The thread
 * publishes the stream before it clears mDiscoveryPending, and the owner reads the two in the
 * opposite order.
 */
#include "repdb/ServiceDiscoveryDataIO.h"

#include <cstdlib>
#include <new>

#include "dataio/TCPSocketDataIO.h"
#include "glue/CoreConnectionTarget.h"
#include "net/SocketFunctions.h"
#include "reflector/AbstractReflectSession.h"
#include "settings/CoreSettings.h"
#include "syslog/SysLog.h"
#include "system/TimeUtilityFunctions.h"
#include "util/ByteBuffer.h"

namespace orvacommon {

using zorbel::ConstSocketRef;
using zorbel::int32;
using zorbel::IPAddress;
using zorbel::IPAddressAndPort;
using zorbel::MutexGuard;
using zorbel::status_t;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

constexpr char kCannotCreateQuery[] = "ServiceDiscoveryDataIO:  Couldn't create query Message!\n";
constexpr char kCannotStartThread[] = "ServiceDiscoveryDataIO:  Could not setup internal thread! [%s]\n";
constexpr char kNoDestinations[] = "ServiceDiscoveryDataIO:  GetQueryDestinations() failed! [%s]\n";
constexpr char kCannotJoinGroup[] = "CreateDiscoveryUDPSocket:  Could not add socket to multicast group [%s] [%s]\n";
constexpr char kNoSocketForDestination[] =
    "ServiceDiscoveryDataIO:  Error setting up UDP socket for multicast address [%s] [%s]\n";
constexpr char kSocketCreationFailed[] = "CreateDiscoverUDPSocket failed";
constexpr char kSendingPing[] = "ServiceDiscoveryDataIO %p:  Sending %u bytes of ping to %s on socket %i\n";
constexpr char kPingNotSent[] = "Error sending %u bytes of ping to %s on socket %i!\n";
constexpr char kReceivedPong[] = "ServiceDiscoveryDataIO %p:  Received %u bytes of pong from %s on socket %i\n";
constexpr char kConnectStarted[] = "ServiceDiscoveryDataIO %p:  ConnectAsync(%s) returned tcpSocket=%p isReady=%i\n";
constexpr char kFinalizingConnect[] = "ServiceDiscoveryDataIO %p:  Finalizing Async Connect....\n";
constexpr char kFinalizeFailed[] = "ServiceDiscoveryDataIO:  FinalizeAsyncConnect() failed!\n";
constexpr char kEndingLoop[] = "AsyncClientDataIO %p:  Ending discovery loop, tcpSocket=%p\n";

/** Bytes of the owner's wake-up socket emptied by one read. */
constexpr uint32 kWakeupDrainBytes = 128;

const void* SocketPointer(const ConstSocketRef& s) { return s(); }

/** A socket that reads end of stream at once: what a stream that can never deliver waits on, so
 *  that its session reads, sees -1 and goes through its reconnect rules instead of waiting for
 *  ever on a socket that never becomes readable. Null when no socket pair can be made. */
ConstSocketRef MakeEndOfStreamSocket() {
  ConstSocketRef readEnd, otherEnd;
  if (zorbel::CreateConnectedSocketPair(readEnd, otherEnd, false).IsError()) return ConstSocketRef();
  return readEnd;  // otherEnd closes here
}

}  // namespace

// A null optNetwork selects the host's own network. One passed in is kept as a pointer and used on
// the internal thread, so it must outlive the lookup.
ServiceDiscoveryDataIO::ServiceDiscoveryDataIO(const zorbel::String& systemName, uint16 tcpPort,
                                               zorbel::AbstractReflectSession* optSession,
                                               IServiceDiscoveryNetwork* optNetwork)
    : zorbel::Thread(nullptr, true),
      mSystemName(systemName),
      mTCPPort(tcpPort),
      mSession(optSession),
      mNetwork(optNetwork ? optNetwork : &GetHostServiceDiscoveryNetwork()),
      mPortKey(0),
      mHandedOver(false),
      mAnswered(false),
      mDiscoveryPending(true),
      mShutDown(false),
      mQueryTag(0) {
  // Last, because Init starts the internal thread, which reads the members set above.
  Init();
}

// The thread works on this object's members, so it has to be joined before they are destroyed.
ServiceDiscoveryDataIO::~ServiceDiscoveryDataIO() { Shutdown(); }

void ServiceDiscoveryDataIO::Init() {
  // The tag tells answers to this lookup from others, as ParsePongMessage drops an answer with a
  // different one. The clocks are mixed in because rand() repeats its sequence from run to run
  // unless it is seeded.
  mQueryTag = uint64(rand()) + zorbel::GetCurrentTimeMicros() + zorbel::GetRunTimeMicros();

  zorbel::MessageRef query = zorbel::GetMessageFromPool(kServiceDiscoveryQueryCode);
  if ((query() == nullptr) || query()->AddInt64(kServiceDiscoveryTagField, zorbel::int64(mQueryTag)).IsError() ||
      query()->AddString(kServiceDiscoverySystemNameField, mSystemName).IsError()) {
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kCannotCreateQuery);
    EndDiscovery();
    return;
  }
  // Set before the thread starts and not changed by it, so the thread can read it without a lock.
  mQuery = query;

  const status_t r = StartInternalThread();
  if (r.IsError()) {
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kCannotStartThread, r.GetText());
    EndDiscovery();
  }
}

// Turns the object into a stream that has failed. Shutdown makes Read and Write return -1, and
// GetReadSelectSocket then gives out mFailedSocket, which wakes the session's loop so that it
// notices.
void ServiceDiscoveryDataIO::EndDiscovery() {
  Shutdown();
  mFailedSocket = MakeEndOfStreamSocket();
}

// ==== The data I/O side (owner thread) ================================================================

zorbel::int32 ServiceDiscoveryDataIO::Read(void* buffer, uint32 size) {
  if (mShutDown) return -1;
  // Asked before the connection: the thread hands a connection over before it clears the flag, so
  // a lookup found over here cannot be one that connected just after the check below.
  const bool pending = IsDiscoveryPending();
  NotifySessionOfConnection();
  if (IsConnected()) return mTCPDataIO()->Read(buffer, size);

  uint8 drain[kWakeupDrainBytes];
  // Takes the wake-up bytes out of the socket; left there, they would keep it readable and the
  // owner's loop would spin.
  if (zorbel::ReceiveData(GetOwnerWakeupSocket(), drain, sizeof(drain), false) < 0) return -1;
  // 0 means nothing yet, and the session goes on waiting. Once the lookup has ended without a
  // stream, -1 lets the session see the failure.
  return pending ? 0 : -1;
}

zorbel::int32 ServiceDiscoveryDataIO::Write(const void* buffer, uint32 size) {
  if (mShutDown) return -1;
  const bool pending = IsDiscoveryPending();  // before the connection, as in Read
  NotifySessionOfConnection();
  if (IsConnected()) return mTCPDataIO()->Write(buffer, size);
  // 0 tells the caller that nothing was taken, so its output remains its own to send later.
  return pending ? 0 : -1;
}

void ServiceDiscoveryDataIO::FlushOutput() {
  if (mShutDown) return;
  NotifySessionOfConnection();
  if (IsConnected()) mTCPDataIO()->FlushOutput();
}

// Runs from the destructor and from EndDiscovery as well, so it must bear being called twice and
// being called when no thread was started.
void ServiceDiscoveryDataIO::Shutdown() {
  ShutdownInternalThread(true);  // the thread no longer writes anything once joined
  mTCPDataIO.Reset();
  mShutDown = true;
  MutexGuard guard(mStateLock);
  mDiscoveryPending = false;
}

const ConstSocketRef& ServiceDiscoveryDataIO::GetReadSelectSocket() const {
  ServiceDiscoveryDataIO* self = const_cast<ServiceDiscoveryDataIO*>(this);  // the notice is due here too
  if (mShutDown) return mFailedSocket;
  self->NotifySessionOfConnection();
  // Until the stream is there the owner waits on its wake-up socket, which the thread's
  // SignalOwner makes readable at the end of the lookup. The socket changes after that, so callers
  // have to ask again for each wait.
  return IsConnected() ? mTCPDataIO()->GetReadSelectSocket() : self->GetOwnerWakeupSocket();
}

const ConstSocketRef& ServiceDiscoveryDataIO::GetWriteSelectSocket() const {
  if (!mShutDown && IsConnected()) return mTCPDataIO()->GetWriteSelectSocket();
  // Nothing can be written before the stream exists; the connect itself is watched by the internal
  // thread, not by the owner.
  return zorbel::GetNullSocketRef();
}

// Gives the session its notice once. While the session is not fully attached nothing is changed,
// and the next read, write, flush or request for the read socket tries again.
void ServiceDiscoveryDataIO::NotifySessionOfConnection() {
  zorbel::AbstractReflectSession* session = mSession;
  // Fully attached, not only owned: the server asks for the select sockets while it is still
  // adding the session, and a notice then would reach a session that its loop does not serve yet.
  if ((session == nullptr) || !IsConnected() || !session->IsFullyAttachedToServer()) return;
  mSession = nullptr;  // first: the session may do I/O on this object from inside the notice
  // Destination and reconnect rule are set before AsyncConnectCompleted, so the session already
  // has them when the notice arrives.
  session->SetConnectDestination(mConnectedDestination);
  // A later reconnect asks the session for a new socket and data I/O, so it looks the system up
  // again instead of calling the address this lookup found.
  session->SetReconnectOverTCP(false);
  session->AsyncConnectCompleted();
}

// ==== What the lookup found ===========================================================================

bool ServiceDiscoveryDataIO::IsDiscoveryPending() const {
  MutexGuard guard(mStateLock);
  return mDiscoveryPending;
}

IPAddressAndPort ServiceDiscoveryDataIO::GetConnectedDestination() const {
  // The thread fills mConnectedDestination when the connect starts, so without this test callers
  // could see an address whose connect is unfinished or has failed.
  return IsConnected() ? mConnectedDestination : IPAddressAndPort();
}

uint32 ServiceDiscoveryDataIO::GetPortKey() const { return IsConnected() ? mPortKey : 0; }

// Checks one answer and works out where to connect. The address is the sender of the datagram, not
// a field of the message, and the port follows from tcpPort and the processor index in the port
// key. A wrong or missing tag gives an invalid destination.
IPAddressAndPort ServiceDiscoveryDataIO::ParsePongMessage(const zorbel::Message& answer, uint64 tag,
                                                          const IPAddress& source, uint16 tcpPort, uint32& retPortKey) {
  retPortKey = 0;
  zorbel::int64 echoed = 0;
  if (answer.FindInt64(kServiceDiscoveryTagField, echoed).IsError() || (uint64(echoed) != tag))
    return IPAddressAndPort();
  int32 key = 0;
  // The key is optional; without it retPortKey stays 0 and the port is worked out from that.
  if (answer.FindInt32(kServiceDiscoveryPortKeyField, key).IsOK()) retPortKey = uint32(key);
  return IPAddressAndPort(source, CoreConnectionTarget::SessionPortFor(
                                      tcpPort, CoreConnectionTarget::ProcessorIndexOfPortWord(retPortKey)));
}

uint64 ServiceDiscoveryDataIO::GetNextPingInterval(uint64 interval, uint32 random) {
  // Adds 100 to 199 milliseconds: a random value of 250 leaves 50, which adds 150000 microseconds.
  // The random part keeps computers that started together from pinging in step.
  const uint64 grown = interval + (uint64(random % 100) + 100) * 1000;
  return (grown < kMaxPingIntervalMicros) ? grown : kMaxPingIntervalMicros;
}

IPAddress ServiceDiscoveryDataIO::ApplyLocalServerRule(const IPAddress& server,
                                                       const zorbel::Queue<IPAddress>& localAddresses) {
  if (server.IsLoopback()) return server;
  // A server found under one of this computer's own addresses is called at the IPv6 loopback
  // address instead.
  for (uint32 i = 0; i < localAddresses.GetNumItems(); i++)
    if (localAddresses[i] == server) return zorbel::kLocalhostIPv6Address;
  return server;
}

// ==== The internal thread =============================================================================

void ServiceDiscoveryDataIO::InternalThreadEntry() {
  // Flattened once, since every ping sends the same bytes. Without a buffer the discovery loop
  // below is not entered.
  const zorbel::ByteBufferRef flatQuery = mQuery() ? zorbel::FlattenToByteBuffer(*mQuery()) : zorbel::ByteBufferRef();

  zorbel::Queue<IPAddressAndPort> destinations;
  const status_t r = mNetwork->GetQueryDestinations(destinations);
  if (r.IsError()) ZLOG(zorbel::ZORBEL_LOG_CRITICAL_ERROR, kNoDestinations, r.GetText());

  zorbel::Queue<QuerySocket> sockets;
  // A destination whose socket cannot be set up is logged and left out; the others are still
  // queried.
  for (uint32 i = 0; r.IsOK() && (i < destinations.GetNumItems()); i++) {
    QuerySocket s;
    s.destination = destinations[i];
    s.socket = CreateDiscoveryUDPSocket(s.destination);
    status_t added = s.socket() ? RegisterInternalThreadSocket(s.socket, SOCKET_SET_READ) : status_t(kSocketCreationFailed);
    // A socket that did not get into the queue must leave the read set too, or the thread would
    // wake for answers that nobody reads.
    if (added.IsOK() && sockets.AddTail(s).IsError()) {
      (void)UnregisterInternalThreadSocket(s.socket, SOCKET_SET_READ);
      added = zorbel::kOutOfMemory;
    }
    if (added.IsError())
      ZLOG(zorbel::ZORBEL_LOG_CRITICAL_ERROR, kNoSocketForDestination, s.destination.ToString().GetChars(), added.GetText());
  }

  // A failure here is tolerated: with a shorter list a local server may just be called at its
  // network address instead of loopback.
  zorbel::Queue<IPAddress> localAddresses;
  (void)mNetwork->GetLocalAddresses(localAddresses);

  ConstSocketRef tcpSocket;
  if (flatQuery() && r.IsOK() && sockets.HasItems() && IsDiscoveryPending())
    RunDiscoveryLoop(flatQuery, sockets, localAddresses, tcpSocket);
  // Does nothing when the loop already closed the sockets on starting a connect, as the queue is
  // empty then.
  CloseQuerySockets(sockets);
  // The owner waits on this socket from now on, so it leaves the thread's own set first. After an
  // immediate connect it was never registered, hence the ignored result.
  if (tcpSocket()) (void)UnregisterInternalThreadSocket(tcpSocket, SOCKET_SET_WRITE);

  ZLOG(zorbel::ZORBEL_LOG_TRACE, kEndingLoop, static_cast<void*>(this), SocketPointer(tcpSocket));
  if (tcpSocket()) {
    zorbel::TCPSocketDataIO* tcp = new (std::nothrow) zorbel::TCPSocketDataIO(tcpSocket, false);
    if (tcp == nullptr) {
      ZWARN_OUT_OF_MEMORY;
    } else {
      // As a session's own stream: output leaves at once, with nothing held back to flush.
      (void)tcp->SetNaglesAlgorithmEnabled(false);
      mTCPDataIO.SetRef(tcp);
      // Release order makes the writes to mTCPDataIO, mConnectedDestination and mPortKey visible
      // to a thread that reads this flag with acquire order.
      mHandedOver.store(true, std::memory_order_release);
    }
  }
  {
    // Cleared only after the handover above. The other way round, Read could find neither a
    // pending lookup nor a stream and return -1 for a connection that succeeded.
    MutexGuard guard(mStateLock);
    mDiscoveryPending = false;
  }
  // Last, so that the woken owner finds the final state; woken earlier, it could read 0 and go
  // back to waiting.
  SignalOwner();
}

void ServiceDiscoveryDataIO::RunDiscoveryLoop(const zorbel::ByteBufferRef& query, zorbel::Queue<QuerySocket>& sockets,
                                              const zorbel::Queue<IPAddress>& localAddresses, ConstSocketRef& tcpSocket) {
  // One deadline covers the whole lookup, the wait for the connect included.
  const uint64 deadline = zorbel::GetRunTimeMicros() + kDeadlineMicros;
  const bool tracing = (zorbel::GetMaxLogLevel() >= zorbel::ZORBEL_LOG_TRACE);
  const bool localServersAtLoopback = IsLocalServerLoopbackCaseEnabled();
  // 0 lies in the past, so the first pass pings at once.
  uint64 nextPingTime = 0;
  uint64 interval = kFirstPingIntervalMicros;
  uint8 answerBuffer[kAnswerBufferSize];

  while (true) {
    const uint64 now = zorbel::GetRunTimeMicros();
    // Without a TCP socket a pass pings and reads answers; with one it only looks whether the
    // connect has finished.
    if (tcpSocket() == nullptr) {
      if (now >= nextPingTime) {
        const uint32 numBytes = query()->GetNumBytes();
        for (uint32 i = 0; i < sockets.GetNumItems(); i++) {
          const QuerySocket& s = sockets[i];
          const int32 fd = zorbel::GetSocketDescriptor(s.socket);
          if (tracing)
            ZLOG(zorbel::ZORBEL_LOG_TRACE, kSendingPing, static_cast<void*>(this), unsigned(numBytes),
                 s.destination.ToString().GetChars(), int(fd));
          const int32 sent = zorbel::SendDatagram(s.socket, query()->GetBuffer(), numBytes, false,
                                                  s.destination.GetIPAddress(), s.destination.GetPort());
          // A short or failed send is only logged, as the next ping tries this destination again.
          if (sent != int32(numBytes))
            ZLOG(zorbel::ZORBEL_LOG_DEBUG, kPingNotSent, unsigned(numBytes), s.destination.ToString().GetChars(), int(fd));
        }
        // The interval is used before it grows, so the second ping is due kFirstPingIntervalMicros
        // after the first.
        nextPingTime = now + interval;
        interval = GetNextPingInterval(interval, uint32(rand()));
      }

      const SocketTable& readable = GetInternalSocketTable(SOCKET_SET_READ);
      for (uint32 i = 0; i < sockets.GetNumItems(); i++) {
        const QuerySocket& s = sockets[i];
        const bool* ready = readable.FindValue(s.socket);
        if ((ready == nullptr) || !*ready) continue;
        uint32 portKey = 0;
        const IPAddressAndPort answered = ReadAnswer(s, answerBuffer, tracing, portKey);
        if (!answered.IsValid()) continue;
        // Set even if the connect then fails, which keeps "somebody answered" apart from
        // "connected".
        mAnswered.store(true, std::memory_order_release);

        const IPAddress address = localServersAtLoopback
                                      ? ApplyLocalServerRule(answered.GetIPAddress(), localAddresses)
                                      : answered.GetIPAddress();
        const IPAddressAndPort server(address, answered.GetPort());
        bool connectedAtOnce = false;
        tcpSocket = zorbel::ConnectAsync(address, server.GetPort(), connectedAtOnce);
        if (tracing)
          ZLOG(zorbel::ZORBEL_LOG_TRACE, kConnectStarted, static_cast<void*>(this), server.ToString().GetChars(),
               SocketPointer(tcpSocket), int(connectedAtOnce));
        // The connect could not be started. The query sockets are still open, so another answer or
        // a later ping can succeed.
        if (tcpSocket() == nullptr) continue;

        mConnectedDestination = server;
        mPortKey = portKey;
        // This empties the queue that s refers into, so the loop has to be left without using s
        // again, as both ways out below do.
        CloseQuerySockets(sockets);  // every other answer is dropped with them
        if (connectedAtOnce) return;
        (void)RegisterInternalThreadSocket(tcpSocket, SOCKET_SET_WRITE);
        // No more pings are due, so from here the wait below lasts until the deadline unless the
        // socket wakes it.
        nextPingTime = zorbel::kNever;
        break;
      }
    } else {
      const bool* writable = GetInternalSocketTable(SOCKET_SET_WRITE).FindValue(tcpSocket);
      // Writable means that the connect has ended, in success or in failure; CompleteAsyncConnect
      // tells which.
      if (writable && *writable) {
        if (tracing) ZLOG(zorbel::ZORBEL_LOG_TRACE, kFinalizingConnect, static_cast<void*>(this));
        if (zorbel::CompleteAsyncConnect(tcpSocket).IsError()) {
          (void)UnregisterInternalThreadSocket(tcpSocket, SOCKET_SET_WRITE);
          // A null socket tells InternalThreadEntry that there is nothing to hand over. The query
          // sockets are closed by now, so the lookup ends here.
          tcpSocket.Reset();
          ZLOG(zorbel::ZORBEL_LOG_DEBUG, kFinalizeFailed);
        }
        return;
      }
    }

    // Tested after the work of the pass, with the time taken at its start, so answers that are
    // ready when the deadline wakes the thread are still read.
    if (now >= deadline) return;
    zorbel::MessageRef fromOwner;
    const uint64 wakeAt = (nextPingTime < deadline) ? nextPingTime : deadline;
    // Only a null message that was really received ends the loop; any other result starts the next
    // pass, which looks at the clock and the sockets again.
    if ((WaitForNextMessageFromOwner(fromOwner, wakeAt) >= 0) && (fromOwner() == nullptr)) return;  // shut down
  }
}

IPAddressAndPort ServiceDiscoveryDataIO::ReadAnswer(const QuerySocket& s, uint8* buffer, bool tracing,
                                                    uint32& retPortKey) {
  retPortKey = 0;
  IPAddress source;
  // Does not block, and takes one datagram per call; source receives the sender, which becomes the
  // server's address.
  const int32 numBytes = zorbel::ReceiveDatagram(s.socket, buffer, kAnswerBufferSize, false, &source);
  if (numBytes <= 0) return IPAddressAndPort();
  if (tracing)
    ZLOG(zorbel::ZORBEL_LOG_TRACE, kReceivedPong, static_cast<void*>(this), unsigned(numBytes),
         source.ToString().GetChars(), int(zorbel::GetSocketDescriptor(s.socket)));
  const zorbel::MessageRef answer = zorbel::GetMessageFromPool(buffer, uint32(numBytes));
  if (answer() == nullptr) return IPAddressAndPort();  // not a Message: ignored
  const IPAddressAndPort server = ParsePongMessage(*answer(), mQueryTag, source, mTCPPort, retPortKey);
  return server.IsValid() ? server : IPAddressAndPort();
}

void ServiceDiscoveryDataIO::CloseQuerySockets(zorbel::Queue<QuerySocket>& sockets) {
  // Taken out of the read set before they close, so that the thread does not go on waiting on
  // them.
  for (uint32 i = 0; i < sockets.GetNumItems(); i++) (void)UnregisterInternalThreadSocket(sockets[i].socket, SOCKET_SET_READ);
  sockets.Clear();  // the sockets close with their last reference
}

ConstSocketRef ServiceDiscoveryDataIO::CreateDiscoveryUDPSocket(const IPAddressAndPort& destination) const {
  const ConstSocketRef socket = zorbel::CreateUDPSocket();
  // Port 0 lets the system choose a free port, so several lookups can run side by side on one
  // computer. The socket must not block, because one thread serves all destinations.
  if ((socket() == nullptr) || zorbel::SetSocketBlockingEnabled(socket, false).IsError() ||
      zorbel::BindUDPSocket(socket, 0, nullptr, nullptr, false).IsError())
    return ConstSocketRef();
  // A unicast destination (a system named by the caller's network) needs no group.
  if (destination.GetIPAddress().IsMulticast()) {
    const status_t r = zorbel::AddSocketToMulticastGroup(socket, destination.GetIPAddress());
    if (r.IsError()) {
      ZLOG(zorbel::ZORBEL_LOG_ERROR, kCannotJoinGroup, destination.GetIPAddress().ToString().GetChars(), r.GetText());
      // Without the group this destination is given up; the caller sees the null socket and goes
      // on with the next one.
      return ConstSocketRef();
    }
  }
  return socket;
}

}  // namespace orvacommon
