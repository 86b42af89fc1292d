// The automation session of the simulator, driven with raw framed commands over loopback.
#include <gtest/gtest.h>

#include <algorithm>

#include "../SimTestSupport.h"
#include "util/CoreUtilityFunctions.h"
#include "util/MiscUtilityFunctions.h"

using namespace simtest;
using zorbel::Message;

namespace {

// The same entry has three spellings here. Uploads and scenario entries say default/maps/1,
// subscriptions and data requests put kqproj/ in front of that, and answers name it
// /zonegram/db/kqproj/default/maps/1. A new test must use the spelling that fits each command.
constexpr char kMaps[] = "SUBSCRIBE:kqproj/default/maps/*";
constexpr char kMapOne[] = "/zonegram/db/kqproj/default/maps/1";
constexpr char kTrajectory[] = "/zonegram/db/kqproj/default/traj/3";

// With a null name the o_name field is left out altogether, as the trajectory's nodes need.
MessageRef Record(uint32 what, const char* name) {
  MessageRef m = zorbel::GetMessageFromPool(what);
  if (name) (void)m()->AddString("o_name", name);
  return m;
}

// The path starts below the project (default/...). Nothing looks for an entry with the same path,
// so the caller keeps the paths distinct.
void AddEntry(Scenario& s, const char* path, const MessageRef& data) {
  ScenarioEntry e;
  e.path = path;
  e.data = data;
  (void)s.entries.AddTail(e);
}

// A map with two nodes and a trajectory with two nodes, as the scenario file would describe them.
Scenario DatabaseScenario() {
  Scenario s;
  AddEntry(s, "default/maps/1", Record(FourCC("dbop"), "Stage"));
  AddEntry(s, "default/maps/1/nodes/1", Record(FourCC("dboh"), "L"));
  AddEntry(s, "default/maps/1/nodes/2", Record(FourCC("dboh"), "R"));
  AddEntry(s, "default/traj/3", Record(FourCC("dbop"), "Circle"));
  AddEntry(s, "default/traj/3/I17", Record(FourCC("dbok"), nullptr));
  AddEntry(s, "default/traj/3/I18", Record(FourCC("dbok"), nullptr));
  // The order of a trajectory's nodes is kept apart from the entries themselves: the index names
  // its parent by path and lists the children by their last path part. Adding I17 before I18 is
  // what makes them positions 0 and 1 in the answers the tests expect.
  ScenarioIndex index;
  index.path = "default/traj/3";
  (void)index.keys.AddTail("I17");
  (void)index.keys.AddTail("I18");
  (void)s.indexes.AddTail(index);
  return s;
}

// The pattern travels as the name of the field, not as its value. Callers may add options such as
// !SnQs to the Message before sending it.
MessageRef SubscribeCommand(const char* pattern) {
  MessageRef m = zorbel::GetMessageFromPool(FourCC("!Pc1"));
  (void)m()->AddBool(pattern, true);
  return m;
}

// Here too the path is a field name, with the entry's data as the value. The suppressreply field
// is present only when asked for.
MessageRef UploadCommand(const char* path, const MessageRef& data, bool suppressReply = false) {
  MessageRef m = zorbel::GetMessageFromPool(FourCC("CueB"));
  (void)m()->AddMessage(path, data);
  if (suppressReply) (void)m()->AddBool("suppressreply", true);
  return m;
}

MessageRef Ping(const char* field, const char* text) { return StringRequest(FourCC("!Pc9"), field, text); }

// Commands of one session are taken in order: a ping answered means those before it were taken.
// Nothing else may arrive before the answer.
void Sync(FramedMessageClient& c) {
  // Receive hands over the next Message whatever its code, so an update that arrives ahead of the
  // ping's answer fails the check of What below. A failed ASSERT leaves only this helper, and the
  // calling test goes on.
  ASSERT_EQ(c.Send(Ping("tag", "sync")), zorbel::kOK);
  MessageRef reply = c.Receive(kReplyWait);
  ASSERT_NE(reply(), nullptr);
  EXPECT_EQ(reply()->What(), FourCC("!Pr5"));
}

}  // namespace

