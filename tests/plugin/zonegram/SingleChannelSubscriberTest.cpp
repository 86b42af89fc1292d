// The single-channel subscriber without a system: every row of its decode table, the values it
// keeps within their ranges, and its automation entries and how long their names last.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ChannelSubscriberTestSupport.h"
#include "ZonegramTestSupport.h"
#include "juce/JUCECallbackMechanism.h"
#include "support/CountingAllocator.h"
#include "support/plugin/SpdlogCapture.h"
#include "zonegram/ZonegramClient.h"

using namespace zonegramtest;
using namespace orvacommon;

namespace {

// Feeds control point values, automation entries and connection notices straight into a subscriber
// and compares the words its recording subclass adds to a string vector, joined with ", ". The
// fixture keeps one subscriber on channel 3 for tests about sequences, where assignments and
// entries build on each other. DecodeAlone makes a fresh client and subscriber for a single value,
// so the table tests carry nothing from row to row. Log expectations need an SpdlogCapture that
// was constructed before the calls it is to watch.
class ChannelSubscriberTest : public ::testing::Test {
 protected:
  // Tests that compare the first words they provoke clear heard beforehand, so that words from
  // this subscription could not count.
  ChannelSubscriberTest() { subscriber.subscribeToChannel(3); }
  void Deliver(const std::vector<Delivery>& deliveries) {
    for (const Delivery& d : deliveries) subscriber.ControlPointValueUpdated(d.address, d.value);
  }
  // Reading also empties the list, so each expectation covers just what was heard since the
  // previous Take or clear.
  std::string Take() {
    const std::string all = Joined(heard);
    heard.clear();
    return all;
  }
  // The name travels in "o_name"; the id is not in the Message but in the path given to
  // AutomationEntryUpdated. A null MessageRef in place of this Message means that the entry was
  // removed.
  zorbel::MessageRef Entry(const char* name) {
    zorbel::MessageRef m = zorbel::GetMessageFromPool(CoreStub::kTypeCode);
    (void)m()->AddString("o_name", name);
    return m;
  }

  // The subscriber is built from client and heard, so both must be declared before it: members are
  // constructed in this order and destroyed in reverse.
  ZonegramClient client;
  std::vector<std::string> heard;
  RecordingChannelSubscriber subscriber{client, heard};
};

// ======== Decoding

struct DecodeCase {
  const char* name;
  Delivery delivery;
  // Compared as a whole, so "" demands that nothing was heard.
  const char* heard;
  const char* warning;  // logged at warning level, or null
};

/** What a fresh subscriber on channel 3 hears of one delivery, and the lines it logs. */
struct Decoded {
  std::string heard;
  std::vector<testsupport::SpdlogCapture::Line> lines;
};
// The capture is constructed before the client, so lines logged while constructing and subscribing
// would be returned too. A row that expects exactly one line therefore also demands a silent
// setup.
Decoded DecodeAlone(const Delivery& delivery) {
  testsupport::SpdlogCapture captured;
  ZonegramClient client;
  std::vector<std::string> heard;
  RecordingChannelSubscriber s(client, heard);
  s.subscribeToChannel(3);
  // Words caused by subscribing are dropped; only those of the one delivery remain.
  heard.clear();
  s.ControlPointValueUpdated(delivery.address, delivery.value);
  return {Joined(heard), captured.Lines()};
}

// Map words carry both ids, A then B, with -1 for no assignment: MapA(3) = 2 on a fresh subscriber
// gives "maps 2 -1" and an empty name, as no entry was delivered. Touch words are channel/subject.
// A subject's Scratch Enable indices start at 32 times its number: 32 + 3 is subject 1, 64 + 7 is
// subject 2 but still heard on the own channel 3, and 160 is subject 5 on channel 0. The rows for
// 31 and 161 lie just outside the accepted range.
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
    const Decoded d = DecodeAlone(c.delivery);
    EXPECT_EQ(d.heard, c.heard);
    // Rows without an expected warning tolerate lines of other levels; rows with one must have
    // logged that single line and nothing else.
    bool warned = false;
    for (const auto& line : d.lines) warned = warned || (line.level == spdlog::level::warn);
    EXPECT_EQ(warned, c.warning != nullptr);
    if (c.warning) {
      // Guards the index below. ASSERT leaves the whole test function, so later rows do not run
      // after a failure here.
      ASSERT_EQ(d.lines.size(), 1u);
      EXPECT_EQ(d.lines[0].text, c.warning);
      EXPECT_EQ(d.lines[0].level, spdlog::level::warn);
    }
  }
}

