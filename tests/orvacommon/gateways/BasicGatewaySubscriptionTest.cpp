// The hub's mixer subscriptions over a recording upstream and a recording UDP gateway: shared
// records and use counts, parking inside change groups, netting and order of the upstream
// requests, compaction, the metered route, derived records, the connection, and subscribers that
// change their subscriptions from inside a notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "GatewayTestSupport.h"
#include "core/ControlPointAddressInfoTable.h"
#include "support/CountingAllocator.h"

using namespace orvacommon;
using namespace gwtest;

namespace {

using SubscriptionTest = HubTest;

// Gives 0 both for a missing record and for a subscriber the record does not know, so a lookup can
// be passed straight in. Tests that need to know the record itself is gone compare it with
// nullptr.
uint32 UseCount(const CallbackRecord* record, IControlPointValueSubscriber* s) {
  const uint32* count = record ? record->GetSubscribers().FindValue(s) : nullptr;
  return count ? *count : 0;
}

// Orders addresses by their eight tokens, the first difference deciding. Equal addresses compare
// as false, which std::sort requires. It lets two lists be compared as sets when the order of
// sending does not matter.
std::vector<ControlPointAddress> Sorted(std::vector<ControlPointAddress> a) {
  std::sort(a.begin(), a.end(), [](const ControlPointAddress& x, const ControlPointAddress& y) {
    for (uint32 t = 0; t < 8; t++)
      if (x.GetToken(t) != y.GetToken(t)) return x.GetToken(t) < y.GetToken(t);
    return false;
  });
  return a;
}

TEST_F(SubscriptionTest, OneSharedRecordPerAddressWithEqualUseCountsAndOneUpstreamSubscription) {
  RecordingSubscriber first, second;
  Register(first);
  Register(second);
  ASSERT_EQ(Add(first, {Level(0)}), zorbel::kOK);
  Hold(Level(0), 1.0f);

  // A held value reaches a new subscriber inside the call, once per use.
  ASSERT_EQ(Add(second, {Level(0)}), zorbel::kOK);
  ASSERT_EQ(second.updates.size(), 1u);
  EXPECT_EQ(second.updates[0].value, ControlPointValue(1.0f));
  ASSERT_EQ(Add(second, {Level(0)}), zorbel::kOK);
  EXPECT_EQ(second.updates.size(), 2u);
  // Three subscriptions by two subscribers share the one record the factory made.
  EXPECT_EQ(FactoryProbe::Get().made, 1);
  EXPECT_EQ(UseCount(hub.GetCallbackRecord(Level(0)), &second), 2u);

  // Only the first subscription went upstream, and only the last removal goes.
  const struct {
    RecordingSubscriber* who;
    uint32 firstUses, secondUses;
    // The second subscriber starts with two uses and goes to 1 and then 0, while the first keeps
    // its single use. Only when that goes too, in the last step, does a removal reach the
    // upstream.
    size_t removalsUpstream;
  } steps[] = {{&second, 1, 1, 0}, {&second, 1, 0, 0}, {&first, 0, 0, 1}};
  for (const auto& step : steps) {
    ASSERT_EQ(Remove(*step.who, {Level(0)}), zorbel::kOK);
    // Looked up anew in each step, because the hub lets go of the record at the last removal and
    // the lookup then gives null.
    const CallbackRecord* record = hub.GetCallbackRecord(Level(0));
    EXPECT_EQ(UseCount(record, &first), step.firstUses);
    EXPECT_EQ(UseCount(record, &second), step.secondUses);
    EXPECT_EQ(upstream.Of(Op::kRemove).size(), step.removalsUpstream);
  }
  ASSERT_EQ(upstream.Of(Op::kAdd).size(), 1u);
  EXPECT_EQ(upstream.Of(Op::kAdd)[0].addresses, std::vector<ControlPointAddress>{Level(0)});
  EXPECT_EQ(upstream.Of(Op::kRemove)[0].addresses, std::vector<ControlPointAddress>{Level(0)});
  EXPECT_EQ(hub.GetCallbackRecord(Level(0)), nullptr);
}

TEST_F(SubscriptionTest, InsideOneGroupARemovedRecordWaitsParkedAndComesBackWithItsValue) {
  RecordingSubscriber first, second;
  Register(first);
  Register(second);
  ASSERT_EQ(Add(first, {Level(0)}), zorbel::kOK);
  Hold(Level(0), 7.0f);
  // Forgets the first subscription, so that the check after the group covers only what the group
  // itself sent.
  upstream.calls.clear();

  hub.BeginUndoGroup("move");
  ASSERT_EQ(Remove(first, {Level(0)}), zorbel::kOK);
  EXPECT_EQ(hub.GetCallbackRecord(Level(0)), nullptr);  // parked, not held
  ASSERT_EQ(Add(second, {Level(0)}), zorbel::kOK);      // revived, value included
  ASSERT_EQ(second.updates.size(), 1u);
  EXPECT_EQ(second.updates[0].value, ControlPointValue(7.0f));
  // A subscription made and dropped inside the group.
  ASSERT_EQ(Add(first, {Level(1)}), zorbel::kOK);
  ASSERT_EQ(Remove(first, {Level(1)}), zorbel::kOK);
  hub.EndUndoGroup("move");

  // For Level(0) the removal and the new subscription cancel out, and for Level(1) the
  // subscription and the removal do, so the net change is empty.
  EXPECT_TRUE(upstream.SubscriptionCalls().empty());
  EXPECT_EQ(FactoryProbe::Get().made, 2);  // Level 0 once, Level 1 once
  EXPECT_EQ(hub.GetCallbackRecord(Level(1)), nullptr);
  ASSERT_NE(hub.GetCallbackRecord(Level(0)), nullptr);
  // The group's brackets reached the upstream once.
  EXPECT_EQ(upstream.Of(Op::kBeginGroup).size(), 1u);
  EXPECT_EQ(upstream.Of(Op::kEndGroup).size(), 1u);
}

TEST_F(SubscriptionTest, ParkedRecordIsResetWhenTheOutermostGroupEnds) {
  // The factory's list pairs a derived address with its inputs. It has to be filled before the
  // subscription, since that is when the record is made.
  FactoryProbe::Get().derived.push_back({ControlPointAddress(CPK_Input, CPK_Mute, 0), {Level(0)}});
  RecordingSubscriber s;
  Register(s);
  ASSERT_EQ(Add(s, {ControlPointAddress(CPK_Input, CPK_Mute, 0)}), zorbel::kOK);
  const auto* derived = dynamic_cast<const FakeDerivedRecord*>(hub.GetCallbackRecord(ControlPointAddress(CPK_Input, CPK_Mute, 0)));
  ASSERT_NE(derived, nullptr);
  // A reference of the test's own keeps the record alive after the hub releases it. Without it the
  // last read of resets could touch freed memory.
  const CallbackRecordRef keep(const_cast<FakeDerivedRecord*>(derived));

  // Two groups are open, so the removal parks the record at depth two. The first end brings the
  // depth to one and must leave it parked, and the second releases it.
  hub.BeginUndoGroup(nullptr);
  hub.BeginUndoGroup(nullptr);
  ASSERT_EQ(Remove(s, {ControlPointAddress(CPK_Input, CPK_Mute, 0)}), zorbel::kOK);
  hub.EndUndoGroup(nullptr);
  EXPECT_EQ(derived->resets, 0);  // an inner group's end releases nothing
  hub.EndUndoGroup(nullptr);
  EXPECT_EQ(derived->resets, 1);
  EXPECT_EQ(hub.GetCallbackRecord(Level(0)), nullptr);  // its input went with it
}

TEST_F(SubscriptionTest, StatusesOfUnregisteredAndUnsubscribedCallersAndSkippedAddresses) {
  RecordingSubscriber holder, registered, stranger;
  Register(holder);
  Register(registered);
  ASSERT_EQ(Add(holder, {Level(0)}), zorbel::kOK);
  upstream.calls.clear();

  // An empty removal is kOK even for a stranger, because no address in it can fail. A refused
  // subscription is reported as kOutOfMemory, and callers that check for this case depend on that
  // code.
  const struct {
    RecordingSubscriber* who;
    bool add;
    std::vector<ControlPointAddress> addresses;
    status_t expected;
  } cases[] = {
      {&stranger, true, {Level(1)}, zorbel::kOutOfMemory},
      {&stranger, false, {Level(0)}, zorbel::kDataNotFound},
      {&stranger, false, {}, zorbel::kOK},
      {&registered, false, {Level(0)}, zorbel::kDataNotFound},  // never subscribed anything
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.add ? Add(*c.who, c.addresses) : Remove(*c.who, c.addresses), c.expected);
  }
  EXPECT_EQ(hub.GetCallbackRecord(Level(1)), nullptr);

