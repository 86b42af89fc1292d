// The network automation gateway: each operation's command Message (both command sets), the
// subscription-source brackets, transactions and their confirmation, the paths it takes from the
// server, and the decoding of every result.
#include <gtest/gtest.h>

#include <functional>

#include "AutomationTestSupport.h"
#include "automation/NetworkAutomationUpdateGateway.h"
#include "regex/ValueExistsQueryFilter.h"
#include "support/LogLineCatcher.h"

using namespace orvacommon;
using namespace autotest;
using zorbel::ConstQueryFilterRef;
using zorbel::Queue;

namespace {

/** The gateway with a recording transmitter and a registered listener. */
struct NetworkStack {
  // Registration runs both ways: the gateway learns its one listener, which the operations below
  // compare with the subscriber they are given, and the listener learns its gateway. The last
  // constructor argument, 1, is the flag value that the first test expects on every Message handed
  // to the transmitter.
  explicit NetworkStack(bool serverCommandSet = false) : gateway(serverCommandSet, true, &transmitter, 1) {
    gateway.RegisterAutomationSubscriber(&listener);
    listener.SetRegisteredAutomationGateway(&gateway);
  }
  // Replaces the listener's own id with "L", so a tag made of the id, a colon and "k" can be
  // written as "L:k" in the expected text.
  std::vector<std::string> Wire() const { return transmitter.Wire({{listener.Id(), "L"}}); }

  // Declared before the gateway because members are built in this order and destroyed in reverse:
  // the pointer the gateway receives stays valid for the gateway's whole life.
  RecordingTransmitter transmitter;
  NetworkAutomationUpdateGateway gateway;
  RecordingSubscriber listener;
};

/** A filter that cannot be archived. */
class UnarchivableFilter : public zorbel::QueryFilter {
 public:
  // Fails with a status of its own, so the tests can tell an operation that passes the filter's
  // error on (kBadData) from one that answers with kBadArgument instead.
  status_t SaveToArchive(Message&) const override { return zorbel::kBadData; }
  uint32 TypeCode() const override { return FourCC("qfl1"); }
  bool Matches(const zorbel::ConstMessageRef&, const zorbel::MessageTreeNode*) const override { return true; }
};

// Shared by several rows and tests; the reference held here keeps the filter alive for the whole
// run.
const ConstQueryFilterRef kNamed(new zorbel::ValueExistsQueryFilter("o_name"));

// EXPECT rather than ASSERT, since a fatal assertion returns without a value and so does not
// compile in a function that returns a queue.
Queue<String> Keys(std::initializer_list<const char*> keys) {
  Queue<String> q;
  for (const char* k : keys) EXPECT_EQ(q.AddTail(k), zorbel::kOK);
  return q;
}

// A null reference is queued like any other item, so a filter's place in the list still matches
// the place of its pattern.
Queue<ConstQueryFilterRef> Filters(std::initializer_list<ConstQueryFilterRef> filters) {
  Queue<ConstQueryFilterRef> q;
  for (const auto& f : filters) EXPECT_EQ(q.AddTail(f), zorbel::kOK);
  return q;
}

// One step run against a new gateway. The second argument is the subscriber on whose behalf the
// step acts: the registered listener in the first test, a stranger in the refusal test.
typedef std::function<status_t(NetworkAutomationUpdateGateway&, IAutomationSubscriber*)> Operation;

}  // namespace