// Touches made through Scratch Enable do not add up: after two trues a single false already ends
// the gesture, and the second false finds nothing left to release. The client's own release
// functions, in contrast, count every call.
TEST_F(ChannelSubscriberTest, ASecondSystemTouchReplacesTheFirstWithoutAnEndAndFalseReleasesIt) {
  heard.clear();
  Deliver({{Scratch(32 + 3), Bool(true)}, {Scratch(32 + 3), Bool(true)}});
  EXPECT_EQ(Take(), "began 3/1");
  Deliver({{Scratch(32 + 3), Bool(false)}, {Scratch(32 + 3), Bool(false)}});
  EXPECT_EQ(Take(), "ended 3/1");
}

// ======== Automation entries

TEST_F(ChannelSubscriberTest, MapNamesFollowTheAssignmentsAndTheEntries) {
  // Lives for the whole test, so the last expectation covers the log of each step above it.
  testsupport::SpdlogCapture captured;
  heard.clear();
  Deliver({{MapA(3), Int(1)}});
  EXPECT_EQ(Take(), "maps 1 -1, mapName A ") << "assigned before its entry: the name is empty";
  // A already points at 1, so the entry brings just the name; the ids are not reported again.
  subscriber.AutomationEntryUpdated("default/maps/1", Entry("Stage"));
  EXPECT_EQ(Take(), "mapName A Stage");
  subscriber.AutomationEntryUpdated("default/maps/2", Entry("Hall"));
  EXPECT_EQ(Take(), "") << "an entry no assignment points at is only kept";
  // The name "Hall" comes from the entry that was silently kept two steps earlier.
  Deliver({{MapB(3), Int(2)}});
  EXPECT_EQ(Take(), "maps 1 2, mapName B Hall");
  subscriber.AutomationEntryUpdated("default/maps/2", zorbel::MessageRef());
  EXPECT_EQ(Take(), "mapName B ") << "a removed entry takes its name with it";
  // B stays assigned to 2 although the entry is gone, and a repeated value is reported again even
  // though nothing changed.
  Deliver({{MapB(3), Int(2)}});
  EXPECT_EQ(Take(), "maps 1 2, mapName B ");
  subscriber.AutomationEntryUpdated("default/maps/2", zorbel::MessageRef());
  EXPECT_EQ(Take(), "") << "removing an entry that is not there changes nothing";

  Deliver({{MapB(3), Int(1)}});
  EXPECT_EQ(Take(), "maps 1 1, mapName B Stage");
  subscriber.AutomationEntryUpdated("default/maps/1", Entry("Front"));
  EXPECT_EQ(Take(), "mapName A Front") << "the same map as A and B is named once, for A";

  // The id 1 is in use by both maps, but the path is not below "maps", so it must neither rename
  // them nor log a parse failure.
  subscriber.AutomationEntryUpdated("default/cues/1", Entry("Intro"));
  EXPECT_EQ(Take(), "");
  EXPECT_FALSE(captured.ContainsPart("Failed"));
}

TEST_F(ChannelSubscriberTest, TrajectoryNamesFollowTheAssignmentAndTheEntries) {
  heard.clear();
  // The entry arrives before any assignment: it is kept in silence and supplies the name as soon
  // as the id is assigned.
  subscriber.AutomationEntryUpdated("default/traj/6", Entry("Line"));
  EXPECT_EQ(Take(), "");
  Deliver({{Trajectory(CPK_ID, 3), Int(6)}});
  EXPECT_EQ(Take(), "trajId 6, trajName Line");
  // A name that looks like format placeholders must come through unchanged.
  subscriber.AutomationEntryUpdated("default/traj/6", Entry("{}%s"));
  EXPECT_EQ(Take(), "trajName {}%s");
}

