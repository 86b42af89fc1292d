// The network end of the value stack: the Messages each operation sends (what code, fields in
// order, their types), the coalescing of writes and when they leave, subscriptions in chunks and
// the silent removals after a connection change, the replies handed down, and the undo title that
// goes with the key texts.
#include <gtest/gtest.h>

#include <functional>

#include "controlpoints/gateways/NetworkControlPointValueUpdateGateway.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "orvacommon/gateways/FakeTransmitter.h"
#include "orvacommon/gateways/GatewayTestSupport.h"
#include "support/CountingAllocator.h"

namespace gwtest {
namespace {

using orvacommon::ConstControlPointAddressSetRef;
using orvacommon::NetworkControlPointValueUpdateGateway;

// Sends the write at once in its own message, past the writes still held, which stay pending.
constexpr uint32 kStraight = orvacommon::CPV_WRITE_FLAG_STRAIGHT_UPSTREAM;
// Sends the held writes first in a message of their own and then this write, so the receiver sees
// them in call order.
constexpr uint32 kAfterPending = orvacommon::CPV_WRITE_FLAG_AFTER_PENDING_WRITES;

/** The addresses of the set archived in item index of field "a" of a sent Message. */
std::vector<ControlPointAddress> SentAddresses(const zorbel::MessageRef& m, uint32 index = 0) {
  // The reference is null when the field is missing or does not read as a set. Both cases come
  // back as an empty vector, the same as a set with no addresses.
  const orvacommon::ControlPointAddressSetRef set = orvacommon::GetAddressSetFromMessage(*m(), index);
  return set() ? Walk(*set()) : std::vector<ControlPointAddress>();
}

// Takes the number of values the test expects as the limit of the walk, since a value set is read
// alongside addresses rather than by a count of its own.
std::vector<ControlPointValue> SentValues(const zorbel::MessageRef& m, size_t max) {
  const orvacommon::ControlPointValueSetRef set = orvacommon::GetValueSetFromMessage(*m());
  return set() ? WalkValues(*set(), max) : std::vector<ControlPointValue>();
}

zorbel::int32 SentFlags(const zorbel::MessageRef& m) {
  // FindInt32's result is ignored on purpose: without the field this stays 0. A 0 therefore does
  // not show whether the field was sent; FieldLayout does.
  zorbel::int32 flags = 0;
  (void)m()->FindInt32("flags", flags);
  return flags;
}

// Puts the gateway under test between two fakes. Operations called on net end as Messages in tx,
// and Messages given to Receive end as calls recorded in downstream. There is no upstream gateway,
// so nothing but the transmitter can take what goes up.
class NetworkGatewayTest : public ::testing::Test {
 protected:
  // The 200 is the largest number of addresses one subscription message may carry; the chunk test
  // depends on it.
  NetworkGatewayTest() : net(&tx, orvacommon::ControlPointValueUpdateGatewayRef(), 0, 200) {
    // The reference does not count (false), because downstream is a member of the fixture and must
    // not be deleted through a reference.
    net.SetDownstreamGateway(orvacommon::ControlPointValueUpdateGatewayRef(&downstream, false));
  }
  // Writes with no subscriber. Taking flags by value gives the call a variable of its own, so
  // tests can pass constants. With flags 0 the write is held until GenerateData or until an
  // operation that flushes.
  status_t Write(const std::vector<ControlPointAddress>& a, const std::vector<ControlPointValue>& v, uint32 flags = 0) {
    return net.SetControlPointValues(List(a), Values(v), nullptr, flags);
  }
  status_t Receive(const zorbel::MessageRef& m) { return net.MessageReceived(m); }

