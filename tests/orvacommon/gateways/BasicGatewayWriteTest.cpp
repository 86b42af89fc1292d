// The hub's subscriber writes: the other subscribers hear a write inside the call and the writer
// never, equal writes, the write flags, records that take a write themselves (held ones and the
// temporary AVB Source/Sink ones), the work a write leaves behind, adjustments clamped to limits,
// address-set pairs held in a group, and the allocations of a write's steady state.
#include <gtest/gtest.h>

#include <algorithm>

#include "GatewayTestSupport.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "controlpoints/sets/TableAddressSet.h"
#include "support/CountingAllocator.h"

using namespace orvacommon;
using namespace gwtest;

namespace {

/** A derived address whose record takes every write itself and does nothing with it. */
const ControlPointAddress kTaking(CPK_Input, CPK_Mute, 0);
/** A derived address whose record turns a write into a write of its input, Level 5. */
const ControlPointAddress kWrapping(CPK_Input, CPK_Mute, 1);

bool TakeWrite(FakeDerivedRecord&, const ControlPointValue&) { return false; }

bool WriteInput(FakeDerivedRecord& record, const ControlPointValue& value) {
  uint32 flags = 0;
  (void)record.GetGateway()->SetControlPointValues(SingleAddressSet(record.GetInputs()[0]), SingleValueSet(value),
                                                   &record, flags);
  return false;
}

class WriteTest : public HubTest {
 protected:
  WriteTest() {
    FactoryProbe::Get().derived.push_back({kTaking, {}, &TakeWrite});
    FactoryProbe::Get().derived.push_back({kWrapping, {Level(5)}, &WriteInput});
  }
  status_t Write(IControlPointValueSubscriber* writer, const std::vector<ControlPointAddress>& a,
                 const std::vector<ControlPointValue>& v, uint32 flags = 0) {
    return hub.SetControlPointValues(List(a), Values(v), writer, flags);
  }
  status_t Adjust(IControlPointValueSubscriber* writer, const std::vector<ControlPointAddress>& a,
                  const std::vector<ControlPointValue>& deltas, const std::vector<ControlPointValue>* minimums,
                  const std::vector<ControlPointValue>* maximums) {
    const ListValueSet low = minimums ? Values(*minimums) : ListValueSet();
    const ListValueSet high = maximums ? Values(*maximums) : ListValueSet();
    return hub.AdjustControlPointValues(List(a), Values(deltas), minimums ? &low : nullptr, maximums ? &high : nullptr,
                                        writer);
  }
  void Disconnect() {
    upstream.connected = false;
    hub.NotifyUpstreamDisconnected();
    upstream.calls.clear();
  }
  /** The float payloads the subscriber heard, in order. */
  static std::vector<float> Floats(const RecordingSubscriber& s) {
    std::vector<float> out;
    for (const auto& u : s.updates) out.push_back(u.value.GetFloat());
    return out;
  }
};

TEST_F(WriteTest, TheOtherSubscriberHearsAWriteInsideTheCallAndTheWriterNever) {
  RecordingSubscriber writer, other;
  Register(writer);
  Register(other);
  ASSERT_EQ(Add(writer, {Level(0)}), zorbel::kOK);
  ASSERT_EQ(Add(other, {Level(0)}), zorbel::kOK);
  std::vector<bool> applyingWhenTold;
  other.onUpdate = [&](const ControlPointAddress&, const ControlPointValue&) {
    applyingWhenTold.push_back(hub.IsApplyingSubscriberWrite());
  };

  ASSERT_EQ(Write(&writer, {Level(0)}, {ControlPointValue(5.0f)}, 0x40), zorbel::kOK);
  EXPECT_EQ(applyingWhenTold, std::vector<bool>{true});
  EXPECT_TRUE(writer.updates.empty());
  EXPECT_FALSE(hub.IsApplyingSubscriberWrite());
  const auto writes = upstream.Of(Op::kSetValues);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].addresses, std::vector<ControlPointAddress>{Level(0)});
  EXPECT_EQ(writes[0].values, std::vector<ControlPointValue>{ControlPointValue(5.0f)});
  EXPECT_EQ(writes[0].subscriber, &writer);
  EXPECT_EQ(writes[0].flags, 0x40u);  // bits the hub does not act on travel on

  // A write that names no writer tells every subscriber and is no subscriber's write.
  ASSERT_EQ(Write(nullptr, {Level(0)}, {ControlPointValue(6.0f)}), zorbel::kOK);
  EXPECT_EQ(Floats(writer), std::vector<float>{6.0f});
  EXPECT_EQ(applyingWhenTold, (std::vector<bool>{true, false}));
}

