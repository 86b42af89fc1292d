// The owner side of the connection without its thread: the test queues what the sessions would
// queue and dispatches by hand. Covers the 'cccc' and 'cccd' handling, the dispatch order of the
// event bits, the metering control points and what they make of metering.
#include <gtest/gtest.h>

#include <memory>

#include "ConnectionTestSupport.h"
#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/MeterGeometry.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "glue/ConnectionProtocol.h"
#include "glue/CoreConnectionManagerSession.h"
#include "glue/CoreConnectionModule.h"
#include "net/NetworkInterfaceInfo.h"
#include "net/NetworkInterfaceSource.h"
#include "reflector/ReflectServer.h"
#include "support/LogLineCatcher.h"
#include "support/MessageThroughBytes.h"
#include "support/ScopedSettingsFolder.h"
#include "system/SetupSystem.h"
#include "util/GatewayMessageFunctions.h"

using namespace orvacommon;
using namespace connectiontest;
using zorbel::FourCC;
using zorbel::IPAddress;
using zorbel::IPAddressAndPort;
using zorbel::MessageRef;
using zorbel::uint16;
using zorbel::uint32;

namespace {

// The constructor takes the low half of the address first and the high half second.
// OneAdapterSource reports the same interface index, so the adapter can be matched to this
// link-local address.
const IPAddress kSystem(0x1, 0xFE80000000000000ull, 7);  // fe80::1 on interface 7
const ControlPointAddress kLevel(CPK_Input, CPK_Level, 3);
const ControlPointAddress kPulse(CPK_System, CPK_Pulse);
const ControlPointAddress kMeterGeometry(CPK_System, CPK_Meter, CPK_Geometry);
const ControlPointAddress kMeterFault(CPK_System, CPK_Meter, CPK_Fault);

// Builds the notice a session queues once it has connected. The destination travels as flattened
// bytes under the type code of IPAddressAndPort, and the port tells the processor index: 38002
// stands for index 0, 38102 for index 1.
MessageRef Connected(const IPAddress& address, uint16 port) {
  MessageRef m = zorbel::GetMessageFromPool(kConnectedCode);
  zorbel::uint8 flat[IPAddressAndPort::kFlattenedSize];
  IPAddressAndPort(address, port).Flatten(flat);
  EXPECT_EQ(m()->AddData(kConnectedDestinationField, IPAddressAndPort::kTypeCode, flat, sizeof(flat)), zorbel::kOK);
  return m;
}

MessageRef Disconnected() { return zorbel::GetMessageFromPool(kDisconnectedCode); }

/** A value report of the system, as it comes off the wire. */
MessageRef Report(const ControlPointAddress& address, const ControlPointValue& value) {
  const SingleAddressSet a(address);
  const SingleValueSet v(value);
  const MessageRef m = CreateGatewayMessage(FourCC("qnr1"), &a, &v, 0);
  return zorbel::GetMessageFromPool(testsupport::ThroughBytes(*m()));
}

ControlPointValue BoolValue(bool b) {
  ControlPointValue v;
  v.SetBool(b);
  return v;
}

// A geometry that differs from a default one, so a test can tell installed from not installed. Its
// one block covers input meters 0 to 31, which is why numValues is 32; at one byte each from
// offset 22 they take bytes 22 to 53 of group 2.
MeterGeometry StreamGeometry() {
  MeterGeometry g;
  g.SetMulticastTarget(IPAddressAndPort(IPAddress(0x4700, 0xFF12000000000000ull), 31000));
  g.SetSystemKey(4711);
  BlockAddressSet block;
  block.SetCorners(ControlPointAddress(CPK_Input, CPK_Meter, 0), ControlPointAddress(CPK_Input, CPK_Meter, 31));
  MeterDataLocation l;
  l.group = 2;
  l.byteOffset = 22;
  l.numValues = 32;
  l.bytesPerValue = 1;
  EXPECT_EQ(g.PutMeterDataLocation(block, l), zorbel::kOK);
  return g;
}

// Wraps the geometry the way the system reports it, as a value that holds a Message with the
// archive. The owner has to restore it from there, so comparing its result with g checks the whole
// round trip.
ControlPointValue GeometryValue(const MeterGeometry& g) {
  MessageRef archive = zorbel::GetMessageFromPool(FourCC("mgeo"));
  EXPECT_EQ(g.SaveToArchive(*archive()), zorbel::kOK);
  ControlPointValue v;
  v.SetMessage(archive);
  return v;
}

/** One adapter of the given type whose IPv6 interface index is the system address's. */
class OneAdapterSource : public zorbel::INetworkInterfaceSource {
 public:
  explicit OneAdapterSource(uint32 type) : mType(type) {}
  zorbel::status_t ListAdapters(zorbel::Queue<zorbel::NetworkAdapterRecord>& out) override {
    zorbel::NetworkAdapterRecord r;
    r.name = "wl0";
    // This index ties the adapter to kSystem; with another one the adapter's type would say
    // nothing about the link to the system.
    r.ipv6InterfaceIndex = kSystem.GetInterfaceIndex();
    r.operationalUp = true;
    r.type = mType;
    zorbel::NetworkAdapterAddress a;
    a.address = IPAddress(0x2, 0xFE80000000000000ull, kSystem.GetInterfaceIndex());
    (void)r.addresses.AddTail(a);
    return out.AddTail(r);
  }

