// The connection module against the simulated system on [::1], ports 38002 and 38001 (the test
// program's own network namespace keeps those ports private): the order of the two sessions, what
// each stack sees, both kinds of traffic, the keep-alive and the reconnection after a loss.
#include <gtest/gtest.h>

#include <memory>

#include "ConnectionTestSupport.h"
#include "automation/IAutomationUpdateGateway.h"
#include "glue/ConnectionProtocol.h"
#include "glue/CoreConnectionModule.h"
#include "glue/CoreConnectionSession.h"
#include "net/SocketFunctions.h"
#include "support/ByteOrder.h"
#include "zonegram_sim/SimTestSupport.h"

using namespace orvacommon;
using namespace connectiontest;
using simtest::RunningSimulator;
using zonegramsim::Scenario;
using zonegramsim::ScenarioAction;
using zorbel::FourCC;
using zorbel::MessageRef;
using zorbel::uint32;

namespace {

const ControlPointAddress kPosition(CPK_MatrixRow, CPK_Position, 0);

Scenario QuietSystem() {
  Scenario s;
  s.clockPushMicros = 0;
  zonegramsim::ScenarioValue v;
  v.address = kPosition;
  v.value.SetPoint(zorbel::Point(0.25f, -0.5f));
  EXPECT_EQ(s.values.AddTail(v), zorbel::kOK);
  return s;
}

class CoreConnectionSimulatorTest : public ModuleFixture {
 protected:
  void StartModule(zorbel::uint32 maxInflatedBytes = kDefaultMaxInflatedBytes) {
    module.reset(new CoreConnectionModule(&mechanism, CoreConnectionTarget(zorbel::kLocalhostIPv6Address, 0)));
    module->SetMaxInflatedMessageSize(maxInflatedBytes);
    module->GetMixerGateway()->SetCallbackRecordFactory(&PlainRecords);
    values.ChangeGateway(module->GetMixerGateway(), false);
    automation.ChangeAutomationGateway(module->GetAutomationGateway());
    ASSERT_EQ(values.GetGateway()->AddMixerSubscription(SingleAddressSet(kPosition), &values), zorbel::kOK);
    ASSERT_EQ(automation.GetAutomationGateway()->AddAutomationSubscription("default/maps/*", zorbel::ConstQueryFilterRef(),
                                                                          &automation, false),
              zorbel::kOK);
    ASSERT_EQ(module->Start(), zorbel::kOK);
  }
};

TEST_F(CoreConnectionSimulatorTest, ConnectsControlPointsFirstAndCarriesBothKindsOfTraffic) {
  REQUIRE_PRIVATE_NETWORK();
  RunningSimulator sim(QuietSystem(), false);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK) << sim.setupError.GetChars();
  StartModule();
  auto systemValueArrived = [&] {
    for (const ControlPointValue& v : values.values)
      if ((v.GetType() == CPV_TYPE_POINT) && (v.GetPoint().x == 0.25f)) return true;
    return false;
  };
  // (The simulator logs its side of each session when its own thread gets to it.)
  ASSERT_TRUE(DispatchUntil(mechanism, [&] {
    return BothConnected() && systemValueArrived() && LinesWith(sim.AllLog(), {"open auto#"}).size() == 1;
  })) << sim.AllLog();

  // Control point session first; each stack heard of its connection inside its delivery.
  const auto cpOpened = LinesWith(sim.AllLog(), {"open cp#"});
  const auto autoOpened = LinesWith(sim.AllLog(), {"open auto#"});
  ASSERT_EQ(cpOpened.size(), 1u);
  ASSERT_EQ(autoOpened.size(), 1u);
  EXPECT_LT(sim.AllLog().find("open cp#"), sim.AllLog().find("open auto#"));
  EXPECT_EQ(CountOf(log, "cp connected@1"), 1) << Joined(log);
  EXPECT_EQ(CountOf(log, "auto connected"), 1) << Joined(log);
  EXPECT_EQ(module->GetImplementation().GetControlPointDestination(),
            CoreConnectionTarget(zorbel::kLocalhostIPv6Address, 0));