  // Addresses the subscriber never subscribed are skipped; the holder's subscription stays.
  ASSERT_EQ(Add(registered, {Level(5)}), zorbel::kOK);
  upstream.calls.clear();
  EXPECT_EQ(Remove(registered, {Level(0), Level(1)}), zorbel::kOK);
  EXPECT_TRUE(upstream.SubscriptionCalls().empty());
  // The holder's use must survive a removal by somebody else who names the same address.
  EXPECT_EQ(UseCount(hub.GetCallbackRecord(Level(0)), &holder), 1u);
}

TEST_F(SubscriptionTest, RemovalsGoOutBeforeAdditionsAndNetChangesCancel) {
  RecordingSubscriber s;
  Register(s);
  ASSERT_EQ(Add(s, {Level(0), Level(1)}), zorbel::kOK);
  upstream.calls.clear();

  hub.BeginUndoGroup(nullptr);
  // The addition is made first on purpose, to show that the order sent does not follow the order
  // of the calls. Of the four changes, those to Level(1) cancel out, which leaves the removal of
  // Level(0) and then the addition of Level(2).
  ASSERT_EQ(Add(s, {Level(2)}), zorbel::kOK);
  ASSERT_EQ(Remove(s, {Level(0)}), zorbel::kOK);
  ASSERT_EQ(Remove(s, {Level(1)}), zorbel::kOK);
  ASSERT_EQ(Add(s, {Level(1)}), zorbel::kOK);  // back before the flush: nothing for it
  hub.EndUndoGroup(nullptr);

  const auto calls = upstream.SubscriptionCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].op, Op::kRemove);
  EXPECT_EQ(calls[0].addresses, std::vector<ControlPointAddress>{Level(0)});
  EXPECT_EQ(calls[1].op, Op::kAdd);
  EXPECT_EQ(calls[1].addresses, std::vector<ControlPointAddress>{Level(2)});
  // The upstream subscription names no subscriber, since the hub holds it for whoever shares the
  // record.
  EXPECT_EQ(calls[1].subscriber, nullptr);
}