TEST_F(WriteTest, WritingTheHeldValueAgainTellsNobodyAndKeepsItsTimeStampButStillGoesUpstream) {
  RecordingSubscriber writer, other;
  Register(writer);
  Register(other);
  ASSERT_EQ(Add(writer, {Level(0), Level(1)}), zorbel::kOK);
  ASSERT_EQ(Add(other, {Level(0)}), zorbel::kOK);
  ControlPointValue held(1.0f);
  held.SetTimeStamp(100);
  hub.GetCallbackRecord(Level(0))->StoreValue(held);

  ControlPointValue again(1.0f);
  again.SetTimeStamp(200);
  // An address nobody holds is stored nowhere and only goes upstream.
  ASSERT_EQ(Write(&writer, {Level(0), Level(9)}, {again, ControlPointValue(2.0f)}), zorbel::kOK);
  EXPECT_TRUE(other.updates.empty());
  EXPECT_EQ(hub.GetCachedControlPointValue(Level(0))->GetTimeStamp(), 100);
  EXPECT_EQ(hub.GetCallbackRecord(Level(9)), nullptr);
  ASSERT_EQ(upstream.Of(Op::kSetValues).size(), 1u);
  EXPECT_EQ(upstream.Of(Op::kSetValues)[0].addresses, (std::vector<ControlPointAddress>{Level(0), Level(9)}));
}