  // A write leaves bare on 38002; the automation subscription arrived bare on 38001.
  ControlPointValue v;
  v.SetPoint(zorbel::Point(-0.3f, 0.5f));
  uint32 flags = 0;
  ASSERT_EQ(values.GetGateway()->SetControlPointValues(SingleAddressSet(kPosition), SingleValueSet(v), &values, flags),
            zorbel::kOK);
  // The two sessions are read in whatever order their input becomes ready: wait for both.
  ASSERT_TRUE(DispatchUntil(mechanism, [&] {
    return (sim.CountLog("'qnt4'") > 0) && !LinesWith(sim.AllLog(), {"recv auto#", "SUBSCRIBE:"}).empty();
  })) << sim.AllLog();
  EXPECT_EQ(LinesWith(sim.AllLog(), {"recv cp#", "'qnt4'"}).size(), 1u);
  EXPECT_EQ(LinesWith(sim.AllLog(), {"recv auto#", "SUBSCRIBE:kqproj/default/maps/*"}).size(), 1u) << sim.AllLog();
  EXPECT_EQ(sim.CountLog("ccce"), 0);
  EXPECT_EQ(LinesWith(sim.AllLog(), {"recv auto#", "'qnt"}).size(), 0u);
  EXPECT_EQ(LinesWith(sim.AllLog(), {"recv cp#", "SUBSCRIBE"}).size(), 0u);
}

TEST_F(CoreConnectionSimulatorTest, AnAddressSetPairIsTakenByTheSystem) {
  REQUIRE_PRIVATE_NETWORK();
  RunningSimulator sim(QuietSystem(), false);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK) << sim.setupError.GetChars();
  StartModule();
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return BothConnected() && !values.values.empty(); }));

  const ControlPointAddress level(CPK_Input, CPK_Level, 3);
  ASSERT_EQ(values.GetGateway()->SendAddressSetPair(ConstControlPointAddressSetRef(new SingleAddressSet(kPosition)),
                                                    ConstControlPointAddressSetRef(new SingleAddressSet(level))),
            zorbel::kOK);
  // A write after it on the same session: once the system has it, it has dealt with the pair.
  ControlPointValue v;
  v.SetPoint(zorbel::Point(0.5f, 0.5f));
  uint32 flags = 0;
  ASSERT_EQ(values.GetGateway()->SetControlPointValues(SingleAddressSet(kPosition), SingleValueSet(v), &values, flags),
            zorbel::kOK);
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return sim.CountLog("'qnt4'") > 0; })) << sim.AllLog();
  const std::string all = sim.AllLog();
  EXPECT_EQ(LinesWith(all, {"recv cp#", "'qntA'"}).size(), 1u) << all;
  EXPECT_EQ(sim.CountLog("refused"), 0) << all;
}

