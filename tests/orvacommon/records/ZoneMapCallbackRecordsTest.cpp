// The records that follow zone maps, on a hub with the real record factory and maps fed to the
// hub's shared watchers: the crosspoint level (fixed, map-driven with maps A and B and the
// crossfade, faded in over a glide), the map status and the name of the triset under a row.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "controlpoints/records/zonemap/MatrixLevelCallbackRecord.h"
#include "controlpoints/records/zonemap/TrisetNameCallbackRecord.h"
#include "controlpoints/records/zonemap/ZoneGramStatusCallbackRecord.h"
#include "norm/CoreNormalizers.h"
#include "orvacommon/automation/ZoneMapTestSupport.h"
#include "orvacommon/records/TrajectoryRecordTestSupport.h"

namespace gwtest {
namespace {

using namespace orvacommon;
using zmtest::MapPath;
using zmtest::Node;
using zorbel::int32;

// FillMap gives this output to the first node of each map, so the crosspoint's gain depends on
// that corner.
constexpr uint16 kRow = 3;
constexpr uint16 kOut = 7;
const ControlPointAddress kLevel(CPK_MatrixRow, CPK_Output, CPK_Level, kRow, kOut);
// The level's own address with the time base keyword in front. The level is computed from what
// arrives here: a time base with a fixed or map-driven level, or a set of breakpoints.
const ControlPointAddress kCompanion(CPK_TimeBase, CPK_MatrixRow, CPK_Output, CPK_Level, kRow, kOut);

ControlPointAddress MapId(uint16 which) { return ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, which, kRow); }
ControlPointAddress Active(uint16 what) { return ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Active, what, kRow); }

// Without the two times the value describes no glide, and the level applies at once.
TrajectoryPlaybackTimeBase WithOdB(float odB, int64 glideStart = TrajectoryPlaybackTimeBase::kNoTime,
                                   int64 glideEnd = TrajectoryPlaybackTimeBase::kNoTime) {
  TrajectoryPlaybackTimeBase tb;
  tb.SetOdB(odB);
  tb.SetMoveStartTime(glideStart);
  tb.SetMoveEndTime(glideEnd);
  return tb;
}

// Linear gain to decibels: 1 gives 0 dB and 0.501187 gives -6 dB. A gain of 0 gives minus
// infinity, so expectations for silence use the -90 dB floor instead.
float Db(float linear) { return 20.0f * std::log10(linear); }

class ZoneMapRecordsTest : public TrajectoryRecordTest {
 protected:
  // Null until the hub's cache has a watcher for map n, so the tests subscribe a record and give
  // it the map's number before they fill the map.
  RefCountableZoneGramWatcher* MapWatcher(int32 n) {
    const CachedWatcherRef* w = hub.GetZoneGramWatcherCache().FindValue(n);
    return w ? dynamic_cast<RefCountableZoneGramWatcher*>((*w)()) : nullptr;
  }
  /** Map n: a right triangle of three speakers (outputs 7, 8, 9), its triset named as given, and
   *  the corner of output 7 at corner7; then the download completes. */
  void FillMap(int32 n, zorbel::Point corner7 = zorbel::Point(0, 0), const char* name = "front") {
    RefCountableZoneGramWatcher* w = MapWatcher(n);
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_NE(w, nullptr) << n;
    const Node nodes[] = {{corner7.x, corner7.y, 1, kOut}, {100, 0, 1, 8}, {0, 100, 1, 9}};
    for (int i = 0; i < 3; i++)
      w->AutomationEntryUpdated(MapPath(uint32(n), "nodes/" + std::to_string(i + 1)).c_str(), zmtest::NodeEntry(nodes[i]));
    // The triset names its corners by the node ids 1 to 3 that the loop has just entered.
    w->AutomationEntryUpdated(MapPath(uint32(n), "sets/1").c_str(), zmtest::TrisetEntry(1, 2, 3, name));
    // This reply marks the end of the download. Until it comes, the status and triset name records
    // hold no value, even though nodes and sets have arrived.
    w->AutomationPingReplyReceived(ZoneGramWatcher::kDownloadPingTag);
  }
  /** The linear gain of the crosspoint on map n at p, asked of the watcher itself. */
  float MapGain(int32 n, const zorbel::Point& p) {
    // Each call starts with a fresh hint, so no answer depends on an earlier query. The watcher
    // must already exist, as it is used directly.
    zorbel::uint32 hint = zorbel::uint32(-1);
    return MapWatcher(n)->GetMatrixLevel(p, 0.0f, CPK_Output, kRow, kOut, hint);
  }
  /** A map-driven crosspoint level on the given maps (0: none) with the row at p. */
  MatrixLevelCallbackRecord& MapDriven(int32 mapA, int32 mapB, const zorbel::Point& p, float odB = -1000.0f) {
    // The order matters. The subscription creates the map id inputs, the ids bring up the watchers
    // that FillMap needs, and the companion's level makes the record map-driven. Only then does it
    // subscribe the row's position, so a position delivered earlier would find no record to hold
    // it.
    MatrixLevelCallbackRecord& record = Subscribe<MatrixLevelCallbackRecord>(kLevel);
    // A map number of 0 is sent as -1, the id that stands for no map.
    Deliver({MapId(CPK_A), MapId(CPK_B)}, {ControlPointValue(mapA ? mapA : -1), ControlPointValue(mapB ? mapB : -1)});
    if (mapA) FillMap(mapA, zorbel::Point(0, 0));
    if (mapB) FillMap(mapB, zorbel::Point(0, -10));  // output 7 elsewhere: another gain
    Deliver(kCompanion, TimeBaseValue(WithOdB(odB)));
    Deliver(RowPosition(kRow), ControlPointValue(p));
    return record;
  }
  // The fallback of 1000 lies far above any level expected here, so a missing value cannot pass
  // for a real one. Inside the fixture this member hides the free function Level that builds
  // addresses.
  float Level() { return ValueOf(kLevel).GetFloat(1000.0f); }
};