// With the cue command set, subscriptions, data removals, requests, moved entries and the copy
// source get the "kqproj/" prefix, while stored, inserted and removed entry paths go without it.
// With the server set no path gets it. A change to the prefixing has to keep these three groups
// apart.
TEST(NetworkAutomationGateway, EachOperationSendsItsCommand) {
  const MessageRef node = Record("n");
  const struct {
    const char* name;
    // Chooses the command set: false for the cue codes and the prefixed paths, true for the
    // server's own.
    bool serverSet;
    Operation op;
    status_t result;
    // One string for each Message, in sending order. Empty means that nothing may leave, as for
    // the key message the server set does not implement.
    std::vector<std::string> wire;
  } cases[] = {
      {"subscribe",
       false,
       [](auto& g, auto* l) { return g.AddAutomationSubscription("default/maps/*", ConstQueryFilterRef(), l, false); },
       zorbel::kOK,
       {"!Pc1 SUBSCRIBE:kqproj/default/maps/*=true"}},
      {"subscribe quietly with a filter, server set",
       true,
       [](auto& g, auto* l) { return g.AddAutomationSubscription("default/maps/*", kNamed, l, true); },
       zorbel::kOK,
       {"!Pc1 SUBSCRIBE:default/maps/*=<filter qfl1> !SnQs=true"}},
      {"unsubscribe: the pattern escaped, the filter not sent",
       false,
       [](auto& g, auto* l) { return g.RemoveAutomationSubscription("default/maps/*", kNamed, l); },
       zorbel::kOK,
       {"!Pc3 !SnKy=\"SUBSCRIBE:kqproj/default/maps/\\*\""}},
      {"unsubscribe everything",
       false,
       [](auto& g, auto* l) { return g.RemoveAllAutomationSubscriptions(l); },
       zorbel::kOK,
       {"!Pc3 !SnKy=\"SUBSCRIBE:kqproj/*\""}},
      {"remove data",
       false,
       [](auto& g, auto*) { return g.RemoveAutomationData("default/maps/3/*", kNamed); },
       zorbel::kOK,
       {"!Pc5 !SnKy=\"kqproj/default/maps/3/*\" !SnFl=<filter qfl1>"}},
      {"request three patterns with one filter, no depth limit",
       false,
       [](auto& g, auto* l) {
         // The single filter is sent once and not repeated for the second and third pattern.
         // kNoDepthLimit leaves the "!MDep" field out altogether.
         return g.RequestAutomationData(Keys({"default/a", "default/b", "default/c"}), Filters({kNamed}), "k",
                                        IAutomationUpdateGateway::kNoDepthLimit, l);
       },
       zorbel::kOK,
       {"!PcC !SnKy=\"kqproj/default/a\" !SnKy=\"kqproj/default/b\" !SnKy=\"kqproj/default/c\" !SnFl=<filter qfl1> "
        "!TRid=\"L:k\""}},
      {"request with a depth; a null filter is an empty Message, one beyond the patterns is dropped",
       false,
       [](auto& g, auto* l) {
         // One pattern with two filters: the null one keeps its place as an empty Message, and
         // kNamed, having no pattern at its position, is not sent. The depth 2 travels as "!MDep".
         return g.RequestAutomationData(Keys({"a"}), Filters({ConstQueryFilterRef(), kNamed}), "k2", 2, l);
       },
       zorbel::kOK,
       {"!PcC !SnKy=\"kqproj/a\" !SnFl={-} !MDep=2 !TRid=\"L:k2\""}},
      {"cancel a request",
       false,
       [](auto& g, auto* l) { return g.CancelAutomationDataRequest("k", l); },
       zorbel::kOK,
       {"!PcD !TRid=\"L:k\""}},
      {"cue-project message",
       false,
       [&](auto& g, auto*) { return g.SendCueProjectMessage("go", node); },
       zorbel::kOK,
       {"CueI go={dbop o_name=\"n\"}"}},
      {"insert into an ordered index, at the end",
       false,
       [&](auto& g, auto*) { return g.UploadAutomationEntry("default/traj/7/", node, nullptr, 1, nullptr, nullptr); },
       zorbel::kOK,
       {"CueC !SnKy=\"default/traj/7\" append={dbop o_name=\"n\"}"}},
      {"the same path without the insert flag is stored as it is",
       false,
       [&](auto& g, auto*) { return g.UploadAutomationEntry("default/traj/7/", node, nullptr, 0, nullptr, nullptr); },
       zorbel::kOK,
       {"CueB default/traj/7/={dbop o_name=\"n\"}"}},
      {"the insert flag on a path without a final slash",
       false,
       [&](auto& g, auto*) { return g.UploadAutomationEntry("default/traj/7", node, nullptr, 1, nullptr, nullptr); },
       zorbel::kOK,
       {"CueB default/traj/7={dbop o_name=\"n\"}"}},
      {"insert before a key without a reply",
       false,
       [&](auto& g, auto*) { return g.UploadAutomationEntry("default/traj/7/", node, nullptr, 3, "I4", nullptr); },
       zorbel::kOK,
       {"CueC !SnKy=\"default/traj/7\" I4={dbop o_name=\"n\"} suppressreply=true"}},
      {"remove an entry without a reply, copying from another",
       false,
       [](auto& g, auto*) {
         // A null Message turns the upload into a removal. The fourth argument is a set of bits: 1
         // inserts into an ordered index and 2 asks for no reply, so the 3 in other rows is both.
         // The insert bit counts only when the path ends in a slash, which is then cut off.
         return g.UploadAutomationEntry("default/traj/7", MessageRef(), nullptr, 2, nullptr, "default/traj/8");
       },
       zorbel::kOK,
       {"CueH !SnKy=\"default/traj/7\" suppressreply=true cowkey=\"kqproj/default/traj/8\""}},
      {"insert without a reply, server set",
       true,
       [&](auto& g, auto*) { return g.UploadAutomationEntry("default/traj/7/", node, nullptr, 3, "I4", nullptr); },
       zorbel::kOK,
       {"!Pc8 !SnKy=\"default/traj/7\" I4={dbop o_name=\"n\"} !SnQ2=true"}},
      {"store without a reply, server set",
       true,
       [&](auto& g, auto*) { return g.UploadAutomationEntry("default/traj/7", node, nullptr, 2, nullptr, "x"); },
       zorbel::kOK,
       {"!Pc4 default/traj/7={dbop o_name=\"n\"} !SnQ2=true cowkey=\"x\""}},
      {"remove without a reply, server set",
       true,
       [](auto& g, auto*) {
         // In the server set the field that silences the reply depends on the command: a removal
         // carries "!SnQ3", a store or an insert "!SnQ2".
         return g.UploadAutomationEntry("default/traj/7", MessageRef(), nullptr, 2, nullptr, nullptr);
       },
       zorbel::kOK,
       {"!Pc6 !SnKy=\"default/traj/7\" !SnQ3=true"}},
      {"remove entries: the pattern goes as it is",
       false,
       [](auto& g, auto*) { return g.RemoveAutomationEntries("default/maps/*", kNamed); },
       zorbel::kOK,
       {"CueH !SnKy=\"default/maps/*\" !SnFl=<filter qfl1>"}},
      {"remove entries, server set",
       true,
       [](auto& g, auto*) { return g.RemoveAutomationEntries("default/maps/*", ConstQueryFilterRef()); },
       zorbel::kOK,
       {"!Pc6 !SnKy=\"default/maps/*\""}},
      {"cue-project key message",
       false,
       [&](auto& g, auto*) { return g.SendCueProjectKeyMessage(node); },
       zorbel::kOK,
       {"CueE !SnKy={dbop o_name=\"n\"}"}},
      {"cue-project key message, server set",
       true,
       [&](auto& g, auto*) { return g.SendCueProjectKeyMessage(node); },
       zorbel::kUnimplemented,
       {}},
      {"move before a key",
       false,
       [](auto& g, auto*) { return g.MoveOrderedIndexEntry("default/traj/7/I3", "I5"); },
       zorbel::kOK,
       {"CueD kqproj/default/traj/7/I3=\"I5\""}},
      {"move to the end, server set",
       true,
       [](auto& g, auto*) { return g.MoveOrderedIndexEntry("default/traj/7/I3", nullptr); },
       zorbel::kOK,
       {"!Pc? default/traj/7/I3=\"append\""}},
      {"ping with the flag",
       false,
       [](auto& g, auto* l) { return g.PingAutomationServer("zg_dld", true, l); },
       zorbel::kOK,
       {"CueN tag=\"L:zg_dld\""}},
      {"ping without the flag",
       false,
       [](auto& g, auto* l) { return g.PingAutomationServer("x", false, l); },
       zorbel::kOK,
       {"!Pc9 tag=\"L:x\""}},
      {"named-message filter",
       true,
       [](auto& g, auto*) { return g.SetNamedMessageFilter("mix*", nullptr); },
       zorbel::kOK,
       {"Cue} !SnKy=\"mix*\""}},
      {"no named-message filter",
       false,
       [](auto& g, auto*) { return g.SetNamedMessageFilter("", nullptr); },
       zorbel::kOK,
       {"Cue}"}},
  };
  for (const auto& c : cases) {
    // A new stack for each row, so nothing sent or remembered by one operation can show up in the
    // next row's wire.
    NetworkStack s(c.serverSet);
    EXPECT_EQ(c.op(s.gateway, &s.listener), c.result) << c.name;
    EXPECT_EQ(s.Wire(), c.wire) << c.name;
    // The flags given to the gateway's constructor must accompany each Message. For a row that
    // sends nothing this loop has nothing to check.
    for (uint32 flag : s.transmitter.flags) EXPECT_EQ(flag, 1u) << c.name;
  }
}

