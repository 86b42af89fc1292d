// The hub's value flow: when server values, scheduled records and writes reach the subscribers
// by the open update batches and change groups, coalescing and order of the pending list, the
// dropped first value after a new upstream subscription, batch endings that loop until none is
// due, metered values, the queries and the periodic time-base request.
#include <gtest/gtest.h>

#include "GatewayTestSupport.h"
#include "controlpoints/sets/SingleValueSet.h"

using namespace orvacommon;
using namespace gwtest;

namespace {

// Drives the hub from its three sources of news: a server report, a record scheduled by hand and a
// subscriber's write. The tests differ in which brackets are open around these calls and in what
// the recording subscribers then hold.
class ValueFlowTest : public HubTest {
 protected:
  // Pairs addresses with values by position. Both sets are locals of this call, so the references
  // are made with false and must not own them, and nothing may keep them once the delivery has
  // returned.
  void Report(const std::vector<ControlPointAddress>& addresses, const std::vector<ControlPointValue>& values) {
    const ListAddressSet a = List(addresses);
    const ListValueSet v = Values(values);
    hub.DeliverControlPointValues(ConstControlPointAddressSetRef(&a, false), ConstControlPointValueSetRef(&v, false));
  }
  // Stores the value first and then announces the record, so the scheduling path is tested apart
  // from the storing one. The address must already be subscribed, because the lookup answers null
  // for an address nobody holds.
  void Schedule(const ControlPointAddress& a, float value) {
    Hold(a, value);
    hub.ScheduleNotification(hub.GetCallbackRecord(a));
  }
  // The flags start at 0 for each write, so no write option carries over from one call to the
  // next.
  status_t Write(RecordingSubscriber* writer, const ControlPointAddress& a, float value) {
    uint32 flags = 0;
    return hub.SetControlPointValues(SingleAddressSet(a), SingleValueSet(ControlPointValue(value)), writer, flags);
  }
};

// ---------------------------------------------------------------------------------------------
// When another subscriber of the address hears the news and its batch ending, by what is open.

enum class Source { kServerValue, kSchedule, kWrite };
// The order of the enumerators is the order of the checkpoints, since the test compares them with
// <=. Left unscoped so that a checkpoint can be streamed into the failure messages as a number.
enum When { kInsideCall, kAtGroupEnd, kAtBatchEnd };

// One row: which brackets are open, where the news comes from, and the first checkpoint at which
// the other subscriber must have the value and its batch ending. The two can differ: WriteInGroup
// has the value inside the call but the ending only when the group closes.
struct TimingCase {
  const char* name;
  bool batchOpen;
  bool groupOpen;
  Source source;
  When value;
  When batchEnding;
};

// With a batch open, pending records go out when the outermost group closes. A report brings a
// group of its own, so in a batch alone it delivers before returning, but inside a user group it
// has to wait for that one. A bare schedule brings no group and waits for the batch end. A written
// value is told inside the call in all four rows; only its batch ending moves.
const TimingCase kTimingCases[] = {
    {"ServerValueAlone", false, false, Source::kServerValue, kInsideCall, kInsideCall},
    {"ServerValueInGroup", false, true, Source::kServerValue, kInsideCall, kInsideCall},
    {"ServerValueInBatch", true, false, Source::kServerValue, kInsideCall, kInsideCall},  // the report's own group
    {"ServerValueInBatchAndGroup", true, true, Source::kServerValue, kAtGroupEnd, kAtGroupEnd},
    {"ScheduleAlone", false, false, Source::kSchedule, kInsideCall, kInsideCall},
    {"ScheduleInGroup", false, true, Source::kSchedule, kInsideCall, kInsideCall},
    {"ScheduleInBatch", true, false, Source::kSchedule, kAtBatchEnd, kAtBatchEnd},
    {"ScheduleInBatchAndGroup", true, true, Source::kSchedule, kAtGroupEnd, kAtGroupEnd},
    {"WriteAlone", false, false, Source::kWrite, kInsideCall, kInsideCall},
    {"WriteInGroup", false, true, Source::kWrite, kInsideCall, kAtGroupEnd},
    {"WriteInBatch", true, false, Source::kWrite, kInsideCall, kInsideCall},
    {"WriteInBatchAndGroup", true, true, Source::kWrite, kInsideCall, kInsideCall},  // exactly one batch
};

// GoogleTest finds this overload by argument lookup, so it must stay in the namespace of
// TimingCase; without it a failing case would be printed as raw bytes.
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class TimingTest : public ValueFlowTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TimingTest, OtherSubscribersHearTheValueAndTheirBatchEndingWhenTheTableSays) {
  const TimingCase& c = GetParam();
  RecordingSubscriber other, writer;
  Register(other, true);
  Register(writer, true);
  ASSERT_EQ(Add(other, {Level(0)}), zorbel::kOK);
  ASSERT_EQ(Add(writer, {Level(0)}), zorbel::kOK);
  // The checks below count from zero, so whatever was heard while subscribing has to go first.
  other.Forget();
  writer.Forget();

  // The batch is opened first and closed last, so the end of the group is observed while the batch
  // is still open.
  if (c.batchOpen) hub.BeginUpdateBatch();
  if (c.groupOpen) hub.BeginUndoGroup("user");
  switch (c.source) {
    case Source::kServerValue: Report({Level(0)}, {ControlPointValue(5.0f)}); break;
    case Source::kSchedule: Schedule(Level(0), 5.0f); break;
    case Source::kWrite: ASSERT_EQ(Write(&writer, Level(0), 5.0f), zorbel::kOK); break;
  }
  // Runs at all three checkpoints, so news that comes too early, too late or twice fails. For
  // WriteInGroup it expects one update and no ending inside the call, then one of each at the
  // group end and still one of each at the batch end.
  const auto expectAt = [&](When now) {
    EXPECT_EQ(other.updates.size(), c.value <= now ? 1u : 0u) << c.name << " at " << now;
    EXPECT_EQ(other.batchEndings, c.batchEnding <= now ? 1 : 0) << c.name << " at " << now;
  };
  expectAt(kInsideCall);
  if (c.groupOpen) hub.EndUndoGroup("user");
  expectAt(kAtGroupEnd);
  if (c.batchOpen) hub.EndUpdateBatch();
  expectAt(kAtBatchEnd);

  ASSERT_EQ(other.updates.size(), 1u);
  EXPECT_EQ(other.updates[0].value, ControlPointValue(5.0f));
  // The writer asked for batch endings too, yet gets none: having been told no value, it has no
  // batch to end.
  if (c.source == Source::kWrite) {
    EXPECT_TRUE(writer.updates.empty()) << "the writer hears its own write";
    EXPECT_EQ(writer.batchEndings, 0);
  }
  EXPECT_EQ(hub.GetUpdateBatchNestCount(), 0u);
}

