/*
 * Runs the simulated system on one server loop. Setup checks the network, loads the scenario and
 * opens the sockets; Run, which needs a successful Setup, schedules the actions, turns the loop
 * and closes the sessions afterwards. Stream Messages go by channel to mControlPoints or
 * mAutomation, and SendToSession queues what goes out to a session; mSessions ties a session's
 * number to its record. RunTimers drives scripted actions, clock pushes and meter packets.
 * RequestStop and RaiseSignal set atomics and write a byte to a socket pair to wake the loop.
 */
#include "Simulator.h"

#include <new>

#include "DiscoverySession.h"
#include "NetworkSafetyCheck.h"
#include "PingSession.h"
#include "SignalSession.h"
#include "StreamSession.h"
#include "StreamSessionFactory.h"
#include "TimerSession.h"
#include "net/NetworkInterfaceInfo.h"
#include "net/SocketFunctions.h"
#include "syslog/SysLog.h"
#include "system/FreeMemoryRelease.h"
#include "system/TimeUtilityFunctions.h"
#include "util/HashtableIterator.h"

namespace zonegramsim {

using zorbel::ConstSocketRef;
using zorbel::FourCC;
using zorbel::IPAddress;
using zorbel::IPAddressAndPort;
using zorbel::Message;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint16;
using zorbel::int32;
using zorbel::uint32;
using zorbel::uint64;

namespace {

constexpr uint32 kPingReplyCode = FourCC("!Pr5");

// A ping that carries this field is treated as a keep-alive by AnswerPing and can be left
// unanswered separately.
constexpr char kKeepAliveField[] = "ccs_kip";
constexpr char kOutputLimitText[] = "closed: the client leaves too much of its output unread";

const orvacommon::ControlPointAddress kMeterGeometryAddress(orvacommon::CPK_System, orvacommon::CPK_Meter,
                                                             orvacommon::CPK_Geometry);

// Work done between two looks at a session's input slice: about a millisecond each.
constexpr uint32 kAddressesPerStep = 2048;
// Smaller steps give the loop back sooner but look at the clock more often; ContinueStreamWork
// passes one of these two numbers per step.
constexpr uint32 kCommandsPerStep = 256;

// A moved row's x runs through 2000 steps of 1 from -1000; rows start 37 steps apart.
constexpr uint32 kMoveSteps = 2000;
constexpr uint32 kMoveRowStride = 37;

// Texts that narrow an answer-pings action to one transport; RunAction applies another text, or
// none, to both.
constexpr char kPingsOverUdp[] = "udp";
constexpr char kPingsOverTcp[] = "tcp";

// These three tables are indexed by channel number, so their entries must stand in the same order
// as the channel constants.
const char* const kChannelTags[kNumSimChannels] = {"cp", "auto"};
const char* const kChannelTitles[kNumSimChannels] = {"control points", "automation"};
const uint16 kBasePorts[kNumSimChannels] = {kControlPointBasePort, kAutomationBasePort};

uint16 StandardPort(uint16 basePort, uint32 processorIndex) {
  return static_cast<uint16>(basePort + 100 * processorIndex);  // a 16-bit sum, as clients compute it
}

// A setting other than kStandardPort is taken as it is, also 0, which asks for a free port. The
// processor index then has no influence on the port.
uint16 PortSetting(zorbel::int32 setting, uint16 basePort, uint32 processorIndex) {
  return (setting == kStandardPort) ? StandardPort(basePort, processorIndex) : static_cast<uint16>(setting);
}

bool ChannelMatches(uint32 target, uint32 channel) { return (target == kAllChannels) || (target == channel); }

}  // namespace

// mScenario is a copy of the caller's scenario, because LoadScenario may add a module to it. The
// timers stay empty and the clock push stands at kNever until Run, so a simulator that is merely
// constructed does nothing by itself.
Simulator::Simulator(const Scenario& scenario)
    : mScenario(scenario),
      mFacts(&GetSystemHostNetworkFacts()),
      mClock(scenario.clockStartNanos),
      mControlPoints(*this, mClock),
      mAutomation(*this, scenario.databaseRoot, scenario.projectNode),
      mMeters(mScenario.meters, mClock, mControlPoints, mLog),
      mDiscovery(mScenario.modules, scenario.systemName, scenario.processorIndex),
      mSilent(false),
      mAnswerUdpPings(true),
      mAnswerKeepAlives(true),
      mPorts{0, 0},
      mPingPort(0),
      mConnectionCounts{0, 0},
      mWakeUpReady(false),
      mStopRequested(false),
      mSignalsRaised(0),
      mSignalsSeen(0),
      mNextClockPush(zorbel::kNever),
      mIsSetUp(false) {
  mControlPoints.SetReportsWritesBack(scenario.reportWritesBack);
  mServer.SetDoLogging(false);
}

// Done in the body, while the members still exist: sessions that close call back into
// StreamSessionClosed, which uses the log, the session table and both protocol parts.
Simulator::~Simulator() { mServer.Cleanup(); }

// ==== Set-up ======================================================================================

status_t Simulator::Setup(String& retError) {
  // A second call after a successful one changes nothing. When a step below fails, mIsSetUp stays
  // false, Run refuses to start, and what was already opened is closed by the destructor.
  if (mIsSetUp) return zorbel::kOK;
  const bool sendsMeters = MeterStreamSender::SendsStreams(mScenario.meters);
  // Checked before a socket is opened. Listening on loopback without discovery or meter streams
  // needs no private namespace and passes by.
  if (mScenario.discovery || mScenario.bindAny || sendsMeters) {
    const status_t r = CheckPrivateNetworkNamespace(*mFacts, retError);
    if (r.IsError()) return r;
  }
  // Loaded before the listeners open, so that the first client already finds the served values and
  // database entries.
  ZRETURN_ON_ERROR(LoadScenario(retError));

  if (mScenario.bindAny) {
    ZRETURN_ON_ERROR(mListenAddresses.AddTail(zorbel::kInvalidIPAddress));
  } else {
    // The order matters: the first address must open and settles the port, while a failure on the
    // second gives a warning only, as on a machine without IPv4 loopback.
    ZRETURN_ON_ERROR(mListenAddresses.AddTail(zorbel::kLocalhostIPv6Address));
    ZRETURN_ON_ERROR(mListenAddresses.AddTail(zorbel::kLocalhostIPv4Address));
  }

  ConstSocketRef stopReadEnd;
  status_t r = zorbel::CreateConnectedSocketPair(stopReadEnd, mStopSocket, false);
  // The loop reads one end through this session, and mStopSocket is the end that RequestStop and
  // RaiseSignal write to.
  if (r.IsOK()) r = AddSession(new (std::nothrow) SignalSession([this]() { WakeUpReceived(); }), stopReadEnd);
  // From now on RequestStop and RaiseSignal may write to it (a signal handler must not read the
  // reference while it is being set).
  if (r.IsOK()) mWakeUpReady.store(true);
  if (r.IsError()) {
    retError = String("Cannot make the stop socket (") + r.GetText() + ").";
    return r;
  }
  for (uint32 c = 0; c < kNumSimChannels; c++) {
    mPorts[c] = PortSetting((c == kControlPointChannel) ? mScenario.controlPointPort : mScenario.automationPort,
                            kBasePorts[c], mScenario.processorIndex);
    ZRETURN_ON_ERROR(OpenListeners(c, retError));
  }
  ZRETURN_ON_ERROR(OpenPingPort(retError));
  if (mScenario.discovery) ZRETURN_ON_ERROR(OpenDiscovery(retError));
  if (sendsMeters) ZRETURN_ON_ERROR(OpenMeterStreams(retError));

  // The session asks for the next due time and calls RunTimers when it has come. Actions are
  // scheduled later, in Run, so nothing fires during set-up.
  mTimerSession.SetRef(new (std::nothrow) TimerSession([this]() { return GetNextTimerTime(); },
                                                       [this](uint64 now) { RunTimers(now); }));
  r = mTimerSession() ? mServer.AddNewSession(mTimerSession) : zorbel::kOutOfMemory;
  if (r.IsError()) {
    retError = String("Cannot start the action timer (") + r.GetText() + ").";
    return r;
  }
  mIsSetUp = true;
  return zorbel::kOK;
}

status_t Simulator::LoadScenario(String& retError) {
  // A scenario without modules still gets one, with serial number 1 and the system's name, so that
  // discovery has a module to work with.
  if (mScenario.modules.IsEmpty()) {
    ScenarioModule only;
    only.serialNumber = 1;
    only.moduleName = mScenario.systemName;
    ZRETURN_ON_ERROR(mScenario.modules.AddTail(only));
  }
  // One status gathers the results of the loops below; a failed entry does not stop the rest from
  // being tried, and one message covers them.
  status_t r;
  for (uint32 i = 0; i < mScenario.values.GetNumItems(); i++)
    r |= mControlPoints.AddServedValue(mScenario.values[i].address, mScenario.values[i].value);
  DatabaseChanges ignored;  // nobody is subscribed yet
  AutomationDatabase& db = mAutomation.GetDatabase();
  for (uint32 i = 0; i < mScenario.entries.GetNumItems(); i++)
    r |= db.Put(mAutomation.ToDatabasePath(mScenario.entries[i].path), mScenario.entries[i].data, ignored);
  for (uint32 i = 0; i < mScenario.indexes.GetNumItems(); i++)
    r |= db.SetIndex(mAutomation.ToDatabasePath(mScenario.indexes[i].path), mScenario.indexes[i].keys);
  if (mScenario.meters.enabled) {
    // The geometry is served as its archive, the form a client restores it from.
    MessageRef archive = zorbel::GetMessageFromPool();
    r |= archive() ? mScenario.meters.geometry.SaveToArchive(*archive()) : zorbel::kOutOfMemory;
    // Only served when the archive was made and nothing before it failed; otherwise the earlier
    // status would be overwritten by this result.
    if (r.IsOK()) r = mControlPoints.AddServedValue(kMeterGeometryAddress, orvacommon::ControlPointValue(archive));
  }
  if (r.IsError()) retError = String("Cannot load the scenario (") + r.GetText() + ").";
  return r;
}

status_t Simulator::AddSession(zorbel::AbstractReflectSession* session, const ConstSocketRef& socket) {
  // Tested here so that callers can pass the result of a non-throwing new directly, without a test
  // of their own.
  if (session == nullptr) return zorbel::kOutOfMemory;
  return mServer.AddNewSession(zorbel::AbstractReflectSessionRef(session), socket);
}

// Opens the channel on each listen address, with one port for all of them. Setup calls it at start
// and RunAction calls it again when a refusal of sessions ends; mPorts then still holds the number
// used before, so clients find the system on the same port.
status_t Simulator::OpenListeners(uint32 channel, String& retError) {
  uint16 port = mPorts[channel];
  for (uint32 i = 0; i < mListenAddresses.GetNumItems(); i++) {
    const IPAddress& address = mListenAddresses[i];
    zorbel::ReflectSessionFactoryRef factory(new (std::nothrow)
                                                 StreamSessionFactory(*this, channel, mScenario.maxOutgoingBytes));
    uint16 bound = 0;
    // Reused, so that a restarted simulator, or a listener closed by "refuseSessions", opens its
    // port again at once while the sessions it dropped are still closing.
    const status_t r =
        factory() ? mServer.PutAcceptFactory(port, factory, address, &bound, true) : zorbel::kOutOfMemory;
    if (r.IsOK()) {
      // With a setting of 0 the first address might get 40123; the next address is then asked for
      // 40123 instead of another free port.
      port = bound;  // the first address decides a free port; the others listen on the same one
      (void)mListeners[channel].AddTail(address);
      mLog.LogEvent("listen", String(kChannelTags[channel]) + " " + IPAddressAndPort(address, port).ToString(true, true));
      continue;
    }
    const String text = String("Cannot listen for ") + kChannelTitles[channel] + " sessions on " +
                        IPAddressAndPort(address, port).ToString(true, true) + ".";
    if (i == 0) {  // the first address decides the port; a later one only adds a way in
      retError = text;
      return zorbel::kIOError;
    }
    mLog.LogEvent("warn", text);
  }
  mPorts[channel] = port;
  // Discovery has to announce the port really bound, which may differ from the setting when that
  // was 0.
  if (channel == kControlPointChannel) mDiscovery.SetControlPointPort(port);
  return zorbel::kOK;
}

// Keeps mPorts for a later reopening and leaves sessions that are already open alone. The emptied
// list is also how RunAction knows that the channel is closed.
void Simulator::CloseListeners(uint32 channel) {
  for (uint32 i = 0; i < mListeners[channel].GetNumItems(); i++)
    (void)mServer.RemoveAcceptFactory(mPorts[channel], mListeners[channel][i]);
  mListeners[channel].Clear();
}

// Follows the same rule as the listeners: the first address is required, a later one that fails is
// logged as a warning. A socket that could not be bound counts as an I/O error.
status_t Simulator::OpenPingPort(String& retError) {
  uint16 port = PortSetting(mScenario.pingPort, kPingBasePort, mScenario.processorIndex);
  for (uint32 i = 0; i < mListenAddresses.GetNumItems(); i++) {
    const IPAddress& address = mListenAddresses[i];
    const ConstSocketRef socket = PingSession::Bind(address, port);
    const status_t r =
        socket() ? AddSession(new (std::nothrow) PingSession([this](const Message& ping, const IPAddressAndPort& from) {
                     return PingReceived(ping, from);
                   }),
                              socket)
                 : zorbel::kIOError;
    if (r.IsOK()) {
      mLog.LogEvent("listen", String("ping ") + IPAddressAndPort(address, port).ToString(true, true));
      continue;
    }
    const String text = String("Cannot bind the ping port ") + IPAddressAndPort(address, port).ToString(true, true) + ".";
    if (i == 0) {
      retError = text;
      return zorbel::kIOError;
    }
    mLog.LogEvent("warn", text);
  }
  mPingPort = port;
  return zorbel::kOK;
}

// Starts from the interfaces that the general rule picks and, if the scenario names some, keeps
// those among them. A named interface outside the rule's choice is therefore not added.
status_t Simulator::ChooseMulticastInterfaces(zorbel::Queue<uint32>& retIndices) const {
  retIndices = orvacommon::GetAppropriateInterfaceIndices(true);
  if (mScenario.interfaces.IsEmpty()) return zorbel::kOK;
  zorbel::Queue<zorbel::NetworkInterfaceInfo> infos;
  ZRETURN_ON_ERROR(zorbel::GetNetworkInterfaceInfos(
      infos, zorbel::GNIIFlags(zorbel::GNII_INCLUDE_IPV6, zorbel::GNII_INCLUDE_LOOPBACK, zorbel::GNII_INCLUDE_NON_LOOPBACK,
                               zorbel::GNII_INCLUDE_ENABLED)));
  // Walked from the end, since removing an item shifts those behind it, which have been looked at
  // already.
  for (uint32 i = retIndices.GetNumItems(); i-- > 0;) {
    bool named = false;
    // The rule gives interface indices while the scenario gives names, so the interface infos
    // serve to match one with the other. The search ends at the first match.
    for (uint32 k = 0; !named && (k < infos.GetNumItems()); k++)
      named = (infos[k].GetLocalAddress().GetInterfaceIndex() == retIndices[i]) &&
              mScenario.interfaces.Contains(infos[k].GetName());
    if (!named) (void)retIndices.RemoveItemAt(i);
  }
  // Named interfaces that are not chosen leave nothing, not the stand-in group.
  return retIndices.IsEmpty() ? zorbel::kDataNotFound : zorbel::kOK;
}

status_t Simulator::OpenDiscovery(String& retError) {
  // The groups a client pings are those of the interfaces the discovery rule chooses; the scenario
  // may narrow them down by name.
  zorbel::Queue<uint32> indices;
  zorbel::Queue<IPAddress> groups;
  status_t r = ChooseMulticastInterfaces(indices);
  if (r.IsOK())
    r = orvacommon::AddMulticastAddressesForInterfaces(zorbel::ParseIPAddress(orvacommon::kDiscoveryBaseAddressText),
                                                       indices, groups);
  if (r.IsError()) {
    retError = String("No network interface to answer discovery on (") + r.GetText() + ").";
    return r;
  }
  // MakeSocket leaves its reason in retError, which is then wrapped in a full sentence.
  const ConstSocketRef socket = DiscoverySession::MakeSocket(mScenario.discoveryPort, groups, retError);
  if (socket() == nullptr) {
    retError = String("Cannot answer discovery: ") + retError + ".";
    return zorbel::kIOError;
  }
  // Both callbacks hold this simulator's pointer, which is why the sessions are detached by
  // Cleanup before the members go.
  r = AddSession(new (std::nothrow) DiscoverySession(
                     [this](const Message& q, const IPAddressAndPort& from, zorbel::Queue<MessageRef>& answers) {
                       DiscoveryQuery(q, from, answers);
                     },
                     [this](const IPAddressAndPort& from, const String& why) {
                       mLog.LogEvent("warn", String("refused disc ") + from.ToString(true, true) + ": " + why);
                     }),
                 socket);
  if (r.IsError()) {
    retError = String("Cannot answer discovery (") + r.GetText() + ").";
    return r;
  }
  for (uint32 i = 0; i < groups.GetNumItems(); i++)
    mLog.LogEvent("listen", String("disc ") + IPAddressAndPort(groups[i], mScenario.discoveryPort).ToString(true, true));
  return zorbel::kOK;
}

status_t Simulator::OpenMeterStreams(String& retError) {
  zorbel::Queue<uint32> indices;
  const status_t r = ChooseMulticastInterfaces(indices);
  if (r.IsError()) {
    retError = String("No network interface to send the meter streams on (") + r.GetText() + ").";
    return r;
  }
  // This prepares the streams; their sending times begin with mMeters.Start in Run.
  return mMeters.Open(indices, retError);
}

// ==== The loop ====================================================================================

status_t Simulator::Run() {
  // Also refuses a second Run, because the first one clears mIsSetUp at its end.
  if (!mIsSetUp) return zorbel::kBadObject;
  // One reading serves all offsets, so the actions, the clock push and the meters share the same
  // zero. An action with atMicros 1500000 is due 1.5 seconds after it.
  const uint64 start = zorbel::GetRunTimeMicros();
  // Actions that wait for a connection or a signal are left out here; StreamSessionOpened and
  // WakeUpReceived schedule those.
  for (uint32 i = 0; i < mScenario.actions.GetNumItems(); i++)
    if ((mScenario.actions[i].triggerCount == 0) && (mScenario.actions[i].signalCount == 0))
      ScheduleAction(i, start + mScenario.actions[i].atMicros);
  if (mScenario.clockPushMicros > 0) mNextClockPush = start + mScenario.clockPushMicros;
  mMeters.Start(start);
  // The clock push and the meter start do not pass through ScheduleAction, so the timer session
  // has to be told that its next time changed.
  mTimerSession()->InvalidatePulseTime();

  // Signals (and a stop) that came before the loop, even before the wake-up socket was made.
  WakeUpReceived();
  // A stop asked for before this point skips the loop altogether, and the same clean-up follows.
  const status_t r = mStopRequested.load() ? zorbel::kOK : mServer.ServerProcessLoop();
  // Detaching the sessions closes every client's connection (each is logged as it closes).
  mServer.Cleanup();
  // Cleared after Cleanup, since StreamSessionClosed still looks up the records to log the closing
  // and to tell the protocol parts.
  mSessions.Clear();
  mIsSetUp = false;
  mLog.LogEvent("info", "stopped");
  return r;
}

// The flag is set before the byte is sent, so the loop sees it when it wakes. Before the socket
// exists the flag alone has to do, and Run looks at it before entering the loop.
void Simulator::RequestStop() {
  mStopRequested.store(true);
  const char stop = 's';
  if (mWakeUpReady.load()) (void)zorbel::SendData(mStopSocket, &stop, 1, false);
}

void Simulator::RaiseSignal() {
  // Counted before the byte goes, so that the loop that reads the byte sees the count; several
  // signals may share one wake-up, the count says how many there were.
  mSignalsRaised.fetch_add(1);
  const char signal = 'u';
  // A signal that comes before the socket is ready is still counted, and Run's own call of
  // WakeUpReceived catches up with it.
  if (mWakeUpReady.load()) (void)zorbel::SendData(mStopSocket, &signal, 1, false);
}

// Called for a wake-up and once by Run before the loop. A stop takes precedence, and signals not
// yet handled are then left.
void Simulator::WakeUpReceived() {
  if (mStopRequested.load()) {
    mServer.EndServer();
    return;
  }
  // Read once: a signal raised after this adds to the count and sends its own byte, so it is
  // handled on the next call.
  const uint32 raised = mSignalsRaised.load();
  const uint64 now = zorbel::GetRunTimeMicros();
  // With 1 seen and 3 raised, signals 2 and 3 are handled in turn, and an action waiting for the
  // third is scheduled once even though the wake-up was shared.
  while (mSignalsSeen != raised) {
    const uint32 count = ++mSignalsSeen;
    mLog.LogEvent("info", String("signal ") + SimLog::DecimalText(count));
    for (uint32 i = 0; i < mScenario.actions.GetNumItems(); i++) {
      const ScenarioAction& a = mScenario.actions[i];
      if (a.signalCount == count) ScheduleAction(i, now + a.delayMicros);
    }
  }
}

// ==== Sessions ====================================================================================

void Simulator::StreamSessionOpened(StreamSession& session) {
  // The record goes into the table before the protocol part hears of the session, because
  // SendToSession drops Messages for a number it cannot find.
  const uint32 sessionID = session.GetSessionID();
  SessionRecord record;
  record.channel = session.GetChannel();
  record.session.SetRef(&session);
  if (mSessions.Put(sessionID, record).IsError()) {
    ZWARN_OUT_OF_MEMORY;
    session.EndSession();  // a session the system does not know would never be answered
    return;
  }
  mLog.LogEvent("open", Where(sessionID, record) + " from " + session.GetPeer());
  if (record.channel == kControlPointChannel) {
    mControlPoints.SessionOpened(sessionID);
  } else {
    mAutomation.SessionOpened(sessionID);
  }
  // Counts the connections made on this channel since the start and does not go down when one
  // closes. A triggerCount of 2 thus means the second connection, whether or not the first is
  // still open.
  const uint32 count = ++mConnectionCounts[record.channel];
  const uint64 now = zorbel::GetRunTimeMicros();
  for (uint32 i = 0; i < mScenario.actions.GetNumItems(); i++) {
    const ScenarioAction& a = mScenario.actions[i];
    if ((a.triggerCount == count) && (a.triggerChannel == record.channel)) ScheduleAction(i, now + a.delayMicros);
  }
}

// Returns true when the Message is dealt with and false when work is left, which
// ContinueStreamWork must then go on with. A refused Message is reported but does not end the
// session here.
bool Simulator::StreamMessageReceived(StreamSession& session, const MessageRef& msg) {
  const uint32 sessionID = session.GetSessionID();
  SessionRecord* record = mSessions.FindValue(sessionID);
  if (record == nullptr) return true;
  mLog.LogMessage("recv", Where(sessionID, *record), *msg());
  // Kept because the work may go on after this Message is gone, and a refusal in a later step
  // still has to name it.
  record->workWhat = msg()->What();
  const status_t r = (record->channel == kControlPointChannel) ? mControlPoints.HandleRequest(sessionID, msg)
                                                               : mAutomation.HandleCommand(sessionID, msg);
  if (r.IsError()) ReportRefusal(sessionID, SimLog::WhatCodeText(msg()->What()) + " (" + r.GetText() + ")");
  return ContinueStreamWork(session);
}

// Works in steps until the request is finished or the session's input slice is over, so one large
// request does not hold up the other sessions. With 2048 addresses to a step, 5000 addresses need
// at least three steps. False means that the caller has to come back.
bool Simulator::ContinueStreamWork(StreamSession& session) {
  const uint32 sessionID = session.GetSessionID();
  while (true) {
    // Looked up anew on each turn, since the session may have been closed during the step before.
    const SessionRecord* record = mSessions.FindValue(sessionID);
    if (record == nullptr) return true;  // gone, and its work with it
    const bool controlPoints = (record->channel == kControlPointChannel);
    if (!(controlPoints ? mControlPoints.HasUnfinishedRequest(sessionID) : mAutomation.HasUnfinishedCommand(sessionID)))
      return true;
    // At least one step per call: whatever the clock does, the work goes on.
    const status_t r = controlPoints ? mControlPoints.ContinueRequest(sessionID, kAddressesPerStep)
                                     : mAutomation.ContinueCommand(sessionID, kCommandsPerStep);
    if (r.IsError()) ReportRefusal(sessionID, SimLog::WhatCodeText(record->workWhat) + " (" + r.GetText() + ")");
    // The slice may end just as the last step finishes the work; asking again avoids a needless
    // return of false. When nothing is left, the next turn returns true.
    if (session.IsInputSliceOver()) {
      const bool unfinished =
          controlPoints ? mControlPoints.HasUnfinishedRequest(sessionID) : mAutomation.HasUnfinishedCommand(sessionID);
      if (unfinished) return false;
    }
  }
}

// The record is removed last: the log line and the choice of the protocol part both need it.
void Simulator::StreamSessionClosed(StreamSession& session) {
  const uint32 sessionID = session.GetSessionID();
  const SessionRecord* record = mSessions.FindValue(sessionID);
  if (record == nullptr) return;  // one the table could not take
  mLog.LogEvent("close", Where(sessionID, *record));
  if (record->channel == kControlPointChannel) {
    mControlPoints.SessionClosed(sessionID);
  } else {
    mAutomation.SessionClosed(sessionID);
  }
  (void)mSessions.Remove(sessionID);
  // A session may leave much behind it (a hostile one's requests, subscriptions and answers), and
  // sessions end rarely: the loop gives the freed pages back at the end of its iteration.
  zorbel::NoteLargeMemoryRelease();
}

// Gives the form "cp#7" or "auto#8", by which a reader can follow one session through the log.
String Simulator::Where(uint32 sessionID, const SessionRecord& record) const {
  return String(kChannelTags[record.channel]) + "#" + SimLog::DecimalText(sessionID);
}

// While silent, the Message is dropped without a log line. Otherwise it is logged before it is
// queued, so a line may stand for a Message that the output limit then refuses.
void Simulator::SendToSession(uint32 sessionID, const MessageRef& msg) {
  if (mSilent) return;
  SessionRecord* record = mSessions.FindValue(sessionID);
  if ((record == nullptr) || record->outputRefused) return;
  mLog.LogMessage("send", Where(sessionID, *record), *msg());
  const status_t r = record->session()->AddOutgoingMessage(msg);
  if (r == zorbel::kOutgoingByteLimitExceeded) {
    // The loop closes the session; until then nothing more is queued for it.
    record->outputRefused = true;
    mLog.LogEvent("warn", Where(sessionID, *record) + " from " + record->session()->GetPeer() + ": " +
                              kOutputLimitText + " (" + SimLog::DecimalText(mScenario.maxOutgoingBytes) + " bytes)");
  } else if (r.IsError()) {
    ZWARN_OUT_OF_MEMORY;
  }
}

// Turning keep-alives off affects pings with the keep-alive field; others are still answered. The
// silent state is covered by SendToSession.
void Simulator::AnswerPing(uint32 sessionID, const Message& ping) {
  // Keep-alives and the protocol's own pings alike are answered with the same fields.
  if ((ping.LookupField(kKeepAliveField) != nullptr) && !mAnswerKeepAlives) return;
  // The reply is a copy of the ping with another what code, so whatever the client put in it comes
  // back.
  MessageRef reply = zorbel::GetMessageFromPool(ping);
  if (reply() == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return;
  }
  reply()->SetWhat(kPingReplyCode);
  SendToSession(sessionID, reply);
}

// The simulator's log gets a line for each refusal, while the system log gets the first of a
// session only, so a client that repeats a bad request cannot fill it.
void Simulator::ReportRefusal(uint32 sessionID, const String& what) {
  SessionRecord* record = mSessions.FindValue(sessionID);
  if (record == nullptr) return;
  const String& peer = record->session()->GetPeer();
  mLog.LogEvent("warn", String("refused ") + Where(sessionID, *record) + " from " + peer + ": " + what);
  if (record->refusalReported) return;
  record->refusalReported = true;
  ZLOG(zorbel::ZORBEL_LOG_WARNING, "zonegram-sim: refused %s from %s: %s\n", Where(sessionID, *record).GetChars(),
       peer.GetChars(), what.GetChars());
}

// ==== Discovery and pings =========================================================================

void Simulator::DiscoveryQuery(const Message& query, const IPAddressAndPort& sender, zorbel::Queue<MessageRef>& answers) {
  const String where = String("disc ") + sender.ToString(true, true);
  mLog.LogMessage("recv", where, query);
  // Tested after logging, so that the log shows what a client asked even while the system stays
  // silent.
  if (mSilent) return;
  // The queue may hold answers already; remembering its length keeps those from being logged as
  // sent here.
  const uint32 before = answers.GetNumItems();
  mDiscovery.Answer(query, answers);
  for (uint32 i = before; i < answers.GetNumItems(); i++) mLog.LogMessage("send", where, *answers[i]());
}

// An empty reference means no answer. The answer itself is a Message without fields, and it is
// logged before the caller sends it.
MessageRef Simulator::PingReceived(const Message& ping, const IPAddressAndPort& sender) {
  const String where = String("ping ") + sender.ToString(true, true);
  mLog.LogMessage("recv", where, ping);
  if (mSilent || !mAnswerUdpPings) return MessageRef();
  MessageRef pong = zorbel::GetMessageFromPool();
  if (pong()) mLog.LogMessage("send", where, *pong());
  return pong;
}

// ==== Scripted actions ============================================================================

void Simulator::ScheduleAction(uint32 actionIndex, uint64 due, uint32 run) {
  Timer t;
  t.due = due;
  t.actionIndex = actionIndex;
  t.run = run;
  if (mTimers.AddTail(t).IsError()) ZWARN_OUT_OF_MEMORY;
  // The new timer may be due before the one the loop is waiting for, so the waiting time has to be
  // worked out again.
  if (mTimerSession()) mTimerSession()->InvalidatePulseTime();
}

// Gives the earliest of the meter packets, the clock push and the timers. Sources that are idle
// must report a time as late as kNever, or the loop would wake for nothing.
uint64 Simulator::GetNextTimerTime() const {
  uint64 next = (mMeters.GetNextSendTime() < mNextClockPush) ? mMeters.GetNextSendTime() : mNextClockPush;
  for (uint32 i = 0; i < mTimers.GetNumItems(); i++)
    if (mTimers[i].due < next) next = mTimers[i].due;
  return next;
}

// Runs the due timers in order of time, and those due at the same time in list order. With timers
// due at 10, 5 and 5 and now at 10, the second runs first, then the third, then the first. The
// search starts over after each, because the list has changed.
void Simulator::RunTimers(uint64 now) {
  while (true) {
    int32 earliest = -1;
    for (uint32 i = 0; i < mTimers.GetNumItems(); i++)
      if ((mTimers[i].due <= now) && ((earliest < 0) || (mTimers[i].due < mTimers[uint32(earliest)].due)))
        earliest = int32(i);
    if (earliest < 0) break;
    // Copied, since the entry is removed before the action runs.
    const Timer timer = mTimers[uint32(earliest)];
    (void)mTimers.RemoveItemAt(uint32(earliest));
    const ScenarioAction& action = mScenario.actions[timer.actionIndex];
    // The next repetition counts from when this one was due, not from now, so that a late turn of
    // the loop does not stretch the rate; one that fell more than a period behind starts afresh.
    const uint32 runs = timer.run + 1;
    // Runs are numbered from 0, so a repeatCount of 3 gives runs 0, 1 and 2: after run 2, runs is
    // 3 and nothing more is scheduled. A count of 0 repeats without end.
    if ((action.repeatMicros > 0) && ((action.repeatCount == 0) || (runs < action.repeatCount))) {
      // With a period of 100 and a timer due at 1000, a turn at 1150 schedules 1100, which is due
      // at once and runs in this same call. A turn at 1250 is too late for that, since 1200 has
      // passed too, and schedules 1350.
      const uint64 next = timer.due + action.repeatMicros;
      ScheduleAction(timer.actionIndex, (next + action.repeatMicros < now) ? now + action.repeatMicros : next, runs);
    }
    RunAction(action, timer.run);
  }
  if (now >= mNextClockPush) {
    mControlPoints.PushClockSamples();
    // Counted from now rather than from the due time, so missed pushes are not made up for.
    // Without a push period the time stays at kNever and this block is not entered.
    mNextClockPush = now + mScenario.clockPushMicros;
  }
  mMeters.SendDue(now, mSilent);  // after the actions, so that a value changed now goes out now
}

// The position follows from the run number alone, so no state is kept between runs. Row 3 in run
// 10 has (10 + 111) mod 2000 = 121, hence x = -879; row 0 reaches 999 in run 1999 and is back at
// -1000 in run 2000. y is the offset plus the row number.
void Simulator::MovePositions(const ScenarioAction& action, uint32 run) {
  for (uint32 i = 0; i < action.numChannels; i++) {
    const uint32 row = action.firstChannel + i;
    const float x = float(-1000 + int32((run + kMoveRowStride * row) % kMoveSteps));
    const float y = action.yOffset + float(row);
    (void)mControlPoints.SetValue(
        orvacommon::ControlPointAddress(orvacommon::CPK_MatrixRow, orvacommon::CPK_Position, uint16(row)),
        orvacommon::ControlPointValue(zorbel::Point(x, y)));
  }
}

// Carries out one action on the loop and then writes its line. The result of setting a value or an
// entry is dropped, so the line tells that the action ran and not that it was accepted.
void Simulator::RunAction(const ScenarioAction& action, uint32 run) {
  switch (action.kind) {
    case ScenarioAction::kSetValue: (void)mControlPoints.SetValue(action.address, action.value); break;
    case ScenarioAction::kRename: mDiscovery.SetSystemName(action.text); break;
    // The records are not removed here but in StreamSessionClosed, when the session really closes.
    case ScenarioAction::kDropSessions:
      for (auto it = mSessions.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry())
        if (ChannelMatches(action.channel, it.GetValue().channel)) it.GetValue().session()->EndSession();
      break;
    case ScenarioAction::kRefuseSessions:
      for (uint32 c = 0; c < kNumSimChannels; c++) {
        if (!ChannelMatches(action.channel, c)) continue;
        // "on" closes the listeners and keeps the open sessions. "off" reopens them only if the
        // channel has none, so a repeated "off" does not listen twice; after a failed reopening
        // the list is still empty and a later "off" tries again.
        if (action.enabled) {
          CloseListeners(c);
        } else if (mListeners[c].IsEmpty()) {
          String error;
          if (OpenListeners(c, error).IsError()) mLog.LogEvent("warn", error);
        }
      }
      break;
    case ScenarioAction::kAnswerPings:
      // The tests are crossed on purpose: "udp" leaves the keep-alive switch alone, "tcp" leaves
      // the UDP switch alone, and another text sets both.
      if (action.text != kPingsOverTcp) mAnswerUdpPings = action.enabled;
      if (action.text != kPingsOverUdp) mAnswerKeepAlives = action.enabled;
      break;
    case ScenarioAction::kAnswerDiscovery: mDiscovery.SetAnswerDiscovery(action.enabled); break;
    case ScenarioAction::kSilent: mSilent = action.enabled; break;
    case ScenarioAction::kEvent: mControlPoints.SendEvent(action.text); break;
    case ScenarioAction::kSetEntry: (void)mAutomation.SetEntry(action.text, action.data); break;
    case ScenarioAction::kRemoveEntry: (void)mAutomation.RemoveEntries(action.text); break;
    // Makes the server loop return, after which Run closes the sessions and logs the end.
    case ScenarioAction::kStop: mServer.EndServer(); break;
    case ScenarioAction::kMeters: mMeters.SetEnabled(action.enabled); break;
    case ScenarioAction::kLookups:
      mDiscovery.SetAnswerLookups(action.enabled, action.wrongTag);
      break;
    case ScenarioAction::kMovePositions: MovePositions(action, run); break;
    case ScenarioAction::kNumKinds: break;
  }

  // Logged once done, so that a reader of the log may count on its effect.
  String text(GetScenarioActionName(action.kind));
  if (action.text.HasChars()) text += String(" \"") + action.text + "\"";
  if (action.kind == ScenarioAction::kSetValue) text += String(" ") + action.address.ToString() + " " + action.value.ToString();
  if ((action.kind == ScenarioAction::kRefuseSessions) || (action.kind == ScenarioAction::kAnswerPings) ||
      (action.kind == ScenarioAction::kAnswerDiscovery) || (action.kind == ScenarioAction::kSilent) ||
      (action.kind == ScenarioAction::kMeters) || (action.kind == ScenarioAction::kLookups))
    text += action.enabled ? " on" : " off";
  if ((action.kind == ScenarioAction::kLookups) && action.wrongTag) text += " wrongTag";
  // The last row is inclusive: firstChannel 4 with 8 channels prints "rows 4..11".
  if (action.kind == ScenarioAction::kMovePositions)
    text += String(" rows ") + SimLog::DecimalText(action.firstChannel) + ".." +
            SimLog::DecimalText(action.firstChannel + action.numChannels - 1) + " run " + SimLog::DecimalText(run);
  mLog.LogEvent("action", text);
}

}  // namespace zonegramsim
