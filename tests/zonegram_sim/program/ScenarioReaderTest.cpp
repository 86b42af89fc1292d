// Reading scenario files: every section, the database records they build, and the errors that name
// their place.
#include <gtest/gtest.h>

#include "../SimTestSupport.h"
#include "ScenarioReader.h"

using namespace simtest;
using namespace orvacommon;

namespace {

// Returns the first entry with exactly this path, or null. The pointer leads into the scenario's
// own list, so the scenario must outlive it, and callers assert that it is not null before they
// use it.
const ScenarioEntry* FindEntry(const Scenario& s, const char* path) {
  for (uint32 i = 0; i < s.entries.GetNumItems(); i++)
    if (s.entries[i].path == path) return &s.entries[i];
  return nullptr;
}

// For texts that must be valid. A failure is recorded with its message, but the scenario is still
// returned, because the fatal ASSERT macros cannot be used in a function that returns a value.
Scenario Read(const char* json) {
  Scenario s;
  zorbel::String error;
  EXPECT_EQ(ScenarioReader::ReadText(json, s, error), zorbel::kOK) << error.GetChars();
  return s;
}

}  // namespace

// One text fills the system, network, clock, control point and action sections, and the checks
// follow in that order. Times are written in seconds and kept in whole microseconds.
TEST(ScenarioReaderTest, ReadsTheSystemItsNetworkValuesAndActions) {
  const Scenario s = Read(R"({
    "system": {"name": "Stage Left", "processorIndex": 2, "reportWritesBack": true,
               "modules": [{"sernum": 4711, "mlname": "Core", "fields": {"mtype": 3}}]},
    "network": {"bind": "any", "discovery": true, "interfaces": ["veth0"], "controlPointPort": 0,
                "automationPort": "standard", "pingPort": 37300, "maxOutgoingBytes": 1048576},
    "clock": {"startNanos": 99, "pushSeconds": 0.25},
    "controlPoints": [
      {"address": "Input Level 3", "value": -6},
      {"address": "MatrixRow Position 0", "value": [0.5, -0.25]},
      {"address": "Input Name 1", "oneBased": true, "value": "Vocal"},
      {"address": "MatrixRow ZoneGram ID A 0", "value": {"int64": 12}}],
    "actions": [
      {"at": 1.5, "do": "rename", "name": "Stage Right"},
      {"afterConnection": {"channel": "automation", "count": 2}, "delay": 0.1, "do": "dropSessions", "channel": "all"},
      {"do": "pings", "over": "tcp", "enabled": false},
      {"at": 0.5, "do": "lookups", "wrongTag": true},
      {"afterSignal": {"count": 2}, "delay": 0.05, "do": "discovery", "enabled": true}]
  })");
  EXPECT_STREQ(s.systemName.GetChars(), "Stage Left");
  EXPECT_EQ(s.processorIndex, 2u);
  EXPECT_TRUE(s.reportWritesBack);
  EXPECT_FALSE(Scenario().reportWritesBack) << "a writer is not told of its own writes by default";
  ASSERT_EQ(s.modules.GetNumItems(), 1u);
  EXPECT_EQ(s.modules[0].serialNumber, 4711);
  zorbel::int32 mtype = 0;
  // Module keys without a field of their own go under "fields" and are kept as a message. The
  // reference is checked first, since it is followed right after.
  ASSERT_NE(s.modules[0].extraFields(), nullptr);
  EXPECT_EQ(s.modules[0].extraFields()->FindInt32("mtype", mtype), zorbel::kOK);
  EXPECT_EQ(mtype, 3);
  EXPECT_TRUE(s.bindAny);
  EXPECT_TRUE(s.discovery);
  EXPECT_EQ(s.controlPointPort, 0);
  // The word "standard" is kept as the marker kStandardPort, while numbers are taken as they
  // stand, 0 included.
  EXPECT_EQ(s.automationPort, kStandardPort);
  EXPECT_EQ(s.pingPort, 37300);
  EXPECT_EQ(s.maxOutgoingBytes, 1048576u);
  EXPECT_EQ(s.clockStartNanos, 99);
  // 0.25 seconds times 1,000,000.
  EXPECT_EQ(s.clockPushMicros, 250000u);

  ASSERT_EQ(s.values.GetNumItems(), 4u);
  EXPECT_EQ(s.values[0].value, ControlPointValue(-6.0f)) << "a number takes the default's numeric type";
  // A list of two numbers becomes a point. Both coordinates are exact in binary, so they can be
  // compared for equality.
  EXPECT_EQ(s.values[1].value, ControlPointValue(zorbel::Point(0.5f, -0.25f)));
  EXPECT_EQ(s.values[2].address, ControlPointAddress(CPK_Input, CPK_Name, 0)) << "read one-based";
  EXPECT_EQ(s.values[2].value, ControlPointValue("Vocal"));
  // A value in the form {"int64": 12} names its type itself instead of leaving it to the address.
  EXPECT_EQ(s.values[3].value, ControlPointValue(zorbel::int64(12)));

  ASSERT_EQ(s.actions.GetNumItems(), 5u);
  EXPECT_EQ(s.actions[0].kind, ScenarioAction::kRename);
  EXPECT_EQ(s.actions[0].atMicros, 1500000u);
  EXPECT_EQ(s.actions[1].triggerChannel, zorbel::uint32(kAutomationChannel));
  EXPECT_EQ(s.actions[1].triggerCount, 2u);
  EXPECT_EQ(s.actions[1].delayMicros, 100000u);
  // The action has two channels: the one inside afterConnection is the trigger, while the outer
  // "all" says whose sessions are dropped.
  EXPECT_EQ(s.actions[1].channel, zorbel::uint32(kAllChannels));
  EXPECT_FALSE(s.actions[2].enabled);
  EXPECT_STREQ(s.actions[2].text.GetChars(), "tcp");
  EXPECT_EQ(s.actions[3].kind, ScenarioAction::kLookups);
  // The action does not mention "enabled", so this checks that it is on by default; the pings
  // action above turns it off.
  EXPECT_TRUE(s.actions[3].enabled);
  EXPECT_TRUE(s.actions[3].wrongTag);
  EXPECT_EQ(s.actions[4].signalCount, 2u);
  // An action waits for connections or for signals, and the count of the kind it does not use
  // stays 0. The last check below shows the same for the connection trigger.
  EXPECT_EQ(s.actions[4].triggerCount, 0u) << "no connection trigger";
  EXPECT_EQ(s.actions[4].delayMicros, 50000u);
  EXPECT_EQ(s.actions[1].signalCount, 0u);
}

