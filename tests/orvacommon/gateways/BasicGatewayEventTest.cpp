// The hub's event patterns: one upstream subscription per pattern however many hold it, the
// removal upstream with the last holder, patterns held while not connected, the refusal of a new
// pattern leaving no trace, and each event reaching each matching subscriber once, in index order.
#include <gtest/gtest.h>

#include "GatewayTestSupport.h"
#include "message/Message.h"

using namespace orvacommon;
using namespace gwtest;

namespace {

class EventTest : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    Register(a);
    Register(b);
  }
  /** The upstream event calls so far, as "add mix*" and "remove mix*". */
  std::vector<std::string> Upstream() const {
    std::vector<std::string> out;
    for (const Call& c : upstream.calls) {
      if (c.op == Op::kAddEvents) out.push_back("add " + c.key);
      if (c.op == Op::kRemoveEvents) out.push_back("remove " + c.key);
      if (c.op == Op::kRemoveAllEvents) out.push_back("remove all");
      if (c.op != Op::kAddEvents && c.op != Op::kRemoveEvents) continue;
      EXPECT_EQ(c.subscriber, nullptr);  // the server holds patterns, not subscribers
    }
    return out;
  }
  void Report(const std::vector<const char*>& names) {
    zorbel::MessageRef report(new zorbel::Message(zorbel::FourCC("qnr5")));
    for (const char* n : names) ASSERT_EQ(report()->AddString("evn", n), zorbel::kOK);
    hub.DeliverEvents(report);
  }

  RecordingSubscriber a, b;
};

TEST_F(EventTest, APatternIsAskedOfTheServerByItsFirstHolderAndDroppedWithItsLast) {
  ASSERT_EQ(hub.AddEventSubscription("mix*", &a), zorbel::kOK);
  ASSERT_EQ(hub.AddEventSubscription("mix*", &b), zorbel::kOK);
  ASSERT_EQ(hub.AddEventSubscription("mix*", &b), zorbel::kOK);  // b holds it twice
  EXPECT_EQ(Upstream(), std::vector<std::string>{"add mix*"});

  ASSERT_EQ(hub.RemoveEventSubscription("mix*", &a), zorbel::kOK);
  ASSERT_EQ(hub.RemoveEventSubscription("mix*", &b), zorbel::kOK);
  EXPECT_EQ(Upstream(), std::vector<std::string>{"add mix*"});  // b still holds it once
  ASSERT_EQ(hub.RemoveEventSubscription("mix*", &b), zorbel::kOK);
  EXPECT_EQ(Upstream(), (std::vector<std::string>{"add mix*", "remove mix*"}));
  EXPECT_EQ(hub.RemoveEventSubscription("mix*", &b), zorbel::kDataNotFound);
  EXPECT_EQ(hub.RemoveEventSubscription("cue?", &a), zorbel::kDataNotFound);
}

TEST_F(EventTest, PatternsAddedWhileNotConnectedAreAskedForWhenTheConnectionComesUp) {
  hub.NotifyUpstreamDisconnected();
  upstream.calls.clear();
  ASSERT_EQ(hub.AddEventSubscription("mix*", &a), zorbel::kOK);
  ASSERT_EQ(hub.AddEventSubscription("cue?", &b), zorbel::kOK);
  EXPECT_TRUE(Upstream().empty());
  hub.NotifyUpstreamConnected();
  EXPECT_EQ(Upstream(), (std::vector<std::string>{"add mix*", "add cue?"}));
  // Removed while down: the server forgot it with the session, so nothing is sent.
  hub.NotifyUpstreamDisconnected();
  upstream.calls.clear();
  ASSERT_EQ(hub.RemoveEventSubscription("mix*", &a), zorbel::kOK);
  EXPECT_TRUE(Upstream().empty());
}

TEST_F(EventTest, ARefusedNewPatternLeavesNoTrace) {
  upstream.eventAnswer = zorbel::kIOError;
  EXPECT_EQ(hub.AddEventSubscription("mix*", &a), zorbel::kError);
  upstream.eventAnswer = zorbel::kOK;
  EXPECT_EQ(hub.RemoveEventSubscription("mix*", &a), zorbel::kDataNotFound);  // a does not hold it
  Report({"mix1"});
  EXPECT_TRUE(a.log.empty());  // no matcher, no holder
  ASSERT_EQ(hub.AddEventSubscription("mix*", &b), zorbel::kOK);
  EXPECT_EQ(Upstream(), (std::vector<std::string>{"add mix*", "add mix*"}));  // asked afresh: it was not held

  RecordingSubscriber unregistered;
  EXPECT_EQ(hub.AddEventSubscription("mix*", &unregistered), zorbel::kOutOfMemory);
  EXPECT_EQ(hub.RemoveAllEventSubscriptions(&unregistered), zorbel::kError);
}