  // Declared before net, which keeps a pointer to it. Members are destroyed in reverse order, so
  // net goes first, while both fakes still exist.
  FakeTransmitter tx;
  RecordingGateway downstream;
  NetworkControlPointValueUpdateGateway net;
};

// ---- Every operation's request, with a key text so that "uk" shows where it goes.

TEST_F(NetworkGatewayTest, EachOperationSendsItsRequestWithItsFieldsInOrder) {
  const orvacommon::ListAddressSet two = List({Level(1), Level(2)});
  const orvacommon::ListValueSet values = Values({ControlPointValue(0.5f), ControlPointValue(0.25f)});
  // Non-counting, as the set lives on the stack. It has to outlive all the cases, whose lambdas
  // capture it by reference.
  const ConstControlPointAddressSetRef twoRef(&two, false);
  // One operation and the single Message it must produce. The layout lists the fields in order as
  // name:TYPE, with *2 where a field holds two items, so a swapped, missing or extra field fails
  // the comparison.
  struct Case {
    const char* name;
    bool afterSubscription;  // a subscription was sent first, so that removals are not silent
    // Takes the gateway as an argument because the loop builds a new one for each case.
    std::function<status_t(NetworkControlPointValueUpdateGateway&)> op;
    const char* code;
    const char* layout;
  };
  // The key text is set for every row, yet the request, cancel and event rows show no "uk": only
  // the subscription, write, adjust and address-set pair messages carry it.
  const Case cases[] = {
      {"subscribe", false, [&](auto& g) { return g.AddMixerSubscription(two, nullptr); }, "qnt1", "a:MSGG uk:CSTR"},
      {"unsubscribe", true, [&](auto& g) { return g.RemoveMixerSubscription(two, nullptr); }, "qnt2",
       "a:MSGG uk:CSTR"},
      {"unsubscribe all", true, [&](auto& g) { return g.RemoveAllMixerSubscriptions(nullptr); }, "qnt3", "uk:CSTR"},
      {"straight write", false,
       [&](auto& g) {
         // The extra 0x4 rides along with the straight bit. The flush row below writes with flags
         // 0 and its layout has no flags field, so the field appears only when there is something
         // to tell.
         uint32 flags = kStraight | 0x4;
         return g.SetControlPointValues(two, values, nullptr, flags);
       },
       "qnt4", "a:MSGG v:MSGG flags:LONG uk:CSTR"},
      {"flush", false,
       [&](auto& g) {
         uint32 flags = 0;
         // This write is only held; the Message leaves in GenerateData. The write's own status is
         // kept so that a refused write still fails the case.
         const status_t s = g.SetControlPointValues(two, values, nullptr, flags);
         g.GenerateData();
         return s;
       },
       "qnt4", "a:MSGG v:MSGG uk:CSTR"},
      {"adjust with limits", false,
       [&](auto& g) { return g.AdjustControlPointValues(two, values, &values, &values, nullptr); }, "qntD",
       "a:MSGG v:MSGG minv:MSGG maxv:MSGG uk:CSTR"},
      {"adjust without limits", false, [&](auto& g) { return g.AdjustControlPointValues(two, values, nullptr, nullptr, nullptr); },
       "qntD", "a:MSGG v:MSGG uk:CSTR"},
      {"request with flags", false,
       [&](auto& g) {
         // Nonzero flags add a LONG between the addresses and the key; the next row sends the same
         // request with 0 and the field is gone.
         uint32 flags = 3;
         return g.RequestControlPointValues("KEY", twoRef, flags, nullptr);
       },
       "qnt7", "a:MSGG flags:LONG k:CSTR"},
      {"request", false,
       [&](auto& g) {
         uint32 flags = 0;
         return g.RequestControlPointValues("KEY", twoRef, flags, nullptr);
       },
       "qnt7", "a:MSGG k:CSTR"},
      {"cancel", false, [&](auto& g) { return g.CancelControlPointValuesRequest("KEY", nullptr); }, "qnt;", "k:CSTR"},
      {"address-set pair", false, [&](auto& g) { return g.SendAddressSetPair(twoRef, twoRef); }, "qntA",
       "a:MSGG*2 uk:CSTR"},
      {"event", false, [&](auto& g) { return g.SendEvent("go"); }, "qntH", "evn:CSTR"},
      {"event pattern", false, [&](auto& g) { return g.AddEventSubscription("g*", nullptr); }, "qntL", "evn:CSTR"},
      {"event pattern gone", false, [&](auto& g) { return g.RemoveEventSubscription("g*", nullptr); }, "qntM",
       "evn:CSTR"},
      {"all event patterns gone", false, [&](auto& g) { return g.RemoveAllEventSubscriptions(nullptr); }, "qntN", ""},
  };
  tx.keyText = "key text";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new gateway for each case keeps held writes and the subscription mark of one row from
    // changing what the next row sends.
    NetworkControlPointValueUpdateGateway g(&tx, orvacommon::ControlPointValueUpdateGatewayRef(), 0, 200);
    // A removal before any subscription returns kOK but sends nothing, so these rows need this
    // step. The Clear that follows drops its qnt1 from the record, leaving just the Message of the
    // operation itself.
    if (c.afterSubscription) { ASSERT_EQ(g.AddMixerSubscription(two, nullptr), zorbel::kOK); }
    tx.Clear();
    ASSERT_EQ(c.op(g), zorbel::kOK);
    ASSERT_EQ(tx.sent.size(), 1u);
    EXPECT_EQ(CodeText(tx.sent[0]()->What()), c.code);
    EXPECT_EQ(FieldLayout(*tx.sent[0]()), c.layout);
    EXPECT_EQ(tx.lastFlag, 0u);
  }
}

TEST_F(NetworkGatewayTest, RequestsCarryTheirSetsKeysAndTexts) {
  // This reference owns its set, unlike the non-counting ones to stack objects, so the set may be
  // created in place.
  const ConstControlPointAddressSetRef one(new orvacommon::SingleAddressSet(Level(9)));
  uint32 flags = 3;
  ASSERT_EQ(net.RequestControlPointValues("ABC:mine", one, flags, nullptr), zorbel::kOK);
  // The order of the pair matters: the first set must arrive as item 0 of "a" (level 9) and the
  // second as item 1 (level 4), as the field's items have no other label.
  ASSERT_EQ(net.SendAddressSetPair(one, ConstControlPointAddressSetRef(new orvacommon::SingleAddressSet(Level(4)))),
            zorbel::kOK);
  ASSERT_EQ(net.SendEvent("snapshot"), zorbel::kOK);
  ASSERT_EQ(tx.sent.size(), 3u);
  zorbel::String key, event;
  EXPECT_EQ(tx.sent[0]()->FindString("k", key), zorbel::kOK);
  EXPECT_STREQ(key.GetChars(), "ABC:mine");
  EXPECT_EQ(SentFlags(tx.sent[0]), 3);
  EXPECT_EQ(SentAddresses(tx.sent[0]), std::vector<ControlPointAddress>{Level(9)});
  EXPECT_EQ(SentAddresses(tx.sent[1], 0), std::vector<ControlPointAddress>{Level(9)});
  EXPECT_EQ(SentAddresses(tx.sent[1], 1), std::vector<ControlPointAddress>{Level(4)});
  EXPECT_EQ(tx.sent[2]()->FindString("evn", event), zorbel::kOK);
  EXPECT_STREQ(event.GetChars(), "snapshot");
  // Without a key text nothing is added.
  EXPECT_EQ(FieldLayout(*tx.sent[1]()), "a:MSGG*2");
}

TEST_F(NetworkGatewayTest, RefusalsSendNothing) {
  // Without a transmitter there is nowhere to send, so even a write that would normally just be
  // held is refused. Holding it would leave HasDataToSend true with no way to become false.
  NetworkControlPointValueUpdateGateway alone(nullptr, orvacommon::ControlPointValueUpdateGatewayRef(), 0, 200);
  uint32 flags = 0;
  EXPECT_EQ(alone.SetControlPointValues(List({Level(1)}), Values({ControlPointValue(1.0f)}), nullptr, flags),
            zorbel::kBadObject);
  EXPECT_FALSE(alone.HasDataToSend());
  EXPECT_EQ(alone.AddMixerSubscription(List({Level(1)}), nullptr), zorbel::kBadObject);
  EXPECT_EQ(alone.SendEvent("x"), zorbel::kBadObject);

  // Removing everything is accepted only with a null subscriber. A real one gets kBadArgument, so
  // the call cannot be mistaken for removing that subscriber's share.
  RecordingSubscriber someone;
  EXPECT_EQ(net.RemoveAllMixerSubscriptions(&someone), zorbel::kBadArgument);
  EXPECT_EQ(net.RemoveAllEventSubscriptions(&someone), zorbel::kBadArgument);
  EXPECT_EQ(net.SendAddressSetPair(ConstControlPointAddressSetRef(), ConstControlPointAddressSetRef()),
            zorbel::kBadArgument);
  EXPECT_TRUE(tx.sent.empty());
  // A failed send is passed on.
  tx.answer = zorbel::kIOError;
  EXPECT_EQ(net.SendEvent("x"), zorbel::kIOError);
}

// ---- Coalescing

TEST_F(NetworkGatewayTest, WritesCoalesceIntoOneRequestInFirstWriteOrder) {
  // Four values for three addresses: level 1 is written as 1 and later as 4. The pending table
  // then holds level 1 = 4, level 2 = 2 and level 3 = 3, which is why the count below is 3.
  ASSERT_EQ(Write({Level(1), Level(2)}, {ControlPointValue(1.0f), ControlPointValue(2.0f)}, 0x1), zorbel::kOK);
  ASSERT_EQ(Write({Level(3), Level(1)}, {ControlPointValue(3.0f), ControlPointValue(4.0f)}, 0x4), zorbel::kOK);
  EXPECT_TRUE(tx.sent.empty());
  EXPECT_EQ(tx.dataRequests, 1);  // one per stretch in which writes are held
  EXPECT_EQ(net.GetPendingWriteCount(), 3u);
  ASSERT_TRUE(net.HasDataToSend());

  net.GenerateData();
  ASSERT_EQ(tx.Codes(), std::vector<std::string>{"qnt4"});
  EXPECT_EQ(SentAddresses(tx.sent[0]), (std::vector<ControlPointAddress>{Level(1), Level(2), Level(3)}));
  const std::vector<ControlPointValue> values = SentValues(tx.sent[0], 3);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].GetFloat(), 4.0f);  // the latest value, at the place of the first write
  EXPECT_EQ(values[1].GetFloat(), 2.0f);
  EXPECT_EQ(values[2].GetFloat(), 3.0f);
  // The flags of all held writes are joined by OR: 0x1 from the first and 0x4 from the second give
  // 0x5 for the one Message.
  EXPECT_EQ(SentFlags(tx.sent[0]), 0x5);
  EXPECT_FALSE(net.HasDataToSend());
  // The flush must clear the flags along with the values, or the next stretch of writes would
  // inherit 0x5.
  EXPECT_EQ(net.GetPendingFlags(), 0u);

  // A new stretch asks again; an empty write asks nothing.
  ASSERT_EQ(Write({}, {}), zorbel::kOK);
  EXPECT_EQ(tx.dataRequests, 1);
  ASSERT_EQ(Write({Level(1)}, {ControlPointValue(5.0f)}), zorbel::kOK);
  EXPECT_EQ(tx.dataRequests, 2);
}