// Inside the triangle for both corners of output 7 in use. With the corner at (0, 0) its
// barycentric weight here is 0.7; with (0, -10) it is about 0.64, which is why the two maps give
// different gains.
const zorbel::Point kInside(10, 20);

TEST_F(ZoneMapRecordsTest, FixedLevelIgnoresTheMapsAndSubscribesNoMapInput) {
  MatrixLevelCallbackRecord& record = Subscribe<MatrixLevelCallbackRecord>(kLevel);
  // The companion and both map ids are subscribed even for a fixed level. The row's position and
  // its trajectory's level and crossfade are inputs of the map-driven state alone.
  EXPECT_NE(hub.GetCallbackRecord(kCompanion), nullptr);
  EXPECT_NE(hub.GetCallbackRecord(MapId(CPK_A)), nullptr);
  EXPECT_NE(hub.GetCallbackRecord(MapId(CPK_B)), nullptr);
  Deliver(MapId(CPK_A), ControlPointValue(int32(1)));
  FillMap(1);
  Deliver(kCompanion, TimeBaseValue(WithOdB(-6.0f)));
  EXPECT_EQ(Level(), -6.0f);
  EXPECT_FALSE(record.IsMapDriven());
  EXPECT_EQ(hub.GetCallbackRecord(RowPosition(kRow)), nullptr);
  EXPECT_EQ(hub.GetCallbackRecord(Active(CPK_Level)), nullptr);

  // Map-driven and back: the map inputs come and go with it.
  Deliver(kCompanion, TimeBaseValue(WithOdB(-1000.0f)));
  EXPECT_TRUE(record.IsMapDriven());
  EXPECT_NE(hub.GetCallbackRecord(RowPosition(kRow)), nullptr);
  EXPECT_NE(hub.GetCallbackRecord(Active(CPK_Crossfade)), nullptr);
  Deliver(kCompanion, TimeBaseValue(WithOdB(-3.0f)));
  EXPECT_FALSE(record.IsMapDriven());
  EXPECT_EQ(hub.GetCallbackRecord(RowPosition(kRow)), nullptr);
  EXPECT_EQ(Level(), -3.0f);
}

