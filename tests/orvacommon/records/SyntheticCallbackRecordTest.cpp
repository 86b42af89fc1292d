// The computed records' bases on a real hub: registration by SetupCallback, one recompute per
// batch however many inputs change, the "enable_reschedule_requests" switch, SetValue's sameness
// test, following the clock only while the value changes with time; and the makers that the
// record factory builds its kinds with.
#include <gtest/gtest.h>

#include "controlpoints/records/CallbackRecordMakers.h"
#include "controlpoints/records/SyntheticCallbackRecord.h"
#include "controlpoints/records/TimeBasedSyntheticCallbackRecord.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "orvacommon/gateways/GatewayTestSupport.h"
#include "support/ScopedSettingsFolder.h"

namespace gwtest {
namespace {

using orvacommon::CallbackRecordRef;
using orvacommon::CallbackRecordRequest;
using orvacommon::ConstControlPointAddressSetRef;
using orvacommon::IControlPointValueUpdateGateway;

const ControlPointAddress kSum = Level(100);
const ControlPointAddress kTimed = Level(101);
const ControlPointAddress kTimeBase(orvacommon::CPK_System, orvacommon::CPK_TimeBase);

/** Level 1 + Level 2; a write asks for a recompute and is kept from the server. */
class SumRecord : public orvacommon::SyntheticCallbackRecord {
 public:
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override {
    SyntheticCallbackRecord::SetupCallback(gateway, address);
    (void)GetGateway()->AddMixerSubscription(List({Level(1), Level(2)}), this);
  }
  void ControlPointValueUpdated(const ControlPointAddress& a, const ControlPointValue& v) override {
    (a == Level(1) ? mFirst : mSecond) = v.GetFloat();
    RequestRecompute();
  }
  void ComputeValue(ControlPointValue& out) override {
    ++computes;
    out.SetFloat(mFirst + mSecond);
  }
  bool HandleWrite(const ControlPointValue&) override {
    RequestRecompute();
    return false;
  }
  int computes = 0;

 private:
  float mFirst = 0, mSecond = 0;
};

/** Its value is the clock time it computed with; time-varying while the test says so. */
class ClockRecord : public orvacommon::TimeBasedSyntheticCallbackRecord {
 public:
  bool IsTimeVarying(zorbel::int64) const override { return varying; }
  void ComputeValue(ControlPointValue& out) override {
    ++computes;
    out.SetInt64(GetClockTime());
  }
  bool varying = false;
  int computes = 0;
};

/** Nothing to compute; for the set-up and the makers. */
class PlainComputed : public orvacommon::SyntheticCallbackRecord {
 public:
  void ComputeValue(ControlPointValue& out) override { out.SetInt32(1); }
};

CallbackRecordRef MakeForTest(const ControlPointAddress& address, orvacommon::BasicControlPointValueUpdateGateway* gateway,
                              orvacommon::IAutomationUpdateGateway* automation, bool allowSynthetic) {
  const CallbackRecordRequest request{address, gateway, automation};
  if (address == kSum) return orvacommon::MakeNewRecord<SumRecord>(request);
  if (address == kTimed) return orvacommon::MakeNewRecord<ClockRecord>(request);
  // The clock as the system would send it: this is about following it, not estimating it.
  if (address == kTimeBase) return orvacommon::MakePlainCallbackRecord(request);
  return orvacommon::GetCallbackRecordFromPool(address, gateway, automation, allowSynthetic);
}

class SyntheticRecordTest : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    hub.SetCallbackRecordFactory(&MakeForTest);
    Register(subscriber);
  }
  template <class Kind>
  Kind& Subscribe(const ControlPointAddress& a) {
    EXPECT_EQ(Add(subscriber, {a}), zorbel::kOK);
    Kind* record = dynamic_cast<Kind*>(hub.GetCallbackRecord(a));
    EXPECT_NE(record, nullptr);
    return *record;
  }
  void Deliver(const std::vector<ControlPointAddress>& a, const std::vector<ControlPointValue>& v) {
    hub.DeliverControlPointValues(ConstControlPointAddressSetRef(new orvacommon::ListAddressSet(List(a))),
                                  orvacommon::ConstControlPointValueSetRef(new orvacommon::ListValueSet(Values(v))));
  }
  RecordingSubscriber subscriber;
};

