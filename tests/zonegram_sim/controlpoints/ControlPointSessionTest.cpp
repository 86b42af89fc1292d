// The control point session of the simulator, driven with raw framed requests over loopback.
#include <gtest/gtest.h>

#include <algorithm>

#include "../SimTestSupport.h"
#include "controlpoints/TrajectoryPlaybackTimeBaseObjectPool.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "core/ControlPointAddressInfo.h"
#include "core/ControlPointAddressInfoTable.h"

using namespace simtest;
using namespace orvacommon;

namespace {

// Each test builds a Scenario, starts a RunningSimulator from it and connects clients of its own,
// so nothing is carried from one test to the next. A client subscribes and reads the answer before
// anything is written: the held values and later changes both arrive as qnr1, and only with the
// first one read can the next be taken as a change. Requests that have no answer of their own are
// followed by Sync, so that another client acts only once they have taken effect. That nothing was
// sent is shown by a Receive that comes back null after kSilenceWait.
const ControlPointAddress kPosition(CPK_MatrixRow, CPK_Position, 0);
const ControlPointAddress kLevel(CPK_Input, CPK_Level, 3);
const ControlPointAddress kLowLevelTimeBase(CPK_System, CPK_LowLevel, CPK_TimeBase);
// The simulated clock starts here and runs on, so a test can only check that a clock value is not
// below it.
constexpr zorbel::int64 kClockStart = 5000000000000ll;

// Holds a value for kPosition alone. Reading kLevel therefore gives the default from its address
// info, unless a test adds a value for it.
Scenario BaseScenario() {
  Scenario s;
  s.clockStartNanos = kClockStart;
  s.clockPushMicros = 0;
  ScenarioValue v;
  v.address = kPosition;
  v.value = ControlPointValue(zorbel::Point(0.25f, -0.5f));
  (void)s.values.AddTail(v);
  return s;
}

// A qnt1 request is answered with one qnr1 that carries the pairs. The send is checked with EXPECT
// because ASSERT cannot be used in a function that returns a value.
MessageRef Subscribe(FramedMessageClient& c, const std::vector<ControlPointAddress>& addresses) {
  EXPECT_EQ(c.Send(AddressesRequest(FourCC("qnt1"), addresses)), zorbel::kOK);
  return c.ReceiveWhat(FourCC("qnr1"), kReplyWait);
}

// Requests of one session are taken in order: once a request is answered, the ones before it have
// been taken too (sessions among each other keep no order).
void Sync(FramedMessageClient& c) {
  // A qnt7 request is answered with qnr2 and leaves no subscription behind, so syncing does not
  // change what the session is told later.
  MessageRef request = AddressesRequest(FourCC("qnt7"), {kLevel});
  (void)request()->AddString("k", "sync");
  EXPECT_EQ(c.Send(request), zorbel::kOK);
  // Receive takes whatever comes first, where ReceiveWhat asks for one kind. A report that should
  // not have been sent thus shows up here as a wrong code. The ASSERT below leaves only Sync, and
  // the calling test runs on.
  MessageRef reply = c.Receive(kReplyWait);
  ASSERT_NE(reply(), nullptr);
  EXPECT_EQ(reply()->What(), FourCC("qnr2")) << "nothing else may arrive first";
}

}  // namespace

TEST(ControlPointSessionTest, SubscriptionIsAnsweredWithHeldValuesDefaultsAndTheClock) {
  RunningSimulator sim(BaseScenario());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK) << sim.setupError.GetChars();
  auto c = sim.Connect(kControlPointChannel);
  // The three addresses cover three sources of a value: the scenario, the default of the address
  // info, and the running clock. The pairs are expected in the order of the request.
  const auto pairs = PairsOf(Subscribe(*c, {kPosition, kLevel, kLowLevelTimeBase}));
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].first, kPosition);
  EXPECT_EQ(pairs[0].second, ControlPointValue(zorbel::Point(0.25f, -0.5f)));
  EXPECT_EQ(pairs[1].first, kLevel);
  EXPECT_EQ(pairs[1].second, GetControlPointAddressInfo(kLevel).GetDefaultValue());
  EXPECT_EQ(pairs[2].second.GetType(), zorbel::uint32(CPV_TYPE_INT64));
  EXPECT_GE(pairs[2].second.GetInt64(), kClockStart);
  EXPECT_TRUE(sim.WaitForLog("send cp#")) << sim.AllLog();
}