TEST(BasicGatewayWriteFlags, EachFlagAndTheConnectionDecideWhatGoesUpAndWhoIsTold) {
  const struct {
    const char* name;
    uint32 flags;
    bool connected;
    status_t upstreamAnswer;
    status_t expected;
    std::vector<ControlPointAddress> upstreamAddresses;  // of the one upstream write; none: not sent
    bool sent;
    bool groupUpstream;  // the write opened a change group on the upstream
    size_t told;         // values the other subscriber heard
    int hooksAsked;
  } cases[] = {
      {"plain", 0, true, zorbel::kOK, zorbel::kOK, {Level(0)}, true, true, 2, 1},
      {"upstream fails", 0, true, zorbel::kBadArgument, zorbel::kBadArgument, {Level(0)}, true, true, 2, 1},
      {"not applied locally", 0x2, true, zorbel::kOK, zorbel::kOK, {Level(0)}, true, true, 0, 1},
      {"no hooks", 0x2000, true, zorbel::kOK, zorbel::kOK, {Level(0), kTaking}, true, true, 2, 0},
      {"straight upstream", 0x8000, true, zorbel::kBadArgument, zorbel::kBadArgument, {Level(0), kTaking}, true, false, 0, 0},
      {"straight upstream, disconnected", 0x8000, false, zorbel::kOK, zorbel::kBadObject, {}, false, false, 0, 0},
      {"disconnected, a hook took a pair", 0, false, zorbel::kOK, zorbel::kError, {}, false, true, 2, 1},
      {"disconnected, no hook asked", 0x2000, false, zorbel::kOK, zorbel::kBadObject, {}, false, true, 2, 0},
  };
  int round = 0;
  for (const auto& c : cases) {
    FactoryProbe::Get() = FactoryProbe();
    int asked = 0;
    FactoryProbe::Get().derived.push_back({kTaking, {}, [&](FakeDerivedRecord&, const ControlPointValue&) {
                                             ++asked;
                                             return false;
                                           }});
    RecordingGateway upstream;
    upstream.connected = c.connected;
    TestHub hub(&upstream);
    hub.SetUpstreamGateway(ControlPointValueUpdateGatewayRef(&upstream, false));
    RecordingSubscriber writer, other;
    writer.ChangeGateway(&hub, false);
    other.ChangeGateway(&hub, false);
    ASSERT_EQ(hub.AddMixerSubscription(List({Level(0), kTaking}), &other), zorbel::kOK);
    upstream.calls.clear();
    upstream.answer = c.upstreamAnswer;

    uint32 flags = c.flags;
    const float v = float(++round);
    EXPECT_EQ(hub.SetControlPointValues(List({Level(0), kTaking}), Values({ControlPointValue(v), ControlPointValue(v)}),
                                        &writer, flags),
              c.expected)
        << c.name;
    const auto writes = upstream.Of(Op::kSetValues);
    ASSERT_EQ(writes.size(), c.sent ? 1u : 0u) << c.name;
    if (c.sent) {
      EXPECT_EQ(writes[0].addresses, c.upstreamAddresses) << c.name;
      EXPECT_EQ(writes[0].flags, c.flags) << c.name;
      EXPECT_EQ(writes[0].subscriber, &writer) << c.name;
    }
    EXPECT_EQ(upstream.Of(Op::kBeginGroup).size(), c.groupUpstream ? 1u : 0u) << c.name;
    EXPECT_EQ(other.updates.size(), c.told) << c.name;
    EXPECT_TRUE(writer.updates.empty()) << c.name;
    EXPECT_EQ(asked, c.hooksAsked) << c.name;
  }
}

TEST_F(WriteTest, ARecordThatTakesAWriteKeepsItFromUpstreamAndSendsItsOwnWritesInstead) {
  RecordingSubscriber writer, other;
  Register(writer);
  Register(other);
  ASSERT_EQ(Add(other, {Level(0), kWrapping}), zorbel::kOK);
  upstream.calls.clear();

  ASSERT_EQ(Write(&writer, {Level(0), kWrapping}, {ControlPointValue(1.0f), ControlPointValue(2.0f)}), zorbel::kOK);
  auto writes = upstream.Of(Op::kSetValues);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].addresses, std::vector<ControlPointAddress>{Level(5)});  // the record's own, first
  EXPECT_EQ(writes[0].values, std::vector<ControlPointValue>{ControlPointValue(2.0f)});
  EXPECT_EQ(writes[1].addresses, std::vector<ControlPointAddress>{Level(0)});
  EXPECT_EQ(writes[1].values, std::vector<ControlPointValue>{ControlPointValue(1.0f)});
  EXPECT_EQ(writes[1].typeCode, kTableAddressSetTypeCode);  // a view of the rest, not a copy
  // The taken value is still stored and told locally.
  EXPECT_EQ(*hub.GetCachedControlPointValue(kWrapping), ControlPointValue(2.0f));
  EXPECT_EQ(other.log, (std::vector<std::string>{ValueLine(Level(0)), ValueLine(kWrapping)}));

  // Every pair taken: the upstream receives empty sets.
  upstream.calls.clear();
  ASSERT_EQ(Write(&writer, {kWrapping}, {ControlPointValue(3.0f)}), zorbel::kOK);
  writes = upstream.Of(Op::kSetValues);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_TRUE(writes[1].addresses.empty());
}

