// The Basic automation gateway inside a connection's complete stack, over a recording transmitter:
// subscriptions merged per pattern, fan-out by pattern and filter, removals told only to those that
// had the entry, batch brackets, replies routed by the ids they carry, reconnection, uploads that
// ask for no reply, named-message patterns, and what unregistering leaves behind.
#include <gtest/gtest.h>

#include "AutomationTestSupport.h"
#include "automation/BasicAutomationUpdateGateway.h"
#include "automation/ProxyAutomationUpdateGateway.h"
#include "regex/MinimumThresholdQueryFilter.h"
#include "regex/ValueExistsQueryFilter.h"
#include "support/LogLineCatcher.h"

using namespace orvacommon;
using namespace autotest;
using zorbel::ConstQueryFilterRef;

namespace {

// A null filter lets every entry of the pattern through and goes over the wire as the value true.
const ConstQueryFilterRef kNone;

// Each call creates a new filter object. Two results with the same field are equal in content but
// not the same filter when a subscription is removed.
ConstQueryFilterRef Has(const char* field) { return ConstQueryFilterRef(new zorbel::ValueExistsQueryFilter(field)); }

/** A map record with an o_name, or without one when name is null (and an o_cmt instead). */
MessageRef MapRecord(const char* name) {
  // The two kinds of record are exclusive: one passes Has("o_name") and fails Has("o_cmt"), the
  // other the reverse. Swapping them moves an entry from one filter to the other.
  if (name) return Record(name);
  MessageRef m = Record(nullptr);
  EXPECT_EQ(m()->AddString("o_cmt", "unnamed"), zorbel::kOK);
  return m;
}

// A result path as the server sends it. Subscribers see what follows the project part: Map(1)
// reaches them as default/maps/1.
std::string Map(int i) { return "/zonegram/db/kqproj/default/maps/" + std::to_string(i); }

}  // namespace

// The gateway remembers which entries each subscriber was given. It needs that to turn a failed
// filter or a removal into a null entry for those who hold the entry, and into silence for the
// rest.
TEST(BasicAutomationGateway, RemovalsAndFilterExitsReachOnlyThoseGivenTheEntry) {
  CompleteStack stack;
  RecordingSubscriber named, commented, mapOne;
  stack.Join(named, "S1");
  stack.Join(commented, "S2");
  stack.Join(mapOne, "S3");
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", Has("o_name"), &named, false), zorbel::kOK);
  // This is the same pattern as above with another filter. Upstream gets one merged subscription,
  // so the gateway must test each subscriber's own filter again on delivery.
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", Has("o_cmt"), &commented, false), zorbel::kOK);
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/1", kNone, &mapOne, false), zorbel::kOK);
  stack.gateway.ServerConnected();
  // A null answer echoes just the pings around the subscriptions. Setup ends here with no entry
  // given to anyone.
  stack.AnswerSent(MessageRef());
  for (RecordingSubscriber* s : {&named, &commented, &mapOne}) s->Take();

  Deliver(stack.gateway, {Entries({{Map(1), MapRecord("Stage")}, {Map(2), MapRecord("Hall")}})});
  EXPECT_EQ(named.Take(), (std::vector<std::string>{"begin", "entry default/maps/1 {dbop o_name=\"Stage\"}",
                                                    "entry default/maps/2 {dbop o_name=\"Hall\"}", "end"}));
  // No begin and end either: a subscriber that gets nothing from a delivery sees no trace of it.
  EXPECT_TRUE(commented.Take().empty());
  EXPECT_EQ(mapOne.Take(), (std::vector<std::string>{"begin", "entry default/maps/1 {dbop o_name=\"Stage\"}", "end"}));

  // Map 1 loses its name: it leaves the first filter and enters the second; the same again is no news.
  Deliver(stack.gateway, {Entries({{Map(1), MapRecord(nullptr)}}), Entries({{Map(1), MapRecord(nullptr)}})});
  // The first Message takes map 1 away from this subscriber. When the second arrives it no longer
  // holds the entry, so there is one null and not two.
  EXPECT_EQ(named.Take(), (std::vector<std::string>{"begin", "entry default/maps/1 null", "end"}));
  // An entry that passes the filter is handed on each time it arrives, even with unchanged
  // content.
  EXPECT_EQ(commented.Take(), (std::vector<std::string>{"begin", "entry default/maps/1 {dbop o_cmt=\"unnamed\"}",
                                                        "entry default/maps/1 {dbop o_cmt=\"unnamed\"}", "end"}));
  // Without a filter this subscriber sees both updates, which are not the point here and are
  // discarded.
  mapOne.Take();

  // Removals: map 2 only to the one that has it, map 3 (never given) to no one.
  Deliver(stack.gateway, {Entries({}, {Map(2), Map(3)})});
  // Map 2 was given in the first delivery and has been held since. Map 3 matches the pattern too,
  // but matching alone does not justify a removal.
  EXPECT_EQ(named.Take(), (std::vector<std::string>{"begin", "entry default/maps/2 null", "end"}));
  EXPECT_TRUE(commented.Take().empty());
  EXPECT_TRUE(mapOne.Take().empty());
}

