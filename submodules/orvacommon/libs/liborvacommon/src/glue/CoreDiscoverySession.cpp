/*
 * Sends discovery pings to one multicast destination as bare datagrams and turns the datagrams
 * that come back into reply Messages for the manager. A ping enters through
 * ReceiveMessageFromSession, waits in the gateway's queue and leaves in DoOutput; DoInput reads,
 * checks and hands over replies in one loop. Both go straight to the DataIO, so the gateway moves
 * no bytes itself. The socket, the DataIO and the gateway come from the three Create methods, and
 * DoInput and DoOutput return 0 when a piece they need is absent.
 */
#include "glue/CoreDiscoverySession.h"

#include <cstdio>
#include <new>

#include "dataio/UDPSocketDataIO.h"
#include "glue/CoreDiscoveryManagerSession.h"
#include "glue/DiscoveryProtocol.h"
#include "net/SocketFunctions.h"
#include "settings/CoreSettings.h"
#include "syslog/SysLog.h"
#include "system/TimeUtilityFunctions.h"

namespace orvacommon {

using zorbel::ConstSocketRef;
using zorbel::int32;
using zorbel::IPAddressAndPort;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint8;

namespace {

// These are printf formats: the casts at the call sites (unsigned, int, void*) match their
// conversions, so a changed conversion needs its call changed too.
constexpr char kCannotCreateSocket[] = "CoreDiscoveryModule:  Unable to create UDP socket!\n";
constexpr char kCannotRaiseReceiveBuffer[] =
    "CoreDiscoveryModule:  Unable to increase UDP socket receive buffer size to %u bytes\n";
constexpr char kCannotBind[] = "CoreDiscoveryModule:  Unable to bind UDP socket!  [%s]\n";
constexpr char kCannotJoinGroup[] = "CoreDiscoveryModule:  Unable to add socket to multicast discovery group [%s]!  [%s]\n";
constexpr char kRefusedDatagram[] =
    "CoreDiscoverySession:  Ignoring %i bytes from %s on [%s]: not a discovery reply\n";
constexpr char kCutDatagram[] =
    "CoreDiscoverySession:  Ignoring a datagram from %s on [%s]: longer than %u bytes, it arrived cut short; further "
    "ones are not logged\n";
constexpr char kDebugSendLine[] = "CoreDiscoverySession %p send %i bytes of discovery-ping to %s\n";
constexpr char kDebugReadLine[] = "CoreDiscoverySession %p read %i bytes of multicast-reply data from %s\n";

/** The text of an endpoint in replies and lines: IPv4 style where possible, with the port. */
zorbel::String EndpointText(const IPAddressAndPort& endpoint) { return endpoint.ToString(true, true); }

/** The outgoing queue of a discovery session. The session writes each ping itself as one bare
 *  datagram; a framing gateway would put a header in front of it. */
class PingQueueGateway : public zorbel::AbstractMessageIOGateway {
 public:
  // Answers from the number of queued pings, since a ping becomes bytes only when DoOutput takes
  // it and flattens it.
  bool HasBytesToOutput() const override { return GetNumOutgoingMessages() > 0; }

  /** The head of the queue, removed; null when the queue is empty. */
  MessageRef TakeNextOutgoingMessage() {
    MessageRef head;
    (void)RemoveNextOutgoingMessage(head);
    return head;
  }