 private:
  uint32 mType;
};

// Puts the fake adapter list in place for one scope. The source is a member, so the destructor has
// to take the global pointer back before the member goes, or later lookups would follow a dangling
// pointer.
class ScopedInterfaceSource {
 public:
  explicit ScopedInterfaceSource(uint32 type) : mSource(type) { zorbel::SetNetworkInterfaceSource(&mSource); }
  ~ScopedInterfaceSource() { zorbel::SetNetworkInterfaceSource(nullptr); }

 private:
  OneAdapterSource mSource;
};

// The module is built but, except in the test of Start and Stop, never started, so no connection
// thread competes with the test for the queues. What a session would report goes in through
// QueueControlPoint and QueueAutomation, and what the stacks send stays queued until SentToThread
// takes it.
class CoreConnectionDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module.reset(new CoreConnectionModule(&mechanism, CoreConnectionTarget(kSystem, 0)));
    module->GetMixerGateway()->SetCallbackRecordFactory(&PlainRecords);
    values.ChangeGateway(module->GetMixerGateway(), false);
    automation.ChangeAutomationGateway(module->GetAutomationGateway());
  }
  // The subscribers let go of the gateways before the module that owns those gateways is
  // destroyed. A test that wants to hear the notices of the destruction resets the module itself,
  // while they are still attached.
  void TearDown() override {
    values.ChangeGateway(nullptr, false);
    automation.ChangeAutomationGateway(nullptr);
    module.reset();
  }

  CoreConnectionImplementation& Impl() { return module->GetImplementation(); }
  // The flag names the stack: false for control points, true for automation.
  void QueueControlPoint(const MessageRef& m) { EXPECT_EQ(Impl().QueueIncomingMessage(false, m), zorbel::kOK); }
  void QueueAutomation(const MessageRef& m) { EXPECT_EQ(Impl().QueueIncomingMessage(true, m), zorbel::kOK); }
  /** Both sessions connected to the system's processor-0 ports, and every bit handled. */
  void ConnectBoth() {
    // The first dispatch handles the two queued notices, whose state changes ask for a further
    // event bit; the second dispatch handles that bit, so a test starts with nothing left over.
    QueueControlPoint(Connected(kSystem, 38002));
    QueueAutomation(Connected(kSystem, 38001));
    mechanism.DispatchCallbacks();
    mechanism.DispatchCallbacks();
  }
  /** What the stacks sent to the (not running) connection thread since the last call. */
  std::vector<MessageRef> SentToThread() {
    // A negative answer means that the queue held nothing more, which ends the loop. Calling this
    // and ignoring the result is how a test clears earlier traffic before it looks at its own.
    std::vector<MessageRef> out;
    MessageRef m;
    while (Impl().TakeNextMessageFromOwner(m) >= 0) out.push_back(m);
    return out;
  }

  // Member order matters here: the setup object is built first and destroyed last, the mechanism
  // outlives the module that points to it, and the log outlives the subscribers that hold a
  // reference to it.
  zorbel::CompleteSetupSystem setup;
  ManualMechanism mechanism;
  std::unique_ptr<CoreConnectionModule> module;
  EventLog log;
  LoggingValueSubscriber values{log};
  LoggingAutomationSubscriber automation{log};
};

