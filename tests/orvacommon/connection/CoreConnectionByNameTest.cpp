// The connection module by system name against the simulated system in the test program's own
// network namespace: the lookup on the discovery group on lo (the namespace's only link), the
// sessions at the ports of the answer's processor index, the ping checker of a quiet link, and the
// cut and reconnection of a dead one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

#include "ConnectionTestSupport.h"
#include "glue/CoreConnectionModule.h"
#include "repdb/ServiceDiscoveryDataIO.h"
#include "support/LogLineCatcher.h"
#include "support/PrivateNetworkNamespace.h"
#include "zonegram_sim/SimTestSupport.h"

using namespace orvacommon;
using namespace connectiontest;
using simtest::RunningSimulator;
using zonegramsim::Scenario;
using zonegramsim::ScenarioAction;
using zorbel::uint64;

namespace {

constexpr zorbel::uint32 kProcessorIndex = 2;  // sessions on 38202 and 38201, pings to 37200

Scenario NamedSystem() {
  Scenario s;
  s.systemName = "Stage";
  s.processorIndex = kProcessorIndex;
  s.discovery = true;
  s.clockPushMicros = 0;  // nothing but the answers to the client's own traffic
  return s;
}

ScenarioAction Action(ScenarioAction::Kind kind, bool enabled) {
  ScenarioAction a;
  a.kind = kind;
  a.enabled = enabled;
  return a;
}

class CoreConnectionByNameTest : public ModuleFixture {
 protected:
  void SetUp() override {
    if (!gInPrivateNetwork) return;
    (void)testsupport::RouteMulticastOverLoopback();
  }

  /** Runs the simulator of the scenario on its standard ports. An action due at once runs in the
   *  simulator's first turn, so a test that needs it in force before the module's first lookup
   *  waits for its log line. */
  void StartSystem(const Scenario& s) {
    sim.reset(new RunningSimulator(s, false));
    ASSERT_EQ(sim->setupStatus, zorbel::kOK) << sim->setupError.GetChars();
  }

  void StartModule(const char* systemName) {
    module.reset(new CoreConnectionModule(&mechanism, zorbel::String(systemName)));
    values.ChangeGateway(module->GetMixerGateway(), false);
    automation.ChangeAutomationGateway(module->GetAutomationGateway());
    ASSERT_EQ(module->Start(), zorbel::kOK);
  }

  void TearDown() override {
    ModuleFixture::TearDown();  // the module first, then the system it was connected to
    sim.reset();
  }

  std::unique_ptr<RunningSimulator> sim;
};

TEST_F(CoreConnectionByNameTest, FindsTheSystemByNameAndConnectsAtThePortsOfItsProcessorIndex) {
  REQUIRE_PRIVATE_NETWORK();
  StartSystem(NamedSystem());
  StartModule("Stage");
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return BothConnected(); })) << sim->AllLog();

  const std::string all = sim->AllLog();
  EXPECT_EQ(TimesOf(all, {"listen cp [::1]:38202"}).size(), 1u) << "the simulator serves index 2 only";
  EXPECT_GE(TimesOf(all, {"send disc", "'rrdb'"}).size(), 2u) << "one lookup per session" << all;
  // The 'cccc' destinations name the processor index the lookup's port key gave.
  const CoreConnectionTarget expected = CoreConnectionTarget::FromConnectedPort(zorbel::kLocalhostIPv6Address, 38202);
  EXPECT_EQ(module->GetImplementation().GetControlPointDestination(), expected);
  EXPECT_EQ(module->GetImplementation().GetControlPointDestination().GetProcessorIndex(), kProcessorIndex);
  EXPECT_EQ(module->GetImplementation().GetAutomationDestination().GetProcessorIndex(), kProcessorIndex);
  EXPECT_EQ(CountOf(log, "cp connected@1"), 1) << Joined(log);
}

