// zorbel::ReflectServer: the single-threaded, select-driven event loop of the networking layer.
//
// One server serves one thread. Each iteration rebuilds the socket sets from the current state of
// the factories and sessions, waits (SocketMultiplexer) until a socket is ready or the earliest
// pulse time or output-stall deadline arrives (no periodic polling), then lets every session pulse,
// read, write, finish an asynchronous connect or time out, delivers the server's and the
// factories' pulses, accepts pending connections, and at its end detaches the sessions that were
// ended during the iteration (the lame ducks, after a last unlimited write).
//
//   ReflectServer server;                       // on the worker thread
//   server.AddNewSession(managerSession);
//   status_t r = server.ServerProcessLoop();    // until EndServer
//   server.Cleanup();
//
// Every session's sockets are watched in every wait, however many sessions there are. A session
// whose peer does not take its output, so that its gateway's queue passes its byte limit, loses
// its connection with a warning; the memory such a flood took is handed back to the system at the
// end of the iteration.
//
// Each session is served in slices: one input call per iteration, which the gateway ends once the
// session's input slice is over (AbstractGatewayMessageReceiver::kInputSliceMicros), and one output
// call, which ends after the gateway's output slice. Input left over (HasPendingInput) is served in
// the next iteration without waiting for its socket.
//
// Many busy sessions at once must not add up their slices in one iteration: once an iteration has
// spent kIterationWorkMicros on sessions' input and output, a session whose recent turns were
// heavy (kHeavyTurnMicros or more, with work left over) has its input and output put off to the
// next iteration, where the sessions put off go first, oldest first, and at least one of them is
// served; while sessions wait so, a heavy session's input slice is kShortSliceMicros. Light
// sessions are never put off, but past the iteration's work their slice is over at once (one
// Message, one step of a body or of reading its stream). A new session counts as heavy until its
// first turn shows otherwise. So many peers arriving or turning busy at once do not take a full
// slice each in one iteration, and a session that asks little waits for about one slice of other
// sessions' work, however many keep the loop busy.
//
// The queue of a session that is detached, or whose gateway dropped it, is freed in steps at the
// end of the iterations (at most kMaxMessagesReleasedPerIteration Messages, and no longer than
// kReleaseSliceMicros, each time), not in the turn that dropped it.
//
// Everything attached to a server is used only on the thread that runs ServerProcessLoop; nothing
// here locks. Other threads reach sessions only through their own channels (sockets, queues).
// Times are run-time clock microseconds; kNever means none.
#ifndef ZORBEL_REFLECTOR_REFLECTSERVER_H
#define ZORBEL_REFLECTOR_REFLECTSERVER_H

#include "net/SocketMultiplexer.h"
#include "reflector/AbstractReflectSession.h"
#include "reflector/PulseNodeManager.h"
#include "reflector/ReflectSessionFactory.h"
#include "util/Queue.h"

namespace zorbel {

class ReflectServer : public RefCountable, public PulseNode, public PulseNodeManager, private NotCopyable {
 public:
  ReflectServer();
  /** Releases the tables; does not detach anything (call Cleanup first). */
  ~ReflectServer() override;

  /** Runs the loop on the calling thread: kOK once EndServer stopped it, ReadyToRun's failure, or
   *  the wait's platform error. */
  virtual status_t ServerProcessLoop();

  /** Listens on port (0: any free one, reported through optRetPort) on the local interface address
   *  (the invalid address: all interfaces) and serves it with the factory; a factory already on
   *  that key is replaced. reuseAddress lets the listening socket bind while connections of the
   *  port are still open or closing (CreateAcceptingSocket). */
  virtual status_t PutAcceptFactory(uint16 port, const ReflectSessionFactoryRef& factory,
                                    const IPAddress& interfaceAddress = kInvalidIPAddress,
                                    uint16* optRetPort = nullptr, bool reuseAddress = false);