TEST(ScenarioReaderTest, RepeatedActionsAndMovedPositions) {
  struct Case {
    const char* action;
    ScenarioAction::Kind kind;
    uint64 repeatMicros;
    uint32 repeatCount, firstChannel, numChannels;
    float yOffset;
  };
  // The first case shows the defaults: no repeat, channel 0, one channel, no offset. "every" is in
  // seconds: 0.02 gives 20,000 microseconds and 180 gives 180,000,000. A repeatCount of 0 means
  // that no "times" was given, as in the second case.
  const Case cases[] = {
      {R"({"at": 1, "do": "movePositions"})", ScenarioAction::kMovePositions, 0, 0, 0, 1, 0.0f},
      {R"({"at": 1, "do": "movePositions", "every": 0.02, "first": 3, "channels": 64, "y": -0.5})",
       ScenarioAction::kMovePositions, 20000, 0, 3, 64, -0.5f},
      {R"({"at": 1, "do": "movePositions", "every": 0.001, "times": 3, "channels": 2})", ScenarioAction::kMovePositions,
       1000, 3, 0, 2, 0.0f},
      {R"({"afterSignal": {"count": 1}, "do": "dropSessions", "every": 180, "times": 20})", ScenarioAction::kDropSessions,
       180000000, 20, 0, 1, 0.0f},
  };
  for (const Case& tc : cases) {
    // The table holds bare actions; each is wrapped here into a scenario with that one action.
    const Scenario s = Read((std::string(R"({"actions": [)") + tc.action + "]}").c_str());
    ASSERT_EQ(s.actions.GetNumItems(), 1u) << tc.action;
    const ScenarioAction& a = s.actions[0];
    EXPECT_EQ(a.kind, tc.kind) << tc.action;
    EXPECT_EQ(a.repeatMicros, tc.repeatMicros) << tc.action;
    EXPECT_EQ(a.repeatCount, tc.repeatCount) << tc.action;
    EXPECT_EQ(a.firstChannel, tc.firstChannel) << tc.action;
    EXPECT_EQ(a.numChannels, tc.numChannels) << tc.action;
    EXPECT_EQ(a.yOffset, tc.yOffset) << tc.action;
  }
}