TEST_F(CoreConnectionByNameTest, AnswersWithAnotherTagAreIgnoredUntilTheTagIsRight) {
  REQUIRE_PRIVATE_NETWORK();
  Scenario s = NamedSystem();
  ScenarioAction wrong = Action(ScenarioAction::kLookups, true);
  wrong.wrongTag = true;
  ScenarioAction right = Action(ScenarioAction::kLookups, true);
  right.atMicros = 3000000;
  (void)s.actions.AddTail(wrong);
  (void)s.actions.AddTail(right);
  StartSystem(s);
  ASSERT_TRUE(sim->WaitForLog("action lookups on wrongTag"));  // before the first lookup
  StartModule("Stage");

  // The module may hear of its connection before the simulator's thread has logged accepting it.
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return BothConnected() && (sim->CountLog("open cp#") > 0); }, 6000000))
      << sim->AllLog();
  const std::string all = sim->AllLog();
  const std::vector<double> rightAt = TimesOf(all, {"action lookups on"});
  ASSERT_EQ(rightAt.size(), 2u) << all;
  EXPECT_GE(TimesOf(all, {"send disc", "'rrdb'"}).front(), 0.0);
  EXPECT_LT(TimesOf(all, {"send disc", "'rrdb'"}).front(), rightAt[1]) << "wrong answers were sent " << all;
  const std::vector<double> opened = TimesOf(all, {"open cp#"});
  ASSERT_FALSE(opened.empty()) << all;
  EXPECT_GT(opened.front(), rightAt[1]) << "connected on an answer with another tag " << all;
}

TEST_F(CoreConnectionByNameTest, WithoutAnAnswerEachLookupGivesUpShortlyAfter2SecondsAndTheNextOneFollows) {
  REQUIRE_PRIVATE_NETWORK();
  Scenario s = NamedSystem();
  (void)s.actions.AddTail(Action(ScenarioAction::kLookups, false));
  StartSystem(s);
  ASSERT_TRUE(sim->WaitForLog("action lookups off"));
  testsupport::LogLineCatcher& catcher = testsupport::LogLineCatcher::Get();
  (void)catcher.Take();
  StartModule("Stage\xff\r\n");  // a name that is no UTF-8, and holds a line break
  DispatchFor(mechanism, 5500000);
  EXPECT_TRUE(log.empty()) << Joined(log);
  // Four lookups and more without an answer: one warning, the name as escaped text.
  std::vector<std::string> unanswered;
  for (const testsupport::LogLineCatcher::Line& line : catcher.Take())
    if (line.text.find("No system answered the lookup") != std::string::npos) {
      EXPECT_EQ(line.level, zorbel::ZORBEL_LOG_WARNING);
      unanswered.push_back(line.text);
    }
  EXPECT_EQ(unanswered,
            std::vector<std::string>{"CoreConnectionManagerSession:  No system answered the lookup of the name "
                                     "[Stage\\xff\\r\\n]; still asking"});

  // Each lookup queries from a port of its own: group the queries by their sender.
  std::map<std::string, std::vector<double>> lookups;
  std::istringstream in(sim->AllLog());
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(" recv disc ");
    if ((at == std::string::npos) || (line.find("'!Pc9'") == std::string::npos)) continue;
    const std::string sender = line.substr(at + 11, line.find(' ', at + 11) - at - 11);
    lookups[sender].push_back(atof(line.c_str()));
  }
  std::vector<double> starts;
  for (const auto& l : lookups) {
    const std::vector<double>& q = l.second;
    starts.push_back(q.front());
    if (q.front() > 3.0) continue;  // a lookup the test's end cut short
    EXPECT_GE(q.size(), 3u) << l.first;
    EXPECT_LE(q.size(), 4u) << l.first;
    // The last ping is due at 1.8 to 2.0 s; the simulator logs each query when its thread reads it,
    // which on a loaded machine may be a little later. A ping past the deadline would come at
    // least 0.8 s after that last one.
    EXPECT_LT(q.back() - q.front(), 2.25) << l.first;
  }
  std::sort(starts.begin(), starts.end());
  ASSERT_GE(starts.size(), 4u) << "two sessions, each at least twice " << sim->AllLog();
  // The second round of each session starts its deadline (2 s) plus the reconnect delay (0.5 s)
  // after the first.
  EXPECT_GE(starts[2] - starts[0], 2.4) << sim->AllLog();
  EXPECT_LE(starts[2] - starts[0], 3.0) << sim->AllLog();
}