TEST_F(ZoneMapRecordsTest, MapALevelThroughTheRowsTrajectoryLevel) {
  MatrixLevelCallbackRecord& record = MapDriven(1, 0, kInside);
  const float gain = MapGain(1, kInside);
  ASSERT_GT(gain, 0.0f);
  ASSERT_LT(gain, 1.0f);
  // No trajectory level has been delivered yet, and the map's gain counts in full.
  EXPECT_NEAR(Level(), Db(gain), 1e-3);
  // The row's level becomes a linear factor on the map's gain: -6 dB gives 10^(-6/20) = 0.501187.
  // At -90 dB or below the factor is 0 and the result is the floor. At 40 dB the factor is 100,
  // and the level is held at the ceiling of 20 dB.
  struct Case {
    float rowLevel;
    float factor;
    float expected;
  } cases[] = {{-90.0f, 0.0f, -90.0f}, {-95.0f, 0.0f, -90.0f}, {-6.0f, 0.501187f, Db(gain) - 6.0f}, {0.0f, 1.0f, Db(gain)},
               {40.0f, 100.0f, 20.0f}};
  for (const Case& c : cases) {
    Deliver(Active(CPK_Level), ControlPointValue(c.rowLevel));
    EXPECT_NEAR(record.GetLevelFactor(), c.factor, 1e-5) << c.rowLevel;
    EXPECT_NEAR(Level(), c.expected, 1e-3) << c.rowLevel;
  }
}

TEST_F(ZoneMapRecordsTest, BothMapsBlendTheirLinearGainsByTheCrossfade) {
  MapDriven(1, 2, kInside);
  const float a = MapGain(1, kInside), b = MapGain(2, kInside);
  // With equal gains every crossfade would give the same level and the cases below would prove
  // nothing.
  ASSERT_NE(a, b);
  // Map B weighs (1 + crossfade) / 2 and map A the rest, so 0.5 gives 0.75 and 0.25. The blend is
  // made before the conversion to decibels: gains of 1 and 0.5 at crossfade 0 give 0.75, about
  // -2.5 dB, not the -3 dB that averaging decibels would give.
  struct Case {
    float crossfade;
    float linear;
  } cases[] = {{0.0f, 0.5f * (a + b)}, {-1.0f, a}, {1.0f, b}, {0.5f, 0.75f * b + 0.25f * a}};
  for (const Case& c : cases) {
    Deliver(Active(CPK_Crossfade), ControlPointValue(c.crossfade));
    EXPECT_NEAR(Level(), Db(c.linear), 1e-3) << c.crossfade;
  }
}

TEST_F(ZoneMapRecordsTest, NoPositionOrOutsideEveryTrisetIsTheFloor) {
  MapDriven(1, 0, zorbel::Point(500, 500));  // outside the triangle: gain 0
  EXPECT_EQ(Level(), -90.0f);
  Deliver(RowPosition(kRow), ControlPointValue(kInside));
  // Makes sure the level has risen, so that the return to the floor below is a real change.
  ASSERT_GT(Level(), -90.0f);
  Deliver(RowPosition(kRow), ControlPointValue(1.0f));  // not a point: no position
  // A value of the wrong type clears the position; the level does not stay at the last good point.
  EXPECT_EQ(Level(), -90.0f);
}

TEST_F(ZoneMapRecordsTest, FadeInOverTheGlideFollowsTheClockUntilItEnds) {
  MatrixLevelCallbackRecord& record = MapDriven(1, 0, kInside);
  const float mapLevel = Db(MapGain(1, kInside));
  // The clock stands one second before the glide, so the record has to wait at the starting level
  // first.
  ClockAt(9 * kSecond);
  Deliver(kCompanion, TimeBaseValue(WithOdB(-1210.0f, 10 * kSecond, 12 * kSecond)));  // from -90 dB
  EXPECT_TRUE(record.IsMapDriven());
  EXPECT_TRUE(record.IsFollowingClock());
  // The fade is linear in decibels: at 11 s, halfway through the glide, a map level of -4 dB would
  // give -47 dB. The record already follows the clock before the glide starts and stops at its
  // end, so later ticks no longer concern it.
  struct Step {
    int64 time;
    float expected;
    bool following;
  } steps[] = {{9 * kSecond, -90.0f, true},
               {10 * kSecond, -90.0f, true},
               {11 * kSecond, 0.5f * (-90.0f + mapLevel), true},
               {12 * kSecond, mapLevel, false},
               {13 * kSecond, mapLevel, false}};
  for (const Step& s : steps) {
    ClockAt(s.time);
    EXPECT_NEAR(Level(), s.expected, 1e-3) << s.time;
    EXPECT_EQ(record.IsFollowingClock(), s.following) << s.time;
  }
}