TEST_F(SubscriptionTest, ChangeSetsOfTenOrMoreAreSentCompactedWhenThatIsSmaller) {
  std::vector<ControlPointAddress> scattered;
  // Both the second and the third token change from one address to the next, the third in steps of
  // 3 from 0 to 27, so there is no run that a compact form could shorten.
  for (zorbel::uint16 i = 0; i < 10; i++) scattered.push_back(ControlPointAddress(CPK_Input, zorbel::uint16(CPK_Trim + i), zorbel::uint16(3 * i)));
  // Nine in a row would compact well but are too few. Ten scattered ones are enough in number but
  // would not get smaller. Only ten in a row meet both conditions.
  const struct {
    const char* name;
    std::vector<ControlPointAddress> addresses;
    bool compacted;
  } cases[] = {
      {"nine in a row", Levels(0, 9), false},
      {"ten in a row", Levels(100, 10), true},
      {"ten scattered", scattered, false},
  };
  for (const auto& c : cases) {
    RecordingSubscriber s;
    Register(s);
    upstream.calls.clear();
    // The group gathers the single subscriptions into one change set. Without it each would leave
    // as a set of one and never reach the size at which compaction is tried.
    hub.BeginUndoGroup(nullptr);
    for (const auto& a : c.addresses) ASSERT_EQ(Add(s, {a}), zorbel::kOK);
    hub.EndUndoGroup(nullptr);
    const auto adds = upstream.Of(Op::kAdd);
    ASSERT_EQ(adds.size(), 1u) << c.name;
    // The type code tells the compact form from a plain list, and the next check makes sure that
    // no address was lost or added on the way.
    EXPECT_EQ(adds[0].typeCode != ListAddressSet::kTypeCode, c.compacted) << c.name;
    EXPECT_EQ(Sorted(adds[0].addresses), Sorted(c.addresses)) << c.name;
  }
}