TEST_F(CoreConnectionSimulatorTest, KeepAliveAfterEachSecondWithoutInputAndItsAnswerIsDropped) {
  REQUIRE_PRIVATE_NETWORK();
  RunningSimulator sim(QuietSystem(), false);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK) << sim.setupError.GetChars();
  StartModule();
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return BothConnected() && !values.values.empty(); }));
  // The replies of the connection's own requests are dispatched first: until the system has sent
  // nothing but keep-alive answers for a second (a busy machine may be slow to send and to
  // deliver them), with nothing left queued.
  auto otherSends = [&] {
    const std::string log = sim.AllLog();
    return LinesWith(log, {" send "}).size() - LinesWith(log, {" send ", "'!Pr5'"}).size();
  };
  for (const zorbel::uint64 settleBy = zorbel::GetRunTimeMicros() + 30000000; zorbel::GetRunTimeMicros() < settleBy;) {
    const size_t sent = otherSends();
    DispatchFor(mechanism, 1000000);
    if ((otherSends() == sent) && (module->GetImplementation().GetNumQueuedIncomingMessages() == 0)) break;
  }

  // No dispatching now: what the sessions hand over stays queued. Two rounds of keep-alives on
  // both sessions, and the answers on the control point session (the wait only ends a test that
  // would otherwise hang).
  const uint32 queuedBefore = module->GetImplementation().GetNumQueuedIncomingMessages();
  const zorbel::uint64 deadline = zorbel::GetRunTimeMicros() + 30000000;
  auto twoRounds = [&](const std::string& all) {
    return (LinesWith(all, {"recv cp#", "'!Pc9'", "ccs_kip"}).size() >= 2) &&
           (LinesWith(all, {"recv auto#", "'!Pc9' ccs_kip"}).size() >= 2) &&
           (LinesWith(all, {"send cp#", "'!Pr5'"}).size() >= 2);
  };
  while (!twoRounds(sim.AllLog()) && (zorbel::GetRunTimeMicros() < deadline))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  const std::string all = sim.AllLog();
  ASSERT_TRUE(twoRounds(all)) << all;
  const auto cpKeepAlives = LinesWith(all, {"recv cp#", "'!Pc9'", "ccs_kip"});
  // A second without input before each, never less; how much later it comes is the loop's
  // business. (The system's log times its own side, hence a margin.)
  const double lastInput = LinesWith(all, {"send cp#"}).front().first;
  EXPECT_GE(cpKeepAlives[0].first - lastInput, 0.65) << all;
  EXPECT_GE(cpKeepAlives[1].first - cpKeepAlives[0].first, 0.65) << all;
  EXPECT_EQ(module->GetImplementation().GetNumQueuedIncomingMessages(), queuedBefore) << all;  // answers dropped
}

TEST_F(CoreConnectionSimulatorTest, ALostSessionIsReportedAndReconnectedHalfASecondLater) {
  REQUIRE_PRIVATE_NETWORK();
  Scenario s = QuietSystem();
  ScenarioAction drop;
  drop.kind = ScenarioAction::kDropSessions;
  drop.channel = zonegramsim::kAllChannels;
  drop.triggerChannel = zonegramsim::kAutomationChannel;
  drop.triggerCount = 1;
  drop.delayMicros = 300000;
  ASSERT_EQ(s.actions.AddTail(drop), zorbel::kOK);
  RunningSimulator sim(s, false);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK) << sim.setupError.GetChars();
  StartModule();

  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return CountOf(log, "cp connected@1") == 2 && CountOf(log, "auto connected") == 2; }))
      << Joined(log) << sim.AllLog();
  EXPECT_EQ(CountOf(log, "cp disconnected@1"), 1) << Joined(log);
  EXPECT_EQ(CountOf(log, "auto disconnected"), 1) << Joined(log);

  // Half a second from the loss to the next session, and everything subscribed again. (The
  // module's side connects as soon as the system's kernel accepts; the simulator logs its side of
  // each session when its own thread gets to it.)
  ASSERT_TRUE(DispatchUntil(mechanism, [&] {
    const std::string now = sim.AllLog();
    return LinesWith(now, {"recv cp#", "'qnt1'"}).size() == 2 && LinesWith(now, {"open auto#"}).size() == 2;
  })) << sim.AllLog();
  const std::string all = sim.AllLog();
  const auto closed = LinesWith(all, {"close cp#"});
  const auto opened = LinesWith(all, {"open cp#"});
  ASSERT_EQ(closed.size(), 1u) << all;
  ASSERT_EQ(opened.size(), 2u) << all;
  // Not before the half second; how soon after it is the loop's business.
  EXPECT_GE(opened[1].first - closed[0].first, 0.45) << all;
  EXPECT_EQ(LinesWith(all, {"open auto#"}).size(), 2u) << all;
  EXPECT_TRUE(DispatchUntil(mechanism, [&] { return values.values.size() >= 3; }));  // value, unset, value again
}