TEST_F(ZoneMapRecordsTest, BreakpointFadeOfACrosspointUsesTheMatrixRowCurve) {
  Subscribe<MatrixLevelCallbackRecord>(kLevel);
  ClockAt(9 * kSecond);
  std::vector<ControlPointValue> points;
  // A breakpoint is a plain level whose time stamp says when it is reached; the list of them
  // travels as one value on the companion.
  for (const auto& p : {std::make_pair(10 * kSecond, -40.0f), std::make_pair(12 * kSecond, 20.0f)}) {
    ControlPointValue v(p.second);
    v.SetTimeStamp(p.first);
    points.push_back(v);
  }
  Deliver(kCompanion, ControlPointValue(ControlPointValueSetRef(new ListValueSet(Values(points)))));
  ClockAt(11 * kSecond);
  const ConstControlPointValueNormalizerRef curve = GetMatrixRowLevelNormalizer(false);
  const zorbel::uint32 flags = 0;
  // At 11 s the fade is midway between the two points on the normalized scale. The expected level
  // is therefore the denormalized mean, which need not be the decibel mean of -10.
  const float mid = 0.5f * (curve()->Normalize(ControlPointValue(-40.0f), flags).GetFloat() +
                            curve()->Normalize(ControlPointValue(20.0f), flags).GetFloat());
  EXPECT_NEAR(Level(), curve()->Denormalize(ControlPointValue(mid), flags).GetFloat(), 1e-3);
}

TEST_F(ZoneMapRecordsTest, StatusFollowsTheMapItsAddressNames) {
  // Index 4 names map 5, one higher, while index 0x7FFD names map 0.
  struct Case {
    uint16 index;
    int32 map;
  } cases[] = {{4, 5}, {0x7FFD, 0}};
  for (const Case& c : cases) {
    const ControlPointAddress address(CPK_ZoneGram, CPK_Status, c.index);
    ZoneGramStatusCallbackRecord& record = Subscribe<ZoneGramStatusCallbackRecord>(address);
    ASSERT_NE(record.GetWatcher(), nullptr);
    // The record uses the hub's shared watcher, so filling the map through the cache reaches it.
    EXPECT_EQ(record.GetWatcher(), MapWatcher(c.map));
    EXPECT_EQ(ValueOf(address).GetType(), CPV_TYPE_UNSET);  // not downloaded yet
    FillMap(c.map);
    zorbel::uint32 status = 0xFFFF;
    EXPECT_EQ(ValueOf(address).GetInt32(-1), int32(MapWatcher(c.map)->GetMapStatus(status)));
  }
  // A map already downloaded gives its status at once.
  const ControlPointAddress again(CPK_ZoneGram, CPK_Status, 4);
  (void)hub.RemoveAllMixerSubscriptions(&subscriber);
  // The map is not filled again: the status has to come from the download that the hub's watcher
  // of map 5 still holds.
  Subscribe<ZoneGramStatusCallbackRecord>(again);
  EXPECT_EQ(ValueOf(again).GetType(), CPV_TYPE_INT32);
}

TEST_F(ZoneMapRecordsTest, TrisetNameOnceTheMapIsDownloadedAndTheRowPlaced) {
  const ControlPointAddress address(CPK_MatrixRow, CPK_Active, CPK_Triset, CPK_Name, CPK_B, kRow);
  TrisetNameCallbackRecord& record = Subscribe<TrisetNameCallbackRecord>(address);
  Deliver({MapId(CPK_B), RowPosition(kRow)}, {ControlPointValue(int32(2)), ControlPointValue(kInside)});
  // The map's number and the row's position are known, but the map itself has not been downloaded.
  EXPECT_FALSE(record.IsReadyToCompute());
  EXPECT_EQ(ValueOf(address).GetType(), CPV_TYPE_UNSET);
  FillMap(2, zorbel::Point(0, 0), "front");
  EXPECT_STREQ(ValueOf(address).GetString().GetChars(), "front");
  Deliver(RowPosition(kRow), ControlPointValue(zorbel::Point(500, 500)));
  EXPECT_STREQ(ValueOf(address).GetString().GetChars(), "none");

  const ControlPointAddress other(CPK_MatrixRow, CPK_Active, CPK_Triset, CPK_Name, CPK_A, kRow);
  Subscribe<TrisetNameCallbackRecord>(other);
  // The position is sent again because the row was last placed outside the triangle.
  Deliver({MapId(CPK_A), RowPosition(kRow)}, {ControlPointValue(int32(4)), ControlPointValue(kInside)});
  FillMap(4, zorbel::Point(0, 0), "");
  EXPECT_STREQ(ValueOf(other).GetString().GetChars(), "default");
}

