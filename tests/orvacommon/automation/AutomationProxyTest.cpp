// The automation interfaces' shared behaviour: the null gateway, a subscriber without gateway, the
// proxy gateway's forwarding and its default status, the proxy subscriber's batch brackets, and
// the registration pattern of a subscriber.
#include <gtest/gtest.h>

#include "AutomationTestSupport.h"
#include "automation/NullAutomationUpdateGateway.h"
#include "automation/ProxyAutomationSubscriber.h"
#include "automation/ProxyAutomationUpdateGateway.h"

using namespace orvacommon;
using namespace autotest;
using zorbel::ConstQueryFilterRef;

// Each call hands out the same object, and a subscriber without a gateway gets that object instead
// of a null pointer. Callers can use GetAutomationGateway() unchecked and see kUnimplemented as
// the answer.
TEST(NullAutomationGateway, RefusesEverythingAndIsWhatASubscriberWithoutGatewayTalksTo) {
  IAutomationUpdateGateway* null = GetNullAutomationUpdateGateway();
  ASSERT_NE(null, nullptr);
  EXPECT_EQ(null, GetNullAutomationUpdateGateway());
  RecordingSubscriber s;
  EXPECT_EQ(s.GetAutomationGateway(), null);
  EXPECT_EQ(s.GetAutomationGateway()->AddAutomationSubscription("default/maps/*", ConstQueryFilterRef(), &s, false),
            zorbel::kUnimplemented);
  EXPECT_EQ(null->PingAutomationServer("t", false, &s), zorbel::kUnimplemented);
  EXPECT_EQ(null->SendServerMessage(Record("x"), &s), zorbel::kUnimplemented);
  // Registration has no effect on either side: the gateway does not list the subscriber, and the
  // subscriber keeps no registered gateway.
  null->RegisterAutomationSubscriber(&s);
  EXPECT_FALSE(null->IsAutomationSubscriberRegistered(&s));
  EXPECT_FALSE(null->IsConnected());
  EXPECT_EQ(null->GetReceivedEntryCount(), 0u);
  // Unlike GetAutomationGateway(), this getter does not substitute the null gateway, so it tells
  // whether a real registration exists.
  EXPECT_EQ(s.GetRegisteredAutomationGateway(), nullptr);
}

TEST(ProxyAutomationGateway, ForwardsUnchangedOrAnswersItsOwnDefaultStatus) {
  CompleteStack stack;
  // kBadObject differs from the null gateway's kUnimplemented, so the loop below can tell which of
  // the two answered.
  ProxyAutomationUpdateGateway proxy(&stack.gateway, zorbel::kBadObject);
  EXPECT_TRUE(stack.gateway.IsAutomationSubscriberRegistered(&proxy));  // its subscriber part
  RecordingSubscriber s;
  s.ChangeAutomationGateway(&proxy);  // registers at the target, as itself
  EXPECT_TRUE(stack.gateway.IsAutomationSubscriberRegistered(&s));
  EXPECT_TRUE(proxy.IsAutomationSubscriberRegistered(&s));
  stack.gateway.ServerConnected();
  EXPECT_TRUE(proxy.IsConnected());
  ASSERT_EQ(proxy.AddAutomationSubscription("default/maps/*", ConstQueryFilterRef(), &s, false), zorbel::kOK);
  // The stack names only its own two parts, so the subscriber's id needs a short name before the
  // commands are turned into text.
  stack.names.push_back({s.Id(), "S"});
  EXPECT_EQ(stack.TakeCommands(),
            (std::vector<std::string>{"Cue}", "!Pc9 sub_src=\"S\"", "!Pc1 SUBSCRIBE:kqproj/default/maps/*=true",
                                      "!Pc9 sub_src=\"\""}));
  // The registration sits at the stack's gateway, and the proxy can only take it back while it
  // still forwards there. After a change of target the stack would keep a pointer to the
  // subscriber.
  s.ChangeAutomationGateway(nullptr);  // through the proxy, before its target changes
  EXPECT_FALSE(stack.gateway.IsAutomationSubscriberRegistered(&s));
  // Drops what leaving has sent, so that the emptiness check in the loop sees only the calls made
  // there.
  stack.transmitter.Clear();

  // A null pointer and the null gateway must behave alike: with either one the proxy answers its
  // own status instead of passing on kUnimplemented.
  for (IAutomationUpdateGateway* target :
       {static_cast<IAutomationUpdateGateway*>(nullptr), GetNullAutomationUpdateGateway()}) {
    proxy.SetUpstreamGateway(target);
    EXPECT_FALSE(stack.gateway.IsAutomationSubscriberRegistered(&proxy));
    EXPECT_EQ(proxy.AddAutomationSubscription("default/traj/*", ConstQueryFilterRef(), &s, false), zorbel::kBadObject);
    EXPECT_EQ(proxy.PingAutomationServer("t", false, &s), zorbel::kBadObject);
    EXPECT_FALSE(proxy.IsConnected());
    EXPECT_FALSE(proxy.IsAutomationSubscriberRegistered(&s));
    EXPECT_EQ(proxy.GetReceivedEntryCount(), 0u);
    EXPECT_TRUE(stack.transmitter.sent.empty());
  }
}