TEST_F(CoreConnectionDispatchTest, ConnectedDestinationKeepsTheIndexAndASameOneChangesNothing) {
  QueueControlPoint(Connected(kSystem, 38002 + 100));
  mechanism.DispatchCallbacks();
  // The index sits in the upper 16 bits of the target: port 38102 is 100 above the base port
  // 38002, which gives index 1 and so 1u << 16.
  EXPECT_EQ(Impl().GetControlPointDestination(), CoreConnectionTarget(kSystem, 1u << 16));
  EXPECT_EQ(log, EventLog({"cp connected@1"}));  // inside the batch of its delivery
  mechanism.DispatchCallbacks();                  // the state bit

  // The same destination again: one signal for the queued Message, none for a state change.
  const int before = mechanism.signals;
  QueueControlPoint(Connected(kSystem, 38002 + 100));
  mechanism.DispatchCallbacks();
  EXPECT_EQ(mechanism.signals, before + 1);
  EXPECT_EQ(log.size(), 1u);

  // Another destination: the old one is left first, inside the same batch.
  QueueControlPoint(Connected(kSystem, 38002));
  mechanism.DispatchCallbacks();
  // The address is the same, but the index went from 1 to 0, and that alone makes it another
  // destination. Both new entries show depth 1, so leaving and connecting happened within an open
  // batch.
  EXPECT_EQ(log, EventLog({"cp connected@1", "cp disconnected@1", "cp connected@1"}));
  EXPECT_EQ(Impl().GetControlPointDestination(), CoreConnectionTarget(kSystem, 0));
}

TEST_F(CoreConnectionDispatchTest, ConnectedWithoutUsableDestinationIsSkipped) {
  // Two unusable notices, one without the field and one with a string where flattened bytes
  // belong, stand ahead of a good one in the same queue. The single log entry shows that they are
  // passed over without holding up what follows.
  MessageRef noField = zorbel::GetMessageFromPool(kConnectedCode);
  MessageRef wrongType = zorbel::GetMessageFromPool(kConnectedCode);
  ASSERT_EQ(wrongType()->AddString(kConnectedDestinationField, "[::1]:38002"), zorbel::kOK);
  QueueControlPoint(noField);
  QueueControlPoint(wrongType);
  QueueControlPoint(Connected(kSystem, 38002));
  mechanism.DispatchCallbacks();
  EXPECT_EQ(log, EventLog({"cp connected@1"}));
}

// A value the stack refuses is logged with the server it came from: the address and the port the
// session reached.
TEST_F(CoreConnectionDispatchTest, TheStackNamesTheServerItReachedWhenItRefusesAValue) {
  QueueControlPoint(Connected(kSystem, 38002 + 100));
  mechanism.DispatchCallbacks();
  ASSERT_TRUE(Impl().GetControlPointDestination().IsValid());
  const std::string server = zorbel::IPAddressAndPort(kSystem, 38002 + 100).ToString().GetChars();
  // Makes sure that the expected text really contains the port; otherwise the search in the log
  // line below could succeed on the address alone.
  EXPECT_NE(server.find(":38102"), std::string::npos) << server;
  // The catcher is shared by the whole program, so lines from earlier work are taken out first and
  // the count of one below belongs to this call.
  testsupport::LogLineCatcher::Get().Take();
  module->GetMixerGateway()->ReportRefusedServerValue(kLevel, zorbel::kBadData);
  const std::vector<testsupport::LogLineCatcher::Line> lines = testsupport::LogLineCatcher::Get().Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].text.find("from " + server + ":"), std::string::npos) << lines[0].text;
}

TEST_F(CoreConnectionDispatchTest, DisconnectedReachesOnlyAConnectedStack) {
  // Not connected: nothing is called and no bit is asked for beyond the queued Message's.
  QueueAutomation(Disconnected());
  // Read after queueing, so the signal for the queued Message is already counted and an unchanged
  // number means that the dispatch itself asked for nothing.
  const int before = mechanism.signals;
  mechanism.DispatchCallbacks();
  EXPECT_EQ(mechanism.signals, before);
  EXPECT_TRUE(log.empty());

  ConnectBoth();
  log.clear();
  QueueAutomation(Disconnected());
  mechanism.DispatchCallbacks();
  EXPECT_EQ(log, EventLog({"auto disconnected"}));
  // The two destinations are kept apart: losing the automation session resets its own and leaves
  // the control point one as it was.
  EXPECT_TRUE(Impl().GetAutomationDestination().IsReset());
  EXPECT_TRUE(Impl().GetControlPointDestination().IsValid());
}