// The row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(BasicGateway, TimingTest, ::testing::ValuesIn(kTimingCases),
                         [](const ::testing::TestParamInfo<TimingCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------

TEST_F(ValueFlowTest, InsideABatchEachReportIsCoalescedPerRecordAndDeliveredWhenItsCallReturns) {
  // Both hold Level 0, but only the first registers for batch endings, which shows that the ending
  // depends on the registration and not on having heard a value.
  RecordingSubscriber s, plain;
  Register(s, true);
  Register(plain, false);
  ASSERT_EQ(Add(s, {Level(0), Level(1)}), zorbel::kOK);
  ASSERT_EQ(Add(plain, {Level(0)}), zorbel::kOK);
  s.Forget();

  hub.BeginUpdateBatch();
  // A, B, A again: the list is filled at its head and A keeps its place, so B is told first, and
  // A only once with its latest value.
  Report({Level(0), Level(1), Level(0)}, {ControlPointValue(1.0f), ControlPointValue(2.0f), ControlPointValue(3.0f)});
  EXPECT_EQ(s.log, (std::vector<std::string>{ValueLine(Level(1)), ValueLine(Level(0)), "batch end"}));
  ASSERT_EQ(s.updates.size(), 2u);
  EXPECT_EQ(s.updates[1].value, ControlPointValue(3.0f));
  EXPECT_EQ(plain.log, std::vector<std::string>{ValueLine(Level(0))});  // no batch ending asked for

  // A second report of the same batch goes out at the end of its own call too.
  Report({Level(1)}, {ControlPointValue(4.0f)});
  EXPECT_EQ(s.updates.size(), 3u);
  EXPECT_EQ(s.batchEndings, 2);
  // Both reports have already emptied the pending list, so closing the batch has nothing to tell
  // and sends no further ending.
  hub.EndUpdateBatch();
  EXPECT_EQ(s.updates.size(), 3u);
  EXPECT_EQ(s.batchEndings, 2);
}

TEST_F(ValueFlowTest, OutsideABatchEveryValueIsDeliveredAsSoonAsItIsStored) {
  RecordingSubscriber s;
  Register(s, true);
  ASSERT_EQ(Add(s, {Level(0)}), zorbel::kOK);
  s.Forget();
  // The same address twice in one report: with no batch open nothing is coalesced, so 1 and 2 are
  // both told, each with its own ending. An open batch would have told only 2.
  Report({Level(0), Level(0)}, {ControlPointValue(1.0f), ControlPointValue(2.0f)});
  EXPECT_EQ(s.log, (std::vector<std::string>{ValueLine(Level(0)), "batch end", ValueLine(Level(0)), "batch end"}));
}

TEST_F(ValueFlowTest, TheFirstValueAfterANewUpstreamSubscriptionIsDroppedOnlyWhenTheRecordHoldsOne) {
  const struct {
    bool heldBefore;
    std::vector<float> told;  // of the reports 2, then 3
  } cases[] = {{true, {3.0f}}, {false, {2.0f, 3.0f}}};
  for (const auto& c : cases) {
    RecordingSubscriber s;
    Register(s);
    // Each round takes its own address, so its record is new and really waits for the reply to a
    // fresh upstream subscription.
    const ControlPointAddress a = Level(c.heldBefore ? 10 : 11);
    ASSERT_EQ(Add(s, {a}), zorbel::kOK);  // connected: sent upstream at once
    ASSERT_TRUE(hub.GetCallbackRecord(a)->IsAwaitingSubscriptionReply());
    // Placed after subscribing, so the record is already waiting when it gets a value. With 1
    // held, report 2 is swallowed and ends the wait, and only 3 is told. With nothing held, 2 is
    // the first value known and is told as well.
    if (c.heldBefore) Hold(a, 1.0f);
    Report({a}, {ControlPointValue(2.0f)});
    Report({a}, {ControlPointValue(3.0f)});
    std::vector<float> told;
    for (const auto& u : s.updates) told.push_back(u.value.GetFloat());
    EXPECT_EQ(told, c.told) << c.heldBefore;
    EXPECT_FALSE(hub.GetCallbackRecord(a)->IsAwaitingSubscriptionReply());
  }
}

TEST_F(ValueFlowTest, ReportsForAddressesNobodyHoldsAndSetsOfOtherLengthsAreTakenAsFarAsTheyPair) {
  RecordingSubscriber s;
  Register(s);
  ASSERT_EQ(Add(s, {Level(0), Level(1)}), zorbel::kOK);
  // Pairing goes by position: Level 7 takes 1 and is skipped without a record being made for it,
  // Level 0 takes 2, and Level 1 is left without a value. That makes exactly one update.
  Report({Level(7), Level(0), Level(1)}, {ControlPointValue(1.0f), ControlPointValue(2.0f)});  // Level 1 has none
  ASSERT_EQ(s.updates.size(), 1u);
  EXPECT_EQ(s.updates[0].address, Level(0));
  EXPECT_EQ(hub.GetCallbackRecord(Level(7)), nullptr);
  hub.DeliverControlPointValues(ConstControlPointAddressSetRef(), ConstControlPointValueSetRef());  // stores nothing
  EXPECT_EQ(s.updates.size(), 1u);
}

TEST_F(ValueFlowTest, BatchEndingsGoOnUntilNoneIsDueAndPickUpRecordsScheduledMeanwhile) {
  RecordingSubscriber s;
  Register(s, true);
  ASSERT_EQ(Add(s, {Level(0), Level(1)}), zorbel::kOK);
  s.Forget();
  // Its first batch ending makes another record change: inside the batch that record waits on the
  // list, and the same delivery goes round again for it and for the next batch ending.
  s.onBatchEnding = [&] {
    // The guard ends the loop: scheduling tells a record whether or not its value changed, so
    // doing it at each ending would keep the delivery going round forever.
    if (s.batchEndings == 1) Schedule(Level(1), 9.0f);
  };
  hub.BeginUpdateBatch();
  Report({Level(0)}, {ControlPointValue(1.0f)});
  EXPECT_EQ(s.log, (std::vector<std::string>{ValueLine(Level(0)), "batch end", ValueLine(Level(1)), "batch end"}));
  hub.EndUpdateBatch();
  EXPECT_EQ(s.batchEndings, 2);
}

TEST_F(ValueFlowTest, MeteredValuesAreComparedAndToldAtOnceAndTheirBatchEndingsFollowTheUDPGateways) {
  hub.SetUDPGateway(&udp);
  RecordingSubscriber s;
  Register(s, true);
  ASSERT_EQ(Add(s, {Meter(0)}), zorbel::kOK);
  s.Forget();
  // The subscriber through which the hub listens to the UDP gateway. Calling it directly plays the
  // part of an arriving meter stream.
  IControlPointValueSubscriber* face = hub.GetMeteringFace();

  hub.BeginUpdateBatch();  // metered values do not wait for it
  face->ControlPointValueUpdated(Meter(0), ControlPointValue(-20.0f));
  EXPECT_EQ(s.log, std::vector<std::string>{ValueLine(Meter(0))});
  face->ControlPointValueUpdated(Meter(0), ControlPointValue(-20.0f));  // unchanged: nobody is told
  face->ControlPointValueUpdated(Meter(1), ControlPointValue(-3.0f));   // nobody holds it
  EXPECT_EQ(s.updates.size(), 1u);
  // A metered value brings no ending of its own; the subscriber hears one only when the gateway
  // announces the end of its batch.
  face->MixerUpdateBatchEnding();
  EXPECT_EQ(s.log, (std::vector<std::string>{ValueLine(Meter(0)), "batch end"}));
  hub.EndUpdateBatch();
  EXPECT_EQ(s.batchEndings, 1);
  EXPECT_EQ(hub.GetCallbackRecord(Meter(1)), nullptr);
}

TEST_F(ValueFlowTest, QueriesAnswerForHeldAddressesOnly) {
  // Set up before the subscription, because the record is made then. The last field makes this
  // address answer as time varying further down.
  FactoryProbe::Get().derived.push_back({ControlPointAddress(CPK_Input, CPK_Mute, 0), {}, nullptr, true});
  RecordingSubscriber s, registered, stranger;
  Register(s);
  Register(registered);
  EXPECT_EQ(hub.GetCachedControlPointValue(Level(0)), nullptr);
  EXPECT_FALSE(hub.HasMixerSubscriptions(&s));

  ASSERT_EQ(Add(s, {Level(0), ControlPointAddress(CPK_Input, CPK_Mute, 0)}), zorbel::kOK);
  // A held address has a cached value even before anything arrived, so a non-null answer does not
  // mean a usable one: the type has to be checked for unset.
  const ControlPointValue* cached = hub.GetCachedControlPointValue(Level(0));
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->GetType(), CPV_TYPE_UNSET);
  Report({Level(0)}, {ControlPointValue(4.0f)});
  // The pointer stays the same because the value is updated in place, so a caller that keeps it
  // sees the new content.
  EXPECT_EQ(hub.GetCachedControlPointValue(Level(0)), cached);  // the same value, now set
  EXPECT_EQ(*cached, ControlPointValue(4.0f));

  EXPECT_FALSE(hub.IsControlPointValueTimeVarying(Level(0), 0));
  EXPECT_TRUE(hub.IsControlPointValueTimeVarying(ControlPointAddress(CPK_Input, CPK_Mute, 0), 0));
  EXPECT_FALSE(hub.IsControlPointValueTimeVarying(Level(1), 0));

  const struct {
    RecordingSubscriber* who;
    bool has;
  } holders[] = {{&s, true}, {&registered, false}, {&stranger, false}};
  for (const auto& h : holders) EXPECT_EQ(hub.HasMixerSubscriptions(h.who), h.has);
  ASSERT_EQ(hub.RemoveAllMixerSubscriptions(&s), zorbel::kOK);
  EXPECT_FALSE(hub.HasMixerSubscriptions(&s));
}