// The nested automation text becomes a flat list of entries whose paths carry the nesting: a node
// lies below its map, a link below the node it starts from. The checks look up each path and read
// the stored fields.
TEST(ScenarioReaderTest, MapsAndTrajectoriesBecomeTheirDatabaseRecords) {
  const Scenario s = Read(R"({"automation": {
    "maps": [{"id": 1, "name": "Stage",
              "nodes": [{"id": 7, "pos": [0.5, 1], "output": 3, "name": "L"}, {"id": 8, "ocat": "Aux", "attenuation": -3}],
              "links": [{"node": 7, "index": 0, "target": 8, "weight": 0.5}],
              "trisets": [{"id": 2, "name": "Front", "nodes": [7, 8, 9]}]}],
    "trajectories": [{"id": 4, "name": "Circle",
                      "nodes": [{"id": 17, "pos": [0, 1], "wait": 0.5, "move": 2, "level": -6, "cmd": "go"}, {"id": 18}]}],
    "entries": [{"path": "default/cues/1", "message": {"what": "dbop", "fields": {"o_name": "Intro"}}}]}})");

  const ScenarioEntry* map = FindEntry(s, "default/maps/1");
  ASSERT_NE(map, nullptr);
  EXPECT_STREQ(map->data()->GetString("o_name").GetChars(), "Stage");

  const ScenarioEntry* node = FindEntry(s, "default/maps/1/nodes/7");
  ASSERT_NE(node, nullptr);
  // The four-character code tells the kinds of record apart: nodes, links, trisets and trajectory
  // steps are each checked for their own.
  EXPECT_EQ(node->data()->What(), FourCC("dboh"));
  zorbel::Point pos;
  zorbel::int16 out = 0;
  EXPECT_EQ(node->data()->FindPoint("sn_pos", 0, pos), zorbel::kOK);
  EXPECT_EQ(pos, zorbel::Point(0.5f, 1.0f));
  EXPECT_EQ(node->data()->FindInt16("sn_out", out), zorbel::kOK);
  EXPECT_EQ(out, 3);
  EXPECT_EQ(node->data()->LookupField("sn_ocat"), nullptr) << "fields at their defaults are left out";
  const ScenarioEntry* aux = FindEntry(s, "default/maps/1/nodes/8");
  // Node 8 sets an output category but no position, the reverse of node 7, so each field is seen
  // once present and once left out.
  ASSERT_NE(aux, nullptr);
  EXPECT_EQ(aux->data()->FindInt16("sn_ocat", out), zorbel::kOK);
  // The field is a signed 16-bit integer and this value has its top bit set: it is read as -32756,
  // and only the cast makes it comparable with 0x800C.
  EXPECT_EQ(zorbel::uint16(out), 0x800C);
  EXPECT_EQ(aux->data()->LookupField("sn_pos"), nullptr);

  // The path ends with the source node and the link's index, 7 and 0; the target is a field of the
  // record.
  const ScenarioEntry* link = FindEntry(s, "default/maps/1/nodes/7/0");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->data()->What(), FourCC("dboo"));
  zorbel::int32 target = 0;
  EXPECT_EQ(link->data()->FindInt32("sl_trg", target), zorbel::kOK);
  EXPECT_EQ(target, 8);

  const ScenarioEntry* triset = FindEntry(s, "default/maps/1/sets/2");
  ASSERT_NE(triset, nullptr);
  EXPECT_EQ(triset->data()->What(), FourCC("dboi"));
  // The three ids are three items of one field. Node 9 is not defined in this map and the text is
  // still accepted: the reader checks the number of ids, not that their nodes exist.
  EXPECT_EQ(triset->data()->CountFieldItems("ts_n"), 3u);

  const ScenarioEntry* step = FindEntry(s, "default/traj/4/I17");
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->data()->What(), FourCC("dbok"));
  zorbel::int64 wait = 0, move = 0;
  float level = 0;
  EXPECT_EQ(step->data()->FindInt64("w", wait), zorbel::kOK);
  EXPECT_EQ(step->data()->FindInt64("n", move), zorbel::kOK);
  // The level is the third item of the field "d", so its position in that field is part of the
  // format.
  EXPECT_EQ(step->data()->FindFloat("d", 2, level), zorbel::kOK);
  // Durations are given in seconds and stored in whole nanoseconds: a wait of 0.5 becomes
  // 500,000,000 and a move of 2 becomes 2,000,000,000.
  EXPECT_EQ(wait, 500000000);
  EXPECT_EQ(move, 2000000000);
  EXPECT_FLOAT_EQ(level, -6.0f);
  const ScenarioEntry* plain = FindEntry(s, "default/traj/4/I18");
  ASSERT_NE(plain, nullptr);
  // Step 18 gives nothing but its id. "w" and "n" are missing, while "d" and "p" are written even
  // when all their values are defaults.
  EXPECT_EQ(FieldNames(*plain->data()), std::vector<std::string>({"d", "p"})) << "durations of 0 are left out";

  // The trajectory gets an index that lists its steps in the order of the text. The map adds none,
  // so there is just one.
  ASSERT_EQ(s.indexes.GetNumItems(), 1u);
  EXPECT_STREQ(s.indexes[0].path.GetChars(), "default/traj/4");
  ASSERT_EQ(s.indexes[0].keys.GetNumItems(), 2u);
  EXPECT_STREQ(s.indexes[0].keys[1].GetChars(), "I18");
  EXPECT_NE(FindEntry(s, "default/cues/1"), nullptr);
}

