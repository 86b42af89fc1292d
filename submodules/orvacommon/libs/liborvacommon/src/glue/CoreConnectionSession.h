// orvacommon::CoreConnectionSession: one TCP session of the connection thread to a Zonegram system,
// carrying framed Messages: the control point session (base port 38002) or the automation session
// (38001), each plus 100 per processor index.
//
// A session by address is added as a connect session to the target; a session by name (invalid
// target) is added without a socket, and its data I/O finds the system first (the lookup hooks
// below). Either way it reconnects by itself 500 ms after every loss, tells its manager 'cccc'
// with the reached destination when the connection stands and 'cccd' when it breaks or a connect
// fails, and hands every other Message it receives to the manager, except the system's answers to
// its keep-alive and Messages that carry the what code of one of its own notices (dropped, the
// first one of a session logged at warning level). After each second without input it sends the keep-alive '!Pc9' {"ccs_kip":
// true}. A session by name also runs a ping checker (PingCheckerSession) after two seconds without
// input; a session by address never does.
//
// A session by name looks its system up anew at every connect: its data I/O is a
// ServiceDiscoveryDataIO, which finds the server, connects to it and then calls
// AsyncConnectCompleted. The ping checker pings the port of the same processor index as the TCP
// session's, the one the lookup's "portkey" names (0 when the answer carried none).
//
// The hooks (virtual, so that tests can stand in for the lookup and the checker) are the only
// places where the target is resolved: IsConnectingByName, CreateLookupDataIO,
// GetPortKeyFromDataIO and CreatePingChecker.
//
// The owner may write this session's Messages itself through a DirectOutputDoor (given by the
// manager) while the session is connected and holds nothing to write: the session opens the door
// whenever its output has gone and nothing the owner handed over waits, and closes it before it
// writes anything of its own (taking first what the owner's last write left), and for good when
// its connection goes.
//
// Lives on the connection thread only; nothing here locks but the door.
#ifndef ORVACOMMON_GLUE_CORECONNECTIONSESSION_H
#define ORVACOMMON_GLUE_CORECONNECTIONSESSION_H

#include "glue/CoreConnectionTarget.h"
#include "glue/IPingCheckerOwner.h"
#include "iogateway/DirectOutputDoor.h"
#include "reflector/AbstractReflectSession.h"

namespace orvacommon {

class CoreConnectionManagerSession;

class CoreConnectionSession : public zorbel::AbstractReflectSession, public IPingCheckerOwner {
 public:
  /** manager (may be null) hears of everything until EndSession; basePort is 38002 or 38001. */
  CoreConnectionSession(const zorbel::String& systemName, const CoreConnectionTarget& target, zorbel::uint16 basePort,
                        CoreConnectionManagerSession* manager);
  ~CoreConnectionSession() override;

  /** The port this session connects to when it connects by address: the base port + 100 × the
   *  target's processor index. */
  zorbel::uint16 GetConnectPort() const { return mTarget.GetSessionPort(mBasePort); }
  /** True for an invalid target with a non-zero base port: the system is found by its name. */
  virtual bool IsConnectingByName() const { return !mTarget.IsValid() && (mBasePort != 0); }

  const zorbel::String& GetSystemName() const { return mSystemName; }
  const CoreConnectionTarget& GetTarget() const { return mTarget; }
  zorbel::uint16 GetBasePort() const { return mBasePort; }
  zorbel::uint64 GetNextKeepAliveTime() const { return mNextKeepAliveTime; }
  zorbel::uint64 GetPingCheckDeadline() const { return mPingCheckDeadline; }
  bool IsPingCheckerActive() const { return mPingChecker() != nullptr; }
  /** The port key of the server found by name (0 by address, and when the lookup's answer had
   *  none). */
  zorbel::uint32 GetPortKey() const { return mPortKey; }

  /** Largest size a compressed body from the system may inflate to (kDefaultMaxInflatedBytes
   *  at first); takes effect with the next gateway, so it is set before the session is added. */
  void SetMaxInflatedMessageSize(zorbel::uint32 maxBytes) { mMaxInflatedMessageSize = maxBytes; }
  zorbel::uint32 GetMaxInflatedMessageSize() const { return mMaxInflatedMessageSize; }

