// The single-channel subscriber's sends with their conditions, the snapshot recalls held while
// the gateway is disconnected, and a steady state that allocates nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChannelSubscriberTestSupport.h"
#include "ZonegramTestSupport.h"
#include "support/CountingAllocator.h"
#include "support/plugin/SpdlogCapture.h"
#include "zonegram/ZonegramClient.h"

using namespace zonegramtest;
using namespace orvacommon;

namespace {

// One row of the send table. The reports in before set up maps and touches, then send runs once,
// and the gateway's recorded writes must equal written.
struct SendCase {
  const char* name;
  // -1 stands for no channel. Sends bound to a row then write nothing, while the mix level and the
  // recalls still go.
  int channel;
  // Delivered in order after the channel is subscribed to, so a touch reported true and then false
  // counts as ended by the time send runs.
  std::vector<Delivery> before;  // what the system reported first
  // A plain function pointer, so the lambdas in the table cannot capture. Whatever a send needs
  // must be written out in its body.
  void (*send)(ZonegramSingleChannelSubscriber&);
  // Empty means that nothing may be written at all, which is how the table states that a send is
  // held back.
  const char* written;  // what reached the gateway, ", " between writes
};

// A touch is reported as a Bool at a scratch index made of a base for the subject plus the
// channel: 32 for the position, 64 for the crossfade, 96 for the spread and 128 for the rate. For
// channel 3 the position's touch is thus 35 and the rate's 131. The mix level belongs to no
// channel and has the single index 160. A position needs one of the two maps assigned, a crossfade
// needs both, and the other sends need none.
const SendCase kSendCases[] = {
    {"no map assigned: no position",
     3,
     {},
     [](ZonegramSingleChannelSubscriber& s) { s.sendPositionUpdate(0.1f, 0.2f); },
     ""},
    {"only map A assigned: the position goes",
     3,
     {{MapA(3), Int(1)}},
     [](ZonegramSingleChannelSubscriber& s) { s.sendPositionUpdate(0.1f, 0.2f); },
     "MatrixRow Position 3 = (0.1, 0.2)"},
    {"only map B assigned: the position goes",
     3,
     {{MapB(3), Int(1)}},
     [](ZonegramSingleChannelSubscriber& s) { s.sendPositionUpdate(-1.0f, 1.0f); },
     "MatrixRow Position 3 = (-1, 1)"},
    {"only map A assigned: no crossfade",
     3,
     {{MapA(3), Int(1)}},
     [](ZonegramSingleChannelSubscriber& s) { s.sendCrossfade(0.5f); },
     ""},
    {"both maps assigned: the crossfade goes unscaled",
     3,
     {{MapA(3), Int(1)}, {MapB(3), Int(2)}},
     [](ZonegramSingleChannelSubscriber& s) { s.sendCrossfade(-0.5f); },
     "MatrixRow Trajectory Crossfade 3 = -0.5"},
    {"a system touch of the position holds the position back",
     3,
     {{MapA(3), Int(1)}, {Scratch(32 + 3), Bool(true)}},
     [](ZonegramSingleChannelSubscriber& s) { s.sendPositionUpdate(0.1f, 0.2f); },
     ""},
    {"the position goes again once the touch ended",
     3,
     {{MapA(3), Int(1)}, {Scratch(32 + 3), Bool(true)}, {Scratch(32 + 3), Bool(false)}},
     [](ZonegramSingleChannelSubscriber& s) { s.sendPositionUpdate(0.1f, 0.2f); },
     "MatrixRow Position 3 = (0.1, 0.2)"},
    {"a system touch of the crossfade holds it back",
     3,
     {{MapA(3), Int(1)}, {MapB(3), Int(2)}, {Scratch(64 + 3), Bool(true)}},
     [](ZonegramSingleChannelSubscriber& s) { s.sendCrossfade(0.5f); },
     ""},
    {"the spread goes unscaled",
     3,
     {},
     [](ZonegramSingleChannelSubscriber& s) { s.sendSpread(0.25f); },
     "MatrixRow Trajectory Spread 3 = 0.25"},
    {"a system touch of the spread holds it back",
     3,
     {{Scratch(96 + 3), Bool(true)}},
     [](ZonegramSingleChannelSubscriber& s) { s.sendSpread(0.25f); },
     ""},
    {"the rate",
     3,
     {},
     [](ZonegramSingleChannelSubscriber& s) { s.sendRate(-2.5f); },
     "MatrixRow Trajectory Rate 3 = -2.5"},
    {"a system touch of the rate holds it back",
     3,
     {{Scratch(128 + 3), Bool(true)}},
     [](ZonegramSingleChannelSubscriber& s) { s.sendRate(1.0f); },
     ""},
    {"a touch of another subject holds nothing back",
     3,
     {{Scratch(128 + 3), Bool(true)}},
     [](ZonegramSingleChannelSubscriber& s) { s.sendSpread(1.0f); },
     "MatrixRow Trajectory Spread 3 = 1"},
    {"the trajectory state always goes",
     3,
     {{Scratch(32 + 3), Bool(true)}},
     [](ZonegramSingleChannelSubscriber& s) { s.sendTrajectoryState(TrajectoryState::Play); },
     "MatrixRow Trajectory Status 3 = 2"},
    {"the mix level always goes, also while its touch is held",
     3,
     {{Scratch(160), Bool(true)}},
     [](ZonegramSingleChannelSubscriber& s) { s.sendMixLevel(-6.0f); },
     "System Level = -6"},
    {"a recall goes at once while connected",
     3,
     {},
     [](ZonegramSingleChannelSubscriber& s) { s.sendMixSnapshot(923); },
     "CueListPlayer Active Cue ID 2 = 923"},
    {"channel recall",
     3,
     {},
     [](ZonegramSingleChannelSubscriber& s) { s.sendChannelSnapshot(4); },
     "CueListPlayer Active Cue ID 3 = 4"},
    {"system recall",
     3,
     {},
     [](ZonegramSingleChannelSubscriber& s) { s.sendSystemSnapshot(1); },
     "CueListPlayer Active Cue ID 1 = 1"},
    {"channel 0 (a trailing index 0 is not printed)",
     0,
     {{MapA(0), Int(1)}},
     [](ZonegramSingleChannelSubscriber& s) { s.sendPositionUpdate(0, 0); },
     "MatrixRow Position = (0, 0)"},
    // Without a channel nothing bound to a row goes (the row token would be 0xFFFF).
    {"no channel: no spread", -1, {}, [](ZonegramSingleChannelSubscriber& s) { s.sendSpread(0.5f); }, ""},
    {"no channel: no rate", -1, {}, [](ZonegramSingleChannelSubscriber& s) { s.sendRate(1.0f); }, ""},
    {"no channel: no trajectory state",
     -1,
     {},
     [](ZonegramSingleChannelSubscriber& s) { s.sendTrajectoryState(TrajectoryState::Stop); },
     ""},
    {"no channel: the mix level still goes",
     -1,
     {},
     [](ZonegramSingleChannelSubscriber& s) { s.sendMixLevel(0.0f); },
     "System Level = 0"},
    {"no channel: recalls still go",
     -1,
     {},
     [](ZonegramSingleChannelSubscriber& s) { s.sendMixSnapshot(7); },
     "CueListPlayer Active Cue ID 2 = 7"},
};

// Client, subscriber and gateway are made anew for each row, so no map, touch or earlier write
// carries over into the next one.
TEST(ChannelSubscriberSends, EachSendWritesOneValueWhenItsConditionHolds) {
  for (const SendCase& c : kSendCases) {
    SCOPED_TRACE(c.name);
    ZonegramClient client;
    std::vector<std::string> heard;
    RecordingChannelSubscriber s(client, heard);
    WriteRecordingGateway gateway;
    s.ChangeGateway(&gateway, false);
    s.subscribeToChannel(c.channel);
    for (const Delivery& d : c.before) s.ControlPointValueUpdated(d.address, d.value);
    c.send(s);
    // The writes are compared as one joined text, so a second, unwanted write fails the row just
    // as a missing one does.
    EXPECT_EQ(Joined(gateway.writes), c.written);
    for (size_t i = 0; i < gateway.writers.size(); i++) {
      // The subscriber must name itself as the writer. The cast gives the address of its
      // subscriber base, which is what the gateway recorded and may differ from the address of the
      // whole object.
      EXPECT_EQ(gateway.writers[i], static_cast<orvacommon::IControlPointValueSubscriber*>(&s)) << "the writer";
      // A recall goes out on its own, after what was written before it; every other write with
      // empty flags.
      const bool recall = gateway.writes[i].rfind("CueListPlayer", 0) == 0;
      // flagsSeen, writers and writes share their index. A text such as "CueListPlayer Active Cue
      // ID 2 = 923" starts with the player's name and so must carry the flag, while "System Level
      // = -6" must carry 0.
      EXPECT_EQ(gateway.flagsSeen[i], recall ? zorbel::uint32(CPV_WRITE_FLAG_AFTER_PENDING_WRITES) : 0u);
    }
    // The gateway is declared after the subscriber and is destroyed first, so the subscriber has
    // to let go of it while it still exists.
    s.ChangeGateway(nullptr, false);
  }
}

// No gateway is attached here and there is no channel, so the state read back can come only from
// what the subscriber stored itself.
TEST(ChannelSubscriberSends, TheTrajectoryStateIsStoredBeforeItIsSentAlsoWithoutAChannel) {
  ZonegramClient client;
  std::vector<std::string> heard;
  RecordingChannelSubscriber s(client, heard);
  s.subscribeToChannel(-1);
  EXPECT_EQ(s.getTrajectoryState(), TrajectoryState::None);
  s.sendTrajectoryState(TrajectoryState::Play);
  EXPECT_TRUE(s.isTrajectoryPlaying());
}

// ======== Reports of the instance's own writes

TEST(ChannelSubscriberSends, AReportOfAnEarlierWriteOfTheInstanceIsNotPassedOnTheSystemsOwnValuesAre) {
  // A system that tells every subscriber of every change reports the instance's writes back, in
  // order: within one round trip the first arrives after the second was written. A system that
  // tells its writer nothing reports only its own changes, which may bring back a value the
  // instance wrote before. Until the connection's system has shown which it is, a report equal to
  // an earlier write is held back: the next report of its address (the latest write's) shows it
  // stale, and without one it is shown once its time is up.
  struct Case {
    const char* name;
    // Run by the first subscriber alone. The pane never writes, so whatever it holds back is due
    // to the other one's writes.
    void (*writes)(ZonegramSingleChannelSubscriber&);
    std::vector<Delivery> reports;
    // What is heard directly on the reports. A report that is held back is missing here and shows
    // up in heardOnceTheirTimeIsUp, if at all.
    const char* heard;
    const char* heardOnceTheirTimeIsUp = "";                              // what the held reports give then
    void (*writesMeanwhile)(ZonegramSingleChannelSubscriber&) = nullptr;  // after the reports
  };
  const Case cases[] = {
      {"two positions in one round trip",
       [](ZonegramSingleChannelSubscriber& s) {
         // The first report (1, 0) equals the earlier write and is held. The report (2, 0) equals
         // the latest write, is passed on and settles the held one as stale. The last (1, 0) must
         // be heard, because the earlier write has had its report by then.
         s.sendPositionUpdate(1, 0);
         s.sendPositionUpdate(2, 0);
       },
       {{Position(3), At(1, 0)}, {Position(3), At(2, 0)}, {Position(3), At(5, 5)}, {Position(3), At(1, 0)}},
       "position (2, 0), position (5, 5), position (1, 0)"},
      {"one position: its report is what the host holds",
       [](ZonegramSingleChannelSubscriber& s) { s.sendPositionUpdate(1, 0); },
       {{Position(3), At(1, 0)}},
       "position (1, 0)"},
      {"crossfades and recalls alike",
       [](ZonegramSingleChannelSubscriber& s) {
         // The reports of the two addresses arrive interleaved. Each address is judged by itself:
         // the cue 5 between the two crossfade reports neither settles the crossfade 0.25 nor lets
         // it through.
         s.sendCrossfade(0.25f);
         s.sendCrossfade(0.5f);
         s.sendMixSnapshot(5);
         s.sendMixSnapshot(7);
       },
       {{Trajectory(CPK_Crossfade, 3), Float(0.25f)},
        {ActiveCue(2), Int(5)},
        {Trajectory(CPK_Crossfade, 3), Float(0.5f)},
        {ActiveCue(2), Int(7)}},
       "crossfade 0.5, mix 7"},
      {"another channel's address is another address",
       [](ZonegramSingleChannelSubscriber& s) {
         // The report has the value of the earlier write but is for row 4, where the instance
         // wrote nothing, so it is heard without waiting.
         s.sendPositionUpdate(1, 0);
         s.sendPositionUpdate(2, 0);
       },
       {{Position(4), At(1, 0)}},
       "position (1, 0)"},
      {"a system that writes nothing back: Play and Stop written, its own Play is shown",
       [](ZonegramSingleChannelSubscriber& s) {
         // Play goes out as 2, so the report of 2 equals the earlier write and not the latest. No
         // further report of the status follows to show it stale, so it comes out when its time is
         // up.
         s.sendTrajectoryState(TrajectoryState::Play);
         s.sendTrajectoryState(TrajectoryState::Stop);
       },
       {{Trajectory(CPK_Status, 3), Int(2)}},
       "",
       "state 2"},
      {"a system that writes nothing back: its own change to an earlier recall is shown",
       [](ZonegramSingleChannelSubscriber& s) {
         s.sendMixSnapshot(5);
         s.sendMixSnapshot(7);
       },
       {{ActiveCue(2), Int(5)}},
       "",
       "mix 5"},
      {"a held report is moot once the instance writes its address again",
       [](ZonegramSingleChannelSubscriber& s) {
         // The report (1, 0) is held, then (3, 0) is written before its time is up. Nothing may be
         // heard afterwards, since the held value is older than what the instance wrote last.
         s.sendPositionUpdate(1, 0);
         s.sendPositionUpdate(2, 0);
       },
       {{Position(3), At(1, 0)}},
       "",
       "",
       [](ZonegramSingleChannelSubscriber& s) { s.sendPositionUpdate(3, 0); }},
  };
  // Each case runs twice with fresh objects, as the outcome must not depend on whether the pane is
  // told of outgoing writes.
  for (const Case& c : cases)
    for (const bool paneHearsWritesGoOut : {false, true}) {
      SCOPED_TRACE(c.name);
      // The connection's value stack tells the instance's other subscriber of each write as it goes
      // out: that is no report of the system's.
      SCOPED_TRACE(paneHearsWritesGoOut ? "the pane hears the writes go out" : "the pane hears the reports only");
      ZonegramClient client;
      juce::int64 now = 1000;
      // Both subscribers use this client, so the one variable now moves the time for both. It is
      // captured by reference, and the test advances it by hand instead of waiting.
      client.getRecentOwnWrites().setClock([&] { return now; });
      std::vector<std::string> heard, paneHeard;
      RecordingChannelSubscriber s(client, heard);
      RecordingChannelSubscriber pane(client, paneHeard, "Control Pane");  // another of the instance's
      WriteRecordingGateway gateway;
      for (RecordingChannelSubscriber* each : {&s, &pane}) {
        each->ChangeGateway(&gateway, false);
        each->subscribeToChannel(3);
        // With both maps assigned, positions and crossfades are let through. Without them the
        // cases would write nothing and there would be no report to judge.
        each->ControlPointValueUpdated(MapA(3), Int(1));
        each->ControlPointValueUpdated(MapB(3), Int(2));
      }
      // Set after the preparation, so that the pane is told of the writes under test.
      if (paneHearsWritesGoOut) gateway.localSubscriber = &pane;
      // The map reports of the preparation may have been heard too and must not count as results.
      heard.clear();
      paneHeard.clear();
      c.writes(s);
      EXPECT_EQ(paneHeard.empty(), !paneHearsWritesGoOut);
      // What the pane heard of the outgoing writes is dropped, so that the comparison below sees
      // the reports alone.
      paneHeard.clear();
      now += 10;  // a round trip
      for (const Delivery& d : c.reports) {
        // Both get the same report, one after the other. Judging it for the first must not use up
        // the knowledge the second needs to judge it alike.
        s.ControlPointValueUpdated(d.address, d.value);
        pane.ControlPointValueUpdated(d.address, d.value);
      }
      EXPECT_EQ(Joined(heard), c.heard);
      EXPECT_EQ(Joined(paneHeard), c.heard) << "the instance's other subscribers hear the same";
      heard.clear();
      paneHeard.clear();
      if (c.writesMeanwhile != nullptr) {
        c.writesMeanwhile(s);
        // The pane may have been told of this write as it went out. The writer's own list is left
        // as it is, because the writer must have heard nothing.
        paneHeard.clear();
      }
      // The reports came in at the current time, so this is the last millisecond in which they are
      // still held. One more makes their age exactly kHoldMillis, and they are released.
      now += RecentOwnWrites::kHoldMillis - 1;
      s.releaseDueHeldReports();
      EXPECT_EQ(Joined(heard), "") << "held back for its time";
      now += 1;
      // Each subscriber keeps its own held reports, so both have to be asked to release them.
      s.releaseDueHeldReports();
      pane.releaseDueHeldReports();
      EXPECT_EQ(Joined(heard), c.heardOnceTheirTimeIsUp);
      EXPECT_EQ(Joined(paneHeard), c.heardOnceTheirTimeIsUp);
      s.ChangeGateway(nullptr, false);
      pane.ChangeGateway(nullptr, false);
    }
}

// ======== Snapshot recalls while disconnected

class PendingRecallTest : public ::testing::Test {
 protected:
  // The recalls' ages are measured with the subscriber's own clock, so that one is replaced here.
  // Each test starts with the gateway attached but disconnected.
  PendingRecallTest() {
    subscriber.setClock([this] { return now; });
    subscriber.ChangeGateway(&gateway, false);
    gateway.connected = false;
  }
  // The gateway is the last member and is destroyed before the subscriber, which therefore has to
  // be detached first.
  ~PendingRecallTest() override { subscriber.ChangeGateway(nullptr, false); }
  // The notification carries no state: the subscriber asks the gateway, so connected must be set
  // before it is called.
  void Connect() {
    gateway.connected = true;
    subscriber.MixerGatewayConnectionStateChanged();
  }