TEST_F(ValueFlowTest, AReportRenewsTheTimeBaseRequestOnceMoreThan600SecondsHavePassed) {
  FakeClock clock;
  RecordingSubscriber s;
  Register(s);
  ASSERT_EQ(Add(s, {Level(0)}), zorbel::kOK);
  // The steps build on one another, so their order matters. The interval runs from the last
  // accepted request: 600000 ms later is not yet enough, 600001 is. A refusal does not restart it,
  // which is why the next report asks again with the clock standing still.
  const struct {
    const char* step;
    uint32 advanceMillis;
    bool connected;
    status_t answer;
    bool requested;
  } steps[] = {
      {"first report, the clock past 600 s", 0, true, zorbel::kOK, true},
      {"right after", 0, true, zorbel::kOK, false},
      {"exactly 600 s later", 600000, true, zorbel::kOK, false},
      {"1 ms more", 1, true, zorbel::kOK, true},
      {"refused", 600001, true, zorbel::kError, true},
      {"a refused one is tried again", 0, true, zorbel::kOK, true},
      {"not connected", 700000, false, zorbel::kOK, false},
  };
  for (const auto& step : steps) {
    clock.AdvanceMillis(step.advanceMillis);
    // Only a real change is announced, and the upstream's own state is switched first so that both
    // sides agree when the hub reacts.
    if (step.connected != hub.IsConnected()) {
      upstream.connected = step.connected;
      step.connected ? hub.NotifyUpstreamConnected() : hub.NotifyUpstreamDisconnected();
    }
    upstream.answer = step.answer;
    // Cleared after the connection change, so that the calls counted below come from this report
    // alone.
    upstream.calls.clear();
    Report({Level(0)}, {ControlPointValue(1.0f)});
    const auto requests = upstream.Of(Op::kRequest);
    ASSERT_EQ(requests.size(), step.requested ? 1u : 0u) << step.step;
    if (step.requested) {
      EXPECT_EQ(requests[0].key, "___fake_time___") << step.step;
      EXPECT_EQ(requests[0].addresses, std::vector<ControlPointAddress>{ControlPointAddress(CPK_System, CPK_TimeBase)});
      EXPECT_EQ(requests[0].subscriber, nullptr);
    }
  }
}