TEST(BasicGatewayMeteredRoute, MeteredAddressesGoToTheUDPGatewayUnlessMeteredOverTCP) {
  // The table below is worth something only if Meter addresses carry the metered flag and Level
  // addresses do not, so that is settled first.
  ASSERT_TRUE(GetControlPointAddressInfo(Meter(0)).Flags.IsBitSet(CP_FLAG_MULTICAST_METERED));
  ASSERT_FALSE(GetControlPointAddressInfo(Level(0)).Flags.IsBitSet(CP_FLAG_MULTICAST_METERED));
  // The metered count follows the address and not the route: a Meter address counts as 1 even when
  // it goes over the upstream, and a Level address counts as 0.
  const struct {
    bool udpAttached, meterOverTCP;
    ControlPointAddress address;
    bool toUDP;
    int metered;
  } cases[] = {
      {true, false, Meter(0), true, 1},  {true, true, Meter(0), false, 1}, {false, false, Meter(0), false, 1},
      {true, false, Level(0), false, 0},
  };
  for (const auto& c : cases) {
    const std::string where = std::string(c.address.ToString().GetChars()) + (c.udpAttached ? " udp" : "") +
                              (c.meterOverTCP ? " over tcp" : "");
    // Both gateways are declared before the hub and are destroyed after it, so the hub has no dead
    // gateway to call while it is taken down.
    RecordingGateway upstream, udp;
    TestHub hub(&upstream);
    if (c.udpAttached) hub.SetUDPGateway(&udp);
    hub.SetMeterOverTCP(c.meterOverTCP);
    hub.NotifyUpstreamConnected();
    udp.calls.clear();  // the panic state, which the connection asks of an attached gateway
    RecordingSubscriber s;
    s.ChangeGateway(&hub, false);
    ASSERT_EQ(hub.AddMixerSubscription(SingleAddressSet(c.address), &s), zorbel::kOK);
    EXPECT_EQ(hub.GetMeteredAddressCount(), c.metered) << where;
    ASSERT_EQ(hub.RemoveMixerSubscription(SingleAddressSet(c.address), &s), zorbel::kOK);
    EXPECT_EQ(hub.GetMeteredAddressCount(), 0) << where;

    const auto viaUDP = udp.SubscriptionCalls();
    const auto viaUpstream = upstream.SubscriptionCalls();
    // Picks the road the case expects. The other one must stay empty, so an address sent both ways
    // fails as well.
    const auto& used = c.toUDP ? viaUDP : viaUpstream;
    EXPECT_TRUE((c.toUDP ? viaUpstream : viaUDP).empty()) << where;
    ASSERT_EQ(used.size(), 2u) << where;
    EXPECT_EQ(used[0].op, Op::kAdd) << where;
    EXPECT_EQ(used[1].op, Op::kRemove) << where;
    EXPECT_EQ(used[1].addresses, std::vector<ControlPointAddress>{c.address}) << where;
    if (c.toUDP) {
      // The UDP gateway is given the hub's metering face and not s, so metered values come back
      // through the hub.
      EXPECT_EQ(used[0].subscriber, hub.GetMeteringFace()) << where;
    }
  }
}

TEST_F(SubscriptionTest, DerivedRecordSubscribesItsInputsFirstAndIsNeverSentUpstream) {
  const ControlPointAddress derived(CPK_Input, CPK_Mute, 4);
  FactoryProbe::Get().derived.push_back({derived, {Level(0), Level(1)}});
  RecordingSubscriber s;
  Register(s);
  // One call by the subscriber makes two upstream calls: the inputs Level(0) and Level(1) go out
  // while the derived record is being set up, then Level(5) follows. The derived address appears
  // in neither.
  ASSERT_EQ(Add(s, {derived, Level(5)}), zorbel::kOK);

  auto calls = upstream.SubscriptionCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].addresses, (std::vector<ControlPointAddress>{Level(0), Level(1)}));
  EXPECT_EQ(calls[1].addresses, std::vector<ControlPointAddress>{Level(5)});

  upstream.calls.clear();
  ASSERT_EQ(Remove(s, {derived}), zorbel::kOK);  // its reset leaves the hub with its inputs
  calls = upstream.SubscriptionCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].op, Op::kRemove);
  EXPECT_EQ(calls[0].addresses, (std::vector<ControlPointAddress>{Level(0), Level(1)}));
  // Nobody but the derived record used this input, so its record has to disappear along with it.
  EXPECT_EQ(hub.GetCallbackRecord(Level(0)), nullptr);
}