// The proxy opens a batch at the target with the first event it forwards, and forwards an ending
// only while such a batch is open. Two updates therefore arrive as begin, entry, entry, end.
TEST(ProxyAutomationSubscriber, BracketsWhatItForwardsAsItsOwnBatches) {
  RecordingSubscriber target;
  ProxyAutomationSubscriber proxy(nullptr, &target);
  proxy.AutomationUpdateBatchBeginning();  // not forwarded: the proxy makes its own
  proxy.AutomationEntryUpdated("a/1", Record("x"));
  proxy.AutomationEntryUpdated("a/2", MessageRef());
  proxy.AutomationUpdateBatchEnding();
  proxy.AutomationUpdateBatchEnding();              // nothing forwarded since the last: not forwarded
  // The text says down because the target is registered nowhere, so its own gateway is the null
  // one, which is not connected.
  proxy.AutomationGatewayConnectionStateChanged();  // outside any batch
  EXPECT_EQ(target.Take(), (std::vector<std::string>{"begin", "entry a/1 {dbop o_name=\"x\"}", "entry a/2 null", "end",
                                                     "state down"}));

  // A new target closes the batch silently; without one, a tagged message is refused.
  proxy.OrderedIndexCleared("a");
  RecordingSubscriber next;
  // The old target has had its begin but gets no end, and the new one must not get an end for a
  // batch it did not see open.
  proxy.SetTargetSubscriber(&next);
  proxy.AutomationUpdateBatchEnding();
  EXPECT_EQ(target.Take(), (std::vector<std::string>{"begin", "cleared a"}));
  EXPECT_TRUE(next.Take().empty());
  proxy.SetTargetSubscriber(nullptr);
  EXPECT_EQ(proxy.TaggedMessageReceived(Record("x")), zorbel::kBadObject);
}

// The subscriber moves without removing its subscription first. Changing the gateway has to clear
// it from the old one, which would otherwise keep a pointer to the subscriber.
TEST(AutomationSubscriber, ChangesGatewayInTheRegistrationOrderAndUnregistersWhenItGoes) {
  CompleteStack first, second;
  {
    RecordingSubscriber s;
    s.ChangeAutomationGateway(&first.gateway);
    ASSERT_EQ(s.GetAutomationGateway()->AddAutomationSubscription("default/maps/*", ConstQueryFilterRef(), &s, false),
              zorbel::kOK);
    s.ChangeAutomationGateway(&second.gateway);
    EXPECT_FALSE(first.gateway.IsAutomationSubscriberRegistered(&s));
    EXPECT_TRUE(first.gateway.GetPathSubscriptions().IsEmpty());
    EXPECT_TRUE(second.gateway.IsAutomationSubscriberRegistered(&s));
    EXPECT_EQ(s.GetAutomationGateway(), &second.gateway);
  }
  // The subscriber's destructor has run by now. It must remove its own registration but leave the
  // link from the Reducer to the gateway above it intact.
  EXPECT_EQ(second.gateway.GetReducer().GetTargetSubscriber(), &second.gateway);
  EXPECT_TRUE(second.gateway.GetPathSubscriptions().IsEmpty());
}
