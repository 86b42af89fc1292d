// The hub's one-shot requests: the upstream key that names the subscriber, the split between the
// UDP gateway and upstream, cancels, failures that leave nothing pending, the replies that end a
// key (and the ones that are dropped), the order of a reply behind pending notifications, and a
// subscriber that asks again from inside its reply.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "GatewayTestSupport.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "support/LogLineCatcher.h"
#include "util/CoreUtilityFunctions.h"

using namespace orvacommon;
using namespace gwtest;

namespace {

/** The 16 letters of a pointer written out independently of the library: least significant byte
 *  first, each byte as 'A' + low nibble, then 'A' + high nibble. */
std::string LettersOf(const void* p) {
  std::uint64_t v = std::uint64_t(reinterpret_cast<std::uintptr_t>(p));
  std::string out;
  // Eight rounds run whatever the value, so zero high bytes still come out as "AA" and the result
  // is sixteen letters long. KeyOf and the shortened keys further down count on that length.
  for (int i = 0; i < 8; i++, v >>= 8) {
    out += char('A' + (v & 0xF));
    out += char('A' + ((v >> 4) & 0xF));
  }
  return out;
}

ConstControlPointAddressSetRef Addresses(const std::vector<ControlPointAddress>& a) {
  // Nothing here deletes the new set, so the returned reference has to be what releases it.
  ListAddressSet* set = new ListAddressSet(List(a));
  return ConstControlPointAddressSetRef(set);
}

class RequestTest : public HubTest {
 protected:
  // The tests start with s already registered, because the hub answers a request from an
  // unregistered subscriber with kError. The base SetUp has to come first, since Register works on
  // the hub it prepares.
  void SetUp() override {
    HubTest::SetUp();
    Register(s);
  }
  status_t Request(RecordingSubscriber& who, const char* key, const std::vector<ControlPointAddress>& a) {
    // Two tests look for this same 0x40 in the recorded calls to see that flags travel unchanged,
    // so a change here must be made there too.
    uint32 flags = 0x40;
    return hub.RequestControlPointValues(key, Addresses(a), flags, &who);
  }
  // Plays the server's part. It takes the full upstream key, letters included, not the
  // subscriber's own key. The value 1.0 is arbitrary, because the tests look at which key was
  // answered and not at the values.
  void Reply(const std::string& upstreamKey, const std::vector<ControlPointAddress>& a = {Level(1)}) {
    hub.DeliverRequestedControlPointValues(upstreamKey.c_str(), Addresses(a),
                                           ConstControlPointValueSetRef(new SingleValueSet(ControlPointValue(1.0f))));
  }
  // For the own key "mine" this gives sixteen letters, a colon and four more characters, 21 in
  // all.
  std::string KeyOf(const RecordingSubscriber& who, const char* own) { return LettersOf(&who) + ":" + own; }

  // A member of the derived fixture is destroyed before the members of HubTest, so s can still
  // unregister from a living hub.
  RecordingSubscriber s;
};

TEST(RequestKeyLetters, APointerRoundTripsThroughItsSixteenLetters) {
  EXPECT_EQ(std::string(UInt64ToLetterString(0xE6).GetChars()), "GOAAAAAAAAAAAAAA");  // 0xE6: G, then O
  const int objects[3] = {};
  // The two array elements give real addresses that differ in their low bits. The third pointer is
  // never dereferenced: its sixteen nibbles are all different and spell ABCDEFGHIJKLMNOP, so a
  // swapped nibble or byte order would show.
  for (const void* p : {static_cast<const void*>(&objects[0]), static_cast<const void*>(&objects[2]),
                        reinterpret_cast<const void*>(std::uintptr_t(0xFEDCBA9876543210ull))}) {
    const zorbel::String letters = UInt64ToLetterString(zorbel::uint64(reinterpret_cast<std::uintptr_t>(p)));
    EXPECT_EQ(std::string(letters.GetChars()), LettersOf(p));
    // Decoding has to stop after the sixteenth letter, because a full upstream key goes on with a
    // colon and the subscriber's own key.
    EXPECT_EQ(LetterStringToUInt64(letters + ":key"), zorbel::uint64(reinterpret_cast<std::uintptr_t>(p)));
  }
}

TEST_F(RequestTest, APlainRequestGoesUpstreamUnderTheSubscribersLettersAndItsReplyEndsTheKey) {
  ASSERT_EQ(Request(s, "mine", {Level(1), Level(2)}), zorbel::kOK);
  const auto requests = upstream.Of(Op::kRequest);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].key, KeyOf(s, "mine"));
  EXPECT_EQ(requests[0].addresses, (std::vector<ControlPointAddress>{Level(1), Level(2)}));
  EXPECT_EQ(requests[0].flags, 0x40u);
  EXPECT_TRUE(hub.IsRequestPending(&s, "mine"));

  Reply(KeyOf(s, "mine"));
  Reply(KeyOf(s, "mine"));  // no longer pending: dropped
  // One entry for two replies shows the second was dropped. The subscriber sees its own key
  // "mine", with the letters and colon taken off again.
  EXPECT_EQ(s.log, std::vector<std::string>{"reply mine"});
  EXPECT_FALSE(hub.IsRequestPending(&s, "mine"));
}