TEST(AutomationSessionTest, SubscriptionIsAnsweredWithTheEntriesAndIndexesUnderTheRoot) {
  RunningSimulator sim(DatabaseScenario());
  // The simulator's thread is started only when its set-up succeeded, so a failure must end the
  // test here, before a client waits for answers that cannot come.
  ASSERT_EQ(sim.setupStatus, zorbel::kOK) << sim.setupError.GetChars();
  auto c = sim.Connect(kAutomationChannel);

  ASSERT_EQ(c->Send(SubscribeCommand(kMaps)), zorbel::kOK);
  MessageRef maps = c->ReceiveWhat(FourCC("!Pr2"), kReplyWait);
  ASSERT_NE(maps(), nullptr);
  EXPECT_EQ(FieldNames(*maps()), std::vector<std::string>({kMapOne}));  // a pattern matches its own depth only
  MessageRef map;
  ASSERT_EQ(maps()->FindMessage(kMapOne, map), zorbel::kOK);
  EXPECT_STREQ(map()->GetString("o_name").GetChars(), "Stage");

  // Without a wildcard the pattern names the trajectory alone, so its nodes I17 and I18 are not in
  // the answer as entries. They show up only as keys of the index.
  ASSERT_EQ(c->Send(SubscribeCommand("SUBSCRIBE:kqproj/default/traj/3")), zorbel::kOK);
  MessageRef entry = c->ReceiveWhat(FourCC("!Pr2"), kReplyWait);
  ASSERT_NE(entry(), nullptr);
  EXPECT_EQ(FieldNames(*entry()), std::vector<std::string>({kTrajectory}));
  MessageRef index = c->ReceiveWhat(FourCC("!Pr4"), kReplyWait);
  ASSERT_NE(index(), nullptr);
  // A whole index is sent as "c" followed by one item per key, written i, position, colon, key.
  // Later changes come without the "c", as the ordered insert test shows.
  EXPECT_EQ(StringsOf(*index(), kTrajectory), std::vector<std::string>({"c", "i0:I17", "i1:I18"}));
}

TEST(AutomationSessionTest, UploadReachesEverySubscriberUnlessTheSenderSuppressesItsReply) {
  RunningSimulator sim(DatabaseScenario());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto uploader = sim.Connect(kAutomationChannel), watcher = sim.Connect(kAutomationChannel);
  // Both first answers are taken off the connections here, so the next !Pr2 that each client
  // receives is the update caused by the upload.
  for (auto* c : {uploader.get(), watcher.get()}) {
    ASSERT_EQ(c->Send(SubscribeCommand(kMaps)), zorbel::kOK);
    ASSERT_NE(c->ReceiveWhat(FourCC("!Pr2"), kReplyWait)(), nullptr);
  }
  const char* const kNewMap = "/zonegram/db/kqproj/default/maps/2";
  ASSERT_EQ(uploader->Send(UploadCommand("default/maps/2", Record(FourCC("dbop"), "Balcony"))), zorbel::kOK);
  // The uploader is a subscriber as well and gets its own change back, since this upload does not
  // carry suppressreply.
  for (auto* c : {uploader.get(), watcher.get()}) {
    MessageRef update = c->ReceiveWhat(FourCC("!Pr2"), kReplyWait);
    ASSERT_NE(update(), nullptr);
    EXPECT_EQ(FieldNames(*update()), std::vector<std::string>({kNewMap}));
  }

  ASSERT_EQ(uploader->Send(UploadCommand("default/maps/2/", Record(FourCC("dbop"), "Gallery"), true)), zorbel::kOK);
  MessageRef update = watcher->ReceiveWhat(FourCC("!Pr2"), kReplyWait);
  ASSERT_NE(update(), nullptr);
  MessageRef map;
  ASSERT_EQ(update()->FindMessage(kNewMap, map), zorbel::kOK) << "the path's trailing slash names the same entry";
  EXPECT_STREQ(map()->GetString("o_name").GetChars(), "Gallery");
  // The watcher already has its update by now, so the upload has been carried out and the silence
  // is not just a command still waiting its turn.
  EXPECT_EQ(uploader->Receive(kSilenceWait)(), nullptr);
}