TEST_F(WriteTest, AnAVBSourceOrSinkAddressNobodyHoldsIsDecidedByATemporaryRecord) {
  const ControlPointAddress source(CPK_Output, CPK_AVB, CPK_Source, 2);
  const ControlPointAddress sink(CPK_Output, CPK_AVB, CPK_Sink, 2);
  const ControlPointAddress otherAVB(CPK_Output, CPK_AVB, CPK_Level, 2);
  FactoryProbe::Get().derived.push_back({source, {Level(3)}, &TakeWrite});  // subscribes an input while it exists
  const struct {
    ControlPointAddress address;
    int made;       // records the factory made for the question
    bool upstream;  // the pair went upstream
  } cases[] = {{source, 1, false}, {sink, 1, true}, {otherAVB, 0, true}, {Level(9), 0, true}};
  RecordingSubscriber writer;
  Register(writer);
  for (const auto& c : cases) {
    const std::string name = c.address.ToString().GetChars();
    FactoryProbe::Get().madeFor.clear();
    upstream.calls.clear();
    ASSERT_EQ(Write(&writer, {c.address, Level(0)}, {ControlPointValue(1), ControlPointValue(1.0f)}), zorbel::kOK);
    const auto& madeFor = FactoryProbe::Get().madeFor;
    EXPECT_EQ(std::count(madeFor.begin(), madeFor.end(), c.address), c.made) << name;
    const auto writes = upstream.Of(Op::kSetValues);
    ASSERT_FALSE(writes.empty()) << name;
    EXPECT_EQ(writes.back().addresses.size(), c.upstream ? 2u : 1u) << name;
    // Dropped again, with what it held.
    EXPECT_EQ(hub.GetCallbackRecord(c.address), nullptr) << name;
    EXPECT_EQ(hub.GetCallbackRecord(Level(3)), nullptr) << name;
    EXPECT_EQ(FakeDerivedRecord::sAlive, 0) << name;
  }
}

TEST_F(WriteTest, AWriteOutsideAnyGroupDoesTheWorkItLeavesBehindBeforeItReturns) {
  RecordingSubscriber writer, reacting, waiting;
  Register(writer);
  Register(reacting);
  Register(waiting);
  ASSERT_EQ(Add(writer, {Level(0)}), zorbel::kOK);
  ASSERT_EQ(Add(reacting, {Level(0), Level(1)}), zorbel::kOK);  // the only holder of Level 1
  ASSERT_EQ(Add(waiting, {Level(2)}), zorbel::kOK);
  reacting.onUpdate = [&](const ControlPointAddress& a, const ControlPointValue&) {
    if (a == Level(0)) (void)Remove(reacting, {Level(1)});  // parked: the write's group is open
  };

  hub.BeginUpdateBatch();
  Hold(Level(2), 7.0f);
  hub.ScheduleNotification(hub.GetCallbackRecord(Level(2)));  // waits: a batch is open
  upstream.calls.clear();
  ASSERT_EQ(Write(&writer, {Level(0)}, {ControlPointValue(1.0f)}), zorbel::kOK);
  // The write's own group closed as the outermost one: the pending record was delivered, the
  // parked one released and its removal sent.
  EXPECT_EQ(waiting.updates.size(), 1u);
  EXPECT_EQ(hub.GetCallbackRecord(Level(1)), nullptr);
  ASSERT_EQ(upstream.Of(Op::kRemove).size(), 1u);
  EXPECT_EQ(upstream.Of(Op::kRemove)[0].addresses, std::vector<ControlPointAddress>{Level(1)});
  hub.EndUpdateBatch();
  EXPECT_EQ(waiting.updates.size(), 1u);
}