TEST_F(CoreConnectionSimulatorTest, WrappersAreOpenedOnceAndOnlyKeepAliveAnswersAreDropped) {
  REQUIRE_PRIVATE_NETWORK();
  RunningSimulator sim(QuietSystem(), false);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK) << sim.setupError.GetChars();
  StartModule();
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return BothConnected() && !values.values.empty(); }));
  DispatchFor(mechanism, 100000);
  INetworkTransmitter* transmitter = module->GetImplementation().GetTransmitter();

  // A wrapper without "_w" goes nowhere; a wrapper inside the wrapped Message leaves as it is.
  ASSERT_EQ(transmitter->SendMessageToServer(zorbel::GetMessageFromPool(kWrappedCommandCode), 0), zorbel::kOK);
  MessageRef inner = zorbel::GetMessageFromPool(kWrappedCommandCode);
  ASSERT_EQ(inner()->AddMessage(kWrappedCommandField, zorbel::GetMessageFromPool(FourCC("!Pc9"))), zorbel::kOK);
  ASSERT_EQ(transmitter->SendMessageToServer(inner, 1), zorbel::kOK);
  // Pings that are no keep-alives: the system's answers ('!Pr5' without "ccs_kip", or with it
  // false) reach the owner.
  const uint32 queuedBefore = module->GetImplementation().GetNumQueuedIncomingMessages();
  MessageRef plainPing = zorbel::GetMessageFromPool(kKeepAliveCode);
  ASSERT_EQ(plainPing()->AddInt32("n", 1), zorbel::kOK);
  MessageRef falsePing = zorbel::GetMessageFromPool(kKeepAliveCode);
  ASSERT_EQ(falsePing()->AddBool(kKeepAliveField, false), zorbel::kOK);
  ASSERT_EQ(transmitter->SendMessageToServer(plainPing, 0), zorbel::kOK);
  ASSERT_EQ(transmitter->SendMessageToServer(falsePing, 0), zorbel::kOK);

  ASSERT_TRUE(sim.WaitForLog("ccs_kip=false")) << sim.AllLog();
  ASSERT_TRUE(sim.WaitForLog("'ccce'")) << sim.AllLog();
  const zorbel::uint64 deadline = zorbel::GetRunTimeMicros() + 30000000;
  while ((module->GetImplementation().GetNumQueuedIncomingMessages() < queuedBefore + 2) &&
         (zorbel::GetRunTimeMicros() < deadline))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(module->GetImplementation().GetNumQueuedIncomingMessages(), queuedBefore + 2);
  const std::string all = sim.AllLog();
  EXPECT_EQ(LinesWith(all, {"recv auto#", "'ccce'"}).size(), 1u) << all;
  EXPECT_EQ(LinesWith(all, {"recv cp#", "'ccce'"}).size(), 0u) << all;
}

TEST_F(CoreConnectionSimulatorTest, AFrameClaimingAHugeBodyEndsTheSessionAtOnce) {
  REQUIRE_PRIVATE_NETWORK();
  // A hostile peer on the control point port: it accepts, then announces a body of 1 GiB. (It
  // reuses the port, which the simulator of an earlier test may have left closing.)
  zorbel::uint16 port = 0;
  const zorbel::ConstSocketRef listener =
      zorbel::CreateAcceptingSocket(kControlPointSessionBasePort, 1, &port, &zorbel::kLocalhostIPv6Address, true);
  ASSERT_TRUE(listener());
  StartModule();
  const zorbel::ConstSocketRef peer = zorbel::Accept(listener);
  ASSERT_TRUE(peer());
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return module->GetMixerGateway()->IsConnected(); }));

  zorbel::uint8 header[8 + 64] = {};
  zorbel::WriteLittleEndian32(header, 1u << 30);
  zorbel::WriteLittleEndian32(header + 4, zorbel::kMessageEncodingPlain);
  ASSERT_EQ(zorbel::SendData(peer, header, sizeof(header), true), zorbel::int32(sizeof(header)));
  EXPECT_TRUE(DispatchUntil(mechanism, [&] { return !module->GetMixerGateway()->IsConnected(); }, 30000000))
      << "the session still waits for the announced body";
}