  /** Removes the factory on (interface, port); port 0 removes every factory. kDataNotFound when
   *  nothing is registered there. The factory lives until the end of the current iteration. */
  virtual status_t RemoveAcceptFactory(uint16 port, const IPAddress& interfaceAddress = kInvalidIPAddress);

  /** Called once before the loop starts; a failure aborts the loop with that status. */
  virtual status_t ReadyToRun();

  /** Attaches the session, building its gateway and DataIO on the socket (none given: the
   *  session's CreateDefaultSocket; none there either: a session without gateway). */
  virtual status_t AddNewSession(const AbstractReflectSessionRef& session, const ConstSocketRef& socket = ConstSocketRef());

  /** Detaches every session and factory; the owner calls it after the loop returned. Logs nothing. */
  virtual void Cleanup();

  /** "ZORBEL". */
  virtual const char* GetServerName() const;

  /** Hooks at the start and the end of every loop iteration; empty by default. */
  virtual void BeginLoopIteration();
  virtual void EndLoopIteration();

  /** Entry points of the network-change detection: the computer is about to sleep (TCP sessions
   *  to non-loopback peers are disconnected, those that auto-reconnect are held back until the
   *  wake), and it just woke up (the held-back sessions reconnect). On the server's thread. */
  virtual void ComputerIsAboutToSleep();
  virtual void ComputerJustWokeUp();

  /** Puts the session into the session table and runs its AttachedToServer. */
  virtual status_t AttachNewSession(const AbstractReflectSessionRef& session);

  /** Attaches the session and starts a non-blocking connect to destination and port. An immediate
   *  connect failure still succeeds: the session sees its connection end in one of the next
   *  iterations. autoReconnectDelay kNever keeps the session's own; connectTimeoutPeriod kNever: no
   *  limit. While the computer sleeps the session is attached without a socket and connects on
   *  wake. */
  status_t AddNewConnectSession(const AbstractReflectSessionRef& session, const IPAddress& destination, uint16 port,
                                uint64 autoReconnectDelay = kNever, uint64 connectTimeoutPeriod = kNever);

  /** Leaves the loop at the end of the current iteration (also before the loop starts). */
  void EndServer() { mKeepServerGoing = false; }

  /** Records the session for removal at the end of the current iteration. */
  void AddLameDuckSession(const AbstractReflectSessionRef& session);
  /** The same for an attached session given by pointer; other sessions are ignored. */
  void AddLameDuckSession(AbstractReflectSession* session);

  /** The server side of a lost connection: asks the session's ClientConnectionClosed and ends the
   *  session (true) or keeps it (false), closing the old byte stream unless the session made
   *  itself a new one. */
  bool DisconnectSession(AbstractReflectSession& session);

  /** Detaches and releases every lame duck: kOK while the server keeps going, kError once
   *  EndServer was called. */
  status_t ClearLameDucks();

  /** Sleep (true) or wake (false); repeating the current state does nothing. */
  void SetComputerIsAboutToSleep(bool sleeping);
  bool IsComputerAboutToSleep() const { return mComputerIsAboutToSleep; }

  /** True while the session with this ID is held back until the computer wakes. */
  bool IsSessionAwaitingReconnectOnWake(const String& sessionID) const {
    return mSessionsToReconnectOnWake.ContainsKey(sessionID);
  }

  const SessionTable& GetSessions() const { return mSessions; }
  const FactoryTable& GetFactories() const { return mFactories; }
  /** The session with that ID string; null when not attached. */
  AbstractReflectSessionRef GetSession(const String& sessionID) const;

  /** Gates the server's own informational and debug lines (not the sleep and wake lines). */
  void SetDoLogging(bool doLogging) { mDoLogging = doLogging; }
  bool GetDoLogging() const { return mDoLogging; }