TEST_F(ValueFlowTest, ARecordTheHubDoesNotHoldIsNotScheduled) {
  RecordingSubscriber s;
  Register(s);
  ASSERT_EQ(Add(s, {Level(0)}), zorbel::kOK);
  hub.BeginUpdateBatch();
  {
    // Same address as a held record, but another record: it goes before the batch ends.
    const CallbackRecordRef stray(new FakeDerivedRecord({}));
    // With the address of a held record, a lookup by address alone would accept the stray; the hub
    // has to tell the records themselves apart.
    stray()->SetAddress(Level(0));
    stray()->StoreValue(ControlPointValue(3.0f));
    hub.ScheduleNotification(stray());
  }
  // The stray's only reference has gone by now. Had it been put on the pending list, this delivery
  // would run into a destroyed record.
  hub.EndUpdateBatch();
  EXPECT_TRUE(s.updates.empty());
}

TEST_F(ValueFlowTest, UnbalancedEndsAreIgnoredAndTheCountsStayAtZero) {
  RecordingSubscriber s;
  Register(s);
  ASSERT_EQ(Add(s, {Level(0)}), zorbel::kOK);
  // An end without a begin must leave the count at zero. If it went lower, the next begin would
  // not really open a batch, and the value scheduled below would be told too early.
  hub.EndUpdateBatch();
  hub.EndUndoGroup(nullptr);
  EXPECT_EQ(hub.GetUpdateBatchNestCount(), 0u);

  // Both still work as brackets afterwards.
  hub.BeginUpdateBatch();
  Schedule(Level(0), 1.0f);
  EXPECT_TRUE(s.updates.empty());
  hub.EndUpdateBatch();
  EXPECT_EQ(s.updates.size(), 1u);
  // The stray group end must not travel upstream either, so begins and ends sent there have to
  // match in number.
  EXPECT_EQ(upstream.Of(Op::kEndGroup).size(), upstream.Of(Op::kBeginGroup).size());
}

}  // namespace