TEST_F(SubscriptionTest, RemoveAllOfOneSubscriberKeepsItRegisteredAndOthersRecords) {
  RecordingSubscriber s, other;
  Register(s);
  Register(other);
  // Level(1) is named twice, which gives s two uses of it from a single call. Removing everything
  // has to drop both, not just one.
  ASSERT_EQ(Add(s, {Level(0), Level(1), Level(1)}), zorbel::kOK);
  ASSERT_EQ(Add(other, {Level(1)}), zorbel::kOK);
  upstream.calls.clear();

  EXPECT_EQ(hub.RemoveAllMixerSubscriptions(&s), zorbel::kOK);
  EXPECT_TRUE(hub.IsSubscriberRegistered(&s));
  EXPECT_EQ(hub.GetCallbackRecord(Level(0)), nullptr);
  EXPECT_EQ(UseCount(hub.GetCallbackRecord(Level(1)), &s), 0u);  // both uses went
  EXPECT_EQ(UseCount(hub.GetCallbackRecord(Level(1)), &other), 1u);
  const auto calls = upstream.SubscriptionCalls();
  ASSERT_EQ(calls.size(), 1u);
  // Only Level(0) leaves upstream, because the other subscriber still uses Level(1).
  EXPECT_EQ(calls[0].addresses, std::vector<ControlPointAddress>{Level(0)});
  EXPECT_EQ(Add(s, {Level(0)}), zorbel::kOK);  // and may subscribe again
}

TEST_F(SubscriptionTest, RemoveAllOfEveryoneDropsEverythingHereAndUpstream) {
  hub.SetUDPGateway(&udp);
  RecordingSubscriber s, t;
  Register(s);
  Register(t);
  ASSERT_EQ(Add(s, {Level(0), Meter(0)}), zorbel::kOK);
  ASSERT_EQ(Add(t, {Level(0)}), zorbel::kOK);
  upstream.calls.clear();
  udp.calls.clear();

  // Inside the group the addition of Level(9) is still waiting to be sent. Removing everything
  // must discard it too, or the end of the group would subscribe an address that has no record
  // here.
  hub.BeginUndoGroup(nullptr);
  ASSERT_EQ(Add(t, {Level(9)}), zorbel::kOK);  // netted, not yet sent
  EXPECT_EQ(hub.RemoveAllMixerSubscriptions(nullptr), zorbel::kOK);
  hub.EndUndoGroup(nullptr);

  EXPECT_EQ(hub.GetCallbackRecord(Level(0)), nullptr);
  EXPECT_EQ(hub.GetCallbackRecord(Meter(0)), nullptr);
  EXPECT_EQ(hub.GetMeteredAddressCount(), 0);
  EXPECT_TRUE(hub.IsSubscriberRegistered(&s));
  // Upstream gets a single call that drops everything, not a removal for each address.
  ASSERT_EQ(upstream.Of(Op::kRemoveAll).size(), 1u);
  EXPECT_EQ(upstream.Of(Op::kRemoveAll)[0].subscriber, nullptr);
  EXPECT_TRUE(upstream.SubscriptionCalls().empty());  // Level 9 is nobody's any more
  ASSERT_EQ(udp.Of(Op::kRemoveAll).size(), 1u);
  // The metered subscriptions were made in the name of the metering face, so they are dropped
  // under that name, while the upstream call names nobody.
  EXPECT_EQ(udp.Of(Op::kRemoveAll)[0].subscriber, hub.GetMeteringFace());
}