TEST_F(WriteTest, AdjustmentsAreClampedByTheLimitInForceAndToldEvenWhenNothingChanged) {
  RecordingSubscriber writer, other;
  Register(writer);
  Register(other);
  ASSERT_EQ(Add(other, {Level(0), Level(1), Level(2), Level(3)}), zorbel::kOK);
  const std::vector<ControlPointValue> hundred{ControlPointValue(100.0f)};
  const std::vector<ControlPointValue> zero{ControlPointValue(0.0f)};
  const std::vector<ControlPointValue> limits{ControlPointValue(0.0f), ControlPointValue(5.0f), ControlPointValue(7.0f)};
  const struct {
    const char* name;
    std::vector<float> held;  // Level 0, 1, 2 before
    std::vector<ControlPointAddress> addresses;
    float delta;
    const std::vector<ControlPointValue>* minimums;
    const std::vector<ControlPointValue>* maximums;
    std::vector<float> after;  // Level 0, 1, 2
    size_t told;
  } cases[] = {
      {"above the maximum", {98, 0, 0}, {Level(0)}, 5, nullptr, &hundred, {100, 0, 0}, 1},
      {"at the maximum already", {100, 0, 0}, {Level(0)}, 5, nullptr, &hundred, {100, 0, 0}, 1},
      {"one minimum bounds all", {10, 20, 30}, {Level(0), Level(1), Level(2)}, -25, &zero, nullptr, {0, 0, 5}, 3},
      // Level 9 is nobody's but uses up the minimum 5: Level 1 gets 7.
      {"limits used up in step", {1, 1, 1}, {Level(0), Level(9), Level(1)}, -1, &limits, nullptr, {0, 7, 1}, 2},
  };
  for (const auto& c : cases) {
    for (zorbel::uint16 i = 0; i < 3; i++) Hold(Level(i), c.held[i]);
    other.Forget();
    upstream.calls.clear();
    std::vector<ControlPointValue> deltas;
    for (size_t i = 0; i < c.addresses.size(); i++) {
      ControlPointValue d(c.delta);
      d.SetTimeStamp(77);
      deltas.push_back(d);
    }
    ASSERT_EQ(Adjust(&writer, c.addresses, deltas, c.minimums, c.maximums), zorbel::kOK) << c.name;
    for (zorbel::uint16 i = 0; i < 3; i++) {
      EXPECT_EQ(hub.GetCachedControlPointValue(Level(i))->GetFloat(), c.after[i]) << c.name << " " << i;
    }
    EXPECT_EQ(other.updates.size(), c.told) << c.name;
    EXPECT_EQ(hub.GetCachedControlPointValue(c.addresses[0])->GetTimeStamp(), 77) << c.name;
    ASSERT_EQ(upstream.Of(Op::kAdjust).size(), 1u) << c.name;
    EXPECT_EQ(upstream.Of(Op::kAdjust)[0].addresses, c.addresses) << c.name;
    EXPECT_EQ(upstream.Of(Op::kAdjust)[0].subscriber, &writer) << c.name;
  }
  EXPECT_TRUE(writer.updates.empty());

  // A record without a value has nothing to adjust: it stays unset and nobody is told.
  other.Forget();
  ASSERT_EQ(Adjust(&writer, {Level(3)}, {ControlPointValue(1.0f)}, &zero, &hundred), zorbel::kOK);
  EXPECT_EQ(hub.GetCachedControlPointValue(Level(3))->GetType(), CPV_TYPE_UNSET);
  EXPECT_TRUE(other.updates.empty());

  // Not connected: refused upstream, applied here all the same.
  Disconnect();
  Hold(Level(0), 1.0f);
  EXPECT_EQ(Adjust(&writer, {Level(0)}, {ControlPointValue(1.0f)}, nullptr, nullptr), zorbel::kBadObject);
  EXPECT_EQ(hub.GetCachedControlPointValue(Level(0))->GetFloat(), 2.0f);
  EXPECT_TRUE(upstream.Of(Op::kAdjust).empty());
}