TEST(BasicAutomationGateway, TheAnswerToALaterSubscriptionReachesOnlyItsSubscriber) {
  CompleteStack stack;
  RecordingSubscriber first, second;
  stack.Join(first, "S1");
  stack.Join(second, "S2");
  stack.gateway.ServerConnected();
  stack.transmitter.Clear();

  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", kNone, &first, false), zorbel::kOK);
  stack.AnswerSent(Entries({{Map(1), MapRecord("Stage")}}));
  // The state comes twice: once when the server connected, and once more with the first
  // subscription made while connected.
  EXPECT_EQ(first.Take(), (std::vector<std::string>{"state up", "state up", "begin",
                                                    "entry default/maps/1 {dbop o_name=\"Stage\"}", "end"}));

  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", kNone, &second, false), zorbel::kOK);
  // The pattern is already subscribed upstream, but it is sent again so that the server answers
  // with its current content. The pings around it name the newcomer alone.
  EXPECT_EQ(stack.Wire(), (std::vector<std::string>{"!Pc9 sub_src=\"S2\"", "!Pc1 SUBSCRIBE:kqproj/default/maps/*=true",
                                                    "!Pc9 sub_src=\"\""}));
  // The replies arrive as the echo naming S2, the entry, and the echo with an empty sub_src. The
  // first echo limits what follows to S2 and the last one lifts the limit.
  stack.AnswerSent(Entries({{Map(1), MapRecord("Stage")}}));
  EXPECT_TRUE(first.Take().empty());  // it has the entry already
  EXPECT_EQ(second.Take(), (std::vector<std::string>{"state up", "state up", "begin",
                                                     "entry default/maps/1 {dbop o_name=\"Stage\"}", "end"}));

  // A change, outside any answer, reaches both.
  Deliver(stack.gateway, {Entries({{Map(1), MapRecord("Stage B")}})});
  // Three events are begin, one entry and end.
  EXPECT_EQ(first.Take().size(), 3u);
  EXPECT_EQ(second.Take().size(), 3u);
}

// The server holds one subscription per pattern, so its filter has to let through what any
// subscriber wants. A missing filter wants everything and absorbs the others; two filters become
// an Or with the later one first.
TEST(BasicAutomationGateway, OnePatternIsSubscribedUpstreamWithTheMergedFilter) {
  const ConstQueryFilterRef a = Has("o_name"), b = Has("o_cmt");
  const struct {
    const char* name;
    ConstQueryFilterRef first, second;
    std::vector<ConstQueryFilterRef> kids;  // of the Or filter sent for the second; empty: the filter itself
    ConstQueryFilterRef sent;               // when kids is empty; null: no filter ("true")
  } cases[] = {
      {"a filter and none: everything", a, kNone, {}, kNone},
      {"none and a filter: everything", kNone, b, {}, kNone},
      {"two filters: the later first", a, b, {b, a}, kNone},
  };
  for (const auto& c : cases) {
    CompleteStack stack;
    RecordingSubscriber s1, s2;
    stack.Join(s1, "S1");
    stack.Join(s2, "S2");
    stack.gateway.ServerConnected();
    ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", c.first, &s1, false), zorbel::kOK);
    // Drops the first subscription's commands, so that just those of the second remain.
    stack.transmitter.Clear();
    ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", c.second, &s2, false), zorbel::kOK);
    // The three Messages are the opening ping, the subscription and the closing ping, which is why
    // the subscription is at index 1.
    ASSERT_EQ(stack.transmitter.sent.size(), 3u) << c.name;
    const Message& subscribe = *stack.transmitter.sent[1]();
    const char* field = "SUBSCRIBE:kqproj/default/maps/*";
    if (c.kids.empty()) {
      EXPECT_EQ(Describe(subscribe), std::string("!Pc1 ") + field + "=true") << c.name;
      continue;
    }
    MessageRef orArchive;
    ASSERT_EQ(subscribe.FindMessage(field, orArchive), zorbel::kOK) << c.name;
    EXPECT_EQ(orArchive()->What(), FourCC("qfl?")) << c.name;
    for (uint32 i = 0; i < c.kids.size(); i++) {
      MessageRef kid;
      ASSERT_EQ(orArchive()->FindMessage("kid", i, kid), zorbel::kOK) << c.name;
      // What was sent holds only the filter's archive, so the expected filter is archived as well
      // and the two Messages are compared.
      Message expected;
      ASSERT_EQ(c.kids[i]()->SaveToArchive(expected), zorbel::kOK);
      EXPECT_EQ(*kid(), expected) << c.name << " kid " << i;
    }
    // The loop checks just the expected kids; the count rules out an additional one.
    EXPECT_EQ(orArchive()->CountFieldItems("kid"), c.kids.size()) << c.name;
  }
}