  juce::int64 now = 1700000000000;
  ZonegramClient client;
  std::vector<std::string> heard;
  RecordingChannelSubscriber subscriber{client, heard, "Plugin Parameters"};
  WriteRecordingGateway gateway;
};

TEST_F(PendingRecallTest, RecallsMadeWhileDisconnectedGoOnConnectOneRecordPerPlayerInOrder) {
  testsupport::SpdlogCapture captured;
  // Nothing refreshes this recall. On connecting it is 2000 + 9000 = 11000 ms old, over the limit
  // of 10000, so player 3 is missing from the expected writes.
  subscriber.sendChannelSnapshot(3);
  subscriber.sendMixSnapshot(5);
  now += 2000;
  // This replaces the 5 in the record of player 2 and renews its time, so the record is 9000 ms
  // old on connecting. The system recall below has the same age, and both are sent.
  subscriber.sendMixSnapshot(7);
  subscriber.sendSystemSnapshot(1);
  EXPECT_EQ(Joined(gateway.writes), "");
  now += 9000;  // the first recall is 11 s old, but its player's record was refreshed by the second
  Connect();
  EXPECT_EQ(Joined(gateway.writes), "CueListPlayer Active Cue ID 2 = 7, CueListPlayer Active Cue ID 1 = 1");
  EXPECT_TRUE(captured.Contains("MixerGateway for Plugin Parameters connected", spdlog::level::info));

  gateway.writes.clear();
  // No recall was made in between, so a repeated notification must not send the earlier ones
  // again.
  Connect();
  EXPECT_EQ(Joined(gateway.writes), "") << "the list was emptied";
}

struct AgeCase {
  juce::int64 ageMillis;
  bool sent;
};

// The limit is inclusive: 10000 ms is still sent, 10001 ms is dropped.
TEST_F(PendingRecallTest, ARecallIsSentWhenAtMostTenSecondsOld) {
  for (const AgeCase& c : {AgeCase{0, true}, AgeCase{10000, true}, AgeCase{10001, false}}) {
    SCOPED_TRACE(c.ageMillis);
    // The previous round left the gateway connected. Without this the recall would go at once and
    // its age would never be tested.
    gateway.connected = false;
    gateway.writes.clear();
    subscriber.sendMixSnapshot(42);
    now += c.ageMillis;
    Connect();
    EXPECT_EQ(Joined(gateway.writes), c.sent ? "CueListPlayer Active Cue ID 2 = 42" : "");
  }
}

TEST_F(PendingRecallTest, ADisconnectionSendsNothing) {
  testsupport::SpdlogCapture captured;
  subscriber.sendMixSnapshot(42);
  // The gateway is still disconnected, so this notification reports a disconnection. It is logged
  // and must leave the held recall in place.
  subscriber.MixerGatewayConnectionStateChanged();
  EXPECT_EQ(Joined(gateway.writes), "");
  EXPECT_TRUE(captured.Contains("MixerGateway for Plugin Parameters disconnected", spdlog::level::info));
  Connect();
  EXPECT_EQ(Joined(gateway.writes), "CueListPlayer Active Cue ID 2 = 42") << "still held";
}

/** Takes every write and keeps only their number. */
class CountingGateway : public orvacommon::ProxyControlPointValueUpdateGateway {
 public:
  // The proxy is given an empty gateway reference, so the calls this test relies on are answered
  // by the overrides below.
  CountingGateway()
      : ProxyControlPointValueUpdateGateway(orvacommon::ControlPointValueUpdateGatewayRef(), zorbel::kOK) {}
  // Keeping the writes as text would allocate and spoil the count, so the values are ignored and
  // the flags left as they came.
  zorbel::status_t SetControlPointValues(const orvacommon::IControlPointAddressSet&,
                                         const orvacommon::IControlPointValueSet&,
                                         orvacommon::IControlPointValueSubscriber*, zorbel::uint32&) override {
    ++writes;
    return zorbel::kOK;
  }
  // A disconnected gateway would make the subscriber hold the recall instead of writing it, and
  // one write would be missing from the count.
  bool IsConnected() const override { return true; }
  int writes = 0;
};

/** Counts the notifications without keeping anything. */
class CountingChannelSubscriber : public ZonegramSingleChannelSubscriber {
 public:
  explicit CountingChannelSubscriber(ZonegramClient& client) : ZonegramSingleChannelSubscriber(client, "Counting") {}
  void positionChanged(const zorbel::Point&) override { ++notices; }
  void crossfadeChanged(float) override { ++notices; }
  void spreadChanged(float) override { ++notices; }
  void rateChanged(float) override { ++notices; }
  void mixLevelChanged(float) override { ++notices; }
  void trajectoryStateChanged(const TrajectoryState&) override { ++notices; }
  void zonegramMapsChanged(int, int) override { ++notices; }
  void touchBegan(int, int) override { ++notices; }
  void touchEnded(int, int) override { ++notices; }
  int notices = 0;
};

// A first pass fills whatever is made on first use, then the identical pass runs again under the
// allocation counter.
TEST(ChannelSubscriberSteadyState, DecodingTouchesAndSendsAllocateNothing) {
  ZonegramClient client;
  CountingChannelSubscriber s(client);
  CountingGateway gateway;
  s.ChangeGateway(&gateway, false);
  s.subscribeToChannel(3);
  // Built before the counter starts, so the list's own memory is not counted. The maps let the
  // position and the crossfade go. The position's touch is reported true twice and false once, and
  // that one false must end it, or the position would be held back.
  const std::vector<Delivery> deliveries = {{Position(3), At(0.1f, 0.2f)},
                                            {MapA(3), Int(1)},
                                            {MapB(3), Int(2)},
                                            {Trajectory(CPK_Crossfade, 3), Float(0.5f)},
                                            {Trajectory(CPK_Spread, 3), Float(0.3f)},
                                            {Trajectory(CPK_Rate, 3), Float(1.0f)},
                                            {Trajectory(CPK_Status, 3), Int(2)},
                                            {kSystemLevel, Float(-3.0f)},
                                            {Scratch(32 + 3), Bool(true)},
                                            {Scratch(32 + 3), Bool(true)},
                                            {Scratch(32 + 3), Bool(false)},
                                            {Scratch(160), Bool(true)},
                                            {Scratch(160), Bool(false)}};
  auto pass = [&] {
    for (const Delivery& d : deliveries) s.ControlPointValueUpdated(d.address, d.value);
    s.sendPositionUpdate(0.2f, 0.3f);
    s.sendCrossfade(0.1f);
    s.sendSpread(0.5f);
    s.sendRate(2.0f);
    s.sendTrajectoryState(TrajectoryState::Pause);
    s.sendMixLevel(-1.0f);
    s.sendMixSnapshot(4);
  };
  pass();  // the first touch of each counter makes its channel's entry, the first id lookups their entries
  const int noticesBefore = s.notices, writesBefore = gateway.writes;
  // Counting must start after the first pass and after the two totals are taken, so that it covers
  // the second pass alone.
  testsupport::AllocationCounter counter;
  pass();
  EXPECT_EQ(counter.Allocations(), 0u);
  // Guards against a pass that allocates nothing because it did nothing: the deliveries must still
  // have led to notices.
  EXPECT_GT(s.notices, noticesBefore);
  // One write for each send in the pass: position, crossfade, spread, rate, trajectory state, mix
  // level and mix recall.
  EXPECT_EQ(gateway.writes - writesBefore, 7);
  s.ChangeGateway(nullptr, false);
}

}  // namespace