// The refusals differ by operation: subscribing for a stranger is kBadObject, the other calls that
// name a subscriber give kBadArgument. The rows with the broken filter use the registered listener
// or no subscriber, so there the filter alone is the cause.
TEST(NetworkAutomationGateway, RefusesOthersThanItsListenerAndUnarchivableFilters) {
  RecordingSubscriber other;
  const ConstQueryFilterRef broken(new UnarchivableFilter);
  const struct {
    const char* name;
    Operation op;
    status_t result;
  } cases[] = {
      {"subscribe for another",
       [](auto& g, auto* o) { return g.AddAutomationSubscription("a/*", ConstQueryFilterRef(), o, false); },
       zorbel::kBadObject},
      {"unsubscribe for another",
       [](auto& g, auto* o) { return g.RemoveAutomationSubscription("a/*", ConstQueryFilterRef(), o); },
       zorbel::kBadArgument},
      {"unsubscribe all for another", [](auto& g, auto* o) { return g.RemoveAllAutomationSubscriptions(o); },
       zorbel::kBadArgument},
      {"request for another",
       [](auto& g, auto* o) { return g.RequestAutomationData(Keys({"a"}), Filters({}), "k", 1, o); },
       zorbel::kBadArgument},
      {"cancel for another", [](auto& g, auto* o) { return g.CancelAutomationDataRequest("k", o); },
       zorbel::kBadArgument},
      {"ping for another", [](auto& g, auto* o) { return g.PingAutomationServer("t", false, o); },
       zorbel::kBadArgument},
      {"subscribe with a filter that cannot be archived",
       [&](auto& g, auto*) { return g.AddAutomationSubscription("a/*", broken, g.GetListener(), false); },
       zorbel::kBadData},
      {"remove data with it", [&](auto& g, auto*) { return g.RemoveAutomationData("a/*", broken); }, zorbel::kBadData},
      {"remove entries with it", [&](auto& g, auto*) { return g.RemoveAutomationEntries("a/*", broken); },
       zorbel::kBadArgument},
  };
  for (const auto& c : cases) {
    NetworkStack s;
    // A source is set, so that a subscription would send its bracket first.
    s.gateway.SetSubscriptionSource(s.listener.Id().c_str());
    EXPECT_EQ(c.op(s.gateway, &other), c.result) << c.name;
    // The filter and the caller have to be checked before the first send. If the opening source
    // bracket left before the check, the server would keep a source for a subscription that never
    // follows.
    EXPECT_TRUE(s.transmitter.sent.empty()) << c.name;
  }
}