TEST(ScenarioReaderTest, MetersBecomeTheGeometryAndItsStreams) {
  // Locations without a place follow the previous one of their group and page; values take the
  // bytes their category needs, one per address of the block.
  const Scenario s = Read(R"({"meters": {
    "target": "ff12::4700", "port": 31000, "systemKey": 4711, "period": 40,
    "locations": [
      {"from": "Input Meter 1", "to": "Input Meter 4", "oneBased": true, "group": 2},
      {"from": "AES Receive Rate 0", "group": 2},
      {"from": "GPIO Analog Input Voltage 0", "to": "GPIO Analog Input Voltage 2", "group": 2, "page": 1, "byteOffset": 30,
       "numValues": 2}],
    "streams": [{"group": 2, "compressed": true, "period": 10, "configID": 3}]},
    "actions": [{"at": 1, "do": "meters", "enabled": false}]})");
  // Nothing in the text says "enabled": a meters section is enough to turn them on.
  ASSERT_TRUE(s.meters.enabled);
  const MeterGeometry& g = s.meters.geometry;
  EXPECT_EQ(g.GetMulticastTarget(), zorbel::IPAddressAndPort(zorbel::ParseIPAddress("ff12::4700"), 31000));
  EXPECT_EQ(g.GetSystemKey(), 4711u);
  EXPECT_EQ(s.meters.periodMillis, 40);

  struct Expected {
    ControlPointAddress from, to;
    zorbel::uint8 page;
    zorbel::uint16 byteOffset, numValues, bytesPerValue;
  };
  // The first location has no offset and starts at 22; its four one-byte values end at 25. The
  // rate follows in the same group and page at 26, with four bytes. The third states its offset
  // and its numValues, and the stated 2 wins over the three addresses of its block.
  const Expected expected[] = {
      {ControlPointAddress(CPK_Input, CPK_Meter, 0), ControlPointAddress(CPK_Input, CPK_Meter, 3), 0, 22, 4, 1},
      {ControlPointAddress(CPK_AES, CPK_Receive, CPK_Rate), ControlPointAddress(CPK_AES, CPK_Receive, CPK_Rate), 0, 26, 1, 4},
      {ControlPointAddress(CPK_GPIO, CPK_Analog, CPK_Input, CPK_Voltage, 0),
       ControlPointAddress(CPK_GPIO, CPK_Analog, CPK_Input, CPK_Voltage, 2), 1, 30, 2, 2},
  };
  ASSERT_EQ(g.GetMeterDataLocations().GetCount(), 3u);
  for (const Expected& e : expected) {
    BlockAddressSet block;
    block.SetCorners(e.from, e.to);
    // Locations are found by their block and not by their position, so the order of the text plays
    // no part in these checks.
    const MeterDataLocation* l = g.GetMeterDataLocations().FindValue(block);
    ASSERT_NE(l, nullptr) << block.ToString().GetChars();
    EXPECT_EQ(l->group, 2);
    EXPECT_EQ(l->page, e.page);
    EXPECT_EQ(l->byteOffset, e.byteOffset) << block.ToString().GetChars();
    EXPECT_EQ(l->numValues, e.numValues);
    EXPECT_EQ(l->bytesPerValue, e.bytesPerValue);
  }
  ASSERT_EQ(s.meters.streams.GetNumItems(), 1u);
  EXPECT_TRUE(s.meters.streams[0].compressed);
  // The period of the stream itself, which is separate from the 40 given for the meters as a
  // whole.
  EXPECT_EQ(s.meters.streams[0].periodMillis, 10);
  EXPECT_EQ(s.meters.streams[0].configID, 3);
  ASSERT_EQ(s.actions.GetNumItems(), 1u);
  EXPECT_EQ(s.actions[0].kind, ScenarioAction::kMeters);
  EXPECT_FALSE(s.actions[0].enabled);
}