 protected:
  int32 DoOutputImplementation(uint32 /*maxBytes*/) override { return 0; }
  int32 DoInputImplementation(zorbel::AbstractGatewayMessageReceiver& /*receiver*/, uint32 /*maxBytes*/) override {
    return 0;
  }
};

}  // namespace

CoreDiscoverySession::CoreDiscoverySession(const IPAddressAndPort& destination, CoreDiscoveryManagerSession* manager)
    : mDestination(destination), mManager(manager), mCutDatagramReported(false) {}

CoreDiscoverySession::~CoreDiscoverySession() {}

zorbel::AbstractMessageIOGatewayRef CoreDiscoverySession::CreateGateway() {
  PingQueueGateway* gateway = new (std::nothrow) PingQueueGateway();
  if (gateway == nullptr) ZWARN_OUT_OF_MEMORY;
  // After a failed allocation this reference is empty, which DoOutput meets as a null queue.
  return zorbel::AbstractMessageIOGatewayRef(gateway);
}

ConstSocketRef CoreDiscoverySession::CreateDefaultSocket() {
  // Taken before the socket, so that without a buffer no socket is opened at all.
  mReceiveBuffer = zorbel::GetByteBufferFromPool(kReceiveBufferSize);
  if (mReceiveBuffer() == nullptr) return ConstSocketRef();

  const ConstSocketRef socket = zorbel::CreateUDPSocket();
  if (socket() == nullptr) {
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kCannotCreateSocket);
    return ConstSocketRef();
  }
  // Only a warning: the socket still works with the smaller buffer, whereas a failure in the steps
  // below gives the socket up.
  if (zorbel::SetSocketReceiveBufferSize(socket, kSocketReceiveBufferSize).IsError())
    ZLOG(zorbel::ZORBEL_LOG_WARNING, kCannotRaiseReceiveBuffer, unsigned(kSocketReceiveBufferSize));

  // Port 0 lets the system pick a free port, so the sessions of several destinations do not
  // compete for one.
  status_t ret = zorbel::BindUDPSocket(socket, 0, nullptr, nullptr, false);
  // DoInput reads until nothing is waiting; on a blocking socket that last read would hold up the
  // whole discovery thread.
  if (ret.IsOK()) ret = zorbel::SetSocketBlockingEnabled(socket, false);
  if (ret.IsError()) {
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kCannotBind, ret.GetText());
    return ConstSocketRef();
  }
  ret = zorbel::AddSocketToMulticastGroup(socket, mDestination.GetIPAddress());
  if (ret.IsError()) {
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kCannotJoinGroup, mDestination.GetIPAddress().ToString().GetChars(), ret.GetText());
    return ConstSocketRef();
  }
  return socket;
}

zorbel::DataIORef CoreDiscoverySession::CreateDataIO(const ConstSocketRef& socket) {
  zorbel::UDPSocketDataIO* dataIO = new (std::nothrow) zorbel::UDPSocketDataIO(socket, false);
  if (dataIO == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::DataIORef();
  }
  (void)dataIO->SetPacketSendDestination(mDestination);
  return zorbel::DataIORef(dataIO);
}

void CoreDiscoverySession::ReceiveMessageFromSession(zorbel::AbstractReflectSession& /*sender*/,
                                                     const MessageRef& message, void* /*userData*/) {
  (void)AddOutgoingMessage(message);  // without I/O there is no gateway, and nothing to send on
}

void CoreDiscoverySession::MessageReceivedFromGateway(const MessageRef& /*msg*/, void* /*userData*/) {}

// The limit is checked before each ping and a datagram is never split, so the total may pass
// maxBytes. With maxBytes 100 and pings of 40 bytes, the total goes 40, 80, 120: three are sent
// and 120 is returned.
int32 CoreDiscoverySession::DoOutput(uint32 maxBytes) {
  PingQueueGateway* queue = dynamic_cast<PingQueueGateway*>(GetGateway()());
  zorbel::DataIO* dataIO = GetDataIO()();
  if ((queue == nullptr) || (dataIO == nullptr)) return 0;

  uint32 total = 0;
  while (queue->HasBytesToOutput() && (total < maxBytes)) {
    const MessageRef ping = queue->TakeNextOutgoingMessage();  // sent or not, it goes: no retries
    const zorbel::ByteBufferRef bytes = ping() ? zorbel::FlattenToByteBuffer(*ping()) : zorbel::ByteBufferRef();
    // Skipping cannot loop forever, because the ping has already left the queue.
    if (bytes() == nullptr) continue;
    const int32 sent = dataIO->Write(bytes()->GetBuffer(), bytes()->GetNumBytes());
    if (sent > 0) {
      total += uint32(sent);
      if (IsDiscoveryDebugOutputEnabled())
        printf(kDebugSendLine, static_cast<void*>(this), int(sent), EndpointText(mDestination).GetChars());
    }
  }
  return int32(total);
}