TEST(AutomationSessionTest, OrderedInsertAndRemovalChangeTheEntriesAndTheIndex) {
  RunningSimulator sim(DatabaseScenario());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto c = sim.Connect(kAutomationChannel);
  // Two patterns are needed because each matches one depth only: the first covers the trajectory,
  // whose index changes, the second the nodes below it, which come and go as entries.
  for (const char* p : {"SUBSCRIBE:kqproj/default/traj/3", "SUBSCRIBE:kqproj/default/traj/3/*"}) {
    MessageRef subscribe = SubscribeCommand(p);
    ASSERT_EQ(subscribe()->AddBool("!SnQs", true), zorbel::kOK);  // quietly: no first answer
    ASSERT_EQ(c->Send(subscribe), zorbel::kOK);
  }
  Sync(*c);

  // !SnKy names the parent, and the field name I18 is the existing key that the new node goes in
  // front of. It is not the key of the new node.
  MessageRef insert = zorbel::GetMessageFromPool(FourCC("CueC"));
  ASSERT_EQ(insert()->AddString("!SnKy", "default/traj/3"), zorbel::kOK);
  ASSERT_EQ(insert()->AddMessage("I18", Record(FourCC("dbok"), "between")), zorbel::kOK);
  ASSERT_EQ(c->Send(insert), zorbel::kOK);
  MessageRef added = c->ReceiveWhat(FourCC("!Pr2"), kReplyWait), placed = c->ReceiveWhat(FourCC("!Pr4"), kReplyWait);
  ASSERT_NE(added(), nullptr);
  ASSERT_NE(placed(), nullptr);
  const std::vector<std::string> names = FieldNames(*added());
  // The simulator picks the new node's key, so the test reads it from the reported path as the
  // text after the last slash, and checks only that it starts with I.
  ASSERT_EQ(names.size(), 1u);
  const std::string key = names[0].substr(names[0].rfind('/') + 1);
  EXPECT_EQ(names[0], std::string(kTrajectory) + "/" + key);
  EXPECT_EQ(key[0], 'I');
  // I18 stood at position 1, so the new node takes position 1 and the order becomes I17, new key,
  // I18.
  EXPECT_EQ(StringsOf(*placed(), kTrajectory), std::vector<std::string>({"i1:" + key}));

  MessageRef removal = StringRequest(FourCC("CueH"), "!SnKy", "default/traj/3/I17");
  ASSERT_EQ(c->Send(removal), zorbel::kOK);
  MessageRef removed = c->ReceiveWhat(FourCC("!Pr2"), kReplyWait), unplaced = c->ReceiveWhat(FourCC("!Pr4"), kReplyWait);
  ASSERT_NE(removed(), nullptr);
  ASSERT_NE(unplaced(), nullptr);
  // A removal is reported in the same kind of Message as an update, but the paths are string items
  // of the !SnRd field instead of field names.
  EXPECT_EQ(StringsOf(*removed(), "!SnRd"), std::vector<std::string>({std::string(kTrajectory) + "/I17"}));
  // I17 was at position 0, hence r0. The new key moves up to 0 and I18 to 1, which is the order
  // the late subscriber gets below.
  EXPECT_EQ(StringsOf(*unplaced(), kTrajectory), std::vector<std::string>({"r0:I17"}));

  // A late subscriber sees the index as it is now.
  auto late = sim.Connect(kAutomationChannel);
  ASSERT_EQ(late->Send(SubscribeCommand("SUBSCRIBE:kqproj/default/traj/3")), zorbel::kOK);
  MessageRef index = late->ReceiveWhat(FourCC("!Pr4"), kReplyWait);
  ASSERT_NE(index(), nullptr);
  EXPECT_EQ(StringsOf(*index(), kTrajectory), std::vector<std::string>({"c", "i0:" + key, "i1:I18"}));
}

TEST(AutomationSessionTest, UnsubscribingWithTheEscapedPatternStopsTheUpdates) {
  RunningSimulator sim(DatabaseScenario());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto c = sim.Connect(kAutomationChannel);
  ASSERT_EQ(c->Send(SubscribeCommand(kMaps)), zorbel::kOK);
  ASSERT_NE(c->ReceiveWhat(FourCC("!Pr2"), kReplyWait)(), nullptr);
  // The C++ literal \\* sends a single backslash before the star. The escaped text must end the
  // subscription that was made with the plain star.
  ASSERT_EQ(c->Send(StringRequest(FourCC("!Pc3"), "!SnKy", "SUBSCRIBE:kqproj/default/maps/\\*")), zorbel::kOK);
  ASSERT_EQ(c->Send(UploadCommand("default/maps/4", Record(FourCC("dbop"), "Foyer"))), zorbel::kOK);
  // This upload would match the old pattern. Once the ping is answered it has been carried out,
  // and an update sent before that answer fails inside Sync; the wait afterwards catches a later
  // one.
  Sync(*c);
  EXPECT_EQ(c->Receive(kSilenceWait)(), nullptr);
}

