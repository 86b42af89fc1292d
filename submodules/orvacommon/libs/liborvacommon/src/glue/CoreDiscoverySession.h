// orvacommon::CoreDiscoverySession: the UDP session of one discovery destination (the discovery
// group on one interface, port 36000).
//
// Its socket is bound to an ephemeral port and joined to the destination's group on the
// destination's interface. Each ping the manager hands it goes out as one datagram holding the
// flattened Message, without framing; each datagram that comes back and is a valid reply (see
// ParseReply) goes to the manager. A destination whose socket cannot be made keeps a session
// without I/O, which neither sends nor receives, until the next interface change.
//
// With the "debug_discovery" switch on, every datagram sent or read prints one line on standard
// output (not through the log).
//
// Lives on the discovery thread, in the same server as its manager; takes no locks.
#ifndef ORVACOMMON_GLUE_COREDISCOVERYSESSION_H
#define ORVACOMMON_GLUE_COREDISCOVERYSESSION_H

#include "net/IPAddress.h"
#include "reflector/AbstractReflectSession.h"
#include "support/Void.h"
#include "util/ByteBuffer.h"
#include "util/Hashtable.h"

namespace orvacommon {

class CoreDiscoveryManagerSession;

class CoreDiscoverySession : public zorbel::AbstractReflectSession {
 public:
  /** The longest datagram taken: the largest a UDP socket can receive (a 16-bit length less the
   *  UDP header), so that a system whose reply is long (a long module name, many modules) is
   *  listed. A longer one reaches the socket only cut short, and counts for nothing (even when its
   *  first bytes hold a whole reply); the first one is logged. */
  static constexpr zorbel::uint32 kMaxDatagramSize = 65527;
  /** Socket receive buffer asked for, so that the replies of many modules answering one ping at
   *  once are not dropped. */
  static constexpr zorbel::uint32 kSocketReceiveBufferSize = 524288;
  /** Datagrams read in one input call at most: a sender that floods the socket must not keep the
   *  event loop (the pings, the owner's shutdown) from its other sessions. The rest waits a turn. */
  static constexpr zorbel::uint32 kMaxDatagramsPerInput = 256;
  /** Senders whose first refused datagram is logged, per session; later newcomers go unlogged, so
   *  that a flood of forged senders cannot grow the table. */
  static constexpr zorbel::uint32 kMaxRefusedSendersLogged = 16;

  /** Pings destination and reports replies to manager, which must outlive the session. */
  CoreDiscoverySession(const zorbel::IPAddressAndPort& destination, CoreDiscoveryManagerSession* manager);
  ~CoreDiscoverySession() override;

  /** Queues the ping for output; fails quietly without I/O. */
  void ReceiveMessageFromSession(zorbel::AbstractReflectSession& sender, const zorbel::MessageRef& message,
                                 void* userData) override;

  /** Reads datagrams until none is waiting, maxBytes were read or kMaxDatagramsPerInput came; hands
   *  each valid reply to the manager. Never an error: a bad datagram is skipped, the first from
   *  each sender with a warning. */
  zorbel::int32 DoInput(zorbel::AbstractGatewayMessageReceiver& receiver, zorbel::uint32 maxBytes) override;

  /** Writes queued pings as datagrams to the destination until maxBytes were sent; a ping that
   *  cannot be sent is dropped, not retried. */
  zorbel::int32 DoOutput(zorbel::uint32 maxBytes) override;

  /** A non-blocking UDP socket on an ephemeral port, joined to the destination's group; null (and
   *  one error line) when that fails. */
  zorbel::ConstSocketRef CreateDefaultSocket() override;

  /** A non-blocking UDPSocketDataIO whose datagrams go to the destination. */
  zorbel::DataIORef CreateDataIO(const zorbel::ConstSocketRef& socket) override;

  /** The outgoing queue for the pings (the gateway itself never writes). */
  zorbel::AbstractMessageIOGatewayRef CreateGateway() override;

  /** Nothing comes through the gateway. */
  void MessageReceivedFromGateway(const zorbel::MessageRef& msg, void* userData) override;

  const zorbel::IPAddressAndPort& GetDestination() const { return mDestination; }

  /** The datagram as a reply: a flattened Message (exactly these bytes) with what code '!Pr5' and
   *  an int32 "sernum", to which the string "source" is set to source's text (any "source" the
   *  sender put there is replaced). Null for anything else. */
  static zorbel::MessageRef ParseReply(const zorbel::uint8* bytes, zorbel::uint32 numBytes,
                                       const zorbel::IPAddressAndPort& source);

 private:
  /** One byte more than the longest datagram taken, so that a longer one shows as such rather
   *  than as its cut first part. */
  static constexpr zorbel::uint32 kReceiveBufferSize = kMaxDatagramSize + 1;

  /** Logs the first refused datagram of a sender (of a bounded number of senders). */
  void ReportRefusedDatagram(const zorbel::IPAddressAndPort& sender, zorbel::int32 numBytes);
  /** Logs the session's first datagram that arrived cut short. */
  void ReportCutDatagram(const zorbel::IPAddressAndPort& sender);

  const zorbel::IPAddressAndPort mDestination;
  CoreDiscoveryManagerSession* const mManager;  // not owned
  zorbel::ByteBufferRef mReceiveBuffer;         // kReceiveBufferSize bytes, taken with the socket
  zorbel::Hashtable<zorbel::IPAddressAndPort, zorbel::Void> mRefusedSenders;  // already warned about
  bool mCutDatagramReported;
};

}  // namespace orvacommon

#endif
