// The client against the simulated system inside the program's own network namespace: discovery
// finds it on lo, connecting by its name reaches it at the standard ports, and a saved state that
// names it connects by name once the message loop runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChannelSubscriberTestSupport.h"
#include "ZonegramTestSupport.h"
#include "support/plugin/SpdlogCapture.h"
#include "zonegram/ZonegramClient.h"
#include "zonegram_sim/SimTestSupport.h"

using namespace zonegramtest;

namespace {

constexpr int kConnectWait = 15000;  // lookup by name, then two sessions: a few seconds, loaded machine allowed

zonegramsim::Scenario StageSystem() {
  zonegramsim::Scenario s;
  s.systemName = "Stage";
  s.discovery = true;
  s.clockPushMicros = 0;
  zonegramsim::ScenarioModule module;
  module.serialNumber = 1001;
  module.moduleName = "Core A";
  (void)s.modules.AddTail(module);
  return s;
}

class ZonegramClientSimulatorTest : public ::testing::Test {
 protected:
  void StartSystem(const zonegramsim::Scenario& scenario = StageSystem()) {
    sim = std::make_unique<simtest::RunningSimulator>(scenario, false);
    ASSERT_EQ(sim->setupStatus, zorbel::kOK) << sim->setupError.GetChars();
  }
  void TearDown() override {
    client.reset();  // the modules first, then the system they talk to
    sim.reset();
  }

  std::vector<std::string> heard;
  RecordingListener listener{heard};
  std::unique_ptr<simtest::RunningSimulator> sim;
  std::unique_ptr<ZonegramClient> client = std::make_unique<ZonegramClient>();
};

TEST_F(ZonegramClientSimulatorTest, DiscoversTheSystemAndConnectsByItsName) {
  REQUIRE_PRIVATE_NETWORK();
  StartSystem();
  client->addListener(&listener);
  client->startDiscovery();
  ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }, kConnectWait)) << sim->AllLog();
  EXPECT_EQ(Joined(heard), "found Stage|Core A");

  heard.clear();
  testsupport::SpdlogCapture captured;
  client->connectWithSystemName("Stage");
  EXPECT_EQ(Joined(heard), "module Stage");
  ASSERT_TRUE(PumpUntil([&] { return client->isConnected(); }, kConnectWait)) << sim->AllLog();
  // The system writes its log line of a session after the session is up: it may come a little later
  // than the client's notice.
  EXPECT_TRUE(sim->WaitForLog("open cp#"));
  EXPECT_TRUE(sim->WaitForLog("open auto#"));

  orvacommon::CoreConnectionModule* const module = listener.module;
  heard.clear();
  client->connectWithSystemName("Stage");
  EXPECT_TRUE(captured.Contains("Already connecting to [Stage], not doing anything now", spdlog::level::info));
  EXPECT_EQ(Joined(heard), "");
  EXPECT_EQ(listener.module, module);
  EXPECT_TRUE(client->isConnected());
  client->removeListener(&listener);
}

TEST_F(ZonegramClientSimulatorTest, ASystemWhoseNameIsNoUtf8IsListedAndFoundByTheBytesItSent) {
  REQUIRE_PRIVATE_NETWORK();
  // A system that compares the name it is asked for byte for byte, as the simulated one does.
  zonegramsim::Scenario unreadable = StageSystem();
  unreadable.systemName = "\xff\xfe\x07";
  StartSystem(unreadable);
  client->addListener(&listener);
  client->startDiscovery();
  ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }, kConnectWait)) << sim->AllLog();
  // Listed as well-formed text, the bad bytes marked.
  const std::string found = heard.front();
  EXPECT_EQ(found, "found \xe2\x80\xb9" "FF\xe2\x80\xba\xe2\x80\xb9" "FE\xe2\x80\xba\x07|Core A");
  const juce::String listed = juce::String::fromUTF8(found.substr(6, found.rfind('|') - 6).c_str());
  testsupport::SpdlogCapture captured;
  client->connectWithSystemName(listed);  // what a click on its row does
  ASSERT_TRUE(PumpUntil([&] { return client->isConnected(); }, kConnectWait)) << sim->AllLog();
  EXPECT_FALSE(captured.ContainsPart("No system answered the lookup"));
  client->removeListener(&listener);
}

TEST_F(ZonegramClientSimulatorTest, ASavedStateNamingTheSystemConnectsByNameAfterTheRestoreReturned) {
  REQUIRE_PRIVATE_NETWORK();
  StartSystem();
  client->addListener(&listener);
  juce::ValueTree saved("ZonegramControllerState");
  saved.appendChild(juce::ValueTree(ZonegramClient::kStateType)
                        .setProperty(ZonegramClient::kConnectedSystemNameProperty, "Stage", nullptr)
                        .setProperty(ZonegramClient::kConnectedSystemIpAddressProperty, "10.0.0.5", nullptr),
                    nullptr);
  client->setStateInformation(saved);
  EXPECT_EQ(Joined(heard), "");
  EXPECT_FALSE(client->isConnected());
  ASSERT_TRUE(PumpUntil([&] { return client->isConnected(); }, kConnectWait)) << sim->AllLog();
  EXPECT_EQ(Joined(heard), "module Stage");
  client->removeListener(&listener);
}

/** The system's log lines of writes of the mix snapshot player it received. */
int MixRecallsReceived(simtest::RunningSimulator& sim) {
  int n = 0;
  const std::string log = sim.AllLog();
  for (size_t at = log.find("'qnt4' a=[CueListPlayer Active Cue ID 2]"); at != std::string::npos;
       at = log.find("'qnt4' a=[CueListPlayer Active Cue ID 2]", at + 1))
    n++;
  return n;
}

TEST_F(ZonegramClientSimulatorTest, ARecallHeldWhileDisconnectedGoesOnlyToTheSystemItWasMadeFor) {
  REQUIRE_PRIVATE_NETWORK();
  std::vector<std::string> words;
  RecordingChannelSubscriber subscriber(*client, words);
  subscriber.setClock([] { return juce::int64(1700000000000); });  // the recall stays fresh
  // Made while the instance's module for [::1] has no system to reach yet.
  ASSERT_TRUE(client->connectWithIpAddress("::1"));
  subscriber.sendMixSnapshot(923);
  StartSystem();
  // The same system, but a connection made by its name: another system for all the instance
  // knows, which the recall is not for.
  client->startDiscovery();
  client->connectWithSystemName("Stage");
  ASSERT_TRUE(PumpUntil([&] { return client->isConnected(); }, kConnectWait)) << sim->AllLog();
  PumpFor(300);
  EXPECT_EQ(MixRecallsReceived(*sim), 0) << sim->AllLog();
  // Back to the system it was made for: there it goes.
  ASSERT_TRUE(client->connectWithIpAddress("::1"));
  ASSERT_TRUE(PumpUntil([&] { return MixRecallsReceived(*sim) == 1; }, kConnectWait)) << sim->AllLog();
  EXPECT_NE(sim->AllLog().find("a=[CueListPlayer Active Cue ID 2](1) v=[value(i)=923"), std::string::npos);
}

}  // namespace