TEST_F(SubscriptionTest, NothingLeavesWhileDisconnectedAndTheConnectionSubscribesEverythingHeld) {
  hub.NotifyUpstreamDisconnected();
  upstream.calls.clear();
  RecordingSubscriber a, b, c;
  for (RecordingSubscriber* s : {&a, &b, &c}) {
    Register(*s);
    ASSERT_EQ(Add(*s, {Level(0)}), zorbel::kOK);
  }
  ASSERT_EQ(Add(a, {Level(1)}), zorbel::kOK);
  // Added and removed again while offline, so Level(2) must be missing from what the connection
  // subscribes.
  ASSERT_EQ(Add(a, {Level(2)}), zorbel::kOK);
  ASSERT_EQ(Remove(a, {Level(2)}), zorbel::kOK);
  EXPECT_TRUE(upstream.SubscriptionCalls().empty());

  // Starts at -1, so a connection that subscribes nothing cannot be mistaken for one that
  // subscribes before telling anybody. The expected 3 is one notice for each of the three
  // subscribers.
  int toldBeforeSubscribing = -1;
  upstream.onCall = [&](const Call& call) {
    if (call.op == Op::kAdd) toldBeforeSubscribing = a.connectionChanges + b.connectionChanges + c.connectionChanges;
  };
  hub.NotifyUpstreamConnected();
  hub.NotifyUpstreamConnected();  // already connected: nothing
  const auto calls = upstream.SubscriptionCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].addresses, (std::vector<ControlPointAddress>{Level(0), Level(1)}));
  EXPECT_EQ(toldBeforeSubscribing, 3);
  // The handler captures locals of this test, while the upstream belongs to the fixture and
  // outlives them. It must not stay installed.
  upstream.onCall = nullptr;

  // Going down: every subscriber of a held address hears the unset value, then the state.
  Hold(Level(0), 3.0f);
  // Drops what was logged earlier, including the held value, so that the logs compared below
  // contain just the two lines caused by the disconnection.
  for (RecordingSubscriber* s : {&a, &b, &c}) s->log.clear();
  hub.NotifyUpstreamDisconnected();
  EXPECT_EQ(b.log, (std::vector<std::string>{ValueLine(Level(0)), "disconnected"}));
  EXPECT_EQ(c.log, (std::vector<std::string>{ValueLine(Level(0)), "disconnected"}));
  EXPECT_EQ(b.updates.back().value.GetType(), CPV_TYPE_UNSET);
  EXPECT_EQ(upstream.Of(Op::kRemoveAll).size(), 1u);

  // Reconnecting subscribes the address once, not once per subscriber.
  upstream.calls.clear();
  hub.NotifyUpstreamConnected();
  ASSERT_EQ(upstream.Of(Op::kAdd).size(), 1u);
  EXPECT_EQ(upstream.Of(Op::kAdd)[0].addresses, (std::vector<ControlPointAddress>{Level(0), Level(1)}));
}

TEST(BasicGatewayConnection, StartsDisconnectedAndFollowsItsUpstreamFromTheFirstNotice) {
  RecordingGateway upstream;  // connected from the start
  // The hub does not ask its upstream for the state while it is being built, so it reports
  // disconnected even over a connected gateway.
  TestHub hub(&upstream);
  RecordingSubscriber s;
  s.ChangeGateway(&hub, false);
  EXPECT_FALSE(hub.IsConnected());
  EXPECT_EQ(s.connectionChanges, 0);  // construction announces nothing

  // Setting the same gateway again is enough to make the hub take over its state. The false tells
  // the reference not to own the gateway, which lives on the stack.
  hub.SetUpstreamGateway(ControlPointValueUpdateGatewayRef(&upstream, false));
  EXPECT_TRUE(hub.IsConnected());
  EXPECT_EQ(s.log, std::vector<std::string>{"connected"});

  // Declared after the hub and therefore destroyed before it, which is why the test has to put the
  // first gateway back at the end.
  RecordingGateway down;
  down.connected = false;
  hub.SetUpstreamGateway(ControlPointValueUpdateGatewayRef(&down, false));
  EXPECT_FALSE(hub.IsConnected());
  // Two changes in all: connected with the first gateway, then disconnected with this one.
  EXPECT_EQ(s.connectionChanges, 2);
  hub.SetUpstreamGateway(ControlPointValueUpdateGatewayRef(&upstream, false));  // before `down` goes
}

TEST_F(SubscriptionTest, BatchEndingsFollowTheValuesOnlyForSubscribersWhoAskedForThem) {
  RecordingSubscriber holder, asking, silent;
  Register(holder);
  Register(asking, true);
  Register(silent, false);
  ASSERT_EQ(Add(holder, {Level(0), Level(1)}), zorbel::kOK);
  Hold(Level(0), 1.0f);
  Hold(Level(1), 2.0f);

  ASSERT_EQ(Add(asking, {Level(0), Level(1)}), zorbel::kOK);
  ASSERT_EQ(Add(silent, {Level(0), Level(1)}), zorbel::kOK);
  // One ending closes the whole call, after both values, and not one after each value.
  EXPECT_EQ(asking.log, (std::vector<std::string>{ValueLine(Level(0)), ValueLine(Level(1)), "batch end"}));
  EXPECT_EQ(silent.batchEndings, 0);
  EXPECT_EQ(silent.updates.size(), 2u);
}

