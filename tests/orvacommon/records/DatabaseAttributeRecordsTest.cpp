// The records that serve attributes of the automation database as control points (names and
// comments, the system setup's network settings and AVB fields) and the matrix row names that chain
// through them, on a hub with the real record factory over a connection's automation stack.
#include <gtest/gtest.h>

#include <set>

#include "TrajectoryRecordTestSupport.h"
#include "controlpoints/records/AVBFailoverCallbackRecord.h"
#include "controlpoints/records/AVBPresentationTimeCallbackRecord.h"
#include "controlpoints/records/MatrixRowNameOrCommentCallbackRecord.h"
#include "controlpoints/records/NameOrCommentCallbackRecord.h"
#include "controlpoints/records/NetworkSettingsCallbackRecord.h"
#include "orvacommon/automation/AutomationTestSupport.h"

namespace gwtest {
namespace {

using namespace orvacommon;
using zorbel::MessageRef;

// The index is not the node's number: index 4 stands for node 5, and index 0x7FFD for node 0.
ControlPointAddress Attribute(zorbel::uint16 object, zorbel::uint16 attribute, zorbel::uint16 index) {
  return ControlPointAddress(object, attribute, index);
}
ControlPointAddress AVBEnable(zorbel::uint16 network) {
  return ControlPointAddress(CPK_System, CPK_AVB, CPK_Network, CPK_Enable, network);
}
const ControlPointAddress kPresentationTime(CPK_System, CPK_AVB, CPK_PresentationTime);
const ControlPointAddress kNetworkSettings(CPK_System, CPK_Network, CPK_Settings);
// The full path of the node as changes name it; subscription commands leave out the leading
// /zonegram/db/.
const char kSetupPath[] = "/zonegram/db/kqproj/default/msetup/venues/10000";

// Takes the number of the node, which is one above the index used in Attribute except for node 0.
std::string NodePath(const char* folder, int number) {
  return std::string("/zonegram/db/kqproj/default/") + folder + "/" + std::to_string(number);
}

/** A node with one string field (none when name is null). */
MessageRef Node(const char* field = nullptr, const char* text = nullptr) {
  MessageRef m = zorbel::GetMessageFromPool(zorbel::FourCC("dbop"));
  if (field) { EXPECT_EQ(m()->AddString(field, text), zorbel::kOK); }
  return m;
}

// Joins a real hub to an automation stack and a recorded value server. Subscribe makes the hub
// create a record, which subscribes to its database node; Change then delivers that node, and the
// new value travels through the hub to the subscriber. Deliver brings values in from the value
// server's side instead.
class AttributeRecordTest : public ::testing::Test {
 protected:
  // The hub gets the addresses of two sibling members, so both must be declared before it. The
  // reference to upstream is made with false because the fixture, not the reference, owns that
  // object.
  AttributeRecordTest() : hub(nullptr, ControlPointValueUpdateGatewayRef(&upstream, false), &stack.gateway) {}
  void SetUp() override {
    // The database side is connected and answered before the hub hears of its value server and the
    // subscriber joins. The traffic this causes is cleared at the end, so a test sees just what it
    // sets off itself.
    stack.gateway.ServerConnected();
    stack.AnswerSent(MessageRef());
    hub.NotifyUpstreamConnected();
    subscriber.ChangeGateway(&hub, false);
    upstream.calls.clear();
    stack.TakeCommands();
  }
  // Takes the subscriber off the hub while both still exist.
  void TearDown() override { subscriber.ChangeGateway(nullptr, false); }