// Both subscribers write into one shared log, because their separate event lists could not show
// the order between them.
TEST(BasicAutomationGateway, EachSubscriberGetsOneBracketPerDeliveryInTheOrderFirstReached) {
  CompleteStack stack;
  std::vector<std::string> log;
  RecordingSubscriber maps("S1", &log), traj("S2", &log);
  stack.Join(maps, "S1");
  stack.Join(traj, "S2");
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", kNone, &maps, false), zorbel::kOK);
  // The first subscriber also takes one path of the second one's pattern, so a single index change
  // has to reach both.
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/traj/7", kNone, &maps, false), zorbel::kOK);
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/traj/*", kNone, &traj, false), zorbel::kOK);
  stack.gateway.ServerConnected();
  stack.AnswerSent(MessageRef());
  // Take() would empty a subscriber's own events but not the shared log.
  log.clear();

  Deliver(stack.gateway, {Entries({{"/db/x/kqproj/default/traj/3", Record("T3")},
                                   {Map(1), Record("M1")},
                                   {Map(2), Record("M2")},
                                   {Map(3), Record("M3")}}),
                          Strings(FourCC("!Pr4"), {{"/db/x/kqproj/default/traj/7", "i0:I1"}})});
  // The traj entry comes first, so S2's batch opens first, and S1's opens at map 1. Both stay open
  // across the second Message, because a bracket spans the delivery and not a single Message. The
  // ends follow the order of the begins. The index text i0:I1 arrives as an insertion of key I1 at
  // position 0.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "S2 begin", "S2 entry default/traj/3 {dbop o_name=\"T3\"}", "S1 begin",
                     "S1 entry default/maps/1 {dbop o_name=\"M1\"}", "S1 entry default/maps/2 {dbop o_name=\"M2\"}",
                     "S1 entry default/maps/3 {dbop o_name=\"M3\"}", "S1 inserted default/traj/7 0 I1",
                     "S2 inserted default/traj/7 0 I1", "S2 end", "S1 end"}));
}

TEST(BasicAutomationGateway, PingRepliesFindTheirSubscriberAndNoOneElse) {
  CompleteStack stack;
  RecordingSubscriber s;
  stack.Join(s, "S1");
  // A ping is refused while disconnected, whereas a subscription is accepted and kept for the
  // connection.
  EXPECT_EQ(stack.gateway.PingAutomationServer("zg_dld", false, &s), zorbel::kBadObject);  // not connected
  stack.gateway.ServerConnected();
  s.Take();
  stack.transmitter.Clear();

  ASSERT_EQ(stack.gateway.PingAutomationServer("zg_dld", false, &s), zorbel::kOK);
  // The tag carries the way back: the Reducer's id, the Basic gateway's, the subscriber's, then
  // the caller's own tag. The subscriber gets back just zg_dld.
  EXPECT_EQ(stack.Wire(), std::vector<std::string>{"!Pc9 tag=\"R:B:S1:zg_dld\""});
  std::vector<MessageRef> echo;
  CollectPingEchoes(*stack.transmitter.sent[0](), echo);
  Deliver(stack.gateway, echo);
  EXPECT_EQ(s.Take(), std::vector<std::string>{"ping zg_dld"});  // outside the batch brackets

  s.ChangeAutomationGateway(nullptr);
  // The subscriber object still exists and its id in the echo is well formed, but it is no longer
  // registered, so the reply is dropped.
  Deliver(stack.gateway, echo);
  EXPECT_TRUE(s.Take().empty());
}

// An id in a Message stands for an object, so it must be looked up among the registered
// subscribers before use. Following it directly could reach an object that is gone or was never a
// subscriber here.
TEST(BasicAutomationGateway, IdsFromTheWireAreUsedOnlyWhenTheyNameARegisteredSubscriber) {
  CompleteStack stack;
  // The stranger is a live object with a real id, which separates being registered from merely
  // existing.
  RecordingSubscriber registered, stranger;  // the stranger never registers
  stack.Join(registered, "S1");
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", kNone, &registered, false), zorbel::kOK);
  stack.gateway.ServerConnected();
  stack.AnswerSent(MessageRef());
  registered.Take();
  const std::string r = stack.Id("R"), b = stack.Id("B"), s1 = registered.Id(), x = stranger.Id();
  const std::string wild = "PPPPPPPPPPPPPPPP";  // names no object at all

  // The status shows how far a reply got. A tag that starts with another Reducer's id is refused
  // with kBadData. Once the Reducer's id matches, an unusable id further on is dropped and still
  // answers kOK. A plain tagged message without a registered receiver gives kBadData.
  const struct {
    const char* name;
    std::vector<MessageRef> delivery;
    std::vector<status_t> results;
  } cases[] = {
      {"a ping reply for a stranger",
       {Strings(FourCC("!Pr5"), {{"tag", r + ":" + b + ":" + x + ":t"}})},
       {zorbel::kOK}},
      {"a ping reply for no object",
       {Strings(FourCC("!Pr5"), {{"tag", r + ":" + b + ":" + wild + ":t"}})},
       {zorbel::kOK}},
      {"a ping reply past another Basic gateway",
       {Strings(FourCC("!Pr5"), {{"tag", r + ":" + x + ":" + s1 + ":t"}})},
       {zorbel::kOK}},
      {"a ping reply past another Reducer",
       {Strings(FourCC("!Pr5"), {{"tag", x + ":" + b + ":" + s1 + ":t"}})},
       {zorbel::kBadData}},
      {"a request reply for a stranger",
       {Strings(FourCC("!Pr7"), {{"!TRid", r + ":" + b + ":" + x + ":k"}})},
       {zorbel::kOK}},
      {"a request reply no one asked for",
       {Strings(FourCC("!Pr7"), {{"!TRid", r + ":" + b + ":" + s1 + ":k"}})},
       {zorbel::kOK}},
      {"a tagged message for a stranger", {Strings(FourCC("zzzz"), {{"tag", x}})}, {zorbel::kBadData}},
      {"a tagged message for no object", {Strings(FourCC("zzzz"), {{"tag", wild}})}, {zorbel::kBadData}},
      {"a tag that is no id", {Strings(FourCC("zzzz"), {{"tag", "ABC"}})}, {zorbel::kBadData}},
      {"an answer meant for a stranger and no object",
       {Strings(FourCC("!Pr5"), {{"sub_src", x + "," + wild + ",junk"}}), Entries({{Map(1), Record("M1")}}),
        Strings(FourCC("!Pr4"), {{Map(1), "c"}})},
       {zorbel::kOK, zorbel::kOK, zorbel::kOK}},
  };
  // In the last case no name in sub_src can be used. The entries that follow must then reach no
  // one; treating the list as empty would lift the restriction and give them to the registered
  // subscriber, whose pattern matches map 1.
  for (const auto& c : cases) {
    std::vector<status_t> results;
    Deliver(stack.gateway, c.delivery, &results);
    EXPECT_EQ(results, c.results) << c.name;
    EXPECT_TRUE(registered.Take().empty()) << c.name;
    EXPECT_TRUE(stranger.Take().empty()) << c.name;
  }
  // The restriction ended with the delivery: the next change reaches the subscriber again.
  Deliver(stack.gateway, {Entries({{Map(1), Record("M1")}})});
  // The three events are begin, the entry and end.
  EXPECT_EQ(registered.Take().size(), 3u);
}

// The gateway keeps a request under its subscriber and key until a reply arrives or the connection
// goes. A reply counts only while its request is pending.
TEST(BasicAutomationGateway, RequestsAreAnsweredOnceAndDroppedWithTheConnection) {
  CompleteStack stack;
  RecordingSubscriber s;
  stack.Join(s, "S1");
  const zorbel::Queue<String> keys = [] {
    zorbel::Queue<String> q;
    (void)q.AddTail("default/maps/*");
    return q;
  }();
  const zorbel::Queue<ConstQueryFilterRef> noFilters;
  // Requests are not saved up for a later connection: the call fails and leaves nothing pending.
  EXPECT_EQ(stack.gateway.RequestAutomationData(keys, noFilters, "k1", 1, &s), zorbel::kBadObject);
  EXPECT_EQ(stack.gateway.GetPendingRequests(&s), nullptr);
  // The missing subscriber is reported even though the gateway is also disconnected, so the
  // argument is checked before the connection.
  EXPECT_EQ(stack.gateway.RequestAutomationData(keys, noFilters, "k1", 1, nullptr), zorbel::kBadArgument);

  stack.gateway.ServerConnected();
  s.Take();
  stack.transmitter.Clear();
  ASSERT_EQ(stack.gateway.RequestAutomationData(keys, noFilters, "k1", 1, &s), zorbel::kOK);
  EXPECT_EQ(stack.Wire(), std::vector<std::string>{"!PcC !SnKy=\"kqproj/default/maps/*\" !MDep=1 !TRid=\"R:B:S1:k1\""});
  // The reply needs the real ids, since the short names exist only in the described text.
  MessageRef reply = Strings(FourCC("!Pr7"), {{"!TRid", stack.Id("R") + ":" + stack.Id("B") + ":" + s.Id() + ":k1"}});
  ASSERT_EQ(reply()->AddMessage(Map(1).c_str(), Record("M1")), zorbel::kOK);
  Deliver(stack.gateway, {reply, reply});  // the second finds the request answered
  // The subscriber gets a Message with what code 0, without the routing field and with the path
  // cut to default/maps/1. There are no batch brackets around it.
  EXPECT_EQ(s.Take(), std::vector<std::string>{"request k1 {- default/maps/1={dbop o_name=\"M1\"}}"});
  EXPECT_EQ(stack.gateway.GetPendingRequests(&s), nullptr);

  EXPECT_EQ(stack.gateway.CancelAutomationDataRequest("k9", &s), zorbel::kDataNotFound);
  ASSERT_EQ(stack.gateway.RequestAutomationData(keys, noFilters, "k1", 1, &s), zorbel::kOK);
  stack.gateway.ServerDisconnected();
  EXPECT_EQ(stack.gateway.GetPendingRequests(&s), nullptr);
  stack.gateway.ServerConnected();
  // The ids and the key still match, but the disconnection dropped the request, so the late reply
  // finds nothing to answer.
  Deliver(stack.gateway, {reply});
  EXPECT_EQ(s.Take(), (std::vector<std::string>{"state down", "state up"}));
}

// Subscriptions outlive a disconnection in the gateway and are sent again from there, one per
// pattern however many subscribers share it.
TEST(BasicAutomationGateway, AReconnectionSubscribesEveryPatternOnceForAllItsSubscribers) {
  CompleteStack stack;
  RecordingSubscriber s1, s2;
  stack.Join(s1, "S1");
  stack.Join(s2, "S2");
  // Both subscribers of this pattern pass true for the last argument, which shows up as !SnQs=true
  // in the command. The traj pattern below passes false and goes without that field.
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", kNone, &s1, true), zorbel::kOK);
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", kNone, &s2, true), zorbel::kOK);
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/traj/*", kNone, &s1, false), zorbel::kOK);
  EXPECT_TRUE(stack.transmitter.sent.empty());  // nothing while disconnected

  // The name patterns go too (an empty list here); they do not wait for the held-back subscriptions.
  const std::vector<std::string> subscriptions = {"Cue}",
                                                  "!Pc9 sub_src=\"S2,S1\"",
                                                  "!Pc1 SUBSCRIBE:kqproj/default/maps/*=true !SnQs=true",
                                                  "!Pc9 sub_src=\"\"",
                                                  "!Pc9 sub_src=\"S1\"",
                                                  "!Pc1 SUBSCRIBE:kqproj/default/traj/*=true",
                                                  "!Pc9 sub_src=\"\""};
  // The second round shows that a disconnection does not use up what is held: the same commands
  // must go out again.
  for (int round = 0; round < 2; round++) {
    stack.gateway.ServerConnected();
    stack.gateway.ServerConnected();  // the same state again changes nothing
    // This has to be checked before TakeCommands(), which opens up the transaction and clears what
    // was sent.
    EXPECT_EQ(stack.transmitter.sent.size(), 1u) << "one transaction, round " << round;
    EXPECT_EQ(stack.TakeCommands(), subscriptions) << round;
    EXPECT_EQ(s1.Take(), std::vector<std::string>{"state up"});
    EXPECT_EQ(s2.Take(), std::vector<std::string>{"state up"});

    stack.gateway.ServerDisconnected();
    stack.gateway.ServerDisconnected();
    // A single command with a wildcard cancels all subscriptions, instead of one command per
    // pattern.
    EXPECT_EQ(stack.TakeCommands(), std::vector<std::string>{"!Pc3 !SnKy=\"SUBSCRIBE:kqproj/*\""});
    EXPECT_EQ(s1.Take(), std::vector<std::string>{"state down"});
    EXPECT_EQ(s2.Take(), std::vector<std::string>{"state down"});
  }
}

TEST(BasicAutomationGateway, APatternRefusedAgainOnReconnectionStaysHeldAndIsLoggedOnlyForDebugging) {
  // An upstream that is connected and refuses every subscription.
  class RefusingUpstream : public ProxyAutomationUpdateGateway {
   public:
    // With a null target the base class has nothing to forward to; the overrides below supply the
    // answers this test needs.
    RefusingUpstream() : ProxyAutomationUpdateGateway(nullptr, zorbel::kOK) {}
    bool IsConnected() const override { return true; }
    status_t AddAutomationSubscription(const String&, const ConstQueryFilterRef&, IAutomationSubscriber*,
                                       bool) override {
      ++refused;
      return zorbel::kIOError;
    }
    int refused = 0;
  } upstream;
  BasicAutomationUpdateGateway gateway(nullptr, &upstream, 0);
  RecordingSubscriber s;
  s.ChangeAutomationGateway(&gateway);
  // The upstream already says it is connected, but the gateway goes by the state change it has
  // been told of, and none has come yet. The subscription is kept and kOK is returned without
  // asking upstream.
  ASSERT_EQ(gateway.AddAutomationSubscription("default/maps/*", kNone, &s, false), zorbel::kOK);  // not connected yet
  // Empties the catcher, so that lines from the setup are not counted below.
  testsupport::LogLineCatcher::Get().Take();

  // The gateway now reads the upstream's state and tries the kept pattern, which is the single
  // refused call.
  gateway.AutomationGatewayConnectionStateChanged();
  EXPECT_EQ(upstream.refused, 1);
  int debugLines = 0;
  for (const auto& line : testsupport::LogLineCatcher::Get().Take()) {
    // Larger level values are more detailed, so anything above INFO stays out of a normal log.
    EXPECT_GT(line.level, zorbel::ZORBEL_LOG_INFO) << line.text;
    if (line.text == "BasicAutomationUpdateGateway:  Couldn't subscribe [default/maps/*] again! [I/O Error]") debugLines++;
  }
  EXPECT_EQ(debugLines, 1);
  // A refused pattern does not stop the gateway from counting as connected.
  EXPECT_TRUE(gateway.IsConnected());
  s.ChangeAutomationGateway(nullptr);
}

// The command asks the server for no reply, so the other subscribers would not hear of the change.
// The gateway hands them the entry itself while the upload call is still running.
TEST(BasicAutomationGateway, AnUploadWithoutReplyIsEchoedToTheOthersAtOnce) {
  CompleteStack stack;
  RecordingSubscriber uploader, other;
  stack.Join(uploader, "S1");
  stack.Join(other, "S2");
  for (RecordingSubscriber* s : {&uploader, &other})
    ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", kNone, s, false), zorbel::kOK);
  stack.gateway.ServerConnected();
  stack.AnswerSent(MessageRef());
  uploader.Take();
  other.Take();

  ASSERT_EQ(stack.gateway.UploadAutomationEntry("default/maps/4", Record("New"), &uploader, 2, nullptr, nullptr),
            zorbel::kOK);
  EXPECT_EQ(stack.Wire(), std::vector<std::string>{"CueB default/maps/4={dbop o_name=\"New\"} suppressreply=true"});
  // The uploader has the data already and gets no callback, not even batch brackets.
  EXPECT_TRUE(uploader.Take().empty());
  // There is no end yet: the upload happens outside any delivery, so nothing closes the batch it
  // opened.
  EXPECT_EQ(other.Take(), (std::vector<std::string>{"begin", "entry default/maps/4 {dbop o_name=\"New\"}"}));

  // Its batch ends with the next delivery, and the uploader counts as told: a removal reaches it.
  Deliver(stack.gateway, {Entries({}, {Map(4)})});
  // The uploader is recorded as holding the entry although it was not called back. Without that
  // record the removal would pass it by.
  EXPECT_EQ(uploader.Take(), (std::vector<std::string>{"begin", "entry default/maps/4 null", "end"}));
  // No second begin here, because the batch opened by the upload is still running and this
  // delivery closes it.
  EXPECT_EQ(other.Take(), (std::vector<std::string>{"entry default/maps/4 null", "end"}));
}

// A subscription is found again by its pattern and its filter object. If others still hold the
// pattern, it goes up again with the remaining filter, and the answer to that is what tells the
// leaver which entries it no longer gets.
TEST(BasicAutomationGateway, RemovingASubscriptionTellsTheLeaverWhatItLoses) {
  CompleteStack stack;
  RecordingSubscriber leaver, stayer;
  stack.Join(leaver, "S1");
  stack.Join(stayer, "S2");
  // Two separate objects testing the same field: equal content must not be enough to remove a
  // subscription.
  const ConstQueryFilterRef named = Has("o_name"), sameContent = Has("o_name");
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", named, &leaver, false), zorbel::kOK);
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/traj/*", kNone, &leaver, false), zorbel::kOK);
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", kNone, &stayer, false), zorbel::kOK);
  stack.gateway.ServerConnected();
  stack.AnswerSent(MessageRef());
  Deliver(stack.gateway, {Entries({{Map(1), Record("M1")}})});
  leaver.Take();
  stayer.Take();

  // A pattern that nobody holds leaves nothing to do and counts as success. On the next line the
  // pattern is held, but not with that filter object, which is an error.
  EXPECT_EQ(stack.gateway.RemoveAutomationSubscription("default/cues/*", named, &leaver), zorbel::kOK);
  EXPECT_EQ(stack.gateway.RemoveAutomationSubscription("default/maps/*", sameContent, &leaver), zorbel::kDataNotFound);
  EXPECT_TRUE(stack.transmitter.sent.empty());

  ASSERT_EQ(stack.gateway.RemoveAutomationSubscription("default/maps/*", named, &leaver), zorbel::kOK);
  // The stayer has no filter, so the pattern goes up as true. The pings name S1, the leaver,
  // because the answer is meant for it and not for the stayer.
  EXPECT_EQ(stack.Wire(), (std::vector<std::string>{"!Pc9 sub_src=\"S1\"", "!Pc1 SUBSCRIBE:kqproj/default/maps/*=true",
                                                    "!Pc9 sub_src=\"\""}));
  stack.AnswerSent(Entries({{Map(1), Record("M1")}}));
  // The answer brings map 1 to the leaver alone. It was given that entry and no longer has a
  // subscription that lets it through, so it arrives as null.
  EXPECT_EQ(leaver.Take(), (std::vector<std::string>{"begin", "entry default/maps/1 null", "end"}));
  EXPECT_TRUE(stayer.Take().empty());

  ASSERT_EQ(stack.gateway.RemoveAutomationSubscription("default/maps/*", kNone, &stayer), zorbel::kOK);
  // No one holds the pattern now, so it is cancelled. The star is escaped to match this one name
  // literally; unescaped it would act as a wildcard, as in the cancellation of all patterns at a
  // disconnection.
  EXPECT_EQ(stack.Wire(), std::vector<std::string>{"!Pc3 !SnKy=\"SUBSCRIBE:kqproj/default/maps/\\*\""});
  // What remains is the leaver's traj pattern.
  EXPECT_EQ(stack.gateway.GetPathSubscriptions().GetCount(), 1u);

  // With its last pattern the leaver's record goes, and with it what it was told.
  ASSERT_EQ(stack.gateway.RemoveAutomationSubscription("default/traj/*", kNone, &leaver), zorbel::kOK);
  EXPECT_EQ(stack.gateway.GetSubscriberInfo(&leaver), nullptr);
  // Registration is separate from the subscription record: a subscriber without patterns stays
  // registered and can subscribe again.
  EXPECT_TRUE(stack.gateway.IsAutomationSubscriberRegistered(&leaver));
}

// Each subscriber has one pattern of its own, and the server gets the combined list anew whenever
// one of them changes.
TEST(BasicAutomationGateway, NamedMessagePatternsGoUpstreamAsOneList) {
  // In the first case the second call sends a list with the same text again, so the unchanged
  // check is on the subscriber's own pattern and not on the list. In the second, the doubled
  // backslashes after Cue go away and the list becomes Cue,Deck*. In the third, the star makes
  // Mix* superfluous and stands alone.
  const struct {
    const char* name;
    const char *first, *second;
    std::vector<std::string> wire;  // after both are set
  } cases[] = {
      {"the same pattern once", "Mix*", "Mix*", {"Cue} !SnKy=\"Mix*\"", "Cue} !SnKy=\"Mix*\""}},
      {"trailing backslashes dropped", "Cue\\\\", "Deck*", {"Cue} !SnKy=\"Cue\"", "Cue} !SnKy=\"Cue,Deck*\""}},
      {"a star stands for all", "Mix*", "*", {"Cue} !SnKy=\"Mix*\"", "Cue} !SnKy=\"*\""}},
  };
  for (const auto& c : cases) {
    CompleteStack stack;
    RecordingSubscriber s1, s2;
    stack.Join(s1, "S1");
    stack.Join(s2, "S2");
    EXPECT_EQ(stack.gateway.SetNamedMessageFilter("x", &s1), zorbel::kOK);
    EXPECT_TRUE(stack.transmitter.sent.empty()) << c.name;  // kept for the connection
    stack.gateway.ServerConnected();
    EXPECT_EQ(stack.TakeCommands(), std::vector<std::string>{"Cue} !SnKy=\"x\""}) << c.name;
    ASSERT_EQ(stack.gateway.SetNamedMessageFilter(c.first, &s1), zorbel::kOK);
    // This replaces nothing of the first subscriber: the list now combines both patterns, while x
    // went when s1 set a new one.
    ASSERT_EQ(stack.gateway.SetNamedMessageFilter(c.second, &s2), zorbel::kOK);
    ASSERT_EQ(stack.gateway.SetNamedMessageFilter(c.second, &s2), zorbel::kOK);  // unchanged: not sent
    EXPECT_EQ(stack.Wire(), c.wire) << c.name;
  }

  CompleteStack stack;
  RecordingSubscriber mix, other, stranger;
  stack.Join(mix, "S1");
  stack.Join(other, "S2");
  stack.gateway.ServerConnected();
  ASSERT_EQ(stack.gateway.SetNamedMessageFilter("Mix*", &mix), zorbel::kOK);
  ASSERT_EQ(stack.gateway.SetNamedMessageFilter("Deck*", &other), zorbel::kOK);
  // A pattern is accepted from registered subscribers only, since the gateway must be able to drop
  // it when its owner leaves.
  EXPECT_EQ(stack.gateway.SetNamedMessageFilter("Mix*", &stranger), zorbel::kBadArgument);
  EXPECT_EQ(stack.gateway.SetNamedMessageFilter("(", &mix),
            zorbel::kBadArgument);  // does not compile: the old one stays
  mix.Take();
  other.Take();
  const MessageRef named = Strings(0x43726587, {{"mlname", "Mix 1"}});
  Deliver(stack.gateway, {named});
  // The name Mix 1 matches Mix* and not Deck*. That it still matches also shows that the rejected
  // pattern did not replace the old one.
  EXPECT_EQ(mix.Take(), (std::vector<std::string>{"begin", "named " + Describe(named), "end"}));
  EXPECT_TRUE(other.Take().empty());

  stack.transmitter.Clear();
  mix.ChangeAutomationGateway(nullptr);  // its pattern leaves the list
  EXPECT_EQ(stack.Wire(), std::vector<std::string>{"Cue} !SnKy=\"Deck*\""});
}

// A subscriber must know that it is connected before its first entries can arrive, so the state
// callback runs ahead of the commands.
TEST(BasicAutomationGateway, AFirstSubscriptionWhileConnectedTellsTheStateBeforeItGoesUp) {
  CompleteStack stack;
  RecordingSubscriber s;
  stack.Join(s, "S1");
  stack.gateway.ServerConnected();
  s.Take();
  stack.transmitter.Clear();
  // A start value the test cannot produce, so that a callback that did not run is not mistaken for
  // one that saw zero Messages.
  size_t sentWhenTold = 99;
  s.onState = [&]() { sentWhenTold = stack.transmitter.sent.size(); };
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", kNone, &s, false), zorbel::kOK);
  EXPECT_EQ(s.Take(), std::vector<std::string>{"state up"});
  EXPECT_EQ(sentWhenTold, 0u);
  // Outside an undo group the ping, the subscription and the closing ping go out as three separate
  // Messages.
  EXPECT_EQ(stack.transmitter.sent.size(), 3u);

  // Not for a later one, and not for a subscriber that is not registered.
  RecordingSubscriber stranger;
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/traj/*", kNone, &s, false), zorbel::kOK);
  // The refusal comes before the state callback, so an unregistered subscriber hears nothing at
  // all.
  EXPECT_EQ(stack.gateway.AddAutomationSubscription("default/traj/*", kNone, &stranger, false), zorbel::kBadArgument);
  EXPECT_TRUE(s.Take().empty());
  EXPECT_TRUE(stranger.Take().empty());
}

// The subscriber holds one of everything the gateway keeps for it: patterns, a doubled pattern
// with two filters, a name pattern and a pending request. Its destructor has to clear them all
// while the gateway lives on.
TEST(BasicAutomationGateway, AGoneSubscriberLeavesNothingBehind) {
  CompleteStack stack;
  RecordingSubscriber stayer;
  stack.Join(stayer, "S2");
  stack.gateway.ServerConnected();
  IAutomationSubscriber* gone = nullptr;  // only compared with, once its object is gone
  {
    RecordingSubscriber s;
    gone = &s;
    // Naming it here matters later: the commands sent by its destructor carry its id, which can
    // then still be shown as S1.
    stack.Join(s, "S1");
    const ConstQueryFilterRef a = Has("o_name"), b = Has("o_cmt");
    ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", a, &s, false), zorbel::kOK);
    ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", b, &s, false), zorbel::kOK);  // same text twice
    ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/traj/*", kNone, &s, false), zorbel::kOK);
    ASSERT_EQ(stack.gateway.SetNamedMessageFilter("Mix*", &s), zorbel::kOK);
    zorbel::Queue<String> keys;
    ASSERT_EQ(keys.AddTail("default/maps/*"), zorbel::kOK);
    ASSERT_EQ(stack.gateway.RequestAutomationData(keys, zorbel::Queue<ConstQueryFilterRef>(), "k", 1, &s), zorbel::kOK);
    // From here on, whatever is sent comes from the subscriber's destructor.
    stack.transmitter.Clear();
  }
  EXPECT_TRUE(stack.gateway.GetPathSubscriptions().IsEmpty());
  // The pattern it held twice is subscribed once more for the other filter on its way out.
  EXPECT_EQ(stack.TakeCommands(),
            (std::vector<std::string>{"!Pc3 !SnKy=\"SUBSCRIBE:kqproj/default/traj/\\*\"", "!Pc9 sub_src=\"S1\"",
                                      "!Pc1 SUBSCRIBE:kqproj/default/maps/*=<filter qfl1>", "!Pc9 sub_src=\"\"",
                                      "!Pc3 !SnKy=\"SUBSCRIBE:kqproj/default/maps/\\*\"", "Cue}"}));
  // The pointer serves as a key for the lookup, which must find no request left under it.
  EXPECT_EQ(stack.gateway.GetPendingRequests(gone), nullptr);
  EXPECT_FALSE(stack.gateway.IsAutomationSubscriberRegistered(gone));
}

// Commands issued while a group is open are collected, and the nested group counts as part of the
// outer one.
TEST(CompleteAutomationGateway, ASubscriptionInsideAnUndoGroupLeavesWhenTheOutermostCloses) {
  CompleteStack stack;
  RecordingSubscriber s;
  stack.Join(s, "S1");
  stack.gateway.ServerConnected();
  stack.transmitter.Clear();
  stack.gateway.BeginUndoGroup("Outer");
  stack.gateway.BeginUndoGroup(nullptr);
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", kNone, &s, false), zorbel::kOK);
  stack.gateway.EndUndoGroup(nullptr);
  // Closing the inner group lowers the depth from two to one and sends nothing.
  EXPECT_TRUE(stack.transmitter.sent.empty());
  stack.gateway.EndUndoGroup(nullptr);
  // One transaction carries the subscription with both its pings in order, under the title of the
  // outer group; the inner one had none. A ping follows as a Message of its own.
  EXPECT_EQ(stack.Wire(), (std::vector<std::string>{"!Pc= !SnKy={!Pc9 sub_src=\"S1\"} "
                                                    "!SnKy={!Pc1 SUBSCRIBE:kqproj/default/maps/*=true} "
                                                    "!SnKy={!Pc9 sub_src=\"\"} undotitle=\"Outer\"",
                                                    "!Pc9 _natbt=true"}));
}

// The transmitter and the subscriber are declared first and so outlive the gateway, as anything
// sent or left registered by its destructor must be visible afterwards.
TEST(CompleteAutomationGateway, GoingAwaySendsNothingAndLeavesNoPointerBehind) {
  RecordingTransmitter transmitter;
  RecordingSubscriber outliving;
  {
    CompleteAutomationUpdateGateway gateway(nullptr, false, true, &transmitter, 1);
    outliving.ChangeAutomationGateway(&gateway);
    ASSERT_EQ(gateway.AddAutomationSubscription("default/maps/*", kNone, &outliving, false), zorbel::kOK);
    gateway.ServerConnected();
    // The group stays open on purpose, so that the move below is still waiting when the gateway is
    // destroyed. The destructor has to discard it rather than send it.
    gateway.BeginUndoGroup("Open");
    (void)gateway.MoveOrderedIndexEntry("default/traj/1/I1", nullptr);
    transmitter.Clear();
  }
  EXPECT_TRUE(transmitter.sent.empty());
  EXPECT_EQ(outliving.GetRegisteredAutomationGateway(), nullptr);
  // A pointer left to the destroyed gateway would be used here. Instead the subscriber has fallen
  // back to the null gateway, which refuses.
  EXPECT_EQ(outliving.GetAutomationGateway()->AddAutomationSubscription("a/*", kNone, &outliving, false),
            zorbel::kUnimplemented);
}

// Detaching cuts the gateway off from its subscribers while the object itself stays usable, unlike
// destruction.
TEST(CompleteAutomationGateway, DetachTellsEverySubscriberAndLetsGoOfEverything) {
  CompleteStack stack;
  RecordingSubscriber s1, s2;
  stack.Join(s1, "S1");
  stack.Join(s2, "S2");
  ASSERT_EQ(stack.gateway.AddAutomationSubscription("default/maps/*", kNone, &s1, false), zorbel::kOK);
  stack.gateway.ServerConnected();
  s1.Take();
  s2.Take();
  stack.transmitter.Clear();
  stack.gateway.Detach();
  // The subscriber gets this one callback and no state change. The second subscriber, which has no
  // subscription, is told as well.
  EXPECT_EQ(s1.Take(), std::vector<std::string>{"detached"});
  EXPECT_EQ(s2.Take(), std::vector<std::string>{"detached"});
  EXPECT_EQ(s1.GetRegisteredAutomationGateway(), nullptr);
  EXPECT_FALSE(stack.gateway.IsAutomationSubscriberRegistered(&s1));
  EXPECT_TRUE(stack.gateway.GetPathSubscriptions().IsEmpty());
  // The subscriptions are dropped locally, with no cancellation sent to the server.
  EXPECT_TRUE(stack.transmitter.sent.empty());
  // A delivery may still come in after detaching, and it must pass through without reaching former
  // subscribers.
  Deliver(stack.gateway, {Entries({{Map(1), Record("M1")}})});  // no listener any more
  EXPECT_TRUE(s1.Take().empty());
}
