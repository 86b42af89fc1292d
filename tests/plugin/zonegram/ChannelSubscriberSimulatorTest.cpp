// The channel subscribers against the simulated system on loopback, connected by address to ::1
// inside the program's own network namespace: the values of the subscribed channel arrive, a
// position write leaves as one write, a change on the system's side arrives and is not written
// back, the names of the first 32 rows follow each connection, and values out of their ranges
// arrive within them, the first one logged with the system's address.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ChannelSubscriberTestSupport.h"
#include "ZonegramTestSupport.h"
#include "controlpoints/TrajectoryPlaybackTimeBaseObjectPool.h"
#include "zonegram/ZonegramClient.h"
#include "zonegram_sim/SimTestSupport.h"
#include "support/SimScenarioValues.h"
#include "support/plugin/SpdlogCapture.h"

using namespace zonegramtest;
using namespace orvacommon;
using orvacommon::ControlPointAddress;
using orvacommon::ControlPointValue;

namespace {

using testsupport::RowAtRest;
using testsupport::NamedRecord;

constexpr int kWait = 10000;

ControlPointAddress RowTrajectory(zorbel::uint16 k, zorbel::uint16 row) {
  return ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, k, row);
}

zonegramsim::Scenario ChannelThree() {
  zonegramsim::Scenario s;
  s.clockPushMicros = 0;
  auto serve = [&](const ControlPointAddress& a, const ControlPointValue& v) { testsupport::ServeValue(s, a, v); };
  serve(RowTrajectory(CPK_TimeBase, 3), RowAtRest(0.25f, -0.5f));
  serve(ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_A, 3), ControlPointValue(zorbel::int32(1)));
  serve(ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_B, 3), ControlPointValue(zorbel::int32(2)));
  serve(RowTrajectory(CPK_Crossfade, 3), ControlPointValue(-0.5f));
  serve(RowTrajectory(CPK_Spread, 3), ControlPointValue(0.25f));
  serve(RowTrajectory(CPK_Rate, 3), ControlPointValue(1.5f));
  serve(RowTrajectory(CPK_ID, 3), ControlPointValue(zorbel::int32(1)));
  serve(RowTrajectory(CPK_Status, 3), ControlPointValue(zorbel::int32(1)));
  serve(RowTrajectory(CPK_Spread, 4), ControlPointValue(0.9f));
  serve(ControlPointAddress(CPK_CueListPlayer, CPK_Active, CPK_Cue, CPK_ID, 2), ControlPointValue(zorbel::int32(942)));
  serve(ControlPointAddress(CPK_System, CPK_Level), ControlPointValue(-6.0f));
  for (zorbel::uint16 row = 0; row <= 32; row++)
    serve(ControlPointAddress(CPK_MatrixRow, CPK_Name, row), ControlPointValue(("Row " + std::to_string(row)).c_str()));
  auto entry = [&](const char* path, const char* name) {
    zonegramsim::ScenarioEntry e;
    e.path = path;
    e.data = NamedRecord(name);
    (void)s.entries.AddTail(e);
  };
  entry("default/maps/1", "Stage");
  entry("default/maps/2", "Hall");
  entry("default/traj/1", "Circle");
  return s;
}

class ChannelSubscriberSimulatorTest : public ::testing::Test {
 protected:
  void Start(const zonegramsim::Scenario& s) {
    sim = std::make_unique<simtest::RunningSimulator>(s, false);
    ASSERT_EQ(sim->setupStatus, zorbel::kOK) << sim->setupError.GetChars();
  }
  bool Heard(const std::string& word) { return std::find(heard.begin(), heard.end(), word) != heard.end(); }
  void TearDown() override {
    subscriber.reset();
    client.reset();
    sim.reset();
  }

  std::unique_ptr<simtest::RunningSimulator> sim;
  std::unique_ptr<ZonegramClient> client = std::make_unique<ZonegramClient>();
  std::vector<std::string> heard;
  std::unique_ptr<RecordingChannelSubscriber> subscriber = std::make_unique<RecordingChannelSubscriber>(*client, heard);
};

/** The simulator's log lines of writes it received. */
std::vector<std::string> ReceivedWrites(simtest::RunningSimulator& sim) {
  std::vector<std::string> writes;
  std::istringstream in(sim.AllLog());
  for (std::string line; std::getline(in, line);)
    if ((line.find(" recv cp#") != std::string::npos) && (line.find("'qnt4'") != std::string::npos))
      writes.push_back(line);
  return writes;
}