/** A manager whose sessions stay outside the server: the test hands them their Messages. */
class HandFedManager : public CoreConnectionManagerSession {
 public:
  using CoreConnectionManagerSession::CoreConnectionManagerSession;

 protected:
  // Answering kOK without adding anything lets the manager carry on as if the session were
  // attached, while no connection attempt is made for it.
  zorbel::status_t AddConnectionSession(const CoreConnectionSessionRef&) override { return zorbel::kOK; }
};

// The queue to the owner carries a session's own 'cccc' and 'cccd' beside what the server sent:
// a server that sends those codes must not move the owner's idea of the connection.
TEST_F(CoreConnectionDispatchTest, AServersMessagesWithTheNoticeCodesAreDroppedBySession) {
  zorbel::ReflectServer server;
  HandFedManager manager("", CoreConnectionTarget(kSystem, 0), &Impl());
  ASSERT_EQ(server.AddNewSession(zorbel::AbstractReflectSessionRef(&manager, false)), zorbel::kOK);
  CoreConnectionSession& session = *manager.GetControlPointSession()();
  // This enters at the manager, the way a session's own notice does. The Messages below enter at
  // the session's MessageReceivedFromGateway, as data from the server does, and that difference
  // decides which notices count.
  manager.ReceiveMessageFromSession(session, Connected(kSystem, 38002), nullptr);  // as when it connects
  mechanism.DispatchCallbacks();
  ASSERT_EQ(log, EventLog({"cp connected@1"}));
  // Without a subscription the report of the level would not reach the log, and the test could not
  // show that ordinary traffic still passes.
  ASSERT_EQ(values.GetGateway()->AddMixerSubscription(SingleAddressSet(kLevel), &values), zorbel::kOK);

  testsupport::LogLineCatcher::Get().Take();
  // Both notices are well formed, so nothing but their origin can get them dropped: the first
  // would disconnect the stack, the second would move it to index 1. The report comes last to
  // prove that the session goes on delivering after them.
  const MessageRef fromServer[] = {Disconnected(), Connected(kSystem, 38102), Report(kLevel, ControlPointValue(-3.0f))};
  for (const MessageRef& m : fromServer)
    session.MessageReceivedFromGateway(zorbel::GetMessageFromPool(testsupport::ThroughBytes(*m())), nullptr);
  mechanism.DispatchCallbacks();
  mechanism.DispatchCallbacks();
  EXPECT_EQ(log, EventLog({"cp connected@1", "cp value Input Level 3"}));
  EXPECT_EQ(Impl().GetControlPointDestination(), CoreConnectionTarget(kSystem, 0));
  int warnings = 0;
  for (const auto& line : testsupport::LogLineCatcher::Get().Take())
    warnings += (line.text.find("Dropping a Message with the what code of a connection notice") != std::string::npos);
  EXPECT_EQ(warnings, 1);  // the first of the session only
  // The manager is a local declared after the server and is destroyed before it, so the server has
  // to give up its reference here.
  server.Cleanup();
}

TEST_F(CoreConnectionDispatchTest, ModuleBitsDeliverControlPointsThenAutomationThenThePulse) {
  ASSERT_EQ(values.GetGateway()->AddMixerSubscription(ListAddressSet(kLevel, kPulse), &values), zorbel::kOK);
  // Automation is queued first on purpose: the order checked below comes from the dispatch, not
  // from the order of arrival.
  QueueAutomation(Connected(kSystem, 38001));
  QueueControlPoint(Connected(kSystem, 38002));
  QueueControlPoint(Report(kLevel, BoolValue(true)));
  // The bits go straight to the module, both in one call, so their relative order is decided
  // inside that call and not by separate dispatches.
  module->DispatchCallbacks(CoreConnectionImplementation::kEventIncomingMessages |
                            CoreConnectionImplementation::kEventSystemPulse);
  const int cp = IndexOf(log, "cp connected@1");
  const int level = IndexOf(log, "cp value Input Level 3");
  const int automationConnected = IndexOf(log, "auto connected");
  const int pulse = IndexOf(log, "cp value System Pulse");
  // IndexOf answers -1 for a missing entry. With cp at 0 or above, the chain of strict comparisons
  // also proves that the other three entries exist, since each must lie after the one before.
  ASSERT_GE(cp, 0) << Joined(log);
  EXPECT_LT(cp, level) << Joined(log);
  EXPECT_LT(level, automationConnected) << Joined(log);
  EXPECT_LT(automationConnected, pulse) << Joined(log);
}