TEST(ControlPointSessionTest, WriteReachesTheOtherSubscribersAndIsKept) {
  // A system that reports every change to every subscriber tells the writer as well.
  for (const bool reportWritesBack : {false, true}) {
    SCOPED_TRACE(reportWritesBack ? "reporting writes back" : "the usual system");
    Scenario s = BaseScenario();
    s.reportWritesBack = reportWritesBack;
    RunningSimulator sim(s);
    ASSERT_EQ(sim.setupStatus, zorbel::kOK);
    // The bystander subscribes to another address, which shows that a write is reported by address
    // and not to every open session.
    auto writer = sim.Connect(kControlPointChannel), other = sim.Connect(kControlPointChannel),
         bystander = sim.Connect(kControlPointChannel);
    ASSERT_FALSE(PairsOf(Subscribe(*writer, {kPosition})).empty());
    ASSERT_FALSE(PairsOf(Subscribe(*other, {kPosition})).empty());
    ASSERT_FALSE(PairsOf(Subscribe(*bystander, {kLevel})).empty());

    const ControlPointValue moved(zorbel::Point(-1.0f, 1.0f));
    ASSERT_EQ(writer->Send(WriteRequest(kPosition, moved)), zorbel::kOK);
    const auto told = PairsOf(other->ReceiveWhat(FourCC("qnr1"), kReplyWait));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].second, moved);
    if (reportWritesBack) {
      // The echo is the same single pair that the other subscriber gets, so the setting changes
      // who is told and not what is told.
      const auto echoed = PairsOf(writer->ReceiveWhat(FourCC("qnr1"), kReplyWait));
      ASSERT_EQ(echoed.size(), 1u);
      EXPECT_EQ(echoed[0].second, moved);
    } else {
      EXPECT_EQ(writer->Receive(kSilenceWait)(), nullptr) << "the writer is not told of its own write";
    }
    EXPECT_EQ(bystander->Receive(kSilenceWait)(), nullptr);

    // This client subscribes only after the write, so its answer comes from what the simulator
    // holds. It must be the moved point and no longer the scenario's (0.25, -0.5).
    auto late = sim.Connect(kControlPointChannel);
    const auto kept = PairsOf(Subscribe(*late, {kPosition}));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].second, moved);
  }
}

TEST(ControlPointSessionTest, SetPairIsReadByItsSecondArchive) {
  RunningSimulator sim(BaseScenario());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto writer = sim.Connect(kControlPointChannel), other = sim.Connect(kControlPointChannel);
  // Subscribed to both addresses, so that a value stored under the second address set would be
  // noticed as well as one stored under the first.
  ASSERT_FALSE(PairsOf(Subscribe(*other, {kPosition, kLevel})).empty());

  const ControlPointValue moved(zorbel::Point(-1.0f, 1.0f));
  const SingleAddressSet position(kPosition), level(kLevel);
  const SingleValueSet value(moved);
  // The items of "a", in order: an address set, then a value set (its values stored), a second
  // address set (the pair has no meaning at the system) or nothing.
  struct Case {
    const char* name;
    const IControlPointValueSet* values;
    // A null pointer here or in values leaves that archive out of the request.
    const IControlPointAddressSet* secondAddresses;
    bool stored;
    // Not the opposite of stored: two address sets store nothing and yet are not logged as
    // refused.
    bool refused;
  } const cases[] = {
      {"addresses and values", &value, nullptr, true, false},
      {"two address sets", nullptr, &level, false, false},
      {"one address set only", nullptr, nullptr, false, true},
  };
  // The log covers the whole run of the simulator, so the expected count is a running total: 0
  // after the first two cases and 1 after the third.
  int refusals = 0;
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    MessageRef request = zorbel::GetMessageFromPool(FourCC("qntA"));
    // Both archives go into the same field, so the order of these calls decides which is the first
    // item and which the second.
    ASSERT_EQ(AddAddressSetArchive(*request(), kGatewayAddressesField, position), zorbel::kOK);
    if (tc.values) {
      ASSERT_EQ(AddValueSetArchive(*request(), kGatewayAddressesField, *tc.values), zorbel::kOK);
    }
    if (tc.secondAddresses) {
      ASSERT_EQ(AddAddressSetArchive(*request(), kGatewayAddressesField, *tc.secondAddresses), zorbel::kOK);
    }
    ASSERT_EQ(writer->Send(request), zorbel::kOK);
    // The writer gets no answer to qntA. Once the sync is answered the request has been taken, and
    // the refusals in the log can be counted.
    Sync(*writer);
    if (tc.refused) refusals++;
    EXPECT_EQ(sim.CountLog("warn refused cp#"), refusals) << sim.AllLog();
    if (!tc.stored) {
      EXPECT_EQ(other->Receive(kSilenceWait)(), nullptr);
      continue;
    }
    const auto told = PairsOf(other->ReceiveWhat(FourCC("qnr1"), kReplyWait));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, kPosition);
    EXPECT_EQ(told[0].second, moved);
  }
  // The refused request came last, and the session must have outlived it.
  EXPECT_FALSE(writer->IsClosed());
}