TEST_F(WriteTest, AddressSetPairsInsideAGroupLeaveAsOneCallWithEachSideCollected) {
  const ListAddressSet a1 = List({Level(1)}), a2 = List({Level(2), Level(3)});
  const ListAddressSet b1 = List({Level(11)}), b2 = List({Level(12)});
  const auto ref = [](const ListAddressSet& s) { return ConstControlPointAddressSetRef(&s, false); };

  // Outside a group, and inside one with a null side: passed on at once.
  EXPECT_EQ(hub.SendAddressSetPair(ref(a1), ref(b1)), zorbel::kOK);
  hub.BeginUndoGroup(nullptr);
  EXPECT_EQ(hub.SendAddressSetPair(ref(a1), ConstControlPointAddressSetRef()), zorbel::kOK);
  EXPECT_EQ(upstream.Of(Op::kSendPair).size(), 2u);

  EXPECT_EQ(hub.SendAddressSetPair(ref(a1), ref(b1)), zorbel::kOK);
  EXPECT_EQ(hub.SendAddressSetPair(ref(a2), ref(b2)), zorbel::kOK);
  EXPECT_EQ(hub.SendAddressSetPair(ref(a1), ref(b1)), zorbel::kOK);
  EXPECT_EQ(upstream.Of(Op::kSendPair).size(), 2u);
  hub.EndUndoGroup(nullptr);

  const auto pairs = upstream.Of(Op::kSendPair);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[2].addresses, (std::vector<ControlPointAddress>{Level(1), Level(2), Level(3), Level(1)}));
  EXPECT_EQ(pairs[2].second, (std::vector<ControlPointAddress>{Level(11), Level(12), Level(11)}));
  // The callers' sets are left as they were.
  EXPECT_EQ(Walk(a1), std::vector<ControlPointAddress>{Level(1)});
  EXPECT_EQ(Walk(b1), std::vector<ControlPointAddress>{Level(11)});

  // The next group starts empty again.
  hub.BeginUndoGroup(nullptr);
  EXPECT_EQ(hub.SendAddressSetPair(ref(a2), ref(b2)), zorbel::kOK);
  hub.EndUndoGroup(nullptr);
  ASSERT_EQ(upstream.Of(Op::kSendPair).size(), 4u);
  EXPECT_EQ(upstream.Of(Op::kSendPair)[3].addresses, (std::vector<ControlPointAddress>{Level(2), Level(3)}));
}

TEST(BasicGatewayWriteSteadyState, WritesOfAHeldAddressAllocateNothing) {
  QuietUpstream upstream;
  TestHub hub(&upstream);
  hub.NotifyUpstreamConnected();
  CountingSubscriber writer, other;
  writer.ChangeGateway(&hub, false);
  other.ChangeGateway(&hub, true);
  const SingleAddressSet level(Level(0));
  ASSERT_EQ(hub.AddMixerSubscription(level, &writer), zorbel::kOK);
  ASSERT_EQ(hub.AddMixerSubscription(level, &other), zorbel::kOK);
  const SingleValueSet one(ControlPointValue(1.0f)), two(ControlPointValue(2.0f));
  uint32 flags = 0;
  ASSERT_EQ(hub.SetControlPointValues(level, one, &writer, flags), zorbel::kOK);  // warms the pools up
  const int toldBefore = other.updates;

  // Equal writes: a lookup and a comparison each, nobody told.
  testsupport::AllocationCounter counter;
  for (int i = 0; i < 100; i++) ASSERT_EQ(hub.SetControlPointValues(level, one, &writer, flags), zorbel::kOK);
  EXPECT_EQ(counter.Allocations(), 0u);
  EXPECT_EQ(other.updates, toldBefore);

  // Changing writes tell the other subscriber every time, still without allocating.
  counter.Reset();
  for (int i = 0; i < 100; i++) {
    ASSERT_EQ(hub.SetControlPointValues(level, (i % 2) ? one : two, &writer, flags), zorbel::kOK);
  }
  EXPECT_EQ(counter.Allocations(), 0u);
  EXPECT_EQ(other.updates, toldBefore + 100);
  EXPECT_EQ(writer.updates, 0);
}

}  // namespace
