// The Reducer inside a complete stack: subscription changes held back during an undo group and
// merged, the requests that overtake nothing, the answers to subscribers it does not serve, and
// the tags it strips from replies.
#include <gtest/gtest.h>

#include <functional>

#include "AutomationTestSupport.h"
#include "regex/ValueExistsQueryFilter.h"

using namespace orvacommon;
using namespace autotest;
using zorbel::ConstQueryFilterRef;

namespace {

// A null filter reference, so a subscription made with it takes no filter. The expected commands
// show such a subscription as "=true", and one with a filter as "=<filter qfl1>".
const ConstQueryFilterRef kNone;

/** The Reducer's served subscriber in the stack: the Basic part. */
IAutomationSubscriber* Served(CompleteStack& stack) { return &stack.gateway; }

/** An add on behalf of the given subscriber ids, as the Basic part makes one. */
status_t Add(CompleteStack& stack, const char* path, const ConstQueryFilterRef& filter, const std::string& source,
             bool quietly) {
  ReducerAutomationUpdateGateway& reducer = stack.gateway.GetReducer();
  // The add has no parameter for the subscriber ids, so they are set on the Reducer first. They
  // come back in the expected commands as the sub_src value sent just before the SUBSCRIBE.
  reducer.SetSubscriptionSource(source.c_str());
  // The subscriber must be the served one: the Reducer answers kBadArgument to an add for another,
  // and nothing would be held.
  return reducer.AddAutomationSubscription(path, filter, Served(stack), quietly);
}

}  // namespace