// A client's value stack reads a fading value from its TimeBase companion and a row's position
// from the row's time base: the simulator holds each such value under both addresses.
TEST(ControlPointSessionTest, MirroredValuesAreHeldUnderBothAddresses) {
  const ControlPointAddress spread(CPK_MatrixRow, CPK_Trajectory, CPK_Spread, 3);
  // The scenario gives this one no value, so its companion has to answer with the default that
  // belongs to the plain address.
  const ControlPointAddress crossfade(CPK_MatrixRow, CPK_Trajectory, CPK_Crossfade, 3);
  const ControlPointAddress rowTimeBase(CPK_MatrixRow, CPK_Trajectory, CPK_TimeBase, 0);
  // Puts CPK_TimeBase in front of the tokens of the plain address.
  auto companion = [](const ControlPointAddress& a) { return a.WithTokenInserted(0, CPK_TimeBase); };
  Scenario s = BaseScenario();
  ScenarioValue v;
  v.address = spread;
  v.value = ControlPointValue(0.25f);
  (void)s.values.AddTail(v);
  RunningSimulator sim(s);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto reader = sim.Connect(kControlPointChannel), writer = sim.Connect(kControlPointChannel);

  // The row time base and kPosition both end in row 0, so they are two views of one position.
  // Subscribing to both lets the last step see a single write reported twice.
  const auto held = PairsOf(Subscribe(*reader, {companion(spread), companion(crossfade), rowTimeBase, kPosition}));
  ASSERT_EQ(held.size(), 4u);
  EXPECT_EQ(held[0].second, ControlPointValue(0.25f)) << "the served value under its companion";
  EXPECT_EQ(held[1].second, GetControlPointAddressInfo(crossfade).GetDefaultValue()) << "the plain default";
  const TrajectoryPlaybackTimeBase* atRest = held[2].second.GetTrajectoryPlaybackTimeBase()();
  ASSERT_NE(atRest, nullptr) << held[2].second.ToString().GetChars();
  zorbel::Point p;
  ASSERT_EQ(atRest->GetPosition(p), zorbel::kOK);
  EXPECT_EQ(ControlPointValue(p), ControlPointValue(zorbel::Point(0.25f, -0.5f))) << "the served position";

  ASSERT_EQ(writer->Send(WriteRequest(companion(spread), ControlPointValue(0.5f))), zorbel::kOK);
  auto told = PairsOf(reader->ReceiveWhat(FourCC("qnr1"), kReplyWait));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].second, ControlPointValue(0.5f));
  // The reader has subscribed to the companion only, so a new client asks for the plain address to
  // see where else the write went.
  auto late = sim.Connect(kControlPointChannel);
  const auto plain = PairsOf(Subscribe(*late, {spread}));
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].second, ControlPointValue(0.5f)) << "the write is held under the plain address too";

  TrajectoryPlaybackTimeBase moved;
  moved.SetPosition(zorbel::Point(-1.0f, 1.0f));
  ASSERT_EQ(writer->Send(WriteRequest(rowTimeBase, ControlPointValue(GetTrajectoryPlaybackTimeBaseFromPool(moved)))),
            zorbel::kOK);
  told = PairsOf(reader->ReceiveWhat(FourCC("qnr1"), kReplyWait));
  ASSERT_EQ(told.size(), 2u) << "the time base and the position";
  // Looks the pair up by address, because the order of the two reports is left open.
  const auto position = std::find_if(told.begin(), told.end(), [](const auto& t) { return t.first == kPosition; });
  ASSERT_NE(position, told.end());
  EXPECT_EQ(position->second, ControlPointValue(zorbel::Point(-1.0f, 1.0f)));
}