int32 CoreDiscoverySession::DoInput(zorbel::AbstractGatewayMessageReceiver& /*receiver*/, uint32 maxBytes) {
  // Reading needs the packet interface, since ReadFrom also gives the sender of each datagram;
  // DoOutput gets by with a plain Write to the preset destination.
  zorbel::PacketDataIO* dataIO = dynamic_cast<zorbel::PacketDataIO*>(GetDataIO()());
  if (dataIO == nullptr) return 0;
  // Taken with the default socket; a session given its socket by the caller takes it now.
  if (mReceiveBuffer() == nullptr) mReceiveBuffer = zorbel::GetByteBufferFromPool(kReceiveBufferSize);
  if (mReceiveBuffer() == nullptr) return 0;

  uint32 total = 0;
  // numRead counts refused and cut datagrams as well, so worthless input uses up the turn just as
  // replies do.
  for (uint32 numRead = 0; (total < maxBytes) && (numRead < kMaxDatagramsPerInput); numRead++) {
    IPAddressAndPort sender;
    const int32 numBytes = dataIO->ReadFrom(mReceiveBuffer()->GetBuffer(), kReceiveBufferSize, sender);
    // An empty socket and a read error end the turn alike; the bytes counted so far are returned
    // and the error is not passed on.
    if (numBytes <= 0) break;
    if (IsDiscoveryDebugOutputEnabled())
      printf(kDebugReadLine, static_cast<void*>(this), int(numBytes), EndpointText(sender).GetChars());

    // A datagram that fills the buffer's extra byte was longer than any taken, and is cut.
    const bool cut = (uint32(numBytes) > kMaxDatagramSize);
    // A datagram of 65527 bytes is still parsed. One that fills all 65528 bytes of the buffer is
    // cut and leaves reply null, so cut must be tested before the null check, or it would be
    // reported as refused.
    const MessageRef reply = cut ? MessageRef() : ParseReply(mReceiveBuffer()->GetBuffer(), uint32(numBytes), sender);
    if (cut)
      ReportCutDatagram(sender);
    else if (reply() == nullptr)
      ReportRefusedDatagram(sender, numBytes);
    else if (mManager)
      mManager->ReplyReceived(mDestination, sender, reply, zorbel::GetRunTimeMicros());
    total += uint32(numBytes);
  }
  return int32(total);
}

void CoreDiscoverySession::ReportRefusedDatagram(const IPAddressAndPort& sender, int32 numBytes) {
  // The size test comes first, so a full table ends the matter at once. A failed Put also keeps
  // quiet, because a sender that is not remembered would be logged again with each bad datagram.
  // Senders are told apart by address and port, so one host using two ports takes two of the 16
  // places.
  if ((mRefusedSenders.GetCount() >= kMaxRefusedSendersLogged) || mRefusedSenders.ContainsKey(sender) ||
      mRefusedSenders.Put(sender, zorbel::Void()).IsError())
    return;
  ZLOG(zorbel::ZORBEL_LOG_WARNING, kRefusedDatagram, int(numBytes), EndpointText(sender).GetChars(),
       EndpointText(mDestination).GetChars());
}

void CoreDiscoverySession::ReportCutDatagram(const IPAddressAndPort& sender) {
  if (mCutDatagramReported) return;
  mCutDatagramReported = true;
  ZLOG(zorbel::ZORBEL_LOG_WARNING, kCutDatagram, EndpointText(sender).GetChars(), EndpointText(mDestination).GetChars(),
       unsigned(kMaxDatagramSize));
}

MessageRef CoreDiscoverySession::ParseReply(const uint8* bytes, uint32 numBytes, const IPAddressAndPort& source) {
  // The null test must stay first, as the later tests use the Message. The serial number's value
  // is not used here; the lookup proves that the field exists as an int32.
  MessageRef reply = zorbel::GetMessageFromPool(bytes, numBytes);
  zorbel::int32 serialNumber = 0;
  if ((reply() == nullptr) || (reply()->What() != kDiscoveryReplyCode) ||
      reply()->FindInt32(kDiscoveryReplySerialNumberField, serialNumber).IsError())
    return MessageRef();

  // The sender's own "source" (of whatever type) goes: the field must name the real sender.
  (void)reply()->RemoveField(kDiscoveryReplySourceField);
  // A reply whose source cannot be stored is refused, so whoever gets a reply from here can rely
  // on the field.
  if (reply()->AddString(kDiscoveryReplySourceField, EndpointText(source)).IsError()) return MessageRef();
  return reply;
}

}  // namespace orvacommon