// Each case makes its calls inside an undo group nested in another. Nothing may leave while the
// outer group is open, and what leaves at its end is compared with the full list of expected
// commands.
TEST(ReducerAutomationGateway, HoldsBackAndMergesSubscriptionChangesOfAnUndoGroup) {
  // Two objects built from the same argument: equal in content, different in identity. Using one
  // object for both adds would not test whether equal content alone leads to a merge.
  const ConstQueryFilterRef f1(new zorbel::ValueExistsQueryFilter("o_name")),
      f2(new zorbel::ValueExistsQueryFilter("o_name"));
  const struct {
    const char* name;
    // Runs between the opening and the closing of the groups. The status of its calls is
    // discarded, so a refused call shows only as a difference in the commands.
    std::function<void(CompleteStack&)> inGroup;
    // The complete output in order, including the sub_src that is set before each SUBSCRIBE and
    // emptied after it.
    std::vector<std::string> commands;
  } cases[] = {
      {"the same pattern and filter for two subscribers: one subscription",
       [](auto& s) {
         (void)Add(s, "default/maps/*", kNone, "AAAAAAAAAAAAAAAA", false);
         (void)Add(s, "default/maps/*", kNone, "BBBBBBBBBBBBBBBB", false);
       },
       {"!Pc9 sub_src=\"AAAAAAAAAAAAAAAA,BBBBBBBBBBBBBBBB\"", "!Pc1 SUBSCRIBE:kqproj/default/maps/*=true",
        "!Pc9 sub_src=\"\""}},
      {"filters of equal content are two subscriptions",
       [&](auto& s) {
         (void)Add(s, "default/maps/*", f1, "AAAAAAAAAAAAAAAA", false);
         (void)Add(s, "default/maps/*", f2, "BBBBBBBBBBBBBBBB", false);
       },
       {"!Pc9 sub_src=\"AAAAAAAAAAAAAAAA\"", "!Pc1 SUBSCRIBE:kqproj/default/maps/*=<filter qfl1>", "!Pc9 sub_src=\"\"",
        "!Pc9 sub_src=\"BBBBBBBBBBBBBBBB\"", "!Pc1 SUBSCRIBE:kqproj/default/maps/*=<filter qfl1>",
        "!Pc9 sub_src=\"\""}},
      {"a removal is never overtaken",
       [](auto& s) {
         (void)Add(s, "default/maps/*", kNone, "AAAAAAAAAAAAAAAA", false);
         (void)s.gateway.GetReducer().RemoveAutomationSubscription("default/maps/*", kNone, Served(s));
         (void)Add(s, "default/maps/*", kNone, "BBBBBBBBBBBBBBBB", false);
       },
       {"!Pc9 sub_src=\"AAAAAAAAAAAAAAAA\"", "!Pc1 SUBSCRIBE:kqproj/default/maps/*=true", "!Pc9 sub_src=\"\"",
        "!Pc3 !SnKy=\"SUBSCRIBE:kqproj/default/maps/\\*\"", "!Pc9 sub_src=\"BBBBBBBBBBBBBBBB\"",
        "!Pc1 SUBSCRIBE:kqproj/default/maps/*=true", "!Pc9 sub_src=\"\""}},
      {"removing everything drops what was held",
       [](auto& s) {
         (void)Add(s, "default/maps/*", kNone, "AAAAAAAAAAAAAAAA", false);
         (void)Add(s, "default/traj/*", kNone, "AAAAAAAAAAAAAAAA", false);
         (void)s.gateway.GetReducer().RemoveAllAutomationSubscriptions(Served(s));
       },
       {"!Pc3 !SnKy=\"SUBSCRIBE:kqproj/*\""}},
      {"quiet and not quiet merged: not quiet",
       [](auto& s) {
         (void)Add(s, "default/maps/*", kNone, "AAAAAAAAAAAAAAAA", true);
         (void)Add(s, "default/maps/*", kNone, "BBBBBBBBBBBBBBBB", false);
       },
       {"!Pc9 sub_src=\"AAAAAAAAAAAAAAAA,BBBBBBBBBBBBBBBB\"", "!Pc1 SUBSCRIBE:kqproj/default/maps/*=true",
        "!Pc9 sub_src=\"\""}},
      {"two quiet ones merged: quiet",
       [](auto& s) {
         (void)Add(s, "default/maps/*", kNone, "AAAAAAAAAAAAAAAA", true);
         (void)Add(s, "default/maps/*", kNone, "", true);
       },
       {"!Pc9 sub_src=\"AAAAAAAAAAAAAAAA\"", "!Pc1 SUBSCRIBE:kqproj/default/maps/*=true !SnQs=true",
        "!Pc9 sub_src=\"\""}},
      {"a ping goes after the subscriptions held before it",
       [](auto& s) {
         (void)Add(s, "default/maps/*", kNone, "AAAAAAAAAAAAAAAA", false);
         (void)s.gateway.GetReducer().PingAutomationServer("p", false, Served(s));
       },
       {"!Pc9 sub_src=\"AAAAAAAAAAAAAAAA\"", "!Pc1 SUBSCRIBE:kqproj/default/maps/*=true", "!Pc9 sub_src=\"\"",
        "!Pc9 tag=\"R:B:p\""}},
      {"a named-message filter does not wait for them",
       [](auto& s) {
         (void)Add(s, "default/maps/*", kNone, "AAAAAAAAAAAAAAAA", false);
         (void)s.gateway.GetReducer().SetNamedMessageFilter("Mix*", Served(s));
       },
       {"Cue} !SnKy=\"Mix*\"", "!Pc9 sub_src=\"AAAAAAAAAAAAAAAA\"", "!Pc1 SUBSCRIBE:kqproj/default/maps/*=true",
        "!Pc9 sub_src=\"\""}},
  };
  for (const auto& c : cases) {
    // A new stack for each case, so that neither held requests nor subscriptions of one case reach
    // the next.
    CompleteStack stack;
    stack.gateway.ServerConnected();
    // Connecting may itself send something. It is dropped here, so that the checks below see only
    // what the group caused.
    stack.transmitter.Clear();
    ReducerAutomationUpdateGateway& reducer = stack.gateway.GetReducer();
    reducer.BeginUndoGroup(nullptr);
    // The second level shows that groups are counted: after one end the depth is still one, and a
    // Reducer that flushed at the first end would fail the next check.
    reducer.BeginUndoGroup(nullptr);
    c.inGroup(stack);
    reducer.EndUndoGroup(nullptr);
    EXPECT_TRUE(stack.transmitter.sent.empty()) << c.name;
    reducer.EndUndoGroup(nullptr);
    EXPECT_TRUE(reducer.GetQueuedRequests().IsEmpty()) << c.name;
    // The removal case, for example, expects seven commands, and all of them must share a single
    // sent Message.
    EXPECT_LE(stack.transmitter.sent.size(), 1u) << c.name;  // one transaction
    EXPECT_EQ(stack.TakeCommands(), c.commands) << c.name;
  }
}