TEST_F(CoreConnectionDispatchTest, ImplementationBitsSendPendingWritesBeforeTheStateUpdate) {
  // A settings folder of the test's own keeps a marker file of the machine from switching off the
  // wireless fallback this test relies on.
  testsupport::ScopedSettingsFolder settings;
  ScopedInterfaceSource wifi(zorbel::NETWORK_INTERFACE_TYPE_WIFI);
  QueueControlPoint(Connected(kSystem, 38002));
  QueueAutomation(Connected(kSystem, 38001));
  module->DispatchCallbacks(CoreConnectionImplementation::kEventIncomingMessages);  // bit 4 left pending
  (void)SentToThread();

  uint32 flags = 0;
  ASSERT_EQ(values.GetGateway()->SetControlPointValues(SingleAddressSet(kLevel), SingleValueSet(BoolValue(true)),
                                                       &values, flags),
            zorbel::kOK);
  // Both bits are handed over together; handling the state change first would put the time base
  // request ahead of the write.
  Impl().DispatchCallbacks(CoreConnectionImplementation::kEventDataToSend | CoreConnectionImplementation::kEventStateChanged);
  const std::vector<MessageRef> sent = SentToThread();
  // At least two Messages are needed for the order to mean anything: the write, and what the state
  // update sends after it.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0]()->What(), FourCC("qnt4"));
  // Over a wireless link the state update turns the clock watcher on, which asks for the time base:
  // after the write.
  EXPECT_TRUE(module->GetMixerGateway()->IsClockWatcherEnabled());
  for (size_t i = 1; i < sent.size(); i++) EXPECT_NE(sent[i]()->What(), FourCC("qnt4")) << i;
}

TEST_F(CoreConnectionDispatchTest, AutomationMessagesAreWrappedAndControlPointMessagesAreNot) {
  MessageRef plain = zorbel::GetMessageFromPool(FourCC("qnt4"));
  MessageRef automationCommand = zorbel::GetMessageFromPool(FourCC("!SnQ"));
  INetworkTransmitter* transmitter = Impl().GetTransmitter();
  ASSERT_EQ(transmitter->SendMessageToServer(plain, 0), zorbel::kOK);
  // The second argument picks the stack, 1 for automation. The pointer comparisons below show that
  // the control point Message goes out as the same object, and that the wrapper holds the
  // automation command itself rather than a copy.
  ASSERT_EQ(transmitter->SendMessageToServer(automationCommand, 1), zorbel::kOK);
  const std::vector<MessageRef> sent = SentToThread();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0](), plain());
  EXPECT_EQ(sent[1]()->What(), kWrappedCommandCode);
  MessageRef inner;
  ASSERT_EQ(sent[1]()->FindMessage(kWrappedCommandField, inner), zorbel::kOK);
  EXPECT_EQ(inner(), automationCommand());
}

TEST_F(CoreConnectionDispatchTest, MeteringGoesOverTCPOnAFaultOrAWirelessLink) {
  // A reported fault forces TCP even on Ethernet and even with the marker file. Without a fault
  // the wireless type alone is enough, unless the marker exists: the last row is wireless with the
  // marker, so metering stays off TCP.
  struct Case {
    bool fault;
    uint32 interfaceType;
    bool disableFallbackMarker;
    bool overTCP;
  } const cases[] = {
      {true, zorbel::NETWORK_INTERFACE_TYPE_ETHERNET, false, true},
      {true, zorbel::NETWORK_INTERFACE_TYPE_ETHERNET, true, true},
      {false, zorbel::NETWORK_INTERFACE_TYPE_ETHERNET, false, false},
      {false, zorbel::NETWORK_INTERFACE_TYPE_WIFI, false, true},
      {false, zorbel::NETWORK_INTERFACE_TYPE_WIFI, true, false},
  };
  for (const Case& c : cases) {
    testsupport::ScopedSettingsFolder settings;
    // The file is written empty, so its presence is what counts.
    if (c.disableFallbackMarker) settings.Write("disable_fallback_to_tcp_for_wifi", "");
    ScopedInterfaceSource source(c.interfaceType);
    // Each case gets a module of its own, so a fault or connection of the previous row cannot
    // carry over. It is declared after the settings and the adapter source and is therefore
    // destroyed before them.
    CoreConnectionModule m(&mechanism, CoreConnectionTarget(kSystem, 0));
    ASSERT_EQ(m.GetImplementation().QueueIncomingMessage(false, Connected(kSystem, 38002)), zorbel::kOK);
    ASSERT_EQ(m.GetImplementation().QueueIncomingMessage(true, Connected(kSystem, 38001)), zorbel::kOK);
    ASSERT_EQ(m.GetImplementation().QueueIncomingMessage(false, Report(kMeterFault, BoolValue(c.fault))), zorbel::kOK);
    mechanism.DispatchCallbacks();
    mechanism.DispatchCallbacks();
    EXPECT_EQ(m.GetImplementation().IsMeterFaultReported(), c.fault);
    EXPECT_EQ(m.GetMixerGateway()->IsMeterOverTCP(), c.overTCP)
        << "fault " << c.fault << " type " << c.interfaceType << " marker " << c.disableFallbackMarker;
  }
}