TEST_F(RequestTest, MeteredAddressesAreAskedOfTheUDPGatewayOnlyOnTheMulticastRoute) {
  // The upstream and udp columns say how the asked addresses are divided, in the order asked. An
  // empty column means that gateway gets no request at all, not a request with an empty set.
  const struct {
    bool udpAttached, meterOverTCP;
    std::vector<ControlPointAddress> asked, upstream, udp;
  } cases[] = {
      {true, false, {Meter(1), Meter(2)}, {}, {Meter(1), Meter(2)}},
      {true, true, {Meter(1), Meter(2)}, {Meter(1), Meter(2)}, {}},
      {false, false, {Meter(1), Level(1)}, {Meter(1), Level(1)}, {}},
      {true, false, {Meter(1), Level(1), Meter(2)}, {Level(1)}, {Meter(1), Meter(2)}},
      {true, false, {Level(1)}, {Level(1)}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "udp " << c.udpAttached << " tcp " << c.meterOverTCP << " n "
                                      << c.asked.size());
    hub.SetUDPGateway(c.udpAttached ? &udp : nullptr);
    hub.SetMeterOverTCP(c.meterOverTCP);
    // Clearing after the two setters removes the previous case's calls and anything the setters
    // caused, so what is recorded next belongs to this request.
    upstream.calls.clear();
    udp.calls.clear();
    ASSERT_EQ(Request(s, "k", c.asked), zorbel::kOK);
    const auto up = upstream.Of(Op::kRequest);
    const auto viaUDP = udp.Of(Op::kRequest);
    ASSERT_EQ(up.size(), c.upstream.empty() ? 0u : 1u);
    ASSERT_EQ(viaUDP.size(), c.udp.empty() ? 0u : 1u);
    if (!up.empty()) {
      EXPECT_EQ(up[0].addresses, c.upstream);
      EXPECT_EQ(up[0].key, KeyOf(s, "k"));
    }
    if (!viaUDP.empty()) {
      EXPECT_EQ(viaUDP[0].addresses, c.udp);
      EXPECT_EQ(viaUDP[0].key, KeyOf(s, "k"));  // the same key on both roads
      // A one-shot request carries the requester itself to the UDP gateway, unlike a metered
      // subscription, which carries the hub's metering face.
      EXPECT_EQ(viaUDP[0].subscriber, &s);
      EXPECT_EQ(viaUDP[0].flags, 0x40u);
    }
    // Ends the key before the next case reuses "k". Left pending, it would turn the next request
    // into a repeated one, which also cancels at the UDP gateway.
    ASSERT_EQ(hub.CancelControlPointValuesRequest("k", &s), zorbel::kOK);
  }
}

TEST_F(RequestTest, OfASplitRequestTheFirstReplyIsDeliveredAndTheSecondDropped) {
  hub.SetUDPGateway(&udp);
  // Both gateways write into one list, because their separate call lists could not show which was
  // asked first.
  std::vector<std::string> asked;
  upstream.onCall = [&](const Call& c) {
    if (c.op == Op::kRequest) asked.push_back("upstream " + c.key);
  };
  udp.onCall = [&](const Call& c) {
    if (c.op == Op::kRequest) asked.push_back("udp " + c.key);
  };
  ASSERT_EQ(Request(s, "both", {Level(1), Meter(1)}), zorbel::kOK);
  EXPECT_EQ(asked, (std::vector<std::string>{"upstream " + KeyOf(s, "both"), "udp " + KeyOf(s, "both")}));
  // This answers just the metered half, yet it ends the whole key. The reply for Level(1) then
  // finds nothing pending, although that address was asked for too.
  Reply(KeyOf(s, "both"), {Meter(1)});
  Reply(KeyOf(s, "both"), {Level(1)});
  EXPECT_EQ(s.log, std::vector<std::string>{"reply both"});
}

