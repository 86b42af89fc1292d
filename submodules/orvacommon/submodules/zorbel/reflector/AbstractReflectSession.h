// zorbel::AbstractReflectSession: the base of every session, every object that a ReflectServer's
// loop serves.
//
// A session owns at most one message gateway, which owns the session's DataIO. The loop asks the
// session whether it wants to read or write, lets it read and write through its gateway (with the
// session itself as the receiver of the Messages read), pulses it at the times it asks for, and
// tells it when its connection breaks (ClientConnectionClosed). A session that connects out keeps
// its destination: it may time out its connect (connectTimeoutPeriod) and, with an auto-reconnect
// delay, reconnects by itself after every loss of its connection.
//
//   class MySession : public AbstractReflectSession {
//     void MessageReceivedFromGateway(const MessageRef& msg, void*) override { ... }
//   };
//   server.AddNewConnectSession(AbstractReflectSessionRef(new MySession), address, port, 500000);
//
// Subclasses implement MessageReceivedFromGateway and may override any other virtual operation.
// Constructed on any thread (once a CompleteSetupSystem exists), then used only on the thread of
// its server's loop; nothing here locks. Times are run-time clock microseconds, kNever = none.
#ifndef ZORBEL_REFLECTOR_ABSTRACTREFLECTSESSION_H
#define ZORBEL_REFLECTOR_ABSTRACTREFLECTSESSION_H

#include "dataio/DataIO.h"
#include "iogateway/AbstractGatewayMessageReceiver.h"
#include "iogateway/AbstractMessageIOGateway.h"
#include "reflector/ServerComponent.h"

namespace zorbel {

/** Answers the counter's value and increments it (wrapping), under the process-wide set-up mutex;
 *  a broken invariant before any CompleteSetupSystem exists. */
uint32 GetNextGlobalID(uint32& counter);

/** The host-name text of a session whose peer is not known. */
extern const char* const kUnknownHostName;

class AbstractReflectSession : public ServerComponent, public AbstractGatewayMessageReceiver {
 public:
  /** "No limit" for the per-iteration byte budgets. */
  static constexpr uint32 kNoByteLimit = 0xFFFFFFFF;

  AbstractReflectSession();
  ~AbstractReflectSession() override;

  // ---- Virtual operations -------------------------------------------------------------------------

  /** Hands the session to its server for removal at the end of the current loop iteration;
   *  nothing while detached. */
  virtual void EndSession();

  /** The connection broke or timed out: true asks the server to end the session, false keeps it.
   *  By default a session without an auto-reconnect delay ends; one with a delay schedules its
   *  reconnection. */
  virtual bool ClientConnectionClosed();

  /** An asynchronous connect completed (sets wasConnected and isConnected). */
  virtual void AsyncConnectCompleted();

  /** The gateway's answers; false without a gateway. */
  virtual bool HasBytesToOutput() const;
  virtual bool IsReadyForInput() const;
  /** Whether input work waits that needs no new bytes (the gateway's HasBufferedInput; false
   *  without a gateway): the loop then calls DoInput again without waiting for the socket. A
   *  session with work of its own left from an earlier input slice answers true as well. */
  virtual bool HasPendingInput() const;

  /** One input step through the gateway, the whole call one Message batch and one input slice for
   *  the receiver: bytes read, 0 without a gateway, negative on error. */
  virtual int32 DoInput(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes);

  /** One output step through the gateway: bytes written, 0 without a gateway, negative on error. */
  virtual int32 DoOutput(uint32 maxBytes);

  /** The socket of a session added without one; by default none (no connection of its own). */
  virtual ConstSocketRef CreateDefaultSocket();

  /** A new non-blocking TCPSocketDataIO on the socket; null (reported) when out of memory. */
  virtual DataIORef CreateDataIO(const ConstSocketRef& socket);

  /** A new MessageIOGateway with plain ('Enc0') outgoing frames; null (reported) when out of
   *  memory. */
  virtual AbstractMessageIOGatewayRef CreateGateway();

  /** Queues a Message on the gateway (requires attachment): the gateway's status, kBadObject
   *  without a gateway. */
  virtual status_t AddOutgoingMessage(const MessageRef& message);

  /** The host name for a peer; by default defaultName. */
  virtual String GenerateHostName(const IPAddress& address, const String& defaultName) const;

  /** The earlier of the connect deadline and the reconnect time (the latter ignored while the
   *  server holds the session back until the computer wakes). */
  uint64 GetPulseTime(const PulseTimes& times) override;

  /** Auto-reconnects when due, or disconnects a connect that passed its deadline. */
  void Pulse(const PulseTimes& times) override;

  // ---- Non-virtual operations ---------------------------------------------------------------------

  uint32 GetSessionID() const { return mSessionID; }
  const String& GetSessionIDString() const { return mSessionIDString; }

  /** "<type> <id> to [<host>:<port>]" ("at" and the accepting port for accepted sessions). */
  String GetSessionDescriptionString() const;

