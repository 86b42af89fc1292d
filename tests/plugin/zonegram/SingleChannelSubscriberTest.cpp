// The single-channel subscriber without a system: every row of its decode table and its
// automation entries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChannelSubscriberTestSupport.h"
#include "ZonegramTestSupport.h"
#include "support/plugin/SpdlogCapture.h"
#include "zonegram/ZonegramClient.h"

using namespace zonegramtest;
using namespace orvacommon;

namespace {

class ChannelSubscriberTest : public ::testing::Test {
 protected:
  ChannelSubscriberTest() { subscriber.subscribeToChannel(3); }
  void Deliver(const std::vector<Delivery>& deliveries) {
    for (const Delivery& d : deliveries) subscriber.ControlPointValueUpdated(d.address, d.value);
  }
  std::string Take() {
    const std::string all = Joined(heard);
    heard.clear();
    return all;
  }
  zorbel::MessageRef Entry(const char* name) {
    zorbel::MessageRef m = zorbel::GetMessageFromPool(CoreStub::kTypeCode);
    (void)m()->AddString("o_name", name);
    return m;
  }

  ZonegramClient client;
  std::vector<std::string> heard;
  RecordingChannelSubscriber subscriber{client, heard};
};

// ======== Decoding

struct DecodeCase {
  const char* name;
  Delivery delivery;
  const char* heard;
  const char* warning;  // logged at warning level, or null
};

const DecodeCase kDecodeCases[] = {
    {"position", {Position(3), At(0.25f, -0.5f)}, "position (0.25, -0.5)", nullptr},
    {"a position of another type is ignored", {Position(3), Bool(false)}, "", nullptr},
    {"map A, named by its (empty) entry", {MapA(3), Int(2)}, "maps 2 -1, mapName A ", nullptr},
    {"map B", {MapB(3), Int(5)}, "maps -1 5, mapName B ", nullptr},
    {"a map id of another type counts as -1", {MapA(3), Float(2.0f)}, "maps -1 -1, mapName A ", nullptr},
    {"crossfade as it travels", {Trajectory(CPK_Crossfade, 3), Float(-0.5f)}, "crossfade -0.5", nullptr},
    {"a crossfade of another type is ignored", {Trajectory(CPK_Crossfade, 3), Int(1)}, "", nullptr},
    {"spread 0.25 arrives as 25", {Trajectory(CPK_Spread, 3), Float(0.25f)}, "spread 25", nullptr},
    {"rate", {Trajectory(CPK_Rate, 3), Float(1.5f)}, "rate 1.5", nullptr},
    {"trajectory id, named by its (empty) entry", {Trajectory(CPK_ID, 3), Int(4)}, "trajId 4, trajName ", nullptr},
    {"a trajectory id of another type counts as -1",
     {Trajectory(CPK_ID, 3), Float(4.0f)},
     "trajId -1, trajName ",
     nullptr},
    {"trajectory status", {Trajectory(CPK_Status, 3), Int(2)}, "state 2", nullptr},
    {"a status of another type is ignored", {Trajectory(CPK_Status, 3), Float(2.0f)}, "", nullptr},
    {"Scratch Enable for XY touches the own channel", {Scratch(32 + 3), Bool(true)}, "began 3/1", nullptr},
    {"the channel part of a Scratch Enable index is not used", {Scratch(64 + 7), Bool(true)}, "began 3/2", nullptr},
    {"Scratch Enable for the mix level touches channel 0", {Scratch(160), Bool(true)}, "began 0/5", nullptr},
    {"Scratch Enable false without a touch releases nothing", {Scratch(96 + 3), Bool(false)}, "", nullptr},
    {"Scratch Enable below 32 names no subject", {Scratch(31), Bool(true)}, "", "Invalid touch subject: INVALID"},
    {"Scratch Enable above 160 names no subject", {Scratch(161), Bool(true)}, "", "Invalid touch subject: INVALID"},
    {"the active cue of player 2 is the mix snapshot", {ActiveCue(2), Int(942)}, "mix 942", nullptr},
    {"the active cue of player 3 is the channel snapshot", {ActiveCue(3), Int(12)}, "channel 12", nullptr},
    {"the active cue of player 1 is the system snapshot", {ActiveCue(1), Int(3)}, "system 3", nullptr},
    {"another player's cue is logged", {ActiveCue(4), Int(3)}, "", "Unknown cuelistplayer id (4)"},
    {"the system level", {kSystemLevel, Float(-6.0f)}, "level -6", nullptr},
    {"an address of no known category is ignored",
     {ControlPointAddress(CPK_MatrixRow, CPK_Name, 3), ControlPointValue("Vox")},
     "",
     nullptr},
};

TEST_F(ChannelSubscriberTest, EachIncomingValueBecomesOneNotification) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    testsupport::SpdlogCapture captured;
    ZonegramClient ownClient;
    std::vector<std::string> ownHeard;
    RecordingChannelSubscriber s(ownClient, ownHeard);
    s.subscribeToChannel(3);
    ownHeard.clear();
    s.ControlPointValueUpdated(c.delivery.address, c.delivery.value);
    EXPECT_EQ(Joined(ownHeard), c.heard);
    bool warned = false;
    for (const auto& line : captured.Lines()) warned = warned || (line.level == spdlog::level::warn);
    EXPECT_EQ(warned, c.warning != nullptr);
    if (c.warning) {
      EXPECT_TRUE(captured.Contains(c.warning, spdlog::level::warn));
    }
  }
}