TEST_F(EventTest, EachEventReachesEachMatchingSubscriberOnceInIndexOrder) {
  ASSERT_EQ(hub.AddEventSubscription("mix*", &b), zorbel::kOK);
  ASSERT_EQ(hub.AddEventSubscription("mix1", &a), zorbel::kOK);
  ASSERT_EQ(hub.AddEventSubscription("mix?", &a), zorbel::kOK);  // a second pattern of a's matching mix1
  ASSERT_EQ(hub.AddEventSubscription("cue,stop", &a), zorbel::kOK);
  std::vector<std::string> order;
  a.onEvent = [&](const zorbel::String& n) { order.push_back(std::string("a ") + n.GetChars()); };
  b.onEvent = [&](const zorbel::String& n) { order.push_back(std::string("b ") + n.GetChars()); };

  Report({"mix1", "stop", "other", "mix22"});
  // Subscribers in the order they first appear under the matching patterns ("mix*" was first).
  EXPECT_EQ(order, (std::vector<std::string>{"b mix1", "a mix1", "a stop", "b mix22"}));
  order.clear();
  Report({});  // a report without names delivers nothing
  EXPECT_TRUE(order.empty());
}

TEST_F(EventTest, ASubscriberThatLeavesFromInsideAnEventIsNotCalledAfterwards) {
  ASSERT_EQ(hub.AddEventSubscription("*", &a), zorbel::kOK);
  ASSERT_EQ(hub.AddEventSubscription("*", &b), zorbel::kOK);
  a.onEvent = [&](const zorbel::String&) { b.ChangeGateway(nullptr, false); };
  Report({"one", "two"});
  EXPECT_EQ(a.log, (std::vector<std::string>{"event one", "event two"}));
  EXPECT_TRUE(b.log.empty());
  // Its leaving took its hold away, not the pattern: a still holds it.
  EXPECT_EQ(Upstream(), std::vector<std::string>{"add *"});
}

TEST_F(EventTest, RemovingAllPatternsOfEveryoneRemovesEachUpstreamOnceAndNeverAsARemoveAll) {
  ASSERT_EQ(hub.AddEventSubscription("mix*", &a), zorbel::kOK);
  ASSERT_EQ(hub.AddEventSubscription("mix*", &a), zorbel::kOK);
  ASSERT_EQ(hub.AddEventSubscription("cue?", &a), zorbel::kOK);
  ASSERT_EQ(hub.AddEventSubscription("cue?", &b), zorbel::kOK);
  ASSERT_EQ(hub.AddEventSubscription("stop", &b), zorbel::kOK);
  upstream.calls.clear();
  ASSERT_EQ(hub.RemoveAllEventSubscriptions(nullptr), zorbel::kOK);
  EXPECT_EQ(Upstream(), (std::vector<std::string>{"remove mix*", "remove cue?", "remove stop"}));
  Report({"mix1", "cue1", "stop"});
  EXPECT_TRUE(a.log.empty() && b.log.empty());
  EXPECT_EQ(hub.RemoveAllEventSubscriptions(&a), zorbel::kOK);  // nothing left to remove
}

TEST_F(EventTest, UnregisteringTheLastHolderRemovesThePatternUpstream) {
  ASSERT_EQ(hub.AddEventSubscription("mix*", &a), zorbel::kOK);
  ASSERT_EQ(hub.AddEventSubscription("cue?", &a), zorbel::kOK);
  ASSERT_EQ(hub.AddEventSubscription("cue?", &b), zorbel::kOK);
  upstream.calls.clear();
  hub.UnregisterSubscriber(&a);
  EXPECT_EQ(Upstream(), std::vector<std::string>{"remove mix*"});
}

TEST_F(EventTest, ASentEventGoesUpstreamAndReachesNobodyHere) {
  ASSERT_EQ(hub.AddEventSubscription("*", &a), zorbel::kOK);
  EXPECT_EQ(hub.SendEvent("go"), zorbel::kOK);
  ASSERT_EQ(upstream.Of(Op::kSendEvent).size(), 1u);
  EXPECT_EQ(upstream.Of(Op::kSendEvent)[0].key, "go");
  EXPECT_TRUE(a.log.empty());
}

}  // namespace