TEST(ControlPointSessionTest, UnsubscribedAddressesAreNoLongerReported) {
  RunningSimulator sim(BaseScenario());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto writer = sim.Connect(kControlPointChannel), reader = sim.Connect(kControlPointChannel);
  ASSERT_FALSE(PairsOf(Subscribe(*reader, {kPosition, kLevel})).empty());
  // Takes away only the listed address, and kLevel stays subscribed.
  ASSERT_EQ(reader->Send(AddressesRequest(FourCC("qnt2"), {kPosition})), zorbel::kOK);
  // The writes come from another session, and sessions keep no order among each other. Without
  // this wait the first write could be taken while the reader is still subscribed to kPosition.
  Sync(*reader);
  // Written before the level, so a report of it would have to show up in or ahead of the one read
  // below.
  ASSERT_EQ(writer->Send(WriteRequest(kPosition, ControlPointValue(zorbel::Point(1, 1)))), zorbel::kOK);
  ASSERT_EQ(writer->Send(WriteRequest(kLevel, ControlPointValue(-6.0f))), zorbel::kOK);
  const auto told = PairsOf(reader->ReceiveWhat(FourCC("qnr1"), kReplyWait));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, kLevel);

  // A qnt3 request carries no addresses and ends every subscription the session still has.
  ASSERT_EQ(reader->Send(zorbel::GetMessageFromPool(FourCC("qnt3"))), zorbel::kOK);
  Sync(*reader);
  // The value differs from the -6 written before, so the silence cannot be put down to an
  // unchanged value.
  ASSERT_EQ(writer->Send(WriteRequest(kLevel, ControlPointValue(-7.0f))), zorbel::kOK);
  EXPECT_EQ(reader->Receive(kSilenceWait)(), nullptr);
}

TEST(ControlPointSessionTest, RequestIsAnsweredWithItsKeyFirst) {
  RunningSimulator sim(BaseScenario());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto c = sim.Connect(kControlPointChannel);
  MessageRef request = AddressesRequest(FourCC("qnt7"), {kPosition, kLowLevelTimeBase});
  ASSERT_EQ(request()->AddString("k", "ABCDEFGHIJKLMNOP:mine"), zorbel::kOK);
  ASSERT_EQ(c->Send(request), zorbel::kOK);
  MessageRef reply = c->ReceiveWhat(FourCC("qnr2"), kReplyWait);
  ASSERT_NE(reply(), nullptr);
  // Comparing the vectors checks the order of the fields too: the key must stand before the
  // addresses and the values.
  EXPECT_EQ(FieldNames(*reply()), std::vector<std::string>({"k", "a", "v"}));
  EXPECT_STREQ(reply()->GetString("k").GetChars(), "ABCDEFGHIJKLMNOP:mine");
  EXPECT_EQ(PairsOf(reply).size(), 2u);
  EXPECT_EQ(c->Receive(kSilenceWait)(), nullptr) << "a request subscribes nothing";
}

TEST(ControlPointSessionTest, AdjustAddsTheDeltaWithinItsClampsAndTellsEverySubscriber) {
  struct Case {
    float delta;
    // A null limit leaves its field out of the request, and the sum is then not bounded on that
    // side.
    const float* minimum;
    const float* maximum;
    float expected;
  };
  static const float kZero = 0.0f, kLimit = 0.75f;
  // Every case starts from 0.5. Adding 0.1 gives 0.6; adding 0.4 gives 0.9, which the maximum cuts
  // to 0.75; adding -1 gives -0.5, which the minimum raises to 0.
  const Case cases[] = {
      {0.1f, nullptr, nullptr, 0.6f},
      {0.4f, nullptr, &kLimit, 0.75f},
      {-1.0f, &kZero, &kLimit, 0.0f},
  };
  for (const Case& tc : cases) {
    // A simulator of its own for each case, since an adjusted value is kept and the next case
    // would otherwise start from it.
    Scenario s = BaseScenario();
    ScenarioValue v;
    v.address = kLevel;
    v.value = ControlPointValue(0.5f);
    (void)s.values.AddTail(v);
    RunningSimulator sim(s);
    ASSERT_EQ(sim.setupStatus, zorbel::kOK);
    // The only client both adjusts and subscribes. Unlike a plain write in the usual system, an
    // adjustment is reported to its sender as well.
    auto adjuster = sim.Connect(kControlPointChannel);
    ASSERT_FALSE(PairsOf(Subscribe(*adjuster, {kLevel})).empty());

    const SingleAddressSet a(kLevel);
    const SingleValueSet d{ControlPointValue(tc.delta)};
    MessageRef request = CreateGatewayMessage(FourCC("qntD"), &a, &d, 0);
    for (const auto& clamp : {std::make_pair("minv", tc.minimum), std::make_pair("maxv", tc.maximum)}) {
      if (clamp.second == nullptr) continue;
      // A limit travels like the delta, as the archive of a set with one value, but in a field of
      // its own.
      const SingleValueSet c{ControlPointValue(*clamp.second)};
      MessageRef archive = zorbel::GetMessageFromPool();
      ASSERT_EQ(c.SaveToArchive(*archive()), zorbel::kOK);
      ASSERT_EQ(request()->AddMessage(clamp.first, archive), zorbel::kOK);
    }
    ASSERT_EQ(adjuster->Send(request), zorbel::kOK);
    const auto told = PairsOf(adjuster->ReceiveWhat(FourCC("qnr1"), kReplyWait));
    ASSERT_EQ(told.size(), 1u) << "delta " << tc.delta;
    EXPECT_FLOAT_EQ(told[0].second.GetFloat(), tc.expected) << "delta " << tc.delta;
  }
}

