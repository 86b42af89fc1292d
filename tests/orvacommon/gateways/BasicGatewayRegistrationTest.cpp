// The hub's structure: registration and its batch-ending choice, unregistration, the access
// question and the housekeeping of the watcher caches.
#include <gtest/gtest.h>

#include "GatewayTestSupport.h"

using namespace orvacommon;
using namespace gwtest;

namespace {

using RegistrationTest = HubTest;

TEST_F(RegistrationTest, RegisteringAgainWithoutBatchEndingsKeepsTheSubscriptions) {
  RecordingSubscriber s;
  EXPECT_FALSE(hub.IsSubscriberRegistered(&s));
  hub.RegisterSubscriber(&s, true);
  ASSERT_EQ(Add(s, {Level(0)}), zorbel::kOK);
  Hold(Level(0), 1.0f);
  hub.RegisterSubscriber(&s, false);
  EXPECT_TRUE(hub.IsSubscriberRegistered(&s));

  // Still subscribed (the held value comes again with a second use), and no batch ending now.
  ASSERT_EQ(Add(s, {Level(0)}), zorbel::kOK);
  EXPECT_EQ(s.updates.size(), 1u);
  EXPECT_EQ(s.batchEndings, 1);  // the one of the first subscription only
  hub.UnregisterSubscriber(&s);
}

TEST_F(RegistrationTest, UnregisteringRemovesEverySubscriptionAndTheRegistration) {
  RecordingSubscriber s, other;
  Register(s);
  Register(other);
  ASSERT_EQ(Add(s, {Level(0), Level(1), Level(2)}), zorbel::kOK);
  ASSERT_EQ(Add(other, {Level(2)}), zorbel::kOK);
  upstream.calls.clear();

  hub.UnregisterSubscriber(&s);
  EXPECT_FALSE(hub.IsSubscriberRegistered(&s));
  EXPECT_EQ(hub.GetCallbackRecord(Level(0)), nullptr);
  EXPECT_EQ(hub.GetCallbackRecord(Level(1)), nullptr);
  ASSERT_NE(hub.GetCallbackRecord(Level(2)), nullptr);  // still held by the other
  const auto removals = upstream.Of(Op::kRemove);
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0].addresses, (std::vector<ControlPointAddress>{Level(0), Level(1)}));
  EXPECT_TRUE(upstream.Of(Op::kAdd).empty());
  // A later subscription of the unregistered subscriber fails.
  EXPECT_EQ(Add(s, {Level(0)}), zorbel::kOutOfMemory);
}

class Refusing : public IAccessPolicyProvider {
 public:
  bool IsAccessAllowed(const char* operation) const override {
    asked = operation ? operation : "";
    return false;
  }
  mutable std::string asked;
};

TEST(BasicGatewayAccess, AsksTheProviderOrAnswersYes) {
  RecordingGateway upstream;
  Refusing refusing;
  TestHub without(&upstream);
  TestHub with(&upstream, &refusing);
  EXPECT_TRUE(without.IsAccessAllowed("write"));
  EXPECT_FALSE(with.IsAccessAllowed("write"));
  EXPECT_EQ(refusing.asked, "write");
}

TEST(BasicGatewayHousekeeping, AgesMapAndTrajectoryWatchersOncePerSecondAfterTwoIdleSeconds) {
  FakeClock clock;
  RecordingGateway upstream;
  TestHub hub(&upstream);
  auto Left = [](CachedWatcherRef w) {
    w()->HolderJoined();
    w()->HolderLeft();
    return w;
  };

  // At 0 s: watchers whose last holder leaves now; at 1 s one more; one stays held throughout.
  const CachedWatcherRef oldMap = Left(CachedWatcherRef(new CachedWatcher));
  const CachedWatcherRef oldTrajectory = Left(CachedWatcherRef(new CachedWatcher));
  const CachedWatcherRef oldDeck = Left(CachedWatcherRef(new CachedWatcher));
  const CachedWatcherRef lateComer = Left(CachedWatcherRef(new CachedWatcher));
  clock.AdvanceMillis(1000);
  const CachedWatcherRef recentMap = Left(CachedWatcherRef(new CachedWatcher));
  const CachedWatcherRef heldMap(new CachedWatcher);
  heldMap()->HolderJoined();
  ASSERT_EQ(hub.GetZoneGramWatcherCache().Put(1, oldMap), zorbel::kOK);
  ASSERT_EQ(hub.GetZoneGramWatcherCache().Put(2, recentMap), zorbel::kOK);
  ASSERT_EQ(hub.GetZoneGramWatcherCache().Put(3, heldMap), zorbel::kOK);
  ASSERT_EQ(hub.GetTrajectoryWatcherCache().Put(1, oldTrajectory), zorbel::kOK);
  ASSERT_EQ(hub.GetFreeReelsDeckWatcherCache().Put(65536 + 1, oldDeck), zorbel::kOK);
  hub.AgeWatcherCaches();  // at 1 s: nothing has been idle for two seconds
  EXPECT_EQ(hub.GetZoneGramWatcherCache().GetCount(), 3u);

  const struct {
    uint32 advanceMillis;
    bool oldMap, recentMap, heldMap, oldTrajectory, lateComer;
  } steps[] = {
      {1500, false, true, true, false, false},  // 2.5 s: the old ones go, 1.5 s idle stays
      {400, false, true, true, false, true},    // 2.9 s: within a second of the last run
      {600, false, false, true, false, false},  // 3.5 s: a run again; held ones never go
      {60000, false, false, true, false, false},
  };
  for (const auto& step : steps) {
    clock.AdvanceMillis(step.advanceMillis);
    if (&step == &steps[1]) {
      ASSERT_EQ(hub.GetZoneGramWatcherCache().Put(4, lateComer), zorbel::kOK);
    }
    hub.AgeWatcherCaches();
    EXPECT_EQ(hub.GetZoneGramWatcherCache().ContainsKey(1), step.oldMap) << step.advanceMillis;
    EXPECT_EQ(hub.GetZoneGramWatcherCache().ContainsKey(2), step.recentMap) << step.advanceMillis;
    EXPECT_EQ(hub.GetZoneGramWatcherCache().ContainsKey(3), step.heldMap) << step.advanceMillis;
    EXPECT_EQ(hub.GetZoneGramWatcherCache().ContainsKey(4), step.lateComer) << step.advanceMillis;
    EXPECT_EQ(hub.GetTrajectoryWatcherCache().ContainsKey(1), step.oldTrajectory) << step.advanceMillis;
    EXPECT_TRUE(hub.GetFreeReelsDeckWatcherCache().ContainsKey(65536 + 1));  // its holders remove it
  }
}

}  // namespace