TEST_F(ZoneMapRecordsTest, WritesToStatusAndTrisetNamePassAndACrosspointGoesToItsCompanion) {
  const ControlPointAddress status(CPK_ZoneGram, CPK_Status, 4);
  const ControlPointAddress triset(CPK_MatrixRow, CPK_Active, CPK_Triset, CPK_Name, CPK_A, kRow);
  Subscribe<ZoneGramStatusCallbackRecord>(status);
  Subscribe<TrisetNameCallbackRecord>(triset);
  Subscribe<MatrixLevelCallbackRecord>(kLevel);
  upstream.calls.clear();
  (void)Write(status, ControlPointValue(int32(1)));
  (void)Write(triset, ControlPointValue("x"));
  (void)Write(kLevel, ControlPointValue(-12.0f));
  // The status and the triset name keep their own addresses. The crosspoint's level is computed
  // from its companion, so the write is redirected there, still as a plain float and not as a time
  // base.
  const auto writes = Writes();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].first, status);
  EXPECT_EQ(writes[1].first, triset);
  EXPECT_EQ(writes[2].first, kCompanion);
  EXPECT_EQ(writes[2].second.GetFloat(), -12.0f);
}

TEST_F(ZoneMapRecordsTest, MapDownloadThenPositionWriteChangesTheLevelOnceAtBatchEnd) {
  // A second subscriber, apart from the one that makes the write, so its updates show what the hub
  // tells others.
  RecordingSubscriber listener;
  listener.ChangeGateway(&hub, false);
  ASSERT_EQ(hub.AddMixerSubscription(SingleAddressSet(kLevel), &listener), zorbel::kOK);
  Deliver({MapId(CPK_A), MapId(CPK_B), kCompanion},
          {ControlPointValue(int32(1)), ControlPointValue(int32(-1)), TimeBaseValue(WithOdB(-1000.0f))});
  // The row's position record places the row from its own inputs, as the system sends them.
  Deliver({Traj(CPK_Minimum, CPK_X, kRow), Traj(CPK_Minimum, CPK_Y, kRow), Traj(CPK_Maximum, CPK_X, kRow),
           Traj(CPK_Maximum, CPK_Y, kRow), Traj(CPK_ID, kRow), Traj(CPK_TimeBase, kRow)},
          {ControlPointValue(-FLT_MAX), ControlPointValue(-FLT_MAX), ControlPointValue(FLT_MAX), ControlPointValue(FLT_MAX),
           ControlPointValue(int32(-1)), TimeBaseValue(AtRest(500, 500))});
  EXPECT_EQ(Level(), -90.0f);  // outside the map

  FillMap(1);  // the download: recomputed at once
  // The row is still outside the triangle, so the download leaves the level at the floor and the
  // later change can come only from the position write.
  EXPECT_EQ(Level(), -90.0f);
  const float before = Level();

  // The write is its own batch: the row's position record shows the point at once, and the
  // level, one of its subscribers, recomputes once when that batch ends.
  listener.Forget();
  EXPECT_EQ(Write(RowPosition(kRow), ControlPointValue(kInside)), zorbel::kOK);
  std::vector<float> levels;
  for (const auto& u : listener.updates)
    if (u.address == kLevel) levels.push_back(u.value.GetFloat());
  // A second entry would mean that the level was computed more than once for a single write.
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_NE(levels[0], before);
  EXPECT_NEAR(levels[0], Db(MapGain(1, kInside)), 1e-3);
  // The fixture's tear-down releases only its own subscriber, so this local one must leave the hub
  // before it goes out of scope.
  listener.ChangeGateway(nullptr, false);
}

}  // namespace
}  // namespace gwtest