TEST_F(CoreConnectionByNameTest, AQuietButAliveSystemAnswersThePingsAndStaysConnected) {
  REQUIRE_PRIVATE_NETWORK();
  Scenario s = NamedSystem();
  ScenarioAction noKeepAliveAnswers = Action(ScenarioAction::kAnswerPings, false);
  noKeepAliveAnswers.text = "tcp";
  (void)s.actions.AddTail(noKeepAliveAnswers);
  StartSystem(s);
  ASSERT_TRUE(sim->WaitForLog("action pings \"tcp\" off"));
  StartModule("Stage");
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return BothConnected(); })) << sim->AllLog();
  DispatchFor(mechanism, 6000000);

  const std::string all = sim->AllLog();
  EXPECT_EQ(CountOf(log, "cp disconnected@1"), 0) << Joined(log) << all;
  EXPECT_EQ(TimesOf(all, {"open cp#"}).size(), 1u) << all;
  const std::vector<double> pings = TimesOf(all, {"recv ping"});
  const std::vector<double> pongs = TimesOf(all, {"send ping"});
  EXPECT_GE(pings.size(), 4u) << "each session's checker, every 2 s of silence " << all;
  EXPECT_EQ(pongs.size(), pings.size()) << all;
}

TEST_F(CoreConnectionByNameTest, ASystemThatStopsAnsweringIsCutOneSecondAfterTheCheckerStartedAndReconnected) {
  REQUIRE_PRIVATE_NETWORK();
  Scenario s = NamedSystem();
  ScenarioAction off = Action(ScenarioAction::kAnswerPings, false);
  off.text = "all";  // neither keep-alive answers nor pongs; the TCP sessions stay open
  off.triggerChannel = zonegramsim::kControlPointChannel;
  off.triggerCount = 1;
  off.delayMicros = 500000;
  ScenarioAction on = off;
  on.enabled = true;
  on.triggerCount = 2;
  on.delayMicros = 0;
  (void)s.actions.AddTail(off);
  (void)s.actions.AddTail(on);
  StartSystem(s);
  StartModule("Stage");
  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return BothConnected(); })) << sim->AllLog();

  ASSERT_TRUE(DispatchUntil(mechanism, [&] { return CountOf(log, "cp disconnected@1") == 1; }, 5000000))
      << Joined(log) << sim->AllLog();
  // The simulator logs its side of the new session when its own thread gets to it.
  ASSERT_TRUE(DispatchUntil(mechanism, [&] {
    return CountOf(log, "cp connected@1") == 2 && BothConnected() && TimesOf(sim->AllLog(), {"open cp#"}).size() == 2;
  })) << Joined(log) << sim->AllLog();

  // Timed on the system's side, where the client's close arrives: the owner hears of the loss
  // only after the hand-over, which a loaded machine may delay.
  const std::string all = sim->AllLog();
  const std::vector<double> silentAt = TimesOf(all, {"action pings \"all\" off"});
  const std::vector<double> closedAt = TimesOf(all, {"close cp#"});
  ASSERT_EQ(silentAt.size(), 1u) << all;
  ASSERT_EQ(closedAt.size(), 1u) << all;
  std::vector<double> pingsAfter;
  for (double t : TimesOf(all, {"recv ping"}))
    if ((t > silentAt[0]) && (t < closedAt[0])) pingsAfter.push_back(t);
  ASSERT_FALSE(pingsAfter.empty()) << "no ping checker ran " << all;
  EXPECT_LE(closedAt[0] - silentAt[0], 3.05) << "the dead link was found late " << all;
  EXPECT_NEAR(closedAt[0] - pingsAfter.front(), 1.0, 0.1) << "cut 1 s after the first ping " << all;
  EXPECT_EQ(TimesOf(all, {"open cp#"}).size(), 2u) << all;
  EXPECT_GE(TimesOf(all, {"send disc", "'rrdb'"}).size(), 4u) << "the reconnect looked the system up again " << all;
}

}  // namespace