// The source is sent just ahead of the subscription and emptied straight after it, so on the
// server it applies to that one command and not to later ones.
TEST(NetworkAutomationGateway, SubscriptionSourceBracketsTheSubscription) {
  NetworkStack s;
  RecordingSubscriber a, b;
  // Several subscribers are given as one string, their ids joined by commas, and it goes out
  // unchanged.
  s.gateway.SetSubscriptionSource((a.Id() + "," + b.Id()).c_str());
  EXPECT_EQ(s.gateway.AddAutomationSubscription("default/traj/*", ConstQueryFilterRef(), &s.listener, false),
            zorbel::kOK);
  EXPECT_EQ(s.transmitter.Wire({{a.Id(), "A"}, {b.Id(), "B"}}),
            (std::vector<std::string>{"!Pc9 sub_src=\"A,B\"", "!Pc1 SUBSCRIBE:kqproj/default/traj/*=true",
                                      "!Pc9 sub_src=\"\""}));

  // Forgets the three Messages above, so that the next comparison sees the second subscription
  // alone.
  s.transmitter.Clear();
  // An empty source switches the brackets off again: the subscription leaves as a single Message.
  s.gateway.SetSubscriptionSource("");
  EXPECT_EQ(s.gateway.AddAutomationSubscription("default/maps/*", ConstQueryFilterRef(), &s.listener, false),
            zorbel::kOK);
  EXPECT_EQ(s.Wire(), std::vector<std::string>{"!Pc1 SUBSCRIBE:kqproj/default/maps/*=true"});

  // Without a transmitter nothing can leave.
  NetworkAutomationUpdateGateway alone(false, false, nullptr, 1);
  EXPECT_EQ(alone.AddAutomationSubscription("a/*", ConstQueryFilterRef(), nullptr, false), zorbel::kBadObject);
}