TEST_F(CoreConnectionDispatchTest, TheReportedGeometryIsInstalledOnlyWhileBothSessionsAreConnected) {
  REQUIRE_PRIVATE_NETWORK();  // a stream geometry makes a multicast gateway
  const MeterGeometry reported = StreamGeometry();
  QueueControlPoint(Connected(kSystem, 38002));
  QueueControlPoint(Report(kMeterGeometry, GeometryValue(reported)));
  mechanism.DispatchCallbacks();
  mechanism.DispatchCallbacks();
  // With one session connected the report is remembered but not installed: the gateway still has
  // the default geometry.
  EXPECT_EQ(Impl().GetReportedMeterGeometry(), reported);
  EXPECT_EQ(module->GetMixerGateway()->GetMeterGeometry(), MeterGeometry());

  QueueAutomation(Connected(kSystem, 38001));
  mechanism.DispatchCallbacks();
  mechanism.DispatchCallbacks();
  // No second report was queued, so the geometry installed here is the remembered one, put in
  // place by the arrival of the other session.
  EXPECT_EQ(module->GetMixerGateway()->GetMeterGeometry(), reported);

  QueueAutomation(Disconnected());
  mechanism.DispatchCallbacks();
  mechanism.DispatchCallbacks();
  // The control point session is still connected at this point; losing either one of the pair is
  // enough to take the geometry out again.
  EXPECT_EQ(module->GetMixerGateway()->GetMeterGeometry(), MeterGeometry());
}

TEST_F(CoreConnectionDispatchTest, AGeometryValueThatIsNoArchiveCountsAsNone) {
  QueueControlPoint(Connected(kSystem, 38002));
  QueueControlPoint(Report(kMeterGeometry, GeometryValue(StreamGeometry())));
  mechanism.DispatchCallbacks();
  // Guards the check at the end: without a geometry in place first, finding the default one there
  // would prove nothing.
  ASSERT_NE(Impl().GetReportedMeterGeometry(), MeterGeometry());

  ControlPointValue notAMessage;
  notAMessage.SetInt32(5);
  QueueControlPoint(Report(kMeterGeometry, notAMessage));
  mechanism.DispatchCallbacks();
  // The earlier geometry is replaced by the default one instead of being kept when the new value
  // cannot be read as an archive.
  EXPECT_EQ(Impl().GetReportedMeterGeometry(), MeterGeometry());
}

TEST_F(CoreConnectionDispatchTest, StopAndDestructionTellEachConnectedStackOnceOutsideABatch) {
  REQUIRE_PRIVATE_NETWORK();  // the started thread tries to reach the (absent) system
  ConnectBoth();
  log.clear();
  ASSERT_EQ(module->Start(), zorbel::kOK);  // not started before: the reset comes first
  // Depth 0 shows that this notice comes straight from the call to Start and not from a dispatch,
  // where the same notice would show 1. Automation is told before control points.
  EXPECT_EQ(log, EventLog({"auto disconnected", "cp disconnected@0"}));
  ASSERT_EQ(module->Start(), zorbel::kOK);  // started: nothing
  module->Stop();
  module->Stop();
  // Still the two entries from the first Start: the second Start and both Stops find the stacks
  // already disconnected and tell them nothing.
  EXPECT_EQ(log.size(), 2u);

  ConnectBoth();
  log.clear();
  // The subscribers are still attached here, which is what lets them hear the destructor's
  // notices; TearDown later finds no module left to reset.
  module.reset();
  EXPECT_EQ(log, EventLog({"auto disconnected", "cp disconnected@0"}));
}

}  // namespace