TEST_F(SyntheticRecordTest, SetupRegistersOnceAndMovesBetweenGateways) {
  RecordingGateway first, second;
  PlainComputed record;
  record.SetupCallback(&first, Level(1));
  record.SetupCallback(&first, Level(2));
  EXPECT_EQ(record.GetAddress(), Level(2));
  EXPECT_EQ(first.Of(Op::kRegister).size(), 1u);
  record.SetupCallback(&second, Level(2));
  EXPECT_EQ(first.Of(Op::kUnregister).size(), 1u);
  EXPECT_EQ(second.Of(Op::kRegister).size(), 1u);
  EXPECT_FALSE(record.NeedsUpstreamSubscription());
  record.Reset();
  EXPECT_EQ(second.Of(Op::kUnregister).size(), 1u);
  EXPECT_EQ(record.GetRegisteredGateway(), nullptr);

  // Without a gateway a reset only clears.
  PlainComputed alone;
  alone.UpdateValue();
  EXPECT_TRUE(alone.HoldsValue());
  alone.Reset();
  EXPECT_FALSE(alone.HoldsValue());
}

TEST_F(SyntheticRecordTest, InputsChangingInOneDeliveryComputeOnceAndOnlyTheInputsGoUpstream) {
  SumRecord& sum = Subscribe<SumRecord>(kSum);
  ASSERT_EQ(upstream.Of(Op::kAdd).size(), 1u);
  EXPECT_EQ(upstream.Of(Op::kAdd)[0].addresses, (std::vector<ControlPointAddress>{Level(1), Level(2)}));

  // One report of the server, inside the batch of its dispatch, delivered together.
  hub.BeginUpdateBatch();
  Deliver({Level(1), Level(2), Level(2)}, {ControlPointValue(1.0f), ControlPointValue(2.0f), ControlPointValue(3.0f)});
  hub.EndUpdateBatch();
  EXPECT_EQ(sum.computes, 1);
  ASSERT_EQ(subscriber.updates.size(), 1u);
  EXPECT_EQ(subscriber.updates[0].value.GetFloat(), 4.0f);
  // Inside a batch and an outer change group, several reports still compute once.
  hub.BeginUpdateBatch();
  hub.BeginUndoGroup(nullptr);
  Deliver({Level(1)}, {ControlPointValue(5.0f)});
  Deliver({Level(2)}, {ControlPointValue(5.0f)});
  hub.EndUndoGroup(nullptr);
  hub.EndUpdateBatch();
  EXPECT_EQ(sum.computes, 2);
  EXPECT_EQ(subscriber.updates.back().value.GetFloat(), 10.0f);

  // The record leaves with its last subscriber, and its inputs with it.
  upstream.calls.clear();
  ASSERT_EQ(Remove(subscriber, {kSum}), zorbel::kOK);
  ASSERT_EQ(upstream.Of(Op::kRemove).size(), 1u);
  EXPECT_EQ(upstream.Of(Op::kRemove)[0].addresses, (std::vector<ControlPointAddress>{Level(1), Level(2)}));
}