TEST_F(RequestTest, ACancelledKeyIsForgottenOnBothRoadsAndItsReplyDropped) {
  hub.SetUDPGateway(&udp);
  ASSERT_EQ(Request(s, "c", {Level(1), Meter(1)}), zorbel::kOK);
  ASSERT_EQ(hub.CancelControlPointValuesRequest("c", &s), zorbel::kOK);
  for (const RecordingGateway* g : {&upstream, &udp}) {
    const auto cancels = g->Of(Op::kCancel);
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].key, KeyOf(s, "c"));
    EXPECT_EQ(cancels[0].subscriber, &s);
  }
  // The first cancel removed the key, so a second one gets the same answer as a key that was never
  // asked.
  EXPECT_EQ(hub.CancelControlPointValuesRequest("c", &s), zorbel::kDataNotFound);
  EXPECT_EQ(hub.CancelControlPointValuesRequest("never", &s), zorbel::kDataNotFound);
  Reply(KeyOf(s, "c"));
  EXPECT_TRUE(s.log.empty());
}

// The UDP gateway collects for a request and answers it later through the requester's hub: what
// it holds must never outlive the key, nor the hub.
TEST(BasicGatewayUDPRequests, WhatCollectsAtTheUDPGatewayIsCancelledWheneverTheHubLetsGoOfTheKey) {
  const struct {
    const char* name;
    // The hub is passed as a reference to its owning pointer so that the last case can destroy it.
    // Each action must cause exactly one cancel at the UDP gateway, and stillPending says whether
    // the hub should still know the key afterwards.
    std::function<void(std::unique_ptr<TestHub>&, RecordingSubscriber&, const std::string& upstreamKey)> letGo;
    bool stillPending;
  } cases[] = {
      {"the server answered first",
       [](std::unique_ptr<TestHub>& hub, RecordingSubscriber&, const std::string& key) {
         // The value set is a null reference and the address is not the metered one. The key ends
         // all the same, and with it the UDP part.
         hub->DeliverRequestedControlPointValues(key.c_str(), Addresses({Level(1)}), ConstControlPointValueSetRef());
       },
       false},
      {"asked again", [](std::unique_ptr<TestHub>& hub, RecordingSubscriber& s, const std::string&) {
         // Asking again under the same key replaces the old UDP part. That one is cancelled, while
         // the new request keeps the key pending.
         uint32 flags = 0;
         EXPECT_EQ(hub->RequestControlPointValues("k", Addresses({Meter(1)}), flags, &s), zorbel::kOK);
       },
       true},
      {"the connection went down",
       [](std::unique_ptr<TestHub>& hub, RecordingSubscriber&, const std::string&) { hub->NotifyUpstreamDisconnected(); },
       false},
      {"the subscriber left",
       [](std::unique_ptr<TestHub>&, RecordingSubscriber& s, const std::string&) { s.ChangeGateway(nullptr, false); },
       false},
      {"the hub let go of the gateway",
       [](std::unique_ptr<TestHub>& hub, RecordingSubscriber&, const std::string&) { hub->SetUDPGateway(nullptr); },
       true},
      {"the hub went",
       [](std::unique_ptr<TestHub>& hub, RecordingSubscriber& s, const std::string&) {
         // s drops its gateway pointer before the hub is destroyed, so that its own destructor has
         // no dead hub to turn to.
         s.SetRegisteredGateway(nullptr);
         hub.reset();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The gateways are declared before the hub and so outlive it, because a hub that goes away
    // still sends its cancel to the UDP gateway.
    RecordingGateway upstream, udp;
    auto hub = std::make_unique<TestHub>(&upstream);
    hub->NotifyUpstreamConnected();
    hub->SetUDPGateway(&udp);
    RecordingSubscriber s;
    s.ChangeGateway(hub.get(), false);
    uint32 flags = 0;
    ASSERT_EQ(hub->RequestControlPointValues("k", Addresses({Level(1), Meter(1)}), flags, &s), zorbel::kOK);
    // No cancel so far, so the one counted below comes from letGo.
    ASSERT_TRUE(udp.Of(Op::kCancel).empty());
    const std::string upstreamKey = LettersOf(&s) + ":k";

    c.letGo(hub, s, upstreamKey);
    const auto cancels = udp.Of(Op::kCancel);
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].key, upstreamKey);
    EXPECT_EQ(cancels[0].subscriber, &s);
    // The hub pointer is null after the case that destroys it. In the others s leaves only after
    // the checks, since leaving ends a pending key as well.
    if (hub) {
      EXPECT_EQ(hub->IsRequestPending(&s, "k"), c.stillPending);
      s.ChangeGateway(nullptr, false);
    }
  }
}

