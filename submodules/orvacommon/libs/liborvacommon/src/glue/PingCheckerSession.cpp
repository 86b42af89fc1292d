/*
 * Pings a server over UDP from pulse callbacks and tells the owner of an answer or of silence.
 * GetPulseTime requests a wake-up at mNextPingTime; Pulse then sends a ping and moves that time
 * on, or gives up once enough intervals have passed since mStartTime. The ways out share mOwner,
 * which is cleared before ForceDisconnect is called, so a call coming back in finds it null.
 */
#include "glue/PingCheckerSession.h"

#include <new>

#include "dataio/UDPSocketDataIO.h"
#include "net/SocketFunctions.h"
#include "syslog/SysLog.h"

namespace orvacommon {

using zorbel::uint32;
using zorbel::uint64;

namespace {

constexpr char kNoPongs[] = "PingCheckerSession %p:  No pongs received, force-disconnecting CoreConnectionSession %p\n";
constexpr char kSendingPing[] = "PingCheckerSession %p:  Sending are-you-still-there UDP ping #%u/%u to server at %s\n";
constexpr char kDetachingWhileBound[] =
    "PingCheckerSession %p:  About to detach from the server, force-disconnecting CoreConnectionSession %p\n";

}  // namespace

PingCheckerSession::PingCheckerSession(IPingCheckerOwner* owner, const zorbel::IPAddressAndPort& server,
                                       uint64 startTime, uint64 pingInterval, uint32 pingCount)
    : mOwner(owner),
      mServer(server),
      mStartTime(startTime),
      mPingInterval((pingInterval > 0) ? pingInterval : 1),  // divided by below
      mPingCount(pingCount),
      mNextPingTime(startTime) {}

PingCheckerSession::~PingCheckerSession() {}

// The dynamic_cast gives the address of the complete object, which can differ from that of its
// IPingCheckerOwner base.
const void* PingCheckerSession::OwnerPointer() const { return mOwner ? dynamic_cast<const void*>(mOwner) : nullptr; }

void PingCheckerSession::EndSession() {
  mOwner = nullptr;
  // With the time at kNever and the pulse time invalidated, no further ping is scheduled.
  mNextPingTime = zorbel::kNever;
  InvalidatePulseTime();
  AbstractReflectSession::EndSession();
}

void PingCheckerSession::AboutToDetachFromServer() {
  if (mOwner) {
    ZLOG(zorbel::ZORBEL_LOG_DEBUG, kDetachingWhileBound, static_cast<void*>(this), OwnerPointer());
    IPingCheckerOwner* owner = mOwner;
    mOwner = nullptr;  // the owner ends this checker from inside its disconnect: no second notice
    owner->ForceDisconnect();
  }
  AbstractReflectSession::AboutToDetachFromServer();
}

zorbel::ConstSocketRef PingCheckerSession::CreateDefaultSocket() { return zorbel::CreateUDPSocket(); }

zorbel::DataIORef PingCheckerSession::CreateDataIO(const zorbel::ConstSocketRef& socket) {
  zorbel::UDPSocketDataIO* dataIO = new (std::nothrow) zorbel::UDPSocketDataIO(socket, false);
  if (dataIO == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::DataIORef();
  }
  (void)dataIO->SetPacketSendDestination(mServer);
  return zorbel::DataIORef(dataIO);
}

uint64 PingCheckerSession::GetPulseTime(const zorbel::PulseTimes& times) {
  const uint64 base = AbstractReflectSession::GetPulseTime(times);
  return (mNextPingTime < base) ? mNextPingTime : base;
}

void PingCheckerSession::Pulse(const zorbel::PulseTimes& times) {
  AbstractReflectSession::Pulse(times);
  const uint64 now = times.callTime;
  // The base may have asked for this pulse, before a ping is due.
  if (now < mNextPingTime) return;

  // Cannot wrap, as now is at least mNextPingTime, which never precedes mStartTime. With the
  // defaults, 250000 microseconds after the start gives 2, logged as ping 3 of 10; 1000000 gives
  // 10 and ends the checker.
  const uint64 elapsedIntervals = (now - mStartTime) / mPingInterval;
  if (elapsedIntervals >= mPingCount) {
    ZLOG(zorbel::ZORBEL_LOG_DEBUG, kNoPongs, static_cast<void*>(this), OwnerPointer());
    IPingCheckerOwner* owner = mOwner;
    mOwner = nullptr;
    if (owner) owner->ForceDisconnect();
    EndSession();
    return;
  }

  ZLOG(zorbel::ZORBEL_LOG_DEBUG, kSendingPing, static_cast<void*>(this), unsigned(elapsedIntervals + 1),
       unsigned(mPingCount), mServer.ToString().GetChars());
  // The gateway only reads the process-wide empty Message; it is never changed through this reference.
  (void)AddOutgoingMessage(zorbel::MessageRef(const_cast<zorbel::Message*>(zorbel::GetEmptyMessageRef()()), false));
  // Counted from now, so a pulse 250 ms late plans the next ping for 350 ms instead of catching up
  // in a burst.
  mNextPingTime = now + mPingInterval;
}

void PingCheckerSession::MessageReceivedFromGateway(const zorbel::MessageRef& /*msg*/, void* /*userData*/) {
  // A pong arriving after EndSession finds no owner and is dropped.
  if (mOwner) mOwner->SetPingCheckerActive(false);
}

}  // namespace orvacommon