TEST(ControlPointSessionTest, EventsReachTheSessionsWhosePatternsMatch) {
  RunningSimulator sim(BaseScenario());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto cues = sim.Connect(kControlPointChannel), mixes = sim.Connect(kControlPointChannel);
  ASSERT_EQ(cues->Send(StringRequest(FourCC("qntL"), "evn", "cue*")), zorbel::kOK);
  ASSERT_EQ(mixes->Send(StringRequest(FourCC("qntL"), "evn", "mix*")), zorbel::kOK);
  // The event is sent by the other session, so the pattern must be known to be in place first. The
  // pattern of mixes needs no such wait, because it is sent ahead of the event in the same
  // session.
  Sync(*cues);
  ASSERT_EQ(mixes->Send(StringRequest(FourCC("qntH"), "evn", "cue5")), zorbel::kOK);

  MessageRef report = cues->ReceiveWhat(FourCC("qnr5"), kReplyWait);
  ASSERT_NE(report(), nullptr);
  EXPECT_EQ(StringsOf(*report(), "evn"), std::vector<std::string>({"cue5"}));
  // Sending an event does not bring it back to the sender when its own pattern does not match.
  EXPECT_EQ(mixes->Receive(kSilenceWait)(), nullptr);

  // Sent without a pattern, qntN drops the one set before, so cue6 is no longer reported although
  // it matches cue*.
  ASSERT_EQ(cues->Send(zorbel::GetMessageFromPool(FourCC("qntN"))), zorbel::kOK);
  Sync(*cues);
  ASSERT_EQ(mixes->Send(StringRequest(FourCC("qntH"), "evn", "cue6")), zorbel::kOK);
  EXPECT_EQ(cues->Receive(kSilenceWait)(), nullptr);
}

TEST(ControlPointSessionTest, OversizedOrUnknownRequestsAreRefusedAndTheSessionGoesOn) {
  RunningSimulator sim(BaseScenario());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK);
  auto c = sim.Connect(kControlPointChannel);
  // 16 bytes on the wire that name 32768 x 32 addresses, or 2^48 (too many to count, so the
  // block's size reads 0): each refused whole by the request limit itself, nothing stored.
  struct Oversized {
    ControlPointAddress corner0, corner1;
  };
  // The first block names 32768 * 32 = 1048576 addresses. In the second, three tokens run from
  // 0x8000 to 0x7FFF, which as signed 16-bit numbers is -32768 to 32767. That is 65536 values
  // each, and 65536 cubed is 2^48.
  const Oversized kBlocks[] = {
      {ControlPointAddress(CPK_Input, 0, CPK_Level, 0), ControlPointAddress(CPK_Input, 32767, CPK_Level, 31)},
      {ControlPointAddress(CPK_Input, 0x8000, CPK_Level, 0x8000, 0x8000),
       ControlPointAddress(CPK_Input, 0x7FFF, CPK_Level, 0x7FFF, 0x7FFF)},
  };
  for (const Oversized& b : kBlocks) {
    BlockAddressSet huge;
    huge.SetCorners(b.corner0, b.corner1);
    // Asks for the comparison and not for the size, since a size that reads 0 would look small
    // enough.
    ASSERT_TRUE(huge.HasMoreThan(ControlPointService::kMaxAddressesPerRequest));
    ASSERT_EQ(c->Send(CreateGatewayMessage(FourCC("qnt1"), &huge, nullptr, 0)), zorbel::kOK);
  }
  ASSERT_EQ(c->Send(zorbel::GetMessageFromPool(FourCC("qnt9"))), zorbel::kOK);
  // Has two uses: its answer shows that the session still works, and that the three requests
  // before it have been taken, so the log can be counted.
  EXPECT_EQ(PairsOf(Subscribe(*c, {kPosition})).size(), 1u);
  // Two oversized blocks and one unknown request. The next line checks that the blocks were
  // refused as bad data under their own code.
  EXPECT_EQ(sim.CountLog("warn refused cp#"), 3) << sim.AllLog();
  EXPECT_EQ(sim.CountLog("'qnt1' (Bad Data)"), 2) << sim.AllLog();
  EXPECT_FALSE(c->IsClosed());
}