// The write the plug-in makes most, one value at a time: its request, the walks of the pending
// table that build it and the byte buffers of its set archives come from pools, so in steady
// state a write and its flush allocate nothing.
TEST_F(NetworkGatewayTest, AFlushedWriteAllocatesNothingInSteadyState) {
  // The fake must not hold on to the Messages here, since a held Message could not return its
  // memory to the pool for the next one. Sends are still counted.
  tx.keep = false;
  const orvacommon::SingleAddressSet address(Level(1));
  // An ASSERT inside the lambda leaves only the lambda, not the test. The address is the same each
  // time, so the pending table never needs more than one entry.
  auto writeAndFlush = [&](int i) {
    const orvacommon::SingleValueSet value{ControlPointValue(float(i))};
    uint32 flags = 0;
    ASSERT_EQ(net.SetControlPointValues(address, value, nullptr, flags), zorbel::kOK);
    net.GenerateData();
  };
  for (int i = 0; i < 3; i++) writeAndFlush(i);  // pools and the pending table get their memory

  // Created after the warm-up rounds, so that their first-time allocations are not counted.
  testsupport::AllocationCounter counter;
  for (int i = 0; i < 20; i++) writeAndFlush(i);
  EXPECT_EQ(counter.Allocations(), 0u);
  // The 3 warm-up rounds and 20 counted ones. This proves that every write really went out;
  // otherwise zero allocations could also mean that nothing was done.
  EXPECT_EQ(tx.sends, 23);
}