TEST_F(SubscriptionTest, SubscribersMayUnsubscribeOrLeaveFromInsideANotice) {
  RecordingSubscriber holder, leaving, removing;
  Register(holder);
  ASSERT_EQ(Add(holder, {Level(0), Level(1), Level(2)}), zorbel::kOK);
  // With values held, a new subscriber is told from inside its own Add call, and that is the
  // moment the next part needs.
  for (zorbel::uint16 i = 0; i < 3; i++) Hold(Level(i), float(i));

  // Unregisters on its first value: the rest of its subscription walk stops, and no record may
  // keep a pointer to it.
  Register(leaving);
  leaving.onUpdate = [&](const ControlPointAddress&, const ControlPointValue&) { leaving.ChangeGateway(nullptr, false); };
  // The call still reports kOK although the subscriber left halfway through it.
  EXPECT_EQ(Add(leaving, {Level(0), Level(1), Level(2)}), zorbel::kOK);
  EXPECT_EQ(leaving.updates.size(), 1u);
  // Level(0), whose notice triggered the departure, must be clean as well as the two addresses the
  // walk did not get to. A use left behind would be a dangling pointer once the subscriber is
  // destroyed.
  for (zorbel::uint16 i = 0; i < 3; i++) EXPECT_EQ(UseCount(hub.GetCallbackRecord(Level(i)), &leaving), 0u) << i;

  // Drops another of its addresses when told of the first (here while the connection goes down).
  Register(removing);
  ASSERT_EQ(Add(removing, {Level(0), Level(1)}), zorbel::kOK);
  removing.onUpdate = [&](const ControlPointAddress& a, const ControlPointValue&) {
    // The removal changes the subscriptions while the hub is still walking through its records to
    // announce the unset values, so that walk has to bear changes made under it.
    if (a == Level(0)) (void)Remove(removing, {Level(1)});
  };
  hub.NotifyUpstreamDisconnected();
  EXPECT_EQ(UseCount(hub.GetCallbackRecord(Level(1)), &removing), 0u);
  EXPECT_EQ(UseCount(hub.GetCallbackRecord(Level(1)), &holder), 1u);
  removing.onUpdate = nullptr;
}

TEST(BasicGatewaySteadyState, SubscribingAndUnsubscribingAHeldAddressAllocatesNothing) {
  // This upstream and the counting subscribers stand in for the recording ones, whose growing
  // lists would allocate by themselves and spoil the count.
  QuietUpstream upstream;
  TestHub hub(&upstream);
  hub.NotifyUpstreamConnected();
  CountingSubscriber holder, s;
  holder.ChangeGateway(&hub, false);
  // Asks for batch endings, so that the measured rounds include that notice too.
  s.ChangeGateway(&hub, true);
  const SingleAddressSet level(Level(0));
  // The holder keeps the record in place throughout. Without it each round would make and release
  // a record and send both changes upstream.
  ASSERT_EQ(hub.AddMixerSubscription(level, &holder), zorbel::kOK);
  // A stored value makes each later subscription deliver a notice, so that delivery is measured as
  // well.
  hub.GetCallbackRecord(Level(0))->StoreValue(ControlPointValue(1.0f));
  ASSERT_EQ(hub.AddMixerSubscription(level, &s), zorbel::kOK);  // the tables get their room
  ASSERT_EQ(hub.RemoveMixerSubscription(level, &s), zorbel::kOK);

  // Counting starts after one full round has been run, since the first use may still grow the
  // tables.
  testsupport::AllocationCounter counter;
  for (int i = 0; i < 100; i++) {
    ASSERT_EQ(hub.AddMixerSubscription(level, &s), zorbel::kOK);
    ASSERT_EQ(hub.RemoveMixerSubscription(level, &s), zorbel::kOK);
  }
  EXPECT_EQ(counter.Allocations(), 0u);
  // One notice from the round before the counter started and 100 from the loop. It proves that the
  // rounds did deliver values and were not empty work.
  EXPECT_EQ(s.updates, 101);
}

}  // namespace