// Each request is made for a subscriber the Reducer does not serve. Changes to subscriptions are
// refused with kBadArgument, the other requests answer kOK, and in both groups nothing may reach
// the transmitter.
TEST(ReducerAutomationGateway, ServesOnlyItsSubscriber) {
  CompleteStack stack;
  stack.gateway.ServerConnected();
  stack.transmitter.Clear();
  ReducerAutomationUpdateGateway& reducer = stack.gateway.GetReducer();
  RecordingSubscriber other;
  zorbel::Queue<String> keys;
  // Without a key the data request could send nothing for that reason alone, so the test stops if
  // the key is missing.
  ASSERT_EQ(keys.AddTail("default/maps/*"), zorbel::kOK);
  const zorbel::Queue<ConstQueryFilterRef> noFilters;
  const struct {
    const char* name;
    // The operations capture the locals by reference and run only in the loop below, while those
    // locals still live.
    std::function<status_t()> op;
    status_t result;
  } cases[] = {
      {"subscribe", [&] { return reducer.AddAutomationSubscription("a/*", kNone, &other, false); },
       zorbel::kBadArgument},
      {"unsubscribe", [&] { return reducer.RemoveAutomationSubscription("a/*", kNone, &other); }, zorbel::kBadArgument},
      {"unsubscribe all", [&] { return reducer.RemoveAllAutomationSubscriptions(&other); }, zorbel::kBadArgument},
      {"request", [&] { return reducer.RequestAutomationData(keys, noFilters, "k", 1, &other); }, zorbel::kOK},
      {"cancel", [&] { return reducer.CancelAutomationDataRequest("k", &other); }, zorbel::kOK},
      {"ping", [&] { return reducer.PingAutomationServer("t", false, &other); }, zorbel::kOK},
      {"named-message filter", [&] { return reducer.SetNamedMessageFilter("x", &other); }, zorbel::kOK},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.op(), c.result) << c.name;
    // Checked after each operation and never cleared in between, so the first name reported is the
    // operation that sent something.
    EXPECT_TRUE(stack.transmitter.sent.empty()) << c.name;
  }
  // The served subscriber counts as registered although this test made no subscription for it. The
  // other does not, even after its requests that answered kOK.
  EXPECT_TRUE(reducer.IsAutomationSubscriberRegistered(Served(stack)));
  EXPECT_FALSE(reducer.IsAutomationSubscriberRegistered(&other));
}

TEST(ReducerAutomationGateway, PassesOnOnlyRepliesTaggedForItsSubscriber) {
  CompleteStack stack;
  RecordingSubscriber s;
  stack.Join(s, "S1");
  stack.gateway.ServerConnected();
  // Drops whatever joining and connecting told the subscriber, so that the final check sees the
  // replies alone.
  s.Take();
  // A tag lists the ids from the Reducer inwards, joined by colons, and must carry the ids this
  // stack really uses, so they are read from it.
  const std::string r = stack.Id("R"), b = stack.Id("B"), s1 = s.Id();
  // A reply that names the Basic part passes; one that names another subscriber of the Reducer's
  // upstream stops at the Reducer.
  Deliver(stack.gateway, {Strings(FourCC("!Pr5"), {{"tag", r + ":" + b + ":" + s1 + ":a"}}),
                          Strings(FourCC("!Pr5"), {{"tag", r + ":" + s1 + ":" + s1 + ":b"}}),
                          Strings(FourCC("!Pr5"), {{"tag", r + ":" + b}})});
  // Only the first reply arrives: its tag names the Reducer, the Basic part and the subscriber in
  // turn, which leaves "a". The third names the Reducer and the Basic part but no subscriber after
  // them, so nobody is told.
  EXPECT_EQ(s.Take(), std::vector<std::string>{"ping a"});
}