TEST_F(ChannelSubscriberTest, ASecondSystemTouchReplacesTheFirstWithoutAnEndAndFalseReleasesIt) {
  heard.clear();
  Deliver({{Scratch(32 + 3), Bool(true)}, {Scratch(32 + 3), Bool(true)}});
  EXPECT_EQ(Take(), "began 3/1");
  Deliver({{Scratch(32 + 3), Bool(false)}, {Scratch(32 + 3), Bool(false)}});
  EXPECT_EQ(Take(), "ended 3/1");
}

// ======== Automation entries

TEST_F(ChannelSubscriberTest, MapNamesFollowTheAssignmentsAndTheEntries) {
  testsupport::SpdlogCapture captured;
  heard.clear();
  Deliver({{MapA(3), Int(1)}});
  EXPECT_EQ(Take(), "maps 1 -1, mapName A ") << "assigned before its entry: the name is empty";
  subscriber.AutomationEntryUpdated("default/maps/1", Entry("Stage"));
  EXPECT_EQ(Take(), "mapName A Stage");
  subscriber.AutomationEntryUpdated("default/maps/2", Entry("Hall"));
  EXPECT_EQ(Take(), "") << "an entry no assignment points at is only kept";
  Deliver({{MapB(3), Int(2)}});
  EXPECT_EQ(Take(), "maps 1 2, mapName B Hall");
  subscriber.AutomationEntryUpdated("default/maps/2", zorbel::MessageRef());
  EXPECT_EQ(Take(), "") << "a removed entry changes nothing";

  Deliver({{MapB(3), Int(1)}});
  EXPECT_EQ(Take(), "maps 1 1, mapName B Stage");
  subscriber.AutomationEntryUpdated("default/maps/1", Entry("Front"));
  EXPECT_EQ(Take(), "mapName A Front") << "the same map as A and B is named once, for A";

  subscriber.AutomationEntryUpdated("default/cues/1", Entry("Intro"));
  EXPECT_EQ(Take(), "");
  EXPECT_FALSE(captured.ContainsPart("Failed"));
}

TEST_F(ChannelSubscriberTest, TrajectoryNamesFollowTheAssignmentAndTheEntries) {
  heard.clear();
  subscriber.AutomationEntryUpdated("default/traj/6", Entry("Line"));
  EXPECT_EQ(Take(), "");
  Deliver({{Trajectory(CPK_ID, 3), Int(6)}});
  EXPECT_EQ(Take(), "trajId 6, trajName Line");
  subscriber.AutomationEntryUpdated("default/traj/6", Entry("{}%s"));
  EXPECT_EQ(Take(), "trajName {}%s");
}

struct PathCase {
  const char* path;
  const char* error;  // logged at error level, or null when the entry is taken
};

const PathCase kPathCases[] = {
    {"default/maps/12", nullptr},
    {"default/maps/+12", nullptr},
    {"default/maps/12x", nullptr},
    {"default/maps/", "Failed to parse zonegram ID from path"},
    {"default/maps/x1", "Failed to parse zonegram ID from path"},
    {"default/maps/99999999999", "Failed to parse zonegram ID from path"},
    {"default/maps/-1", "Invalid zonegram ID from path"},
    {"default/traj/-2", "Invalid zonegram ID from path"},
    {"default/traj/", "Failed to parse zonegram ID from path"},
};

TEST_F(ChannelSubscriberTest, TheIdIsTheNumberAfterTheLastSlash) {
  Deliver({{MapA(3), Int(12)}, {Trajectory(CPK_ID, 3), Int(12)}});
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE(c.path);
    testsupport::SpdlogCapture captured;
    heard.clear();
    subscriber.AutomationEntryUpdated(c.path, Entry("Twelve"));
    if (c.error) {
      EXPECT_EQ(Take(), "");
      EXPECT_TRUE(captured.Contains(c.error, spdlog::level::err));
    } else {
      EXPECT_EQ(Take(), "mapName A Twelve");
      EXPECT_TRUE(captured.Lines().empty());
    }
  }
}

}  // namespace