TEST_F(ChannelSubscriberSimulatorTest, TheChannelsValuesArriveAndItsWritesLeaveOnceAndAreNotEchoed) {
  REQUIRE_PRIVATE_NETWORK();
  zonegramsim::Scenario s = ChannelThree();
  zonegramsim::ScenarioAction change;
  change.kind = zonegramsim::ScenarioAction::kSetValue;
  change.address = RowTrajectory(CPK_Spread, 3);
  change.value = ControlPointValue(0.5f);
  change.triggerChannel = zonegramsim::kControlPointChannel;
  change.triggerCount = 1;
  change.delayMicros = 1500000;
  (void)s.actions.AddTail(change);
  Start(s);

  subscriber->subscribeToChannel(3);
  subscriber->sendMixSnapshot(923);  // not connected yet: held until the gateway connects
  ASSERT_TRUE(client->connectWithIpAddress("::1"));
  // Not the mix snapshot: the held recall replaced the system's before the subscription was
  // answered, and a writer is not told of its own write.
  const std::vector<std::string> expected = {"position (0.25, -0.5)", "maps 1 2",  "mapName A Stage", "mapName B Hall",
                                             "crossfade -0.5",        "spread 25", "rate 1.5",        "trajId 1",
                                             "trajName Circle",       "state 1",   "level -6"};
  ASSERT_TRUE(PumpUntil(
      [&] { return std::all_of(expected.begin(), expected.end(), [&](const std::string& w) { return Heard(w); }); },
      kWait))
      << Joined(heard) << "\n"
      << sim->AllLog();
  EXPECT_FALSE(Heard("spread 90")) << "another channel's value";
  ASSERT_TRUE(PumpUntil([&] { return ReceivedWrites(*sim).size() == 1; }, kWait)) << sim->AllLog();
  EXPECT_NE(ReceivedWrites(*sim)[0].find("a=[CueListPlayer Active Cue ID 2](1) v=[value(i)=923"), std::string::npos)
      << ReceivedWrites(*sim)[0];

  heard.clear();
  subscriber->sendPositionUpdate(0.1f, 0.2f);
  ASSERT_TRUE(PumpUntil([&] { return ReceivedWrites(*sim).size() == 2; }, kWait)) << sim->AllLog();
  // The stack writes a row's position as the row's time base at rest at the point.
  const std::string write = ReceivedWrites(*sim)[1];
  EXPECT_NE(write.find("a=[MatrixRow Trajectory TimeBase 3](1)"), std::string::npos) << write;
  EXPECT_NE(write.find("pt=(0.100000,0.200000)"), std::string::npos) << write;

  ASSERT_TRUE(PumpUntil([&] { return Heard("spread 50"); }, kWait)) << Joined(heard) << "\n" << sim->AllLog();
  PumpFor(300);
  EXPECT_EQ(ReceivedWrites(*sim).size(), 2u) << "nothing written back: " << sim->AllLog();
  EXPECT_FALSE(Heard("position (0.1, 0.2)")) << "the writer is not told of its own write";
}

TEST_F(ChannelSubscriberSimulatorTest, TheNamesOfTheFirst32RowsFollowEachConnection) {
  REQUIRE_PRIVATE_NETWORK();
  Start(ChannelThree());
  std::vector<std::string> names;
  RecordingNamesSubscriber channelNames(*client, names);
  // The latest name of each row; row 32 must never be heard of.
  auto lastNames = [&] {
    std::map<std::string, std::string> last;
    for (const std::string& w : names) {
      const size_t space = w.find(' ', 5);
      last[w.substr(5, space - 5)] = w.substr(space + 1);
    }
    return last;
  };
  auto allNamed = [&] {
    const auto last = lastNames();
    for (int row = 0; row < 32; row++) {
      const auto it = last.find(std::to_string(row));
      if ((it == last.end()) || (it->second != "Row " + std::to_string(row))) return false;
    }
    return true;
  };
  ASSERT_TRUE(client->connectWithIpAddress("::1"));
  ASSERT_TRUE(PumpUntil(allNamed, kWait)) << Joined(names);
  EXPECT_EQ(names.size(), 32u) << "each name once";

  // A new module: the old gateway clears its names as it goes, the new one has its own subscription.
  names.clear();
  ASSERT_TRUE(client->connectWithIpAddress("::1"));
  ASSERT_TRUE(PumpUntil(allNamed, kWait)) << Joined(names);
  EXPECT_EQ(lastNames().count("32"), 0u) << Joined(names);
}

TEST_F(ChannelSubscriberSimulatorTest, ValuesOutOfRangeArriveWithinItAndTheFirstIsLoggedWithTheSystemsAddress) {
  REQUIRE_PRIVATE_NETWORK();
  zonegramsim::Scenario s = ChannelThree();
  for (zorbel::uint32 i = 0; i < s.values.GetNumItems(); i++) {
    if (s.values[i].address == RowTrajectory(CPK_Spread, 3)) s.values[i].value = ControlPointValue(7.0f);
    if (s.values[i].address == RowTrajectory(CPK_Rate, 3)) s.values[i].value = ControlPointValue(std::nanf(""));
  }
  Start(s);
  testsupport::SpdlogCapture captured;
  subscriber->subscribeToChannel(3);
  ASSERT_TRUE(client->connectWithIpAddress("::1"));
  ASSERT_TRUE(PumpUntil([&] { return Heard("level -6"); }, kWait)) << Joined(heard) << "\n" << sim->AllLog();
  EXPECT_TRUE(Heard("spread 100")) << Joined(heard);
  for (const std::string& w : heard) EXPECT_NE(w.rfind("rate", 0), 0u) << "a rate that is no number: " << w;
  std::vector<std::string> warnings;
  for (const auto& line : captured.Lines())
    if (line.level == spdlog::level::warn) warnings.push_back(line.text);
  ASSERT_EQ(warnings.size(), 1u) << "one per connection";
  // The spread's or the rate's, whichever the system delivered first.
  EXPECT_EQ(warnings[0].rfind("Value out of range from ::1: MatrixRow Trajectory ", 0), 0u) << warnings[0];
}

}  // namespace