TEST_F(RequestTest, ARefusedRequestLeavesNothingPending) {
  RecordingSubscriber unregistered;
  uint32 flags = 0;
  EXPECT_EQ(hub.RequestControlPointValues("k", ConstControlPointAddressSetRef(), flags, &s), zorbel::kError);
  EXPECT_EQ(Request(unregistered, "k", {Level(1)}), zorbel::kError);
  EXPECT_TRUE(upstream.Of(Op::kRequest).empty());

  // A gateway's own failure status is handed back to the caller unchanged, and the key entered for
  // the request is withdrawn again.
  upstream.answer = zorbel::kIOError;
  EXPECT_EQ(Request(s, "up", {Level(1)}), zorbel::kIOError);
  EXPECT_FALSE(hub.IsRequestPending(&s, "up"));
  upstream.answer = zorbel::kOK;

  // The UDP part fails after the upstream part went: the server's answer will find nothing.
  hub.SetUDPGateway(&udp);
  udp.answer = zorbel::kBadArgument;
  // The caller gets the UDP gateway's status although the upstream accepted its part, which goes
  // out first.
  EXPECT_EQ(Request(s, "split", {Level(1), Meter(1)}), zorbel::kBadArgument);
  EXPECT_FALSE(hub.IsRequestPending(&s, "split"));
  Reply(KeyOf(s, "split"));
  EXPECT_TRUE(s.log.empty());
  hub.SetUDPGateway(nullptr);

  hub.NotifyUpstreamDisconnected();
  upstream.calls.clear();
  // A request made while disconnected fails at once. It is not kept for the next connection.
  EXPECT_EQ(Request(s, "offline", {Level(1)}), zorbel::kError);
  EXPECT_FALSE(hub.IsRequestPending(&s, "offline"));
  EXPECT_TRUE(upstream.Of(Op::kRequest).empty());
}

TEST_F(RequestTest, RepliesThatNameNoPendingRequestOfARegisteredSubscriberAreDroppedSilently) {
  RecordingSubscriber unregistered;
  ASSERT_EQ(Request(s, "mine", {Level(1)}), zorbel::kOK);
  // Throws away the lines logged so far, so that the check after the loop sees only what the
  // dropped replies write.
  testsupport::LogLineCatcher::Get().Take();
  const std::string letters = LettersOf(&s);
  // The fourth entry has the letter m where the colon belongs. The fifth is well formed and names
  // a living object, so only the hub's own list of subscribers can reject it.
  const std::string dropped[] = {
      "",                                  // empty
      "ABC:mine",                          // shorter than the sixteen letters
      letters.substr(0, 15) + ":mine",     // one letter short
      letters + "mine",                    // no separator
      LettersOf(&unregistered) + ":mine",  // a subscriber that is not registered
      letters + ":other",                  // registered, but that key is not pending
  };
  for (const std::string& key : dropped) {
    SCOPED_TRACE(key);
    Reply(key);
    EXPECT_TRUE(s.log.empty());
    // A bad reply must not end the real key either, which the good reply after the loop confirms.
    EXPECT_TRUE(hub.IsRequestPending(&s, "mine"));
  }
  EXPECT_TRUE(testsupport::LogLineCatcher::Get().Take().empty());
  Reply(letters + ":mine");
  EXPECT_EQ(s.log, std::vector<std::string>{"reply mine"});
}

