// zonegramsim::SessionWorker: a thread that carries the framed Messages of up to kMaxSessions TCP
// sessions between their sockets and the simulator.
//
// One event loop watches a bounded number of sockets, so the simulator spreads its sessions over
// as many workers as it needs and keeps all of the system's state on its own thread. A worker only
// frames and unframes: each session it is given reports its opening, every Message it decodes and
// its end to the simulator (GetNextReport, announced on GetOwnerWakeupSocket), and sends what the
// simulator hands it. A broken stream ends only its own session.
//
// The owner side (AddConnection, SendToSession, CloseSession, GetNextReport, the session count)
// belongs to the simulator's loop thread, which starts and shuts down the worker; the sessions and
// their server live on the worker's thread.
#ifndef ZONEGRAMSIM_SESSIONWORKER_H
#define ZONEGRAMSIM_SESSIONWORKER_H

#include "reflector/ReflectServer.h"
#include "system/Thread.h"

namespace zonegramsim {

/** Reports of a worker, each with the int32 field kReportSessionField naming the session. */
constexpr zorbel::uint32 kSessionOpenedReport = zorbel::FourCC("csop");   // + kReportChannelField, kReportPeerField
constexpr zorbel::uint32 kSessionMessageReport = zorbel::FourCC("csmg");  // + kReportMessageField
constexpr zorbel::uint32 kSessionClosedReport = zorbel::FourCC("cscl");   // once per AddConnection
inline constexpr char kReportSessionField[] = "sid";
inline constexpr char kReportChannelField[] = "chan";
inline constexpr char kReportPeerField[] = "peer";
inline constexpr char kReportMessageField[] = "m";

class SessionWorker : public zorbel::Thread {
 public:
  /** Sessions one worker is given at most: its loop's socket sets hold 64, and its own wake-up
   *  socket and those of sessions still writing need room too. */
  static constexpr zorbel::uint32 kMaxSessions = 48;
  /** Largest frame body a session accepts; a bigger one breaks the stream. */
  static constexpr zorbel::uint32 kMaxIncomingFrameBytes = 16 * 1024 * 1024;

  SessionWorker();
  ~SessionWorker() override;

  // ---- Owner side ----------------------------------------------------------------------------------

  /** Hands over an accepted connection (the worker owns fd from now on, also on failure). */
  zorbel::status_t AddConnection(zorbel::int32 fd, zorbel::uint32 channel, const zorbel::String& peer);
  /** Queues msg for the session; it is dropped when the session has gone. */
  zorbel::status_t SendToSession(zorbel::uint32 sessionID, const zorbel::MessageRef& msg);
  /** Ends the session after what is queued for it has been written. */
  zorbel::status_t CloseSession(zorbel::uint32 sessionID);
  /** The next report, without waiting: as GetNextReplyFromInternalThread with a wake-up time of 0. */
  zorbel::int32 GetNextReport(zorbel::MessageRef& retReport) { return GetNextReplyFromInternalThread(retReport, 0); }

  /** Connections given and not yet reported closed. */
  zorbel::uint32 GetNumSessions() const { return mNumSessions; }
  void NoteSessionClosed() {
    if (mNumSessions > 0) mNumSessions--;
  }

  // ---- Worker side ---------------------------------------------------------------------------------

  /** A session's report to the simulator. */
  void Report(zorbel::uint32 what, zorbel::uint32 sessionID, const zorbel::MessageRef& optMessage = zorbel::MessageRef(),
              zorbel::uint32 channel = 0, const zorbel::String* optPeer = nullptr);

 protected:
  void InternalThreadEntry() override;

 private:
  /** Runs every command the owner queued (on the worker's thread). */
  void HandleCommands();
  void AddSession(const zorbel::Message& command);
  zorbel::AbstractReflectSessionRef FindSession(const zorbel::Message& command) const;

  zorbel::uint32 mNumSessions;      // owner side
  zorbel::ReflectServer* mServer;   // worker side; set while the loop runs
};

}  // namespace zonegramsim

#endif