  template <class Kind>
  Kind& Subscribe(const ControlPointAddress& a) {
    EXPECT_EQ(hub.AddMixerSubscription(SingleAddressSet(a), &subscriber), zorbel::kOK);
    // The cast checks which kind of record the factory chose for the address, beyond the fact that
    // it made one.
    Kind* record = dynamic_cast<Kind*>(hub.GetCallbackRecord(a));
    EXPECT_NE(record, nullptr) << a.ToString().GetChars();
    // TakeCommands empties the stack's list, so the commands are kept here for a later call of
    // Subscriptions.
    for (const std::string& command : stack.TakeCommands()) commands.push_back(command);
    stack.AnswerSent(MessageRef());
    return *record;
  }
  /** The database changes these nodes (null Message: removed). */
  void Change(const std::string& path, const MessageRef& node) {
    if (node()) {
      // Entries takes changed nodes first and removed paths second. A node without fields counts
      // as a change, and just a null reference means removal.
      autotest::Deliver(stack.gateway, {autotest::Entries({{path, node}})});
    } else {
      autotest::Deliver(stack.gateway, {autotest::Entries({}, {path})});
    }
  }
  void Deliver(const ControlPointAddress& a, const ControlPointValue& v) {
    hub.DeliverControlPointValues(ConstControlPointAddressSetRef(new ListAddressSet(List({a}))),
                                  ConstControlPointValueSetRef(new ListValueSet(Values({v}))));
  }
  // Unset can mean that the hub has no record or that the record holds no value. Ask
  // GetCallbackRecord where the difference matters.
  ControlPointValue ValueOf(const ControlPointAddress& a) const {
    const CallbackRecord* record = hub.GetCallbackRecord(a);
    return record ? record->GetValue() : ControlPointValue();
  }
  status_t Write(const ControlPointAddress& a, const ControlPointValue& v) {
    uint32 flags = 0;
    return hub.SetControlPointValues(SingleAddressSet(a), SingleValueSet(v), &subscriber, flags);
  }
  /** The automation subscriptions sent since the last call. */
  std::vector<std::string> Subscriptions() {
    // Picks up what was sent since the last Subscribe, for example after a delivered value made a
    // record follow another node.
    for (const std::string& command : stack.TakeCommands()) commands.push_back(command);
    std::vector<std::string> out;
    for (const std::string& c : commands)
      if (c.find("SUBSCRIBE") != std::string::npos) out.push_back(c);
    // Commands that did not match are dropped here as well, so one call starts the next from
    // nothing.
    commands.clear();
    return out;
  }
  /** The addresses written to the value server (a write the records took all leaves empty sets). */
  std::vector<ControlPointAddress> WrittenUpstream() const {
    std::vector<ControlPointAddress> out;
    for (const Call& c : upstream.Of(Op::kSetValues)) out.insert(out.end(), c.addresses.begin(), c.addresses.end());
    return out;
  }
  std::vector<std::string> commands;  // sent to the database since the last Subscriptions()