// The two cases differ in who keeps the data. While the transmitter is not ready the writes stay
// held for a later call; once they have been handed over they are dropped whatever the answer, so
// a failed flush is not repeated.
TEST_F(NetworkGatewayTest, GenerateDataWaitsForAReadyTransmitterAndAFailedFlushIsForgotten) {
  ASSERT_EQ(Write({Level(1)}, {ControlPointValue(1.0f)}), zorbel::kOK);
  tx.ready = false;
  net.GenerateData();
  EXPECT_TRUE(tx.sent.empty());
  EXPECT_TRUE(net.HasDataToSend());
  tx.ready = true;
  tx.answer = zorbel::kIOError;
  net.GenerateData();
  EXPECT_EQ(tx.sent.size(), 1u);
  EXPECT_FALSE(net.HasDataToSend());
}

// Each case starts with level 1 held and runs one operation, mostly on level 7. The codes show
// whether the held write left first, and stillPending whether it is still waiting afterwards.
TEST_F(NetworkGatewayTest, WhatSendsThePendingWritesFirst) {
  struct Case {
    const char* name;
    std::function<void()> op;
    std::vector<std::string> codes;
    bool stillPending;
  };
  const Case cases[] = {
      {"straight write goes ahead", [&] { (void)Write({Level(7)}, {ControlPointValue(7.0f)}, kStraight); }, {"qnt4"},
       true},
      {"write after the pending ones",
       [&] { (void)Write({Level(7)}, {ControlPointValue(7.0f)}, kAfterPending); },
       {"qnt4", "qnt4"},
       false},
      {"adjust", [&] { (void)net.AdjustControlPointValues(List({Level(7)}), Values({ControlPointValue(1.0f)}), nullptr, nullptr, nullptr); },
       {"qnt4", "qntD"},
       false},
      {"subscribe", [&] { (void)net.AddMixerSubscription(List({Level(7)}), nullptr); }, {"qnt4", "qnt1"}, false},
      {"server message", [&] { (void)net.SendServerMessage(zorbel::GetMessageFromPool(zorbel::FourCC("abcd")), nullptr); },
       {"qnt4", "abcd"},
       false},
      {"request does not flush",
       [&] {
         // A request only reads, so it may overtake held writes. It goes out alone and leaves them
         // where they are.
         uint32 flags = 0;
         (void)net.RequestControlPointValues("k", ConstControlPointAddressSetRef(new orvacommon::SingleAddressSet(Level(7))),
                                             flags, nullptr);
       },
       {"qnt7"},
       true},
      {"event does not flush", [&] { (void)net.SendEvent("e"); }, {"qntH"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before the held write, so the record begins with the operation under test.
    tx.Clear();
    ASSERT_EQ(Write({Level(1)}, {ControlPointValue(1.0f)}), zorbel::kOK);
    c.op();
    EXPECT_EQ(tx.Codes(), c.codes);
    EXPECT_EQ(net.HasDataToSend(), c.stillPending);
    // Two Messages mean that the operation flushed first, so the first must carry level 1. The
    // codes alone could not tell that from the new write leaving before the held one.
    if (c.codes.size() == 2) { EXPECT_EQ(SentAddresses(tx.sent[0]), std::vector<ControlPointAddress>{Level(1)}); }
    // A lone qnt4 with something still pending must be the straight write itself, level 7, and not
    // the held level 1.
    if (c.codes[0] == "qnt4" && c.stillPending) { EXPECT_EQ(SentAddresses(tx.sent[0]), std::vector<ControlPointAddress>{Level(7)}); }
    // Drains what the case left held. The gateway is shared by all cases, and a leftover write
    // would show up in the next one.
    net.GenerateData();
  }
}

TEST_F(NetworkGatewayTest, PendingWritesSurviveAReconnectionButNotTheGateway) {
  ASSERT_EQ(Write({Level(1)}, {ControlPointValue(1.0f)}), zorbel::kOK);
  // Neither change of connection touches the pending table, so the flush after both still sends
  // the write, and sends it once.
  net.ServerDisconnected();
  net.ServerConnected();
  net.GenerateData();
  EXPECT_EQ(tx.Codes(), std::vector<std::string>{"qnt4"});

  tx.Clear();
  {
    // Shares tx with the fixture, so anything its destructor sent would be recorded. The scope
    // ends before the check for that reason.
    NetworkControlPointValueUpdateGateway brief(&tx, orvacommon::ControlPointValueUpdateGatewayRef(), 0, 200);
    uint32 flags = 0;
    ASSERT_EQ(brief.SetControlPointValues(List({Level(1)}), Values({ControlPointValue(1.0f)}), nullptr, flags), zorbel::kOK);
  }
  EXPECT_TRUE(tx.sent.empty());
}

// ---- Subscriptions

TEST_F(NetworkGatewayTest, LargeSubscriptionsGoOutInChunks) {
  // With at most 200 addresses in a Message, 450 need three, for example 200, 200 and 50.
  const std::vector<ControlPointAddress> many = Levels(0, 450);
  ASSERT_EQ(net.AddMixerSubscription(List(many), nullptr), zorbel::kOK);
  ASSERT_EQ(tx.sent.size(), 3u);
  std::vector<ControlPointAddress> all;
  for (const auto& m : tx.sent) {
    EXPECT_EQ(CodeText(m()->What()), "qnt1");
    const std::vector<ControlPointAddress> chunk = SentAddresses(m);
    EXPECT_LE(chunk.size(), 200u);
    all.insert(all.end(), chunk.begin(), chunk.end());
  }
  // Joined in sending order, the chunks must give the original list again: no address lost,
  // repeated or moved at a chunk border.
  EXPECT_EQ(all, many);

  // The first failure stops the chunks.
  tx.Clear();
  tx.answer = zorbel::kIOError;
  // The subscription sent above makes this removal go out at all; otherwise it would be silent. It
  // would also take three Messages, but the first one fails, so one send is counted and its error
  // is returned.
  EXPECT_EQ(net.RemoveMixerSubscription(List(many), nullptr), zorbel::kIOError);
  EXPECT_EQ(tx.sends, 1);

  // A block too large to count reads as size 0 but is no empty set: it is refused, not passed
  // as done with nothing sent, nor sent whole.
  tx.Clear();
  tx.answer = zorbel::kOK;
  orvacommon::BlockAddressSet huge;
  // Read as signed 16-bit numbers, 0x8000 to 0x7FFF is -32768 to 32767, or 65536 steps. Three such
  // coordinates make 2^48 addresses, far beyond what a 32-bit count can hold.
  huge.SetCorners(ControlPointAddress(orvacommon::CPK_Input, 0x8000, orvacommon::CPK_Level, 0x8000, 0x8000),
                  ControlPointAddress(orvacommon::CPK_Input, 0x7FFF, orvacommon::CPK_Level, 0x7FFF, 0x7FFF));
  EXPECT_EQ(net.AddMixerSubscription(huge, nullptr), zorbel::kTimedOut);
  uint32 flags = 0;
  EXPECT_EQ(net.SetControlPointValues(huge, Values({ControlPointValue(1.0f)}), nullptr, flags), zorbel::kTimedOut);
  EXPECT_TRUE(tx.sent.empty());
}

TEST_F(NetworkGatewayTest, RemovalsStaySilentUntilTheFirstSubscriptionAfterAConnectionChange) {
  const orvacommon::ListAddressSet one = List({Level(1)});
  // Nothing was subscribed on this connection, so there is nothing to remove at the other end. The
  // removal counts as done and returns kOK rather than an error.
  EXPECT_EQ(net.RemoveMixerSubscription(one, nullptr), zorbel::kOK);
  EXPECT_EQ(net.RemoveAllMixerSubscriptions(nullptr), zorbel::kOK);
  EXPECT_TRUE(tx.sent.empty());

  // Even an empty subscription counts, though it sends nothing.
  EXPECT_EQ(net.AddMixerSubscription(List({}), nullptr), zorbel::kOK);
  EXPECT_TRUE(net.AreSubscriptionsSent());
  EXPECT_TRUE(tx.sent.empty());
  // Removing single addresses sends qnt2 but leaves the mark set, so the remove-all after it still
  // sends qnt3. The remove-all is what clears the mark.
  EXPECT_EQ(net.RemoveMixerSubscription(one, nullptr), zorbel::kOK);
  EXPECT_EQ(net.RemoveAllMixerSubscriptions(nullptr), zorbel::kOK);
  EXPECT_EQ(net.RemoveAllMixerSubscriptions(nullptr), zorbel::kOK);  // the second one in a row is silent
  EXPECT_EQ(tx.Codes(), (std::vector<std::string>{"qnt2", "qnt3"}));

  // Connecting and disconnecting must each clear the mark, so both run through the same steps by
  // way of a member pointer.
  for (auto change : {&NetworkControlPointValueUpdateGateway::ServerConnected,
                      &NetworkControlPointValueUpdateGateway::ServerDisconnected}) {
    tx.Clear();
    // Sets the mark again, which the remove-all above or the previous round's change had cleared.
    // Its qnt1 is then the only Message; a qnt2 after it would mean that the mark outlived the
    // change.
    ASSERT_EQ(net.AddMixerSubscription(one, nullptr), zorbel::kOK);
    (net.*change)();
    EXPECT_EQ(net.RemoveMixerSubscription(one, nullptr), zorbel::kOK);
    EXPECT_EQ(tx.Codes(), std::vector<std::string>{"qnt1"});
  }
  // The event patterns have no such mark.
  tx.Clear();
  EXPECT_EQ(net.RemoveAllEventSubscriptions(nullptr), zorbel::kOK);
  EXPECT_EQ(net.RemoveAllEventSubscriptions(nullptr), zorbel::kOK);
  EXPECT_EQ(tx.sends, 2);
}

// ---- Replies

zorbel::MessageRef Reply(const char* code, bool withAddresses, bool withValues, const char* key = nullptr) {
  const orvacommon::SingleAddressSet a(Level(3));
  const orvacommon::SingleValueSet v(ControlPointValue(0.5f));
  // A null set leaves its field out of the Message, which is how the incomplete replies are made.
  // The sets end with this function, so the Message carries their archives and not references to
  // them.
  zorbel::MessageRef m = orvacommon::CreateGatewayMessage(CodeOf(code), withAddresses ? &a : nullptr,
                                                          withValues ? &v : nullptr, 0);
  // EXPECT is used because a failing ASSERT returns without a value, which does not compile in a
  // function that returns one.
  if (key) { EXPECT_EQ(m()->AddString("k", key), zorbel::kOK); }
  return m;
}

TEST_F(NetworkGatewayTest, RepliesGoDownOrAreDroppedOrRefused) {
  struct Case {
    const char* name;
    zorbel::MessageRef message;
    status_t result;
    std::vector<Op> handedDown;
  };
  // Built without addresses and then given an "a" field by hand. The field is there and has the
  // right type, but its content does not read as an address set, unlike the row where it is
  // missing.
  zorbel::MessageRef badArchive = Reply("qnr1", false, true);
  zorbel::MessageRef junk = zorbel::GetMessageFromPool(0);
  ASSERT_EQ(junk()->AddInt32("cpas", 5), zorbel::kOK);
  ASSERT_EQ(badArchive()->AddMessage("a", junk), zorbel::kOK);
  // A known reply that lacks a part is dropped and still returns kOK. kBadData is kept for what is
  // no reply at all: an unknown code, a request's code or a null Message.
  const Case cases[] = {
      {"values", Reply("qnr1", true, true), zorbel::kOK, {Op::kDeliver}},
      {"values without addresses", Reply("qnr1", false, true), zorbel::kOK, {}},
      {"values without values", Reply("qnr1", true, false), zorbel::kOK, {}},
      {"values whose addresses do not read", badArchive, zorbel::kOK, {}},
      {"request reply", Reply("qnr2", true, true, "KEY"), zorbel::kOK, {Op::kDeliverRequested}},
      {"request reply without key", Reply("qnr2", true, true), zorbel::kOK, {}},
      {"events", Reply("qnr5", false, false), zorbel::kOK, {Op::kDeliverEvents}},
      {"unknown reply", Reply("qnr3", true, true), zorbel::kBadData, {}},
      {"a request", Reply("qnt1", true, true), zorbel::kBadData, {}},
      {"no message", zorbel::MessageRef(), zorbel::kBadData, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    downstream.calls.clear();
    EXPECT_EQ(Receive(c.message), c.result);
    // Only the kinds of call are compared, as a whole list, so an extra call fails as well as a
    // missing one.
    std::vector<Op> ops;
    for (const Call& call : downstream.calls) ops.push_back(call.op);
    EXPECT_EQ(ops, c.handedDown);
    if (!downstream.calls.empty() && c.handedDown[0] != Op::kDeliverEvents) {
      EXPECT_EQ(downstream.calls[0].addresses, std::vector<ControlPointAddress>{Level(3)});
    }
    if (c.handedDown == std::vector<Op>{Op::kDeliverRequested}) { EXPECT_EQ(downstream.calls[0].key, "KEY"); }
  }
}

TEST_F(NetworkGatewayTest, ABatchOfMessagesIsOneUpdateBatchAndConnectionChangesGoDown) {
  // The bracket around the received Messages becomes one update batch downstream, so a receiver
  // can treat all deliveries between as one change.
  net.BeginMessageBatch();
  (void)Receive(Reply("qnr1", true, true));
  net.EndMessageBatch();
  net.ServerConnected();
  EXPECT_TRUE(net.IsConnected());
  net.ServerDisconnected();
  EXPECT_FALSE(net.IsConnected());
  std::vector<Op> ops;
  for (const Call& call : downstream.calls) ops.push_back(call.op);
  EXPECT_EQ(ops, (std::vector<Op>{Op::kBeginBatch, Op::kDeliver, Op::kEndBatch, Op::kUpstreamConnected,
                                  Op::kUpstreamDisconnected}));
}

// ---- The undo title handed over with the key texts

TEST_F(NetworkGatewayTest, TheUndoTitleGoesWithTheNextKeyTextOnce) {
  // The first title of a group wins; a title at the outermost end replaces it.
  net.BeginUndoGroup("Move");
  net.BeginUndoGroup("Inner");
  // This closes only the inner group, so its title is ignored; only a title at the outermost end
  // could replace "Move".
  net.EndUndoGroup("Inner end");
  // Held, so no key text is handed over yet and "Move" has to wait for the flush.
  ASSERT_EQ(Write({Level(1)}, {ControlPointValue(1.0f)}), zorbel::kOK);
  net.EndUndoGroup(nullptr);
  // A new group keeps it while the writes it named are pending.
  net.BeginUndoGroup("Later");
  net.EndUndoGroup(nullptr);
  // The flush is the first to take a key text, and it takes "Move" although two outermost groups
  // have ended since. The subscription after it finds the title used up and gets an empty one.
  net.GenerateData();
  // Handed over once; an outermost group without pending writes starts afresh.
  (void)net.AddMixerSubscription(List({Level(2)}), nullptr);
  // Nothing is sent or held in this group, so its title is never handed over, and "Rename" takes
  // its place when the next group begins.
  net.BeginUndoGroup("Unused");
  net.EndUndoGroup(nullptr);
  net.BeginUndoGroup("Rename");
  (void)net.AddMixerSubscription(List({Level(3)}), nullptr);
  net.EndUndoGroup(nullptr);
  EXPECT_EQ(tx.titles, (std::vector<std::string>{"Move", "", "Rename"}));
  // Nested groups are passed on too: Move, Inner, Later, Unused and Rename make five begins, each
  // matched by an end.
  EXPECT_EQ(tx.groupsBegun, 5);
  EXPECT_EQ(tx.groupsEnded, 5);
}

}  // namespace
}  // namespace gwtest
