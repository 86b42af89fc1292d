// orvacommon::PingCheckerSession: a short-lived UDP session that asks a quiet system whether it is
// still there.
//
// A connection session that found its system by name starts one when its TCP connection has had
// no input for 2 seconds. The checker sends the empty framed Message to the system's UDP ping port
// (37000 + 100 x processor index) at its first pulse and then once per elapsed ping interval
// (100 ms), up to ten. Any datagram that decodes as a Message is a pong: the owner is told to end
// the checker (which re-arms its keep-alive). When the ping count times the interval has passed
// since the start without a pong (1 s), the checker makes its owner drop the TCP connection, so
// that the owner reports the loss and reconnects, and ends itself.
//
// Because the ping number counts elapsed intervals rather than pings sent, a late pulse skips
// numbers ("#2/10" may be followed by "#5/10"), and the checker gives up 1 s after its start
// however many pings went out.
//
// Created and ended only by its owner, which holds the only counted reference besides the
// server's. Lives on the connection thread with its owner; takes no locks.
#ifndef ORVACOMMON_GLUE_PINGCHECKERSESSION_H
#define ORVACOMMON_GLUE_PINGCHECKERSESSION_H

#include "glue/IPingCheckerOwner.h"
#include "net/IPAddress.h"
#include "reflector/AbstractReflectSession.h"

namespace orvacommon {

class PingCheckerSession : public zorbel::AbstractReflectSession {
 public:
  static constexpr zorbel::uint64 kPingIntervalMicros = 100000;
  static constexpr zorbel::uint32 kPingCount = 10;

  /** Pings server (the owner's address and interface, the UDP ping port) from startTime on (the
   *  run-time clock; the first ping goes out at the first pulse). owner (not owned) must stay valid
   *  until it ends the checker. */
  PingCheckerSession(IPingCheckerOwner* owner, const zorbel::IPAddressAndPort& server, zorbel::uint64 startTime,
                     zorbel::uint64 pingInterval = kPingIntervalMicros, zorbel::uint32 pingCount = kPingCount);
  ~PingCheckerSession() override;

  /** Forgets the owner first (nothing more reaches it), then the base's. */
  void EndSession() override;
  /** Still bound to an owner (the server is going away): makes the owner drop its connection. */
  void AboutToDetachFromServer() override;

  /** A new UDP socket (IPv6 with IPv4-mapped peers). */
  zorbel::ConstSocketRef CreateDefaultSocket() override;
  /** A non-blocking UDP data I/O whose datagrams go to the server; null (reported) when out of
   *  memory, which makes the server refuse the checker. */
  zorbel::DataIORef CreateDataIO(const zorbel::ConstSocketRef& socket) override;

  /** The earlier of the base's and the next ping time. */
  zorbel::uint64 GetPulseTime(const zorbel::PulseTimes& times) override;
  /** Sends the ping that is due, or gives up once the count of intervals has passed. */
  void Pulse(const zorbel::PulseTimes& times) override;

  /** A pong, whatever it holds: the owner ends the checker. */
  void MessageReceivedFromGateway(const zorbel::MessageRef& msg, void* userData) override;

  const zorbel::IPAddressAndPort& GetServer() const { return mServer; }
  IPingCheckerOwner* GetPingCheckerOwner() const { return mOwner; }

 private:
  /** The owner as the session it is, for the log lines. */
  const void* OwnerPointer() const;

  IPingCheckerOwner* mOwner;  // null once ended
  const zorbel::IPAddressAndPort mServer;
  const zorbel::uint64 mStartTime;
  const zorbel::uint64 mPingInterval;
  const zorbel::uint32 mPingCount;
  zorbel::uint64 mNextPingTime;  // kNever once ended
};

typedef zorbel::Ref<PingCheckerSession> PingCheckerSessionRef;

}  // namespace orvacommon

#endif