TEST_F(SyntheticRecordTest, ARecomputeAskedForWithoutAnInputWaitsUnlessReschedulingIsOn) {
  struct Case {
    bool rescheduling;
    int afterWrite;     // computes once the write that asked for a recompute returns
    int afterUnrelated; // ... once a delivery that does not concern the record has ended
    int afterInput;     // ... once a delivery of one of its inputs has ended
  };
  const Case cases[] = {{false, 0, 0, 1}, {true, 1, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rescheduling ? "rescheduling" : "waiting");
    testsupport::ScopedSettingsFolder settings;
    if (c.rescheduling) settings.Write("enable_reschedule_requests", "");
    RecordingSubscriber other;
    Register(other);
    ASSERT_EQ(Add(other, {Level(50)}), zorbel::kOK);
    SumRecord& sum = Subscribe<SumRecord>(kSum);
    uint32 flags = 0;
    ASSERT_EQ(hub.SetControlPointValues(orvacommon::SingleAddressSet(kSum),
                                        orvacommon::SingleValueSet(ControlPointValue(9.0f)), &other, flags),
              zorbel::kOK);
    EXPECT_EQ(sum.computes, c.afterWrite);
    Deliver({Level(50)}, {ControlPointValue(1.0f)});
    EXPECT_EQ(sum.computes, c.afterUnrelated);
    Deliver({Level(1)}, {ControlPointValue(1.0f)});
    EXPECT_EQ(sum.computes, c.afterInput);
    ASSERT_EQ(Remove(subscriber, {kSum}), zorbel::kOK);
    other.ChangeGateway(nullptr, false);
  }
}

TEST_F(SyntheticRecordTest, TwoRequestsBeforeTheBatchEndComputeOnce) {
  testsupport::ScopedSettingsFolder settings;
  settings.Write("enable_reschedule_requests", "");
  SumRecord& sum = Subscribe<SumRecord>(kSum);
  hub.BeginUpdateBatch();
  sum.RequestRecompute();
  sum.RequestRecompute();
  EXPECT_TRUE(sum.IsRecomputePending());
  hub.EndUpdateBatch();
  EXPECT_EQ(sum.computes, 1);
  EXPECT_FALSE(sum.IsRecomputePending());
}