TEST_F(ChannelSubscriberTest, NamesLastAsLongAsTheConnectedSystemHasTheirEntries) {
  // The module created below is given a pointer to this, so it is declared first and thus
  // destroyed last.
  zorbel::JUCECallbackMechanism mechanism;  // the unstarted modules' (never signalled)
  struct Case {
    const char* what;
    std::function<void()> loseEntries;
  };
  // Declared outside the lambda that fills it, so the module stays alive through the later checks
  // and the next row.
  std::unique_ptr<CoreConnectionModule> module;
  const Case cases[] = {
      {"another system's module", [&] {
         module = std::make_unique<CoreConnectionModule>(&mechanism, zorbel::String("Other"));
         subscriber.coreConnectionModuleCreated(*module);
       }},
      {"the automation connection went", [&] { subscriber.AutomationGatewayConnectionStateChanged(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts each row on the same footing. Without it the second row would start with ids 1, 2 and 4
    // still assigned, and the entry updates below would already be heard before the ASSERT.
    Deliver({{MapA(3), Int(-1)}, {MapB(3), Int(-1)}, {Trajectory(CPK_ID, 3), Int(-1)}});
    Take();
    // Entries first, assignments second: each id then finds its name at once.
    subscriber.AutomationEntryUpdated("default/maps/1", Entry("Stage"));
    subscriber.AutomationEntryUpdated("default/maps/2", Entry("Hall"));
    subscriber.AutomationEntryUpdated("default/traj/4", Entry("Circle"));
    Deliver({{MapA(3), Int(1)}, {MapB(3), Int(2)}, {Trajectory(CPK_ID, 3), Int(4)}});
    ASSERT_EQ(Take(), "maps 1 -1, mapName A Stage, maps 1 2, mapName B Hall, trajId 4, trajName Circle");
    // Only the entries go; the assignments survive. That is why the next value for map A still
    // reports "maps 1 2", with B's id from before the loss.
    c.loseEntries();
    EXPECT_EQ(Take(), "mapName A , mapName B , trajName ") << "the names shown go with their entries";
    // The new system assigns the same ids: its own entries name them, none of the old ones.
    Deliver({{MapA(3), Int(1)}, {Trajectory(CPK_ID, 3), Int(4)}});
    EXPECT_EQ(Take(), "maps 1 2, mapName A , trajId 4, trajName ");
    subscriber.AutomationEntryUpdated("default/maps/1", Entry("Front"));
    EXPECT_EQ(Take(), "mapName A Front");
    // Leaves no entry behind for the next row; the "mapName A " this causes is discarded.
    subscriber.AutomationEntryUpdated("default/maps/1", zorbel::MessageRef());
    Take();
  }
  module.reset();  // its gateways let the subscriber go
}

TEST(ChannelSubscriberEntries, AssignmentsAloneKeepNoEntries) {
  ZonegramClient client;
  // The plain subscriber is used because the recording one appends strings, which would allocate
  // and spoil the count.
  ZonegramSingleChannelSubscriber quiet(client, "Test");
  quiet.subscribeToChannel(3);
  // Started after construction and subscribing, whose allocations are not the subject. The values
  // built inside the loop do count, so they must not allocate either.
  testsupport::AllocationCounter counter;
  // 300 ids never seen before, each sent as a map and as a trajectory: one stored entry for any of
  // them would make the count non-zero.
  for (zorbel::int32 id = 100; id < 400; id++) {
    quiet.ControlPointValueUpdated(MapA(3), Int(id));
    quiet.ControlPointValueUpdated(Trajectory(CPK_ID, 3), Int(id));
  }
  EXPECT_EQ(counter.Allocations(), 0u) << "an id the system reports makes no entry: only its entry does";
}

// ======== Values out of range

TEST(ChannelSubscriberRanges, ValuesAreKeptWithinTheirRangesAndNaNIsIgnored) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Kind {
    const char* name;
    float low, high;  // as the value travels
    std::function<Delivery(float)> deliver;
    std::function<std::string(float)> heard;  // for the value that arrives
  };
  // Limits are in travelling units, and heard converts to what arrives. For spread, "above" sends
  // 1 * 3 + 1 = 4, which is kept at 1 and heard as "spread 100".
  const Kind kinds[] = {
      {"position x", -1000, 1000, [](float v) { return Delivery{Position(3), At(v, 0)}; },
       [](float v) { return "position (" + Num(v) + ", 0)"; }},
      {"position y", -1000, 1000, [](float v) { return Delivery{Position(3), At(0, v)}; },
       [](float v) { return "position (0, " + Num(v) + ")"; }},
      {"crossfade", -1, 1, [](float v) { return Delivery{Trajectory(CPK_Crossfade, 3), Float(v)}; },
       [](float v) { return "crossfade " + Num(v); }},
      {"spread", 0, 1, [](float v) { return Delivery{Trajectory(CPK_Spread, 3), Float(v)}; },
       [](float v) { return "spread " + Num(100 * v); }},
      {"rate", -10, 10, [](float v) { return Delivery{Trajectory(CPK_Rate, 3), Float(v)}; },
       [](float v) { return "rate " + Num(v); }},
      {"level", -90, 10, [](float v) { return Delivery{kSystemLevel, Float(v)}; },
       [](float v) { return "level " + Num(v); }},
  };
  struct Case {
    const char* name;
    std::function<float(const Kind&)> sent;
    std::function<float(const Kind&)> arrives;  // NaN: nothing arrives
    // The limits themselves belong to the range: a value exactly on an edge arrives unchanged and
    // logs nothing.
    bool warned;
  };
  // Every high limit above is positive, so high * 3 + 1 is beyond it: 31 for the level's 10, 3001
  // for a position's 1000. Infinities are kept at the nearer limit, while NaN has none and is
  // dropped.
  const Case cases[] = {
      {"NaN", [&](const Kind&) { return nan; }, [&](const Kind&) { return nan; }, true},
      {"+inf", [&](const Kind&) { return inf; }, [](const Kind& k) { return k.high; }, true},
      {"-inf", [&](const Kind&) { return -inf; }, [](const Kind& k) { return k.low; }, true},
      {"below", [](const Kind& k) { return k.low - 0.5f; }, [](const Kind& k) { return k.low; }, true},
      {"above", [](const Kind& k) { return k.high * 3 + 1; }, [](const Kind& k) { return k.high; }, true},
      {"low edge", [](const Kind& k) { return k.low; }, [](const Kind& k) { return k.low; }, false},
      {"high edge", [](const Kind& k) { return k.high; }, [](const Kind& k) { return k.high; }, false},
  };
  for (const Kind& k : kinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k.name) + ", " + c.name);
      const Delivery delivery = k.deliver(c.sent(k));
      // A fresh subscriber is essential here: only the first value out of range of a connection is
      // logged, so a shared one would warn for the first combination and then stay silent.
      const Decoded d = DecodeAlone(delivery);
      const float arrives = c.arrives(k);
      // NaN marks "nothing arrives" and has to be tested with isnan, since it compares unequal
      // even to itself.
      EXPECT_EQ(d.heard, std::isnan(arrives) ? std::string() : k.heard(arrives));
      EXPECT_EQ(d.lines.size(), c.warned ? 1u : 0u);
      if (c.warned && !d.lines.empty()) {
        EXPECT_EQ(d.lines[0].level, spdlog::level::warn);
        EXPECT_NE(d.lines[0].text.find(AddressText(delivery.address)), std::string::npos) << d.lines[0].text;
      }
    }
  }
}