  /** The door through which the owner writes while this session holds nothing to write (not
   *  owned; null: none). Set before the session is added. */
  void SetDirectOutputDoor(zorbel::DirectOutputDoor* door) { mDirectOutput = door; }
  /** Opens the door when the session is connected, holds nothing to write and nothing the owner
   *  handed over waits (its manager says). */
  void OpenDirectOutputWhenIdle();
  /** Queues what the owner's last write through the door left unwritten, before anything else. */
  void TakeDirectOutputRemainder();

  /** Starts or ends the ping checker (only ever for a session by name) and re-arms the timers:
   *  connected without a checker, keep-alive in 1 s and ping-check deadline in 2 s; otherwise both
   *  never. */
  void SetPingCheckerActive(bool wanted) override;
  /** The ping checker heard nothing: drops the connection (reporting 'cccd' and reconnecting);
   *  nothing while detached. */
  void ForceDisconnect() override;

  // ======== Session
  /** Queues the Message for this session's TCP connection. */
  void ReceiveMessageFromSession(zorbel::AbstractReflectSession& from, const zorbel::MessageRef& message,
                                 void* userData) override;
  /** Closes the owner's door first: what the session writes goes after what the owner wrote. */
  zorbel::status_t AddOutgoingMessage(const zorbel::MessageRef& message) override;
  /** Opens the owner's door once everything is written. */
  zorbel::int32 DoOutput(zorbel::uint32 maxBytes) override;
  /** The manager hears nothing more; both timers become never. */
  void EndSession() override;
  /** Reports 'cccd' (and to the manager a lookup by name that no system answered); the base
   *  schedules the reconnect. */
  bool ClientConnectionClosed() override;
  /** Reports 'cccc' with the connect destination and arms the timers. */
  void AsyncConnectCompleted() override;
  /** Any byte read postpones the keep-alive and ends a ping checker. */
  zorbel::int32 DoInput(zorbel::AbstractGatewayMessageReceiver& receiver, zorbel::uint32 maxBytes) override;
  /** By name: a placeholder socket (the lookup's data I/O makes its own); else the base's. */
  zorbel::ConstSocketRef CreateDefaultSocket() override;
  /** By name: CreateLookupDataIO; else the base's TCP data I/O. */
  zorbel::DataIORef CreateDataIO(const zorbel::ConstSocketRef& socket) override;
  /** The base's framed gateway, refusing incoming bodies larger than kMaxIncomingMessageBytes and
   *  compressed ones that would inflate to more than the maximum inflated size. */
  zorbel::AbstractMessageIOGatewayRef CreateGateway() override;
  void MessageReceivedFromGateway(const zorbel::MessageRef& message, void* userData) override;
  zorbel::uint64 GetPulseTime(const zorbel::PulseTimes& times) override;
  void Pulse(const zorbel::PulseTimes& times) override;

 protected:
  /** The data I/O that looks the system up by name, connects to it, sets this session's connect
   *  destination and then calls AsyncConnectCompleted: a ServiceDiscoveryDataIO for the name and
   *  the base port. Null (reported) when out of memory. */
  virtual zorbel::DataIORef CreateLookupDataIO();
  /** The port key the lookup's answer carried; 0 when it had none or the data I/O is no lookup. */
  virtual zorbel::uint32 GetPortKeyFromDataIO() const;
  /** A PingCheckerSession for the connect destination's address and interface at the UDP port of
   *  GetPingCheckerPort, starting now; null (reported) when out of memory. It is added to the
   *  server with no socket. */
  virtual zorbel::AbstractReflectSessionRef CreatePingChecker();
  /** 37000 + 100 × the port key's processor index, as a 16-bit sum. */
  zorbel::uint16 GetPingCheckerPort() const;

 private:
  void ArmTimers();

  const zorbel::String mSystemName;
  const CoreConnectionTarget mTarget;
  const zorbel::uint16 mBasePort;
  CoreConnectionManagerSession* mManager;  // null after EndSession
  zorbel::uint64 mNextKeepAliveTime;
  zorbel::uint64 mPingCheckDeadline;
  zorbel::AbstractReflectSessionRef mPingChecker;
  zorbel::uint32 mPortKey;
  zorbel::uint32 mMaxInflatedMessageSize;
  zorbel::MessageRef mKeepAlive;  // built once, sent as it is every time
  zorbel::DirectOutputDoor* mDirectOutput = nullptr;
  bool mForgedNoticeReported;     // a server's 'cccc' or 'cccd' was dropped and logged
};

typedef zorbel::Ref<CoreConnectionSession> CoreConnectionSessionRef;

}  // namespace orvacommon

#endif