// Commands inside a group are held back until the outermost end. They then leave as nested "!SnKy"
// Messages of one "!Pc=", in the order they were given, followed by a ping whose echo will confirm
// the transaction.
TEST(NetworkAutomationGateway, UndoGroupsLeaveAsOneTransaction) {
  const MessageRef node = Record("n");
  const struct {
    const char* name;
    std::function<void(NetworkAutomationUpdateGateway&)> group;
    std::vector<std::string> wire;
    // The titles the gateway reported to the transmitter as waiting for confirmation; empty where
    // no titled transaction left.
    std::vector<std::string> pendingTitles;
  } cases[] = {
      {"two commands in a titled group, then the confirmation ping",
       [&](auto& g) {
         // The title given here is used because the end of the group passes null.
         g.BeginUndoGroup("Move node");
         (void)g.UploadAutomationEntry("default/traj/7/I2", node, nullptr, 0, nullptr, nullptr);
         (void)g.MoveOrderedIndexEntry("default/traj/7/I2", nullptr);
         g.EndUndoGroup(nullptr);
       },
       {"!Pc= !SnKy={CueB default/traj/7/I2={dbop o_name=\"n\"}} !SnKy={CueD kqproj/default/traj/7/I2=\"append\"} "
        "undotitle=\"Move node\"",
        "!Pc9 _natbt=true"},
       {"Move node"}},
      {"one command in an untitled group leaves as it was given",
       [&](auto& g) {
         // With no title and a single command there is nothing to wrap: no "!Pc=", no confirmation
         // ping and no pending title.
         g.BeginUndoGroup(nullptr);
         (void)g.MoveOrderedIndexEntry("default/traj/7/I2", "I1");
         g.EndUndoGroup(nullptr);
       },
       {"CueD kqproj/default/traj/7/I2=\"I1\""},
       {}},
      {"one command in a titled group is wrapped; the closing title wins, nested ones are ignored",
       [&](auto& g) {
         // Groups nest. Only the end that matches this first beginning sends, so "Inner" and
         // "Inner end" have no effect, and "Last" replaces "First" because the closing title is
         // preferred when there is one.
         g.BeginUndoGroup("First");
         g.BeginUndoGroup("Inner");
         (void)g.MoveOrderedIndexEntry("p", "k");
         g.EndUndoGroup("Inner end");
         g.EndUndoGroup("Last");
       },
       {"!Pc= !SnKy={CueD kqproj/p=\"k\"} undotitle=\"Last\"", "!Pc9 _natbt=true"},
       {"Last"}},
      {"a group in which nothing was sent sends nothing",
       [&](auto& g) {
         // A title alone does not make a transaction: without a command neither the wrapper nor
         // the ping is sent.
         g.BeginUndoGroup("Nothing");
         g.EndUndoGroup("Nothing");
       },
       {},
       {}},
      {"an end without a beginning is ignored",
       [&](auto& g) {
         // The stray end must not upset the nesting count: the move after it leaves at once
         // instead of being held in a group.
         g.EndUndoGroup("Stray");
         (void)g.MoveOrderedIndexEntry("p", "k");
       },
       {"CueD kqproj/p=\"k\""},
       {}},
  };
  for (const auto& c : cases) {
    NetworkStack s;
    c.group(s.gateway);
    EXPECT_EQ(s.Wire(), c.wire) << c.name;
    EXPECT_EQ(s.transmitter.pendingTitles, c.pendingTitles) << c.name;
  }
}