TEST(ScenarioReaderTest, ErrorsNameTheirPlace) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Each text has one fault, and the expected message begins with the path to it, with list
  // positions counted from 0. Values next to a limit are used where there is one: byte offset 21
  // is just below the first place, 22. Input Meter 0 to 1999 would need 2000 bytes, more than the
  // 1388 of a packet.
  const Case cases[] = {
      {"{", "not JSON"},
      {R"({"sytem": {}})", "sytem: unknown key"},
      {R"({"system": {"name": 5}})", "system.name: must be a text"},
      {R"({"system": {"reportWritesBack": 1}})", "system.reportWritesBack: must be true or false"},
      {R"({"network": {"bind": "lan"}})", "network.bind: must be"},
      {R"({"network": {"pingPort": 70000}})", "network.pingPort: is out of range"},
      {R"({"network": {"maxOutgoingBytes": 0}})", "network.maxOutgoingBytes: is out of range"},
      {R"({"controlPoints": [{"address": "Nowhere Level 1", "value": 1}]})", "controlPoints[0].address: is no control point address"},
      {R"({"controlPoints": [{"address": "Input Level 1"}]})", "controlPoints[0]: needs a value"},
      {R"({"actions": [{"do": "jump"}]})", "actions[0].do: unknown action \"jump\""},
      {R"({"actions": [{"do": "stop", "at": 1, "afterConnection": {}}]})", "actions[0]: names both"},
      {R"({"actions": [{"do": "stop", "at": 1, "afterSignal": {}}]})", "actions[0]: names \"afterSignal\" beside"},
      {R"({"actions": [{"do": "stop", "afterSignal": {"count": 0}}]})", "actions[0].afterSignal.count: is out of range"},
      {R"({"actions": [{"do": "stop", "afterSignal": {"channel": "all"}}]})", "actions[0].afterSignal.channel: unknown key"},
      {R"({"automation": {"maps": [{"id": 1, "trisets": [{"id": 1, "nodes": [1, 2]}]}]}})",
       "automation.maps[0].trisets[0].nodes: must list three node ids"},
      {R"({"automation": {"entries": [{"path": "x", "message": {"fields": {"a": {"int9": 1}}}}]}})",
       "automation.entries[0].message.fields.a: unknown field type"},
      {R"({"meters": []})", "meters: must be an object"},
      {R"({"meters": {"groups": []}})", "meters.groups: unknown key"},
      {R"({"meters": {"target": "ff12::zz"}})", "meters.target: is no IPv6 address"},
      {R"({"meters": {"locations": [{"from": "Input Meter 0", "group": 2, "byteOffset": 21}]}})",
       "meters.locations[0].byteOffset: is out of range"},
      {R"({"meters": {"locations": [{"from": "Input Meter 0", "to": "Input Meter 1999", "group": 2}]}})",
       "beyond the 1388 bytes of a plain meter packet"},
      {R"({"meters": {"streams": [{"group": 2}, {"group": 2}]}})", "meters.streams[1].group: names a stream already named"},
      {R"({"actions": [{"do": "meters", "enabled": 1}]})", "actions[0].enabled: must be true or false"},
      {R"({"actions": [{"do": "stop", "every": 0.0005}]})", "actions[0].every: must be at least 0.001"},
      {R"({"actions": [{"do": "stop", "times": 2}]})", "actions[0]: names \"times\" without \"every\""},
      {R"({"actions": [{"do": "stop", "every": 1, "times": 0}]})", "actions[0].times: is out of range"},
      {R"({"actions": [{"do": "movePositions", "channels": 0}]})", "actions[0].channels: is out of range"},
      {R"({"actions": [{"do": "movePositions", "first": -1}]})", "actions[0].first: is out of range"},
  };
  for (const Case& tc : cases) {
    // A fresh scenario for each text, so that nothing read before an earlier error can affect the
    // next case.
    Scenario s;
    zorbel::String error;
    EXPECT_NE(ScenarioReader::ReadText(tc.json, s, error), zorbel::kOK) << tc.json;
    // Compares only a part, so a message may say more after its place. The text and the full
    // message are printed on failure, as the loop itself does not show which case it was.
    EXPECT_NE(std::string(error.GetChars()).find(tc.error), std::string::npos) << tc.json << " gave: " << error.GetChars();
  }
}

// Keeps the demo file in step with the reader: a key that is renamed or refused fails here. The
// counts and the path below tie the test to the file's content, so they change together with it.
TEST(ScenarioReaderTest, TheShippedDemoScenarioReads) {
  Scenario s;
  zorbel::String error;
  ASSERT_EQ(ScenarioReader::ReadFile(ZONEGRAM_SIM_SOURCE_DIR "/demo.json", s, error), zorbel::kOK) << error.GetChars();
  EXPECT_EQ(s.modules.GetNumItems(), 2u);
  EXPECT_NE(FindEntry(s, "default/maps/2/sets/1"), nullptr);
  EXPECT_EQ(s.indexes.GetNumItems(), 1u);
}