TEST_F(RequestTest, AKeyAskedAgainStaysPendingOnceAndMayBeAskedAgainFromInsideItsReply) {
  ASSERT_EQ(Request(s, "again", {Level(1)}), zorbel::kOK);
  ASSERT_EQ(Request(s, "again", {Level(1)}), zorbel::kOK);
  int replies = 0;
  // The hub must end the key before it calls the subscriber. If it did so afterwards, it would
  // wipe out the request made in here. The counter lets only the first reply ask again, so the
  // second one leaves the key ended.
  s.onReply = [&](const zorbel::String& key) {
    if (++replies == 1) {
      EXPECT_EQ(Request(s, key.GetChars(), {Level(1)}), zorbel::kOK);
    }
  };
  Reply(KeyOf(s, "again"));
  EXPECT_TRUE(hub.IsRequestPending(&s, "again"));  // asked anew from inside
  Reply(KeyOf(s, "again"));
  EXPECT_EQ(replies, 2);
  EXPECT_FALSE(hub.IsRequestPending(&s, "again"));
}

TEST_F(RequestTest, PendingNotificationsReachTheSubscriberBeforeTheReply) {
  // The subscription and the request use different addresses, so the value line in the log can
  // come only from the subscription.
  ASSERT_EQ(Add(s, {Level(1)}), zorbel::kOK);
  ASSERT_EQ(Request(s, "r", {Level(2)}), zorbel::kOK);
  hub.BeginUpdateBatch();
  hub.BeginUndoGroup(nullptr);  // the value waits for the end of this group...
  hub.DeliverControlPointValues(Addresses({Level(1)}),
                                ConstControlPointValueSetRef(new SingleValueSet(ControlPointValue(0.5f))));
  EXPECT_TRUE(s.log.empty());
  Reply(KeyOf(s, "r"), {Level(2)});  // ...or for a reply, which delivers it first
  hub.EndUndoGroup(nullptr);
  hub.EndUpdateBatch();
  EXPECT_EQ(s.log, (std::vector<std::string>{ValueLine(Level(1)), "reply r"}));
}

TEST_F(RequestTest, ASubscriberThatLeftWhileItsRequestWasPendingHearsNothingAndNothingIsCancelled) {
  auto leaving = std::make_unique<RecordingSubscriber>();
  Register(*leaving);
  ASSERT_EQ(Request(*leaving, "gone", {Level(1)}), zorbel::kOK);
  // The key is built from the object's address, so it has to be taken while the subscriber still
  // exists.
  const std::string key = KeyOf(*leaving, "gone");
  leaving.reset();  // unregisters
  // Upstream hears nothing when a subscriber leaves, whereas the UDP gateway is sent a cancel in
  // that case.
  EXPECT_TRUE(upstream.Of(Op::kCancel).empty());
  Reply(key);  // names freed memory: never touched (AddressSanitizer would say)
}

TEST_F(RequestTest, TheTimeBaseKeyRecordsOnlyASampleOfTheTimeBaseAndAnEmptyKeyIsDropped) {
  const ControlPointAddress timeBase(CPK_System, CPK_TimeBase);
  // The order matters. The first case sees a hub that has no sample yet, the second stores a
  // number too large for 32 bits, and the third must replace that number with INT64_MAX instead of
  // leaving it in place.
  const struct {
    ControlPointAddress address;
    ControlPointValue value;
    zorbel::int64 sample;
  } cases[] = {
      {Level(1), ControlPointValue(zorbel::int64(7)), INT64_MAX},  // another address: nothing
      {timeBase, ControlPointValue(zorbel::int64(5000000000)), 5000000000},
      {timeBase, ControlPointValue(1.5f), INT64_MAX},  // no int64 in it: the largest one
  };
  for (const auto& c : cases) {
    hub.DeliverRequestedControlPointValues("___fake_time___", Addresses({c.address}),
                                           ConstControlPointValueSetRef(new SingleValueSet(c.value)));
    EXPECT_EQ(hub.GetLastTimeBaseSampleNanos(), c.sample);
  }
  hub.DeliverRequestedControlPointValues("", Addresses({timeBase}), ConstControlPointValueSetRef());
  EXPECT_TRUE(s.log.empty());
}

}  // namespace