  const AbstractMessageIOGatewayRef& GetGateway() const { return mGateway; }
  /** Replaces the gateway (which brings its own DataIO or none). */
  void SetGateway(const AbstractMessageIOGatewayRef& gateway) { mGateway = gateway; }

  /** The gateway's DataIO; a shared null reference without a gateway. */
  const DataIORef& GetDataIO() const;

  /** The DataIO's select sockets; a shared null reference without a DataIO. */
  const ConstSocketRef& GetSessionReadSelectSocket() const;
  const ConstSocketRef& GetSessionWriteSelectSocket() const;

  /** Drops the current connection and makes a new one to connectDestination (requires attachment).
   *  An immediate connect failure still succeeds: the loss is reported through the first read.
   *  kIOError without any socket, "CreateDataIO() failed" / "CreateGateway() failed" when those
   *  hooks give none. */
  status_t Reconnect();

  /** The server's DisconnectSession for this session (requires attachment): true when the session
   *  is being ended. */
  bool DisconnectSession();

  /** Marks an asynchronous connect as under way or not and arms or cancels its deadline. */
  void SetConnectingAsync(bool connecting);

  /** Schedules the next automatic reconnection one full delay from now (none without a delay). */
  void ScheduleAutoReconnect();

  /** Pause between the loss of a connection and the next attempt; kNever: no auto-reconnect. */
  void SetAutoReconnectDelay(uint64 delayMicros);
  uint64 GetAutoReconnectDelay() const { return mAutoReconnectDelay; }

  /** Longest time an asynchronous connect may take; kNever: no limit. Takes effect with the next
   *  connect. */
  void SetConnectTimeoutPeriod(uint64 periodMicros) { mConnectTimeoutPeriod = periodMicros; }
  uint64 GetConnectTimeoutPeriod() const { return mConnectTimeoutPeriod; }

  /** True while the server holds the session back for reconnection after the computer wakes. */
  bool IsAwaitingReconnectOnWake() const;

  bool IsConnectingAsync() const { return mConnectingAsync; }
  bool IsConnected() const { return mIsConnected; }
  bool WasConnected() const { return mWasConnected; }
  uint64 GetConnectTimeoutAt() const { return mConnectTimeoutAt; }
  uint64 GetReconnectTime() const { return mReconnectTime; }

  const String& GetHostName() const { return mHostName; }
  void SetHostName(const String& hostName) { mHostName = hostName; }

  /** Where Reconnect connects to; the invalid address and port 0 for none. */
  const IPAddressAndPort& GetConnectDestination() const { return mConnectDestination; }
  void SetConnectDestination(const IPAddressAndPort& destination) { mConnectDestination = destination; }
  /** Whether Reconnect connects over TCP to the destination (when valid) rather than asking
   *  CreateDefaultSocket. */
  bool IsReconnectOverTCP() const { return mReconnectOverTcp; }
  void SetReconnectOverTCP(bool overTcp) { mReconnectOverTcp = overTcp; }

  /** Where an accepted connection arrived; port 0 for sessions that were not accepted. */
  const IPAddressAndPort& GetAcceptedAt() const { return mAcceptedAt; }

  /** Microseconds queued output may make no progress before the loop disconnects; kNever: no
   *  limit. Set from the gateway when the session is added. */
  uint64 GetOutputStallLimit() const { return mOutputStallLimit; }
  void SetOutputStallLimit(uint64 limitMicros) { mOutputStallLimit = limitMicros; }

 private:
  friend class ReflectServer;

  const uint32 mSessionID;
  const String mSessionIDString;     // decimal mSessionID; the key in the server's session table
  IPAddressAndPort mAcceptedAt;      // port 0: not accepted
  bool mConnectingAsync;
  bool mIsConnected;
  uint64 mConnectTimeoutPeriod;      // kNever: no limit
  uint64 mConnectTimeoutAt;          // kNever: no deadline armed
  String mHostName;
  IPAddressAndPort mConnectDestination;
  bool mReconnectOverTcp;
  AbstractMessageIOGatewayRef mGateway;
  uint64 mStallTimerStart;           // last output progress while waiting to write; 0 = not waiting
  uint32 mLastReportedQueueSize;     // outgoing-queue length at the last leak warning
  uint32 mInputChunkLimit;           // this iteration's budgets, 0 or kNoByteLimit
  uint32 mOutputChunkLimit;
  uint64 mOutputStallLimit;
  bool mReconnectedDuringClose;      // Reconnect ran inside the server's ClientConnectionClosed call
  uint64 mAutoReconnectDelay;        // kNever: no auto-reconnect
  uint64 mReconnectTime;             // kNever: none scheduled
  bool mWasConnected;                // a connection completed since the last Reconnect
  uint64 mServedInIteration;         // the server's iteration that last served its turn
  uint8 mHeavyTurnsLeft;             // turns it stays heavy (may be put off) after a long one; 1 at first
  bool mTurnPutOff;                  // waits in the server's queue of turns put off
};

}  // namespace zorbel

#endif