TEST(NetworkAutomationGateway, ATransactionTheTransmitterRefusesIsDroppedAndLoggedOnlyForDebugging) {
  NetworkStack s;
  // Set before the group begins, so the send made by the closing call is the one that fails.
  s.transmitter.result = zorbel::kIOError;
  // Empties the catcher of lines logged earlier, so that only this test's lines are examined
  // below.
  testsupport::LogLineCatcher::Get().Take();
  s.gateway.BeginUndoGroup("Move node");
  (void)s.gateway.MoveOrderedIndexEntry("p", "k");
  s.gateway.EndUndoGroup(nullptr);
  // The transmitter records a Message even when it refuses it, so the one entry is the transaction
  // itself.
  EXPECT_EQ(s.transmitter.sent.size(), 1u);  // no confirmation ping after it
  // A title is reported only after a successful send; otherwise it would wait for a confirmation
  // that cannot come.
  EXPECT_TRUE(s.transmitter.pendingTitles.empty());
  int debugLines = 0;
  for (const auto& line : testsupport::LogLineCatcher::Get().Take()) {
    // Larger level numbers are more detailed, so every line must lie beyond the info level, where
    // ordinary logging does not show it.
    EXPECT_GT(line.level, zorbel::ZORBEL_LOG_INFO) << line.text;
    if (line.text == "NetworkAutomationUpdateGateway:  Couldn't send the transaction [Move node]! [I/O Error]") debugLines++;
  }
  EXPECT_EQ(debugLines, 1);
}

// Unconfirmed titles form a first-in, first-out queue, and the transmitter is told whenever its
// head changes. Sending A reports "A"; B queues up behind it silently; the first echo reports "B"
// and the second "", meaning that none is left.
TEST(NetworkAutomationGateway, ConfirmationsTellTheOldestUnconfirmedTitle) {
  NetworkStack s;
  for (const char* title : {"A", "B"}) {
    s.gateway.BeginUndoGroup(title);
    (void)s.gateway.MoveOrderedIndexEntry("p", "k");
    s.gateway.EndUndoGroup(nullptr);
  }
  EXPECT_EQ(s.transmitter.pendingTitles, std::vector<std::string>{"A"});  // told when it is the only one

  // The last Message sent is B's ping. The ping names no title, so its echo can stand for A's as
  // well: confirmations are matched by order alone.
  const MessageRef confirmation = s.transmitter.sent.back();
  std::vector<MessageRef> echo;
  CollectPingEchoes(*confirmation(), echo);
  Deliver(s.gateway, echo);
  EXPECT_EQ(s.transmitter.pendingTitles, (std::vector<std::string>{"A", "B"}));
  Deliver(s.gateway, echo);
  EXPECT_EQ(s.transmitter.pendingTitles, (std::vector<std::string>{"A", "B", ""}));
  // Confirmations are used up by the gateway; the listener sees neither a ping nor an empty batch.
  EXPECT_TRUE(s.listener.events.empty());

  // A confirmation with nothing unconfirmed is not a ping reply of anyone's.
  std::vector<status_t> results;
  // With the queue empty the echo is treated as an ordinary ping reply, and having no tag it fails
  // like any untagged one.
  Deliver(s.gateway, echo, &results);
  EXPECT_EQ(results, std::vector<status_t>{zorbel::kBadData});

  // Titles do not survive the server that was to confirm them.
  s.gateway.BeginUndoGroup("C");
  (void)s.gateway.MoveOrderedIndexEntry("p", "k");
  s.gateway.EndUndoGroup(nullptr);
  // Empties the queue and reports "", so the transmitter does not go on showing "C" as pending.
  s.gateway.ServerDisconnected();
  EXPECT_EQ(s.transmitter.pendingTitles, (std::vector<std::string>{"A", "B", "", "C", ""}));
  EXPECT_TRUE(s.gateway.GetUnconfirmedTitles().IsEmpty());
}

// The project node must be the third segment after a leading slash, with something behind it. In
// "/a/b/kqproj/x" the places are an empty one, "a", "b" and "kqproj", leaving "x". One segment
// more or less in front and the path is skipped.
TEST(NetworkAutomationGateway, ReceivedPathsAreTakenOnlyUnderTheCueProject) {
  const struct {
    const char* received;
    const char* path;  // null: skipped
  } cases[] = {
      {"/a/b/kqproj/default/maps/3", "default/maps/3"},
      {"/zonegram/db/kqproj/default/traj/7/I2", "default/traj/7/I2"},
      {"/a/b/kqproj/x", "x"},
      {"/a/b/kqproj/x/", "x/"},
      {"/a//kqproj/x/y", "x/y"},   // an empty segment counts as a place, not as a segment
      {"/a/b/kqprojects/x", "x"},  // the node's name begins the segment
      {"/a/b/other/default/maps/3", nullptr},
      {"a/b/kqproj/default/maps/3", nullptr},  // without the leading "/" the node stands too early
      {"/a/b/c/kqproj/x", nullptr},
      {"/a/b/kqproj", nullptr},
      {"/a/b/kqproj/", nullptr},
      {"/a/b/kqproj//", nullptr},
      {"/", nullptr},
      {"", nullptr},
  };
  // Neither gateway needs a transmitter or a listener, because translating a path only reads the
  // text and the command set.
  NetworkAutomationUpdateGateway cue(false, false, nullptr, 1), server(true, false, nullptr, 1);
  for (const auto& c : cases) {
    String path;
    EXPECT_EQ(cue.FromServerPath(c.received, path), c.path != nullptr) << c.received;
    // The output is compared only for an accepted path; for a skipped one the test makes no demand
    // on it.
    if (c.path) {
      EXPECT_STREQ(path.GetChars(), c.path) << c.received;
    }
    // The server set takes any path unchanged, even the empty one, and overwrites what the other
    // gateway left in the same string.
    EXPECT_TRUE(server.FromServerPath(c.received, path)) << c.received;
    EXPECT_STREQ(path.GetChars(), c.received);
  }
}