  autotest::CompleteStack stack;  // outlives the hub, which is registered with it
  ClockedUpstream upstream;
  BasicControlPointValueUpdateGateway hub;
  RecordingSubscriber subscriber;
};

// Walks through the states of a name: unset before the node is known, the text once it has the
// field, an empty string while the node lacks the field, and unset again after removal.
TEST_F(AttributeRecordTest, ANameFollowsItsNodeAndDefaultsWhenTheFieldIsMissing) {
  const ControlPointAddress name = Attribute(CPK_ZoneGram, CPK_Name, 4);
  Subscribe<NameOrCommentCallbackRecord>(name);
  EXPECT_TRUE(upstream.Of(Op::kAdd).empty());  // nothing asked of the value server
  EXPECT_EQ(ValueOf(name).GetType(), CPV_TYPE_UNSET);

  Change(NodePath("maps", 5), Node("o_name", "Stage"));
  EXPECT_STREQ(ValueOf(name).GetString().GetChars(), "Stage");
  ASSERT_FALSE(subscriber.updates.empty());
  EXPECT_STREQ(subscriber.updates.back().value.GetString().GetChars(), "Stage");

  // The node still exists and has a comment, so a record reading the wrong field would show this
  // text in place of the empty default.
  Change(NodePath("maps", 5), Node("o_cmt", "no name"));
  EXPECT_EQ(ValueOf(name).GetType(), CPV_TYPE_STRING);
  EXPECT_STREQ(ValueOf(name).GetString().GetChars(), "");

  Change(NodePath("maps", 5), MessageRef());
  EXPECT_EQ(ValueOf(name).GetType(), CPV_TYPE_UNSET);
}

TEST_F(AttributeRecordTest, EachAttributeRecordFollowsItsObjectsNodeAndEqualPathsGoUpOnce) {
  const struct {
    ControlPointAddress address;
    const char* folder;
    int number;
    const char* field;
  } cases[] = {
      {Attribute(CPK_ZoneGram, CPK_Name, 4), "maps", 5, "o_name"},
      {Attribute(CPK_ZoneGram, CPK_Comment, 4), "maps", 5, "o_cmt"},
      {Attribute(CPK_Trajectory, CPK_Comment, 2), "traj", 3, "o_cmt"},
      {Attribute(CPK_Trajectory, CPK_Name, 0), "traj", 1, "o_name"},
      {Attribute(CPK_CueList, CPK_Name, 0x7FFD), "cuelists", 0, "o_name"},
      {Attribute(CPK_Cue, CPK_Comment, 9), "cues", 10, "o_cmt"},
      {Attribute(CPK_Subcue, CPK_Name, 1), "subcues", 2, "o_name"},
  };
  // Indexes become node numbers by adding one, so trajectory 0 follows traj/1 and cue 9 follows
  // cues/10. The cue list index 0x7FFD is the exception and follows cuelists/0.
  for (const auto& c : cases) Subscribe<NameOrCommentCallbackRecord>(c.address);
  // The name and the comment of map 5 share one subscription of the database (the second holder
  // only renews it).
  std::set<std::string> patterns;
  // Cutting at the equals sign leaves the command and its path. The set merges repeats, so seven
  // subscribed addresses come out as six paths.
  for (const std::string& s : Subscriptions()) patterns.insert(s.substr(0, s.find('=')));
  EXPECT_EQ(patterns, (std::set<std::string>{"!Pc1 SUBSCRIBE:kqproj/default/maps/5", "!Pc1 SUBSCRIBE:kqproj/default/traj/3",
                                             "!Pc1 SUBSCRIBE:kqproj/default/traj/1",
                                             "!Pc1 SUBSCRIBE:kqproj/default/cuelists/0",
                                             "!Pc1 SUBSCRIBE:kqproj/default/cues/10",
                                             "!Pc1 SUBSCRIBE:kqproj/default/subcues/2"}));

  // Each value is checked right after its own change, because the next case may replace the same
  // node: the comment case of map 5 sets its name to "other".
  for (const auto& c : cases) {
    const std::string text = std::string(c.folder) + " " + c.field;
    MessageRef node = Node(c.field, text.c_str());
    // The opposite field is filled too, so a record that mixes up name and comment reads "other"
    // and fails.
    ASSERT_EQ(node()->AddString(std::string(c.field) == "o_name" ? "o_cmt" : "o_name", "other"), zorbel::kOK);
    Change(NodePath(c.folder, c.number), node);
    EXPECT_EQ(ValueOf(c.address).GetString(), zorbel::String(text.c_str())) << c.address.ToString().GetChars();
  }
}

TEST_F(AttributeRecordTest, TheSetupNodesFieldsInTheirKindsForms) {
  Subscribe<AVBFailoverCallbackRecord>(AVBEnable(0));
  Subscribe<AVBFailoverCallbackRecord>(AVBEnable(1));
  Subscribe<AVBFailoverCallbackRecord>(AVBEnable(3));
  Subscribe<AVBPresentationTimeCallbackRecord>(kPresentationTime);
  Subscribe<NetworkSettingsCallbackRecord>(kNetworkSettings);
  std::set<std::string> patterns;
  for (const std::string& s : Subscriptions()) patterns.insert(s.substr(0, s.find('=')));
  EXPECT_EQ(patterns, std::set<std::string>{"!Pc1 SUBSCRIBE:kqproj/default/msetup/venues/10000"});  // one node for all

  MessageRef setup = Node("gv_sip", "dhcp");
  // The field is a bit mask with one bit for each network: 9 is binary 1001, so bits 0 and 3 are
  // set and bit 1 is clear.
  ASSERT_EQ(setup()->AddInt32("gv_afb", 9), zorbel::kOK);  // networks 0 and 3
  ASSERT_EQ(setup()->AddInt32("gv_avbt", 500), zorbel::kOK);
  Change(kSetupPath, setup);
  // The argument is the fallback for a value that is no bool. It is the opposite of the expected
  // answer, so an unset value cannot pass.
  EXPECT_TRUE(ValueOf(AVBEnable(0)).GetBool(false));
  EXPECT_FALSE(ValueOf(AVBEnable(1)).GetBool(true));
  EXPECT_TRUE(ValueOf(AVBEnable(3)).GetBool(false));
  EXPECT_EQ(ValueOf(kPresentationTime).GetType(), CPV_TYPE_INT32);  // the field's own width
  EXPECT_EQ(ValueOf(kPresentationTime).GetInt32(), 500);
  EXPECT_STREQ(ValueOf(kNetworkSettings).GetString().GetChars(), "dhcp");

  // Without the fields: failover on network 0 alone, 2 ms presentation time, no settings text.
  Change(kSetupPath, Node());
  // The node is present but empty, so each record falls back to its own default. Network 3 was on
  // before and has to go off again, which shows that the old mask is not kept.
  EXPECT_TRUE(ValueOf(AVBEnable(0)).GetBool(false));
  EXPECT_FALSE(ValueOf(AVBEnable(3)).GetBool(true));
  // The default is a 64-bit count of nanoseconds, 2000000 for 2 ms, while the field above kept its
  // 32 bits. Code reading this value has to accept both widths.
  EXPECT_EQ(ValueOf(kPresentationTime).GetType(), CPV_TYPE_INT64);
  EXPECT_EQ(ValueOf(kPresentationTime).GetInt64(), 2000000);
  EXPECT_STREQ(ValueOf(kNetworkSettings).GetString().GetChars(), "");
}

// Sends one field in many types through the same record. The small integers widen to int32 and the
// double narrows to float; 1.5 and 2.25 are exact in binary, so comparing for equality works.
TEST_F(AttributeRecordTest, FieldTypesBecomeValues) {
  const ControlPointAddress name = Attribute(CPK_ZoneGram, CPK_Name, 4);
  Subscribe<NameOrCommentCallbackRecord>(name);
  // The first word gives the number of bits, and words of 32 bits follow. Of these 36 bits the
  // value takes the first word, 0x0F; the second word, though full of ones, does not show.
  const zorbel::uint32 bits[] = {36, 0x0000000F, 0xFFFFFFFF};  // 36 bits: the first word whole
  // Just the lowest 3 bits count, so the word of all ones is masked to binary 111, which is 7.
  const zorbel::uint32 shortBits[] = {3, 0xFFFFFFFF};           // 3 bits: the rest cleared
  // The data ends before the promised 40 bits, so the field is treated like a missing one and
  // gives the empty string.
  const zorbel::uint32 truncated[] = {40, 1};                    // 40 bits want two words
  const struct {
    const char* name;
    std::function<void(zorbel::Message&)> fill;
    ControlPointValue expected;
  } cases[] = {
      {"bool", [](zorbel::Message& m) { (void)m.AddBool("o_name", true); }, ControlPointValue(true)},
      {"int8", [](zorbel::Message& m) { (void)m.AddInt8("o_name", -3); }, ControlPointValue(zorbel::int32(-3))},
      {"int16", [](zorbel::Message& m) { (void)m.AddInt16("o_name", -300); }, ControlPointValue(zorbel::int32(-300))},
      {"int64", [](zorbel::Message& m) { (void)m.AddInt64("o_name", 1LL << 40); }, ControlPointValue(zorbel::int64(1LL << 40))},
      {"float", [](zorbel::Message& m) { (void)m.AddFloat("o_name", 1.5f); }, ControlPointValue(1.5f)},
      {"double", [](zorbel::Message& m) { (void)m.AddDouble("o_name", 2.25); }, ControlPointValue(2.25f)},
      {"point", [](zorbel::Message& m) { (void)m.AddPoint("o_name", zorbel::Point(1, 2)); },
       ControlPointValue(zorbel::Point(1, 2))},
      {"text as raw bytes",
       [](zorbel::Message& m) { (void)m.AddData("o_name", NameOrCommentCallbackRecord::kMimeTypeCode, "Hall", 5); },
       ControlPointValue("Hall")},
      {"bit chord", [&](zorbel::Message& m) {
         (void)m.AddData("o_name", NameOrCommentCallbackRecord::kBitChordTypeCode, bits, sizeof(bits));
       }, ControlPointValue(zorbel::int32(0x0F))},
      {"short bit chord", [&](zorbel::Message& m) {
         (void)m.AddData("o_name", NameOrCommentCallbackRecord::kBitChordTypeCode, shortBits, sizeof(shortBits));
       }, ControlPointValue(zorbel::int32(7))},
      {"truncated bit chord: the default", [&](zorbel::Message& m) {
         (void)m.AddData("o_name", NameOrCommentCallbackRecord::kBitChordTypeCode, truncated, sizeof(truncated));
       }, ControlPointValue("")},
  };
  for (const auto& c : cases) {
    MessageRef node = Node();
    c.fill(*node());
    // Each case replaces the node of the last one under the same record, so the type of the value
    // has to change along with the field.
    Change(NodePath("maps", 5), node);
    EXPECT_EQ(ValueOf(name).GetType(), c.expected.GetType()) << c.name;
    EXPECT_TRUE(ValueOf(name) == c.expected) << c.name << ": " << ValueOf(name).ToString().GetChars();
  }
}

TEST_F(AttributeRecordTest, AnEqualNodeChangesNothingAndWritesAreWithheld) {
  const ControlPointAddress name = Attribute(CPK_Trajectory, CPK_Name, 2);
  Subscribe<NameOrCommentCallbackRecord>(name);
  Change(NodePath("traj", 3), Node("o_name", "Orbit"));
  // Counted after the first delivery, so that the equal node below must add no update.
  const size_t told = subscriber.updates.size();
  Change(NodePath("traj", 3), Node("o_name", "Orbit"));
  EXPECT_EQ(subscriber.updates.size(), told);

  upstream.calls.clear();
  (void)Write(name, ControlPointValue("Other"));
  Subscribe<AVBFailoverCallbackRecord>(AVBEnable(1));
  (void)Write(AVBEnable(1), ControlPointValue(true));
  // Looks at the addresses and not at the number of calls, since a write the records withheld may
  // still go up with empty sets.
  EXPECT_TRUE(WrittenUpstream().empty());
}

TEST_F(AttributeRecordTest, ARecordLeavesTheDatabaseWhenDroppedAndStartsCleanFromThePool) {
  const ControlPointAddress name = Attribute(CPK_ZoneGram, CPK_Name, 4);
  auto& record = Subscribe<NameOrCommentCallbackRecord>(name);
  EXPECT_EQ(record.GetRegisteredAutomationGateway(), &stack.gateway);
  Change(NodePath("maps", 5), Node("o_name", "Stage"));
  // Called to empty the list, so that the check after the removal sees the commands of the removal
  // alone.
  Subscriptions();
  ASSERT_EQ(hub.RemoveMixerSubscription(SingleAddressSet(name), &subscriber), zorbel::kOK);
  // The record may already be back in the pool, so its address serves as a key here and the object
  // is not used.
  EXPECT_FALSE(stack.gateway.IsAutomationSubscriberRegistered(&record));
  // Losing its last subscriber makes the record cancel its database subscription, with a single
  // command that names the path.
  EXPECT_EQ(stack.TakeCommands(), std::vector<std::string>{"!Pc3 !SnKy=\"SUBSCRIBE:kqproj/default/maps/5\""});

  auto& again = Subscribe<NameOrCommentCallbackRecord>(Attribute(CPK_ZoneGram, CPK_Name, 6));
  // If the pool hands out the same object again, neither "Stage" nor the path of map 5 may remain;
  // index 6 gives node 7.
  EXPECT_EQ(again.GetAttributeValue().GetType(), CPV_TYPE_UNSET);
  EXPECT_STREQ(again.GetAttributePath().GetChars(), "default/maps/7");
}

// The row's record follows two things in turn: the row's map number from the value server, and
// then the name of that map from the database. Each new number moves it to another name record.
TEST_F(AttributeRecordTest, ARowsMapNameFollowsTheRowsMapNumber) {
  const ControlPointAddress rowName(CPK_MatrixRow, CPK_ZoneGram, CPK_Name, CPK_A, 3);
  const ControlPointAddress rowMap(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_A, 3);
  auto& record = Subscribe<MatrixRowNameOrCommentCallbackRecord>(rowName);
  EXPECT_EQ(record.GetIdAddress(), rowMap);
  EXPECT_EQ(ValueOf(rowName).GetType(), CPV_TYPE_UNSET);

  // The row has no map number yet, so this name reaches no record and has to be delivered again
  // once the row follows map 5.
  Change(NodePath("maps", 5), Node("o_name", "Stage"));  // nobody follows map 5 yet
  // The number makes the record subscribe to the name of map 5, which sends a new database
  // command; that is why the stack is answered before the next change.
  Deliver(rowMap, ControlPointValue(zorbel::int32(5)));
  stack.AnswerSent(MessageRef());
  // The number 5 names the node, and the address uses the index one below it, 4.
  EXPECT_EQ(record.GetNameAddress(), Attribute(CPK_ZoneGram, CPK_Name, 4));
  Change(NodePath("maps", 5), Node("o_name", "Stage"));
  EXPECT_STREQ(ValueOf(rowName).GetString().GetChars(), "Stage");

  Deliver(rowMap, ControlPointValue(zorbel::int32(7)));
  EXPECT_EQ(record.GetNameAddress(), Attribute(CPK_ZoneGram, CPK_Name, 6));
  // The row's record was the one subscriber of the old name, so moving to map 7 frees that record.
  // Checking the pointer tells this apart from a record without a value.
  EXPECT_EQ(hub.GetCallbackRecord(Attribute(CPK_ZoneGram, CPK_Name, 4)), nullptr);  // dropped with its follower

  Deliver(rowMap, ControlPointValue(zorbel::int32(-1)));
  // A negative number means no map: the record follows no name and shows an empty string, not an
  // unset value.
  EXPECT_EQ(record.GetNameAddress(), ControlPointAddress());
  EXPECT_EQ(ValueOf(rowName).GetType(), CPV_TYPE_STRING);
  EXPECT_STREQ(ValueOf(rowName).GetString().GetChars(), "");

  Deliver(rowMap, ControlPointValue(zorbel::int32(0)));
  // Number 0 cannot become index -1, so it maps to the special index 0x7FFD, which leads back to
  // node 0 of the maps folder.
  EXPECT_EQ(record.GetNameAddress(), Attribute(CPK_ZoneGram, CPK_Name, 0x7FFD));
  stack.AnswerSent(MessageRef());
  Change(NodePath("maps", 0), Node("o_name", "Default"));
  EXPECT_STREQ(ValueOf(rowName).GetString().GetChars(), "Default");
}

TEST_F(AttributeRecordTest, ARowsTrajectoryCommentFollowsTheRowsTrajectoryAndWritesPassOn) {
  const ControlPointAddress rowComment(CPK_MatrixRow, CPK_Trajectory, CPK_Comment, 3);
  const ControlPointAddress rowTrajectory(CPK_MatrixRow, CPK_Trajectory, CPK_ID, 3);
  auto& record = Subscribe<MatrixRowNameOrCommentCallbackRecord>(rowComment);
  EXPECT_EQ(record.GetIdAddress(), rowTrajectory);
  Deliver(rowTrajectory, ControlPointValue(zorbel::int32(2)));
  stack.AnswerSent(MessageRef());
  // The same step as for maps, here with a comment: trajectory number 2 gives index 1, whose
  // record reads node traj/2.
  EXPECT_EQ(record.GetNameAddress(), Attribute(CPK_Trajectory, CPK_Comment, 1));
  Change(NodePath("traj", 2), Node("o_cmt", "slow"));
  EXPECT_STREQ(ValueOf(rowComment).GetString().GetChars(), "slow");

  upstream.calls.clear();
  ASSERT_EQ(Write(rowComment, ControlPointValue("renamed")), zorbel::kOK);
  // A name record withholds writes, but the row's record lets them through under the row's own
  // address and does not redirect them to the trajectory's comment.
  EXPECT_EQ(WrittenUpstream(), std::vector<ControlPointAddress>{rowComment});
}

}  // namespace
}  // namespace gwtest