// A compressed Message of 2 MiB from the system: taken under the module's default inflate bound,
// and the session dropped when the module was given a bound of 1 MiB.
TEST_F(CoreConnectionSimulatorTest, ACompressedMessagePastTheModulesInflateBoundEndsTheSession) {
  REQUIRE_PRIVATE_NETWORK();
  MessageRef big = zorbel::GetMessageFromPool(FourCC("big_"));
  const std::vector<zorbel::uint8> zeros(2 << 20, 0);
  ASSERT_EQ(big()->AddData("d", zorbel::kRawDataTypeCode, zeros.data(), uint32(zeros.size())), zorbel::kOK);
  const zorbel::ByteBufferRef frame = zorbel::MessageIOGateway(zorbel::kMessageEncodingLevel9).FlattenHeaderAndMessage(big);
  ASSERT_NE(frame(), nullptr);
  ASSERT_LT(frame()->GetNumBytes(), 64 * 1024u);

  struct Case {
    const char* what;
    uint32 bound;
    bool taken;
  };
  const Case cases[] = {{"the default bound", kDefaultMaxInflatedBytes, true}, {"a bound of 1 MiB", 1 << 20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The port again, which the case before (or an earlier test) may have left closing.
    zorbel::uint16 port = 0;
    const zorbel::ConstSocketRef listener =
        zorbel::CreateAcceptingSocket(kControlPointSessionBasePort, 1, &port, &zorbel::kLocalhostIPv6Address, true);
    ASSERT_TRUE(listener());
    StartModule(c.bound);
    const zorbel::ConstSocketRef peer = zorbel::Accept(listener);
    ASSERT_TRUE(peer());
    ASSERT_TRUE(DispatchUntil(mechanism, [&] { return module->GetMixerGateway()->IsConnected(); }));

    // The Message itself, or the session's 'cccd', is the next thing the owner is handed.
    const uint32 queuedBefore = module->GetImplementation().GetNumQueuedIncomingMessages();
    ASSERT_EQ(zorbel::SendData(peer, frame()->GetBuffer(), frame()->GetNumBytes(), true),
              zorbel::int32(frame()->GetNumBytes()));
    const zorbel::uint64 deadline = zorbel::GetRunTimeMicros() + 30000000;
    while ((module->GetImplementation().GetNumQueuedIncomingMessages() == queuedBefore) &&
           (zorbel::GetRunTimeMicros() < deadline))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GT(module->GetImplementation().GetNumQueuedIncomingMessages(), queuedBefore);
    DispatchFor(mechanism, 50000);
    EXPECT_EQ(module->GetMixerGateway()->IsConnected(), c.taken);
    TearDown();
  }
}

TEST_F(CoreConnectionSimulatorTest, AnUnreachableSystemIsTriedEveryHalfSecond) {
  REQUIRE_PRIVATE_NETWORK();
  StartModule();  // nothing listens yet
  DispatchFor(mechanism, 1200000);
  EXPECT_TRUE(log.empty()) << Joined(log);  // 'cccd' of a stack never connected changes nothing

  RunningSimulator sim(QuietSystem(), false);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK) << sim.setupError.GetChars();
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return BothConnected(); }, 30000000));
  // The half second is the sessions' own reconnect delay; when the retry runs is the loop's
  // business.
  const zorbel::Ref<CoreConnectionSession> session(
      new CoreConnectionSession("Stage", CoreConnectionTarget(zorbel::kLocalhostIPv6Address, 0), 38002, nullptr));
  EXPECT_EQ(session()->GetAutoReconnectDelay(), kReconnectDelayMicros);
  EXPECT_EQ(kReconnectDelayMicros, 500000u);
}

}  // namespace