TEST(NetworkAutomationGateway, EntriesAndRemovalsReachTheListenerInOneBatch) {
  NetworkStack s;
  std::vector<uint32> countsSeen;
  // The count is read from inside the callback because it holds only while a Message is being
  // delivered and is back at 0 afterwards.
  s.listener.onEntry = [&](const String&, const MessageRef&) {
    countsSeen.push_back(s.gateway.GetReceivedEntryCount());
  };
  MessageRef two = Entries({{"/a/b/kqproj/default/maps/3", Record("Stage")},
                            {"/a/b/other/default/maps/4", Record("x")},
                            {"/a/b/kqproj/default/maps/5", Record("Hall")}},
                           {"/a/b/kqproj/default/maps/1", "/a/b/elsewhere/default/maps/2"});
  // A second value under an existing name, not a new field: the listener gets two entries for this
  // path, while the field count stays 3.
  ASSERT_EQ(two()->AddMessage("/a/b/kqproj/default/maps/3", Record("Stage 2")), zorbel::kOK);

  Deliver(s.gateway, {two});
  // Removals come first, as entries with a null Message, then the stored entries in field order.
  // Paths outside the cue project are left out of both.
  EXPECT_EQ(s.listener.Take(), (std::vector<std::string>{"begin", "entry default/maps/1 null",
                                                         "entry default/maps/3 {dbop o_name=\"Stage\"}",
                                                         "entry default/maps/3 {dbop o_name=\"Stage 2\"}",
                                                         "entry default/maps/5 {dbop o_name=\"Hall\"}", "end"}));
  // Four callbacks, each seeing 3: the fields for maps 3, 4 and 5. The one under "other" counts
  // although it is skipped, so the number is not that of the entries delivered.
  EXPECT_EQ(countsSeen, (std::vector<uint32>{3, 3, 3, 3}));  // fields, "!SnRd" not counted
  EXPECT_EQ(s.gateway.GetReceivedEntryCount(), 0u);

  // Nothing for the listener: no brackets either.
  Deliver(s.gateway, {Entries({{"/a/b/other/x/y", Record("x")}})});
  // The opening bracket is sent with the first event and not on arrival of the Message, so a
  // Message with only foreign paths stays silent.
  EXPECT_TRUE(s.listener.events.empty());
}

