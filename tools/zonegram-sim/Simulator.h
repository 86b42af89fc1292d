// zonegramsim::Simulator: one simulated Zonegram system, the other side of every protocol the
// plug-in speaks: discovery and lookup by name on the discovery group, the control point session
// and the automation session over TCP, keep-alives and UDP pings, the meter geometry and its meter
// streams, and the scripted actions of its scenario.
//
//   Simulator sim(scenario);
//   zorbel::String error;
//   if (sim.Setup(error).IsError()) { report(error); return; }
//   std::thread loop([&] { sim.Run(); });   // or sim.Run() on this thread
//   ...
//   sim.RequestStop();
//   loop.join();
//
// Everything, the sessions and all of the system's state, lives on the thread that runs Run (Setup
// may run on another thread before it); one event loop serves every session. RequestStop may be
// called from any thread and from a signal handler. Setup refuses discovery, meter streams and
// non-loopback listening outside a private network namespace (CheckPrivateNetworkNamespace) before
// it opens any socket.
#ifndef ZONEGRAMSIM_SIMULATOR_H
#define ZONEGRAMSIM_SIMULATOR_H

#include <atomic>

#include "AutomationService.h"
#include "ControlPointService.h"
#include "DiscoveryResponder.h"
#include "HostNetworkFacts.h"
#include "ISessionOutput.h"
#include "IStreamSessionListener.h"
#include "MeterStreamSender.h"
#include "Scenario.h"
#include "SimLog.h"
#include "SimulatedClock.h"
#include "StreamSession.h"
#include "reflector/ReflectServer.h"

namespace zonegramsim {

class Simulator : private ISessionOutput, private IStreamSessionListener {
 public:
  explicit Simulator(const Scenario& scenario);
  ~Simulator() override;

  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  /** Where the namespace check looks (the process's own namespace by default; not owned). */
  void SetHostNetworkFacts(IHostNetworkFacts* facts) { mFacts = facts; }
  SimLog& GetLog() { return mLog; }

  /** Checks the network, loads the scenario and opens every socket. On failure the reason, a
   *  sentence for the user, is in retError; kNotInPrivateNamespace for the namespace refusal. */
  zorbel::status_t Setup(zorbel::String& retError);

  /** Serves until RequestStop or a stop action: kOK, or the loop's failure. */
  zorbel::status_t Run();

  /** Makes Run return soon. Any thread; safe in a signal handler. */
  void RequestStop();
  /** Counts one signal: the loop schedules the actions waiting for this many ("afterSignal").
   *  Any thread; safe in a signal handler. */
  void RaiseSignal();

  /** The ports after Setup (0 before). */
  zorbel::uint16 GetControlPointPort() const { return mPorts[kControlPointChannel]; }
  zorbel::uint16 GetAutomationPort() const { return mPorts[kAutomationChannel]; }
  zorbel::uint16 GetPingPort() const { return mPingPort; }

 private:
  struct SessionRecord {
    zorbel::uint32 channel = kControlPointChannel;
    zorbel::Ref<StreamSession> session;
    bool refusalReported = false;
    bool outputRefused = false;  // its output passed the limit: the loop is closing it
    zorbel::uint32 workWhat = 0;  // what code of the Message whose work is being done
  };
  struct Timer {
    zorbel::uint64 due;
    zorbel::uint32 actionIndex;
    zorbel::uint32 run;  // how many runs of this chain of repetitions came before
  };

  // ISessionOutput
  void SendToSession(zorbel::uint32 sessionID, const zorbel::MessageRef& msg) override;
  void AnswerPing(zorbel::uint32 sessionID, const zorbel::Message& ping) override;
  void ReportRefusal(zorbel::uint32 sessionID, const zorbel::String& what) override;

  // IStreamSessionListener
  void StreamSessionOpened(StreamSession& session) override;
  bool StreamMessageReceived(StreamSession& session, const zorbel::MessageRef& msg) override;
  bool ContinueStreamWork(StreamSession& session) override;
  void StreamSessionClosed(StreamSession& session) override;

  zorbel::status_t LoadScenario(zorbel::String& retError);
  zorbel::status_t OpenListeners(zorbel::uint32 channel, zorbel::String& retError);
  zorbel::status_t OpenPingPort(zorbel::String& retError);
  zorbel::status_t OpenDiscovery(zorbel::String& retError);
  zorbel::status_t OpenMeterStreams(zorbel::String& retError);
  /** The interfaces the library chooses for multicast, narrowed to those the scenario names. */
  zorbel::status_t ChooseMulticastInterfaces(zorbel::Queue<zorbel::uint32>& retIndices) const;
  void CloseListeners(zorbel::uint32 channel);

  void DiscoveryQuery(const zorbel::Message& query, const zorbel::IPAddressAndPort& sender,
                      zorbel::Queue<zorbel::MessageRef>& answers);
  zorbel::MessageRef PingReceived(const zorbel::Message& ping, const zorbel::IPAddressAndPort& sender);

  /** The loop's part of RequestStop and RaiseSignal: the stop, and the signals not yet seen. */
  void WakeUpReceived();
  void ScheduleAction(zorbel::uint32 actionIndex, zorbel::uint64 due, zorbel::uint32 run = 0);
  zorbel::uint64 GetNextTimerTime() const;
  void RunTimers(zorbel::uint64 now);
  void RunAction(const ScenarioAction& action, zorbel::uint32 run);
  /** One step of a kMovePositions action: every row of it to its position of that run. */
  void MovePositions(const ScenarioAction& action, zorbel::uint32 run);

  zorbel::String Where(zorbel::uint32 sessionID, const SessionRecord& record) const;
  zorbel::status_t AddSession(zorbel::AbstractReflectSession* session, const zorbel::ConstSocketRef& socket);

  Scenario mScenario;
  IHostNetworkFacts* mFacts;
  SimLog mLog;
  SimulatedClock mClock;
  ControlPointService mControlPoints;
  AutomationService mAutomation;
  MeterStreamSender mMeters;
  DiscoveryResponder mDiscovery;
  zorbel::ReflectServer mServer;

  bool mSilent;
  bool mAnswerUdpPings;
  bool mAnswerKeepAlives;

  zorbel::Queue<zorbel::IPAddress> mListenAddresses;
  zorbel::uint16 mPorts[kNumSimChannels];
  zorbel::uint16 mPingPort;
  zorbel::Queue<zorbel::IPAddress> mListeners[kNumSimChannels];  // addresses with an accept factory now
  zorbel::uint32 mConnectionCounts[kNumSimChannels];

  zorbel::ConstSocketRef mStopSocket;  // written by RequestStop and RaiseSignal
  std::atomic<bool> mWakeUpReady;  // mStopSocket is set
  std::atomic<bool> mStopRequested;
  std::atomic<zorbel::uint32> mSignalsRaised;
  zorbel::uint32 mSignalsSeen;  // by the loop
  zorbel::Hashtable<zorbel::uint32, SessionRecord> mSessions;  // by session ID
  zorbel::Queue<Timer> mTimers;                                // scheduled actions
  zorbel::uint64 mNextClockPush;
  zorbel::AbstractReflectSessionRef mTimerSession;
  bool mIsSetUp;
};

}  // namespace zonegramsim

#endif