TEST_F(ChannelSubscriberTest, TheFirstValueOutOfRangeOfAConnectionIsLoggedOnce) {
  testsupport::SpdlogCapture captured;
  WriteRecordingGateway gateway;  // connected
  // Both values are out of range, on different addresses, yet one line is logged: the limit is per
  // connection, not per address.
  Deliver({{Trajectory(CPK_Spread, 3), Float(std::nanf(""))}, {Trajectory(CPK_Rate, 3), Float(50)}});
  ASSERT_EQ(captured.Lines().size(), 1u);
  EXPECT_EQ(captured.Lines()[0].text,
            "Value out of range from : MatrixRow Trajectory Spread 3 = nan, kept within 0 to 1 (not a number: "
            "ignored); further ones of this connection are not logged")
      << "no module: no address to name";
  subscriber.ChangeGateway(&gateway, false);
  // This notice is what allows a new warning. It logs a line of its own, so the next warning is
  // line index 2; the position x of 2000 that follows adds none.
  subscriber.MixerGatewayConnectionStateChanged();
  Deliver({{Position(3), At(0, -2000)}, {Position(3), At(2000, 0)}});
  ASSERT_EQ(captured.Lines().size(), 3u) << "the connection line and one warning more";
  EXPECT_EQ(captured.Lines()[2].level, spdlog::level::warn);
  EXPECT_NE(captured.Lines()[2].text.find("MatrixRow Position 3 = -2000"), std::string::npos) << captured.Lines()[2].text;
  // The gateway is a local and is destroyed before the fixture's subscriber, so it must be
  // detached first.
  subscriber.ChangeGateway(nullptr, false);
}

struct PathCase {
  const char* path;
  const char* error;  // logged at error level, or null when the entry is taken
};

// The leading number counts: a plus sign is accepted and trailing characters are ignored, so "+12"
// and "12x" are both 12. No digits at the start, or a number too large for 32 bits, fails to
// parse. A negative number parses but is then refused with the other message.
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
  // Assigning 12 beforehand makes an accepted entry audible; an unassigned id would be kept
  // silently and look like a refused one.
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
      // The name is reported for each accepted path, although "Twelve" was already the name from
      // the row before.
      EXPECT_EQ(Take(), "mapName A Twelve");
      EXPECT_TRUE(captured.Lines().empty());
    }
  }
}

}  // namespace