TEST(AutomationSessionTest, SubscriptionSourcePingsBracketTheFirstAnswerAlsoInsideATransaction) {
  RunningSimulator sim(DatabaseScenario());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  // A null source means that only the Message's code is compared for that row.
  const struct {
    uint32 what;
    const char* source;
  } expected[] = {{FourCC("!Pr5"), "ABCDEFGHIJKLMNOP:maps"}, {FourCC("!Pr2"), nullptr}, {FourCC("!Pr5"), ""}};
  for (const bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "inside a transaction" : "one by one");
    // Each pass has a connection of its own, so the subscription and answers of the first cannot
    // mix with those of the second.
    auto c = sim.Connect(kAutomationChannel);
    const MessageRef commands[] = {Ping("sub_src", "ABCDEFGHIJKLMNOP:maps"), SubscribeCommand(kMaps),
                                   Ping("sub_src", "")};
    MessageRef transaction;
    for (const MessageRef& command : commands) {
      if (inTransaction) {
        // The transaction starts as an empty reference and is built up by these calls, so its
        // title can be added only after the loop.
        ASSERT_EQ(zorbel::AddToBatchMessage(transaction, command, false), zorbel::kOK);
      } else {
        ASSERT_EQ(c->Send(command), zorbel::kOK);
      }
    }
    if (inTransaction) {
      ASSERT_EQ(transaction()->AddString("undotitle", "Open a view"), zorbel::kOK);
      ASSERT_EQ(c->Send(transaction), zorbel::kOK);
    }
    for (const auto& e : expected) {
      // Receive rather than ReceiveWhat, because the order of the three answers is what is being
      // tested.
      MessageRef m = c->Receive(kReplyWait);
      ASSERT_NE(m(), nullptr);
      EXPECT_EQ(m()->What(), e.what);
      if (e.source) {
        // The fallback "?" makes an answer without any sub_src field differ from the expected
        // text.
        EXPECT_STREQ(m()->GetString("sub_src", "?").GetChars(), e.source);
      }
    }
  }
  EXPECT_EQ(sim.CountLog("warn refused"), 0) << sim.AllLog();
}

TEST(AutomationSessionTest, TitledTransactionAppliesEveryStepAndItsConfirmationPingIsAnswered) {
  RunningSimulator sim(DatabaseScenario());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto c = sim.Connect(kAutomationChannel);
  ASSERT_EQ(c->Send(SubscribeCommand(kMaps)), zorbel::kOK);
  ASSERT_NE(c->ReceiveWhat(FourCC("!Pr2"), kReplyWait)(), nullptr);

  MessageRef batch;
  ASSERT_EQ(zorbel::AddToBatchMessage(batch, UploadCommand("default/maps/5", Record(FourCC("dbop"), "A")), false), zorbel::kOK);
  ASSERT_EQ(zorbel::AddToBatchMessage(batch, UploadCommand("default/maps/6", Record(FourCC("dbop"), "B")), false), zorbel::kOK);
  ASSERT_EQ(batch()->AddString("undotitle", "Add two maps"), zorbel::kOK);
  ASSERT_EQ(c->Send(batch), zorbel::kOK);
  // Sent as a command of its own after the batch, so its answer comes once the batch has been
  // taken. The _natbt field has to come back in that answer.
  MessageRef natbt = zorbel::GetMessageFromPool(FourCC("!Pc9"));
  ASSERT_EQ(natbt()->AddBool("_natbt", true), zorbel::kOK);
  ASSERT_EQ(c->Send(natbt), zorbel::kOK);

  std::vector<std::string> changed;
  for (int i = 0; i < 2; i++) {
    MessageRef update = c->ReceiveWhat(FourCC("!Pr2"), kReplyWait);
    ASSERT_NE(update(), nullptr);
    for (const auto& n : FieldNames(*update())) changed.push_back(n);
  }
  // The names are compared unsorted: the updates must arrive in the order of the batch's steps.
  EXPECT_EQ(changed, std::vector<std::string>({"/zonegram/db/kqproj/default/maps/5", "/zonegram/db/kqproj/default/maps/6"}));
  MessageRef confirmation = c->ReceiveWhat(FourCC("!Pr5"), kReplyWait);
  ASSERT_NE(confirmation(), nullptr);
  EXPECT_NE(confirmation()->LookupField("_natbt"), nullptr);
}

TEST(AutomationSessionTest, DataRequestIsAnsweredToTheRequesterOnly) {
  RunningSimulator sim(DatabaseScenario());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto requester = sim.Connect(kAutomationChannel), other = sim.Connect(kAutomationChannel);
  ASSERT_EQ(other->Send(SubscribeCommand(kMaps)), zorbel::kOK);
  ASSERT_NE(other->ReceiveWhat(FourCC("!Pr2"), kReplyWait)(), nullptr);
  MessageRef request = StringRequest(FourCC("!PcC"), "!SnKy", "kqproj/default/maps/1/nodes/*");
  // The identifier is handed back as the first field of the reply, ahead of the entries, so it
  // also appears in the list of field names.
  ASSERT_EQ(request()->AddString("!TRid", "ABCDEFGHIJKLMNOP:nodes"), zorbel::kOK);
  ASSERT_EQ(requester->Send(request), zorbel::kOK);
  MessageRef reply = requester->ReceiveWhat(FourCC("!Pr7"), kReplyWait);
  ASSERT_NE(reply(), nullptr);
  EXPECT_EQ(FieldNames(*reply()), std::vector<std::string>({"!TRid", std::string(kMapOne) + "/nodes/1",
                                                            std::string(kMapOne) + "/nodes/2"}));
  EXPECT_EQ(other->Receive(kSilenceWait)(), nullptr);
}