TEST_F(SyntheticRecordTest, SetValueNotifiesUnlessEverythingASubscriberSeesIsTheSame) {
  SumRecord& sum = Subscribe<SumRecord>(kSum);
  ControlPointValue base(2.0f);
  base.SetTimeStamp(10);
  sum.SetValue(base);
  ASSERT_EQ(subscriber.updates.size(), 1u);
  struct Case {
    const char* name;
    std::function<void(ControlPointValue&)> change;
    bool notified;
  };
  const Case cases[] = {
      {"identical", [](ControlPointValue&) {}, false},
      {"other time stamp", [](ControlPointValue& v) { v.SetTimeStamp(11); }, true},
      {"other cue-list player", [](ControlPointValue& v) { v.SetCueListPlayerIndex(3); }, true},
      {"other subcue", [](ControlPointValue& v) { v.SetSubcueIndex(2); }, true},
      {"other payload", [](ControlPointValue& v) { v.SetFloat(3.0f); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sum.SetValue(base);
    subscriber.Forget();
    ControlPointValue next = base;
    c.change(next);
    sum.SetValue(next);
    EXPECT_EQ(subscriber.updates.size(), c.notified ? 1u : 0u);
  }
}

TEST_F(SyntheticRecordTest, ATimeBasedRecordFollowsTheClockOnlyWhileItsValueChangesWithTime) {
  ClockRecord& timed = Subscribe<ClockRecord>(kTimed);
  timed.UpdateValue();
  EXPECT_FALSE(timed.IsFollowingClock());
  EXPECT_TRUE(upstream.Of(Op::kAdd).empty());

  timed.varying = true;
  timed.UpdateValue();  // subscribes the clock; not ready until a clock value arrives
  EXPECT_TRUE(timed.IsFollowingClock());
  ASSERT_EQ(upstream.Of(Op::kAdd).size(), 1u);
  EXPECT_EQ(upstream.Of(Op::kAdd)[0].addresses, std::vector<ControlPointAddress>{kTimeBase});
  const int before = timed.computes;
  timed.UpdateValue();  // still subscribed: nothing new upstream
  EXPECT_EQ(upstream.Of(Op::kAdd).size(), 1u);

  Deliver({kTimeBase}, {ControlPointValue(zorbel::int64(5000))});
  EXPECT_EQ(timed.GetClockTime(), 5000);
  EXPECT_EQ(timed.computes, before + 1);
  EXPECT_EQ(timed.GetValue().GetInt64(), 5000);
  Deliver({kTimeBase}, {ControlPointValue(zorbel::int64(6000))});
  EXPECT_EQ(timed.GetValue().GetInt64(), 6000);  // once per clock value

  timed.varying = false;
  timed.UpdateValue();
  EXPECT_FALSE(timed.IsFollowingClock());
  EXPECT_EQ(timed.GetClockTime(), 0);
  ASSERT_EQ(upstream.Of(Op::kRemove).size(), 1u);
  EXPECT_EQ(upstream.Of(Op::kRemove)[0].addresses, std::vector<ControlPointAddress>{kTimeBase});
}

TEST(TimeBasedSyntheticRecord, WithoutAGatewayItComputesOnceWithoutTheClock) {
  ClockRecord timed;
  timed.varying = true;
  timed.UpdateValue();  // the null gateway refuses the clock
  EXPECT_FALSE(timed.IsFollowingClock());
  EXPECT_EQ(timed.computes, 1);
  EXPECT_EQ(timed.GetClockTime(), 0);
  EXPECT_TRUE(timed.HoldsValue());
}

// ---- The makers of the factory's kinds

TEST_F(SyntheticRecordTest, APooledKindIsSetUpPerRequestAndLeavesItsGatewayWhenItGoesBackToThePool) {
  const CallbackRecordRequest first{Level(10), &hub, nullptr};
  const CallbackRecordRequest second{Level(11), &hub, nullptr};
  CallbackRecordRef a = orvacommon::MakePooledRecord<PlainComputed, 4>(first);
  CallbackRecordRef b = orvacommon::MakePooledRecord<PlainComputed, 4>(second);
  ASSERT_TRUE(a() && b());
  EXPECT_NE(a(), b());
  EXPECT_EQ(a()->GetAddress(), Level(10));
  EXPECT_EQ(b()->GetAddress(), Level(11));
  auto* recordA = dynamic_cast<PlainComputed*>(a());
  ASSERT_NE(recordA, nullptr);
  EXPECT_EQ(recordA->GetRegisteredGateway(), &hub);
  EXPECT_TRUE(hub.IsSubscriberRegistered(recordA));

  a.Reset();  // back to the pool without a Reset of its own: the pool's reset leaves the hub
  EXPECT_FALSE(hub.IsSubscriberRegistered(recordA));
  CallbackRecordRef again = orvacommon::MakePooledRecord<PlainComputed, 4>(first);
  EXPECT_EQ(again(), recordA);  // reused
  EXPECT_TRUE(hub.IsSubscriberRegistered(recordA));
}

TEST(CallbackRecordFactory, AnUnlistedAddressOrAForbiddenKindGivesAPlainRecordHoldingTheAddress) {
  const ControlPointAddress unlisted(0x7000, 0x7000);
  const ControlPointAddress position(orvacommon::CPK_MatrixRow, orvacommon::CPK_Position, 1);
  RecordingGateway gateway;
  struct Case {
    ControlPointAddress address;
    bool allowSynthetic;
  };
  for (const Case& c : {Case{unlisted, true}, Case{position, false}}) {
    const CallbackRecordRef record = orvacommon::GetCallbackRecordFromPool(c.address, nullptr, nullptr, c.allowSynthetic);
    ASSERT_NE(record(), nullptr);
    EXPECT_EQ(record()->GetAddress(), c.address);
    EXPECT_TRUE(record()->NeedsUpstreamSubscription());
    EXPECT_EQ(dynamic_cast<orvacommon::IControlPointValueSubscriber*>(record()), nullptr);
    EXPECT_EQ(record()->GetRefCount(), 1u);
  }
}

}  // namespace
}  // namespace gwtest