  /** Work (microseconds of sessions' input and output) after which an iteration puts off the
   *  turns of heavy sessions. */
  static constexpr uint64 kIterationWorkMicros = 4000;
  /** A session's turn that takes this long and leaves work (its input slice used up, input or
   *  output still waiting) makes the session heavy for its next kHeavyTurnsKept turns. */
  static constexpr uint64 kHeavyTurnMicros = 1000;
  static constexpr uint8 kHeavyTurnsKept = 8;
  /** The input slice of a heavy session while others wait for their turns. */
  static constexpr uint64 kShortSliceMicros = 4000;
  /** Bounds of the freeing of dropped queues in one iteration. */
  static constexpr uint32 kMaxMessagesReleasedPerIteration = 8192;
  static constexpr uint64 kReleaseSliceMicros = 2000;

  /** Random identity of this server object, logged at start-up; never 0. */
  uint64 GetServerSessionID() const { return mServerSessionID; }
  /** Run-time clock when ServerProcessLoop started; 0 before. */
  uint64 GetServerStartTime() const { return mServerStartedAt; }

 protected:
  /** Accepts one connection on the factory's socket and attaches the session it asks for. */
  status_t DoAccept(const IPAddressAndPort& factoryKey, const ConstSocketRef& acceptSocket,
                    ReflectSessionFactory& factory);

  /** A refused or failed accept (only while logging): "<what> for [<client>] on port <p>...". */
  void LogAcceptFailed(int32 logLevel, const char* what, const char* optClientText, const IPAddressAndPort& endpoint);

 private:
  void LogStartup() const;
  void LogListeningPorts() const;
  void RegisterForEvents(uint64& nextPulseAt);
  /** Serves the sessions whose turns were put off, then every other one. */
  void ServeSessions();
  /** Pulses the session and, unless its turn is put off, serves its input and output; workSpent
   *  adds the time that took. A heavy session is put off (mayPutOff) once workSpent passed the
   *  iteration's work. */
  void ServeSession(const AbstractReflectSessionRef& session, uint64& workSpent, bool mayPutOff);
  void ServeInputAndOutput(AbstractReflectSession& session);
  /** Frees a step of the dropped queues (see the class comment). */
  void ReleaseDroppedOutput();
  void ServeFactories();
  void WarnIfOutputHasNoSocket(AbstractReflectSession& session);
  /** A session whose peer did not take its output (its gateway passed its outgoing byte limit)
   *  loses its connection, with a warning. */
  void CloseIfOutputLimitExceeded(AbstractReflectSession& session);
  /** The warning of CloseIfOutputLimitExceeded alone: true when it was logged. */
  bool WarnIfOutputLimitExceeded(AbstractReflectSession& session);
  /** The gateway passed its outgoing byte limit and its stream is still open. */
  static bool MustCloseForOutputLimit(const AbstractMessageIOGateway& gateway);
  /** Detaches the session: its AboutToDetachFromServer and last flush; what its gateway still
   *  queues is then dropped and freed in later iterations. */
  void DetachSession(AbstractReflectSession& session);
  void GoToSleep();
  void WakeUp();

  FactoryTable mFactories;
  Hashtable<IPAddressAndPort, ConstSocketRef> mAcceptSockets;  // same keys as mFactories
  Queue<ReflectSessionFactoryRef> mLameDuckFactories;          // released at the end of the iteration
  SessionTable mSessions;
  SessionTable mLameDuckSessions;  // in the order in which they were ended
  bool mKeepServerGoing;
  uint64 mServerStartedAt;
  bool mDoLogging;
  uint64 mServerSessionID;
  SocketMultiplexer mMultiplexer;
  bool mComputerIsAboutToSleep;
  // Sessions held back until the wake: true = added while asleep (connect on wake), false =
  // disconnected for the sleep (their auto-reconnect pulse reconnects them).
  Hashtable<String, bool> mSessionsToReconnectOnWake;
  uint64 mIterationNumber;                                // counts the loop's iterations
  bool mShortenHeavySlices;                               // this iteration: heavy sessions wait
  Queue<AbstractReflectSessionRef> mPutOffSessions;       // oldest first
  Queue<AbstractMessageIOGatewayRef> mGatewaysToRelease;  // dropped queues not yet freed
};

typedef Ref<ReflectServer> ReflectServerRef;

}  // namespace zorbel

#endif