// An item is a letter, an index and, after the first colon, the key: "i2:a:b" inserts key "a:b" at
// 2. Missing digits read as 0 and a missing key as empty. An index too large for 32 bits stops at
// 4294967295; plain wrapping would turn 99999999999 into 1215752191.
TEST(NetworkAutomationGateway, OrderedIndexChangesAreDecoded) {
  const struct {
    const char* item;
    const char* event;  // null: nothing
  } cases[] = {
      {"i3:K7", "inserted default/traj/7 3 K7"},
      {"r12:I4", "removed default/traj/7 12 I4"},
      {"c", "cleared default/traj/7"},
      {"i:K", "inserted default/traj/7 0 K"},
      {"i5", "inserted default/traj/7 5 "},
      {"i2:a:b", "inserted default/traj/7 2 a:b"},
      {"i99999999999:K", "inserted default/traj/7 4294967295 K"},
      {"x9:K", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    NetworkStack s;
    Deliver(s.gateway, {Strings(FourCC("!Pr4"), {{"/db/x/kqproj/default/traj/7", c.item}})});
    // An unknown letter or an empty item must leave no trace, so not even the batch brackets are
    // expected.
    const std::vector<std::string> expected =
        c.event ? std::vector<std::string>{"begin", c.event, "end"} : std::vector<std::string>{};
    EXPECT_EQ(s.listener.Take(), expected) << c.item;
  }
}

TEST(NetworkAutomationGateway, RepliesGoToTheListenerOnlyWhenTaggedWithItsId) {
  NetworkStack s;
  RecordingSubscriber other;
  // The gateway puts this prefix before a tag on sending and removes it on return, so the listener
  // gets back just the "k1" or "t2" it chose.
  const std::string mine = s.listener.Id() + ":";
  MessageRef request = Strings(FourCC("!Pr7"), {{"!TRid", mine + "k1"}});
  ASSERT_EQ(request()->AddMessage("/a/b/kqproj/default/maps/1", Record("Stage")), zorbel::kOK);
  // Lies outside the cue project and is dropped from the reply, whose remaining entry is renamed
  // to its short path before the listener gets it.
  ASSERT_EQ(request()->AddMessage("/a/b/other/default/maps/2", Record("x")), zorbel::kOK);
  // A reply for another id is not an error: it is ignored with kOK, and so is the untagged one
  // below, since neither belongs to this listener.
  MessageRef foreignRequest = Strings(FourCC("!Pr7"), {{"!TRid", other.Id() + ":k1"}});
  MessageRef untaggedRequest = Strings(FourCC("!Pr7"), {{"!TRid", "k1"}});
  MessageRef alternatePing = Strings(0x43726583, {{"tag", mine + "t2"}});
  MessageRef named = Strings(0x43726587, {{"mlname", "Mix 1"}});

  const struct {
    const char* name;
    MessageRef message;
    // What the gateway answers for the single Message. It is independent of the events: a foreign
    // reply is kOK without any, while a Message that cannot be understood is kBadData.
    status_t result;
    std::vector<std::string> events;
  } cases[] = {
      {"request reply",
       request,
       zorbel::kOK,
       {"begin", "request k1 {- default/maps/1={dbop o_name=\"Stage\"}}", "end"}},
      {"another's request reply", foreignRequest, zorbel::kOK, {}},
      {"an untagged request reply", untaggedRequest, zorbel::kOK, {}},
      {"ping reply", Strings(FourCC("!Pr5"), {{"tag", mine + "zg_dld"}}), zorbel::kOK, {"begin", "ping zg_dld", "end"}},
      {"the other ping reply code", alternatePing, zorbel::kOK, {"begin", "ping t2", "end"}},
      {"a subscription source: no batch",
       Strings(FourCC("!Pr5"), {{"sub_src", "ABC"}}),
       zorbel::kOK,
       {"tagged !Pr5 sub_src=\"ABC\""}},
      {"another's ping reply is a tagged message",
       Strings(FourCC("!Pr5"), {{"tag", other.Id() + ":t"}}),
       zorbel::kOK,
       {"begin", "tagged !Pr5 tag=\"" + other.Id() + ":t\"", "end"}},
      {"a ping reply without tag", Strings(FourCC("!Pr5"), {{"x", "y"}}), zorbel::kBadData, {}},
      {"a named message", named, zorbel::kOK, {"begin", "named " + Describe(named), "end"}},
      {"another code with a tag",
       Strings(FourCC("zzzz"), {{"tag", "T"}}),
       zorbel::kOK,
       {"begin", "tagged zzzz tag=\"T\"", "end"}},
      {"another code without", Strings(FourCC("zzzz"), {{"x", "T"}}), zorbel::kBadData, {}},
      {"null", MessageRef(), zorbel::kBadArgument, {}},
  };
  // One stack serves all rows, because the tags above contain this listener's id. Take empties the
  // recorded events, which keeps the rows apart.
  for (const auto& c : cases) {
    std::vector<status_t> results;
    Deliver(s.gateway, {c.message}, &results);
    EXPECT_EQ(results, std::vector<status_t>{c.result}) << c.name;
    EXPECT_EQ(s.listener.Take(), c.events) << c.name;
  }

  s.gateway.UnregisterAutomationSubscriber(&s.listener);
  // The same request that succeeded above is now refused, as there is no listener left to receive
  // it.
  EXPECT_EQ(s.gateway.MessageReceived(request), zorbel::kBadObject);
}