TEST(AutomationSessionTest, FilteredSubscriptionPassesOnlyTheEntriesTheFilterAccepts) {
  Scenario s = DatabaseScenario();
  MessageRef hidden = Record(FourCC("dbop"), "Hidden");
  // ~(1 << 2) is ~4, or -5: every bit set except bit 2. The entry named Shown has no o_per field
  // at all and must still pass.
  ASSERT_EQ(hidden()->AddInt32("o_per", ~zorbel::int32(1 << 2)), zorbel::kOK);  // bit 2 clear
  AddEntry(s, "default/cues/1", Record(FourCC("dbop"), "Shown"));
  AddEntry(s, "default/cues/2", hidden);
  // RunningSimulator takes the scenario by value, so entries added to s after this line would not
  // reach it.
  RunningSimulator sim(s);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto c = sim.Connect(kAutomationChannel);

  MessageRef filter = zorbel::GetMessageFromPool();
  ASSERT_EQ(orvacommon::GetPermissionsQueryFilter().SaveToArchive(*filter()), zorbel::kOK);
  MessageRef subscribe = zorbel::GetMessageFromPool(FourCC("!Pc1"));
  // The archived filter takes the place of the plain true that SubscribeCommand stores under the
  // pattern.
  ASSERT_EQ(subscribe()->AddMessage("SUBSCRIBE:kqproj/default/cues/*", filter), zorbel::kOK);
  ASSERT_EQ(c->Send(subscribe), zorbel::kOK);
  MessageRef cues = c->ReceiveWhat(FourCC("!Pr2"), kReplyWait);
  ASSERT_NE(cues(), nullptr);
  EXPECT_EQ(FieldNames(*cues()), std::vector<std::string>({"/zonegram/db/kqproj/default/cues/1"}));
}

TEST(AutomationSessionTest, RemovingAnEntryRemovesEverythingBelowIt) {
  Scenario s = DatabaseScenario();
  AddEntry(s, "default/maps/10", Record(FourCC("dbop"), "Kept"));  // shares a prefix of text, not of path
  RunningSimulator sim(s);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto c = sim.Connect(kAutomationChannel);
  for (const char* p : {kMaps, "SUBSCRIBE:kqproj/default/maps/*/nodes/*"}) {
    MessageRef subscribe = SubscribeCommand(p);
    // Without the quiet option the first !Pr2 to arrive would be the answer to a subscription, not
    // the removal awaited below.
    ASSERT_EQ(subscribe()->AddBool("!SnQs", true), zorbel::kOK);
    ASSERT_EQ(c->Send(subscribe), zorbel::kOK);
  }
  ASSERT_EQ(c->Send(StringRequest(FourCC("CueH"), "!SnKy", "default/maps/1")), zorbel::kOK);
  MessageRef removed = c->ReceiveWhat(FourCC("!Pr2"), kReplyWait);
  ASSERT_NE(removed(), nullptr);
  std::vector<std::string> paths = StringsOf(*removed(), "!SnRd");
  // Sorted because the test does not depend on the order in which the map and its nodes are
  // reported. All three must be in this one Message.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, std::vector<std::string>({kMapOne, std::string(kMapOne) + "/nodes/1", std::string(kMapOne) + "/nodes/2"}));

  // Asks for what is left instead of relying on the removal report alone: only maps/10 may remain
  // at this depth.
  MessageRef request = StringRequest(FourCC("!PcC"), "!SnKy", "kqproj/default/maps/*");
  ASSERT_EQ(request()->AddString("!TRid", "ABCDEFGHIJKLMNOP:left"), zorbel::kOK);
  ASSERT_EQ(c->Send(request), zorbel::kOK);
  MessageRef left = c->ReceiveWhat(FourCC("!Pr7"), kReplyWait);
  ASSERT_NE(left(), nullptr);
  EXPECT_EQ(FieldNames(*left()), std::vector<std::string>({"!TRid", "/zonegram/db/kqproj/default/maps/10"}));
}
