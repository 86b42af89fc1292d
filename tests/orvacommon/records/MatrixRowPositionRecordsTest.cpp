// The records of a row's position, on a hub with the real factory: the cartesian position (clamp
// box, trajectory transform, map-from, glides, writes that become time base writes), the polar
// form, the single coordinates, and which record the factory makes for each of these addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "controlpoints/records/AutomationActiveDurationCallbackRecord.h"
#include "controlpoints/records/CallbackRecordFactory.h"
#include "controlpoints/records/EffectiveTrajectoryParameterCallbackRecord.h"
#include "controlpoints/records/IntroDurationCallbackRecord.h"
#include "controlpoints/records/MatrixRowPositionCallbackRecord.h"
#include "controlpoints/records/MatrixRowTrajectoryMovingCallbackRecord.h"
#include "controlpoints/records/MatrixRowTrajectoryPositionCallbackRecord.h"
#include "controlpoints/records/PointDetailCallbackRecord.h"
#include "controlpoints/records/PolarMatrixRowPositionCallbackRecord.h"
#include "orvacommon/records/TrajectoryRecordTestSupport.h"
#include "support/LogLineCatcher.h"

namespace gwtest {
namespace {

using namespace orvacommon;

// The row most tests place; the mapping test adds rows 5 and 6 as the rows it is mapped from.
constexpr uint16 kRow = 2;

ControlPointAddress MapFrom(uint16 a, uint16 row) { return ControlPointAddress(CPK_MatrixRow, CPK_MapFrom, a, row); }
ControlPointAddress MapFrom(uint16 a, uint16 b, uint16 row) {
  return ControlPointAddress(CPK_MatrixRow, CPK_MapFrom, a, b, row);
}
ControlPointAddress SourcePosition(uint16 row) {
  return ControlPointAddress(CPK_MatrixRow, CPK_MapFrom, CPK_Source, CPK_Position, row);
}

template <class Kind>
bool IsA(CallbackRecord* record) {
  // A null record gives false, as dynamic_cast of a null pointer is null. Each instantiation has
  // the same signature, so the factory table at the end can store them as plain function pointers.
  return dynamic_cast<Kind*>(record) != nullptr;
}

class PositionTest : public TrajectoryRecordTest {
 protected:
  MatrixRowPositionCallbackRecord& Position(uint16 row = kRow) {
    return Subscribe<MatrixRowPositionCallbackRecord>(RowPosition(row));
  }
  /** The box and the trajectory transform of a row, as the system sends them. */
  void Box(uint16 row, float minX, float minY, float maxX, float maxY) {
    // Addresses and values are matched by position: minimum x, minimum y, maximum x, maximum y.
    // They go out as one report, so no state with half a box comes in between.
    Deliver({Traj(CPK_Minimum, CPK_X, row), Traj(CPK_Minimum, CPK_Y, row), Traj(CPK_Maximum, CPK_X, row),
             Traj(CPK_Maximum, CPK_Y, row)},
            {ControlPointValue(minX), ControlPointValue(minY), ControlPointValue(maxX), ControlPointValue(maxY)});
  }
  // The widest float range leaves every finite point where it is, for tests that are not about
  // clamping but still have to give the row a box.
  void Unbounded(uint16 row) { Box(row, -FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX); }
  zorbel::Point PointOf(const ControlPointAddress& a) {
    const ControlPointValue v = ValueOf(a);
    // EXPECT is used because gtest's ASSERT macros need a function that returns void. On a wrong
    // type the test is marked as failed, the value is printed, and the function still returns
    // GetPoint().
    EXPECT_EQ(v.GetType(), CPV_TYPE_POINT) << v.ToString().GetChars();
    return v.GetPoint();
  }
};

TEST_F(PositionTest, ARestingRowIsItsFixedPositionKeptInsideTheBox) {
  struct Case {
    const char* name;
    // The limits work on each axis by itself. (100, -200) in a box of 50 either way gives (50,
    // -50). With minimum x 60 above maximum x 50, x stays 100 while y is still clamped to -50.
    float minX, minY, maxX, maxY;
    zorbel::Point at, expected;
  };
  const Case cases[] = {
      {"clamped on both axes", -50, -50, 50, 50, {100, -200}, {50, -50}},
      {"inside", -50, -50, 50, 50, {10, 20}, {10, 20}},
      {"a box whose minimum x exceeds its maximum leaves x alone", 60, -50, 50, 50, {100, -200}, {100, -50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each row a new hub, which the unset check below depends on. Calling TearDown before
    // SetUp keeps the pairs intact, since gtest has already run SetUp and will run TearDown once
    // more at the end.
    TearDown();
    SetUp();
    Position();
    EXPECT_EQ(ValueOf(RowPosition(kRow)).GetType(), CPV_TYPE_UNSET);  // nothing to place it with yet
    Box(kRow, c.minX, c.minY, c.maxX, c.maxY);
    Deliver(Traj(CPK_TimeBase, kRow), TimeBaseValue(AtRest(c.at.x, c.at.y)));
    EXPECT_EQ(PointOf(RowPosition(kRow)), c.expected);
  }

  // A time base that places the row nowhere: no value; on a trajectory without watcher: false.
  TrajectoryPlaybackTimeBase nowhere;
  Deliver(Traj(CPK_TimeBase, kRow), TimeBaseValue(nowhere));
  EXPECT_EQ(ValueOf(RowPosition(kRow)).GetType(), CPV_TYPE_UNSET);
  Deliver({Traj(CPK_Position, kRow), Traj(CPK_TimeBase, kRow)},
          {ControlPointValue(int64(0)), TimeBaseValue(Playing(0, TrajectoryPlaybackTimeBase::kNoTime))});
  // Here the result is the bool false, which callers must tell apart from the unset value of the
  // case above.
  EXPECT_EQ(ValueOf(RowPosition(kRow)), ControlPointValue(false));
}

TEST_F(PositionTest, OnATrajectoryThePathsPointGoesThroughTheTransform) {
  struct Case {
    const char* name;
    // The node is scaled and turned first and the offset added last. Turning by 90 degrees takes
    // (1, 0) to (0, -1), and the offset (10, 0) makes it (10, -1); likewise (0, 1) becomes (1, 0)
    // and then (11, 0). A scale of 0 collapses the node to the origin, leaving the offset (5, 5).
    // The rows do not show whether scaling or turning comes first, as none combines an uneven
    // scale with a rotation.
    float rotationDegrees, scaleX, scaleY, offsetX, offsetY;
    zorbel::Point node, expected;
  };
  const Case cases[] = {
      {"no scale: every point at the offset", 0, 0, 0, 5, 5, {7, 7}, {5, 5}},
      {"turned by 90 degrees, then moved", 90, 1, 1, 10, 0, {1, 0}, {10, -1}},
      {"a point on y turned by 90 degrees", 90, 1, 1, 10, 0, {0, 1}, {11, 0}},
      {"scaled", 0, 2, 3, 0, 0, {1, 1}, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Position();
    Unbounded(kRow);
    Deliver({Traj(CPK_Rotation, kRow), Traj(CPK_Scale, CPK_X, kRow), Traj(CPK_Scale, CPK_Y, kRow),
             Traj(CPK_Offset, CPK_X, kRow), Traj(CPK_Offset, CPK_Y, kRow)},
            {ControlPointValue(c.rotationDegrees), ControlPointValue(c.scaleX), ControlPointValue(c.scaleY),
             ControlPointValue(c.offsetX), ControlPointValue(c.offsetY)});
    upstream.now = 5 * kSecond;
    Deliver({Traj(CPK_ID, kRow), Traj(CPK_TimeBase, kRow)},
            {ControlPointValue(zorbel::int32(4)), TimeBaseValue(Playing(kSecond, TrajectoryPlaybackTimeBase::kNoTime))});
    // The number 4 must match the trajectory ID delivered above. With a single node the path has
    // just one point, so the result depends on the transform alone.
    FillTrajectory(4, {{c.node.x, c.node.y, kSecond, kSecond}});
    const zorbel::Point p = PointOf(RowPosition(kRow));
    // The rotation goes through sine and cosine, which are not exact for 90 degrees, so the points
    // are compared with a tolerance.
    EXPECT_NEAR(p.x, c.expected.x, 1e-5);
    EXPECT_NEAR(p.y, c.expected.y, 1e-5);
  }

  // The trajectory changes: the position follows at once.
  FillTrajectory(4, {{2, 2, kSecond, kSecond}});
  // The transform of the last table row is still in force: scale (2, 3) and no offset take (2, 2)
  // to (4, 6).
  EXPECT_EQ(PointOf(RowPosition(kRow)), zorbel::Point(4, 6));
  EXPECT_FALSE(dynamic_cast<MatrixRowPositionCallbackRecord*>(hub.GetCallbackRecord(RowPosition(kRow)))
                   ->IsFollowingClock());  // the playback offset's record follows the clock instead
}

TEST_F(PositionTest, AWrittenPointBecomesOneTimeBaseWriteAndShowsAtOnce) {
  MatrixRowPositionCallbackRecord& record = Position();
  Unbounded(kRow);
  // The ID is delivered first so that the time base sent by the write can be checked for carrying
  // it.
  Deliver({Traj(CPK_ID, kRow), Traj(CPK_TimeBase, kRow)}, {ControlPointValue(zorbel::int32(7)), TimeBaseValue(AtRest(0, 0))});
  // A second subscriber shows that the written point is also passed on to others on the hub, not
  // just stored in the record.
  RecordingSubscriber other;
  other.ChangeGateway(&hub, false);
  ASSERT_EQ(hub.AddMixerSubscription(SingleAddressSet(RowPosition(kRow)), &other), zorbel::kOK);
  // An unusual current time that the creation time of the written time base can be recognized by.
  upstream.now = 42 * kSecond;
  upstream.calls.clear();

  EXPECT_EQ(Write(RowPosition(kRow), ControlPointValue(zorbel::Point(5, 7))), zorbel::kOK);
  const auto writes = Writes();
  ASSERT_EQ(writes.size(), 1u);  // the point itself is never sent
  EXPECT_EQ(writes[0].first, Traj(CPK_TimeBase, kRow));
  const TrajectoryPlaybackTimeBase& sent = *writes[0].second.GetTrajectoryPlaybackTimeBase()();
  EXPECT_TRUE(sent.HasPosition());
  EXPECT_EQ(sent.GetPoint(), zorbel::Point(5, 7));
  EXPECT_EQ(sent.GetCreationTime(), 42 * kSecond);
  EXPECT_EQ(sent.GetTrajectoryId(), 7);
  EXPECT_EQ(record.GetTimeBase(), sent);  // taken at once, before any reply
  EXPECT_EQ(PointOf(RowPosition(kRow)), zorbel::Point(5, 7));
  EXPECT_EQ(other.updates.back().value.GetPoint(), zorbel::Point(5, 7));

  // Anything but a point sends a time base without position.
  upstream.calls.clear();
  // The write still returns kOK and still sends something: a time base that no longer places the
  // row.
  EXPECT_EQ(Write(RowPosition(kRow), ControlPointValue(1.0f)), zorbel::kOK);
  ASSERT_EQ(Writes().size(), 1u);
  EXPECT_FALSE(Writes()[0].second.GetTrajectoryPlaybackTimeBase()()->HasPosition());

  // The source form takes no writes at all.
  (void)Subscribe<MatrixRowPositionCallbackRecord>(SourcePosition(kRow));
  upstream.calls.clear();
  // kOK does not mean that anything was sent, as the empty list of writes shows.
  EXPECT_EQ(Write(SourcePosition(kRow), ControlPointValue(zorbel::Point(1, 1))), zorbel::kOK);
  EXPECT_TRUE(Writes().empty());
  other.ChangeGateway(nullptr, false);
}

TEST_F(PositionTest, MapFromFollowsTheOtherRowWhileItsTimeBaseIsAtLeastAsNew) {
  MatrixRowPositionCallbackRecord& record = Position(kRow);
  Unbounded(kRow);
  Deliver({MapFrom(CPK_Scale, CPK_X, kRow), MapFrom(CPK_Scale, CPK_Y, kRow), MapFrom(CPK_Offset, CPK_X, kRow),
           MapFrom(CPK_Offset, CPK_Y, kRow)},
          {ControlPointValue(2.0f), ControlPointValue(2.0f), ControlPointValue(1.0f), ControlPointValue(0.0f)});
  // The third argument is the age that decides between the row's own position and the mapped one.
  // Row 5 wins with 20 against 10, loses with 20 against 30, and wins again with 30 against 30, so
  // a tie goes to the mapped row.
  Deliver(Traj(CPK_TimeBase, kRow), TimeBaseValue(AtRest(-3, -3, 10)));

  // Mapped from itself: as from nobody.
  Deliver(MapFrom(CPK_MatrixRow, kRow), ControlPointValue(zorbel::int32(kRow)));
  // A row mapped from itself would depend on its own position, so the record reports -1, the same
  // as for no mapping.
  EXPECT_EQ(record.GetMapFromRow(), -1);
  upstream.calls.clear();

  // From row 5, whose source position is (4, 4) and whose time base is newer.
  Deliver(MapFrom(CPK_MatrixRow, kRow), ControlPointValue(zorbel::int32(5)));
  EXPECT_EQ(record.GetMapFromRow(), 5);
  // Row 5 is placed by a record of its own and needs its own box. This has to come after the
  // mapping, because only the mapping makes the hub hold row 5's addresses.
  Unbounded(5);
  Deliver(Traj(CPK_TimeBase, 5), TimeBaseValue(AtRest(4, 4, 20)));
  EXPECT_EQ(PointOf(SourcePosition(5)), zorbel::Point(4, 4));
  // The map-from scale comes before the offset: 4 * 2 + 1 = 9 and 4 * 2 + 0 = 8.
  EXPECT_EQ(PointOf(RowPosition(kRow)), zorbel::Point(9, 8));  // scaled by 2, moved by (1, 0)

  // The row's own time base written later wins again; one just as new as it gives row 5 back.
  Deliver(Traj(CPK_TimeBase, kRow), TimeBaseValue(AtRest(-3, -3, 30)));
  EXPECT_EQ(PointOf(RowPosition(kRow)), zorbel::Point(-3, -3));
  Deliver(Traj(CPK_TimeBase, 5), TimeBaseValue(AtRest(4, 4, 30)));
  EXPECT_EQ(PointOf(RowPosition(kRow)), zorbel::Point(9, 8));

  // From 5 to 6: row 5's pair is let go, row 6's taken.
  upstream.calls.clear();
  Deliver(MapFrom(CPK_MatrixRow, kRow), ControlPointValue(zorbel::int32(6)));
  // Sorts the addresses of the subscription calls by direction; any call that is not kAdd counts
  // as dropped. The calls were cleared just before, so both lists hold what the change from row 5
  // to row 6 caused.
  std::vector<ControlPointAddress> taken, dropped;
  for (const Call& c : upstream.SubscriptionCalls())
    for (const ControlPointAddress& a : c.addresses) (c.op == Op::kAdd ? taken : dropped).push_back(a);
  EXPECT_NE(std::find(dropped.begin(), dropped.end(), Traj(CPK_TimeBase, 5)), dropped.end());
  EXPECT_NE(std::find(taken.begin(), taken.end(), Traj(CPK_TimeBase, 6)), taken.end());
  // The mapping was the last holder of row 5's source position, so the hub has given up that
  // record as well.
  EXPECT_EQ(hub.GetCallbackRecord(SourcePosition(5)), nullptr);
  EXPECT_NE(hub.GetCallbackRecord(SourcePosition(6)), nullptr);
}

TEST_F(PositionTest, AGlideOfTheRowsTimeBaseFollowsTheClockUntilItEnds) {
  MatrixRowPositionCallbackRecord& record = Position();
  Unbounded(kRow);
  // The resting point is the end of the glide. The start point and the two times set below turn it
  // into a move from (0, 0) to (10, 0) in ten seconds.
  TrajectoryPlaybackTimeBase glide = AtRest(10, 0);
  glide.SetStartPoint(zorbel::Point(0, 0));
  glide.SetMoveStartTime(100 * kSecond);
  glide.SetMoveEndTime(110 * kSecond);
  upstream.now = 100 * kSecond;
  Deliver(Traj(CPK_TimeBase, kRow), TimeBaseValue(glide));
  EXPECT_TRUE(record.IsFollowingClock());
  struct Step {
    int64 now;
    // The move is linear in time: at 102 s two of ten seconds have passed, so x is 10 * 0.2 = 2.
    // The clock is let go at exactly 110 s, whereas a breakpoint fade still follows it at its last
    // time stamp.
    float x;
    bool following;
  };
  const Step steps[] = {{102 * kSecond, 2, true}, {105 * kSecond, 5, true}, {110 * kSecond, 10, false}};
  for (const Step& s : steps) {
    ClockAt(s.now);
    EXPECT_FLOAT_EQ(PointOf(RowPosition(kRow)).x, s.x) << s.now;
    EXPECT_EQ(record.IsFollowingClock(), s.following) << s.now;
  }
}

// ---- Polar position and single coordinates

TEST_F(PositionTest, ThePolarFormIsRadiusAndDegreesAndAPolarWriteBecomesACartesianOne) {
  const ControlPointAddress polar(CPK_MatrixRow, CPK_PolarPosition, kRow);
  auto& record = Subscribe<PolarMatrixRowPositionCallbackRecord>(polar);
  EXPECT_EQ(record.GetCartesianAddress(), RowPosition(kRow));
  Unbounded(kRow);
  struct Case {
    // A polar position travels as an ordinary point with the radius in x and the angle in degrees
    // in y. Angles below the x axis are negative: (3, -4) gives radius 5 and about -53.13. The
    // origin, which has no direction of its own, gives angle 0.
    zorbel::Point cartesian, polar;
  };
  const Case cases[] = {{{0, 5}, {5, 90}}, {{0, 0}, {0, 0}}, {{-1, 0}, {1, 180}}, {{3, -4}, {5, -53.130102f}}};
  for (const Case& c : cases) {
    // The row is moved through its time base, so the value passes through the cartesian record
    // before it reaches the polar one.
    Deliver(Traj(CPK_TimeBase, kRow), TimeBaseValue(AtRest(c.cartesian.x, c.cartesian.y)));
    const zorbel::Point p = PointOf(polar);
    EXPECT_FLOAT_EQ(p.x, c.polar.x) << c.cartesian.x << "," << c.cartesian.y;
    EXPECT_NEAR(p.y, c.polar.y, 1e-4) << c.cartesian.x << "," << c.cartesian.y;
  }

  // (2, 90) is written as about (0, 2) to the cartesian form, which sends the row's time base.
  upstream.calls.clear();
  EXPECT_EQ(Write(polar, ControlPointValue(zorbel::Point(2, 90))), zorbel::kOK);
  const auto writes = Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].first, Traj(CPK_TimeBase, kRow));
  const zorbel::Point sent = writes[0].second.GetTrajectoryPlaybackTimeBase()()->GetPoint();
  // The cosine of 90 degrees comes out as a tiny number, not 0. EXPECT_FLOAT_EQ allows a few
  // representable steps, which near zero is far too little, so x gets an absolute tolerance.
  EXPECT_NEAR(sent.x, 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(sent.y, 2.0f);
}

TEST_F(PositionTest, APolarRecordOfAnAddressWithoutPolarPositionIsLoggedAndNeverGetsAValue) {
  testsupport::LogLineCatcher& catcher = testsupport::LogLineCatcher::Get();
  (void)catcher.Take();
  // Built directly and not through the factory, which would make a different kind of record for
  // this address.
  PolarMatrixRowPositionCallbackRecord record;
  record.SetupCallback(&hub, RowPosition(kRow));
  const auto lines = catcher.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, zorbel::ZORBEL_LOG_CRITICAL_ERROR);
  EXPECT_EQ(lines[0].text, "PolarMatrixRowPositionCallbackRecord:  Inappropriate address [MatrixRow Position 2]");
  // The refused setup must also leave no subscription behind, which would show as a record for the
  // cartesian address on the hub.
  EXPECT_EQ(hub.GetCallbackRecord(RowPosition(kRow)), nullptr);
  // Calling the update by hand shows that the record gets no value even when asked to compute one.
  record.UpdateValue();
  EXPECT_FALSE(record.HoldsValue());
  record.Reset();
}

TEST_F(PositionTest, ACoordinateReadsItsPointAndAWrittenCoordinateWritesThePointAndGoesOnToTheSystem) {
  struct Case {
    ControlPointAddress detail;
    float read;
  };
  const Case cases[] = {
      {ControlPointAddress(CPK_MatrixRow, CPK_Position, CPK_X, kRow), 1.0f},
      {ControlPointAddress(CPK_MatrixRow, CPK_Position, CPK_Y, kRow), 2.0f},
      {ControlPointAddress(CPK_MatrixRow, CPK_PolarPosition, CPK_Radius, kRow), std::sqrt(5.0f)},
      {ControlPointAddress(CPK_MatrixRow, CPK_PolarPosition, CPK_Angle, kRow), 63.434948f},
  };
  // Every coordinate is subscribed before the row is placed, so that one time base report has to
  // reach both the cartesian and the polar pairs. For (1, 2) the radius is sqrt(1 + 4) and the
  // angle about 63.43 degrees.
  for (const Case& c : cases) (void)Subscribe<PointDetailCallbackRecord>(c.detail);
  Unbounded(kRow);
  Deliver(Traj(CPK_TimeBase, kRow), TimeBaseValue(AtRest(1, 2)));
  for (const Case& c : cases) EXPECT_NEAR(ValueOf(c.detail).GetFloat(), c.read, 1e-4) << c.detail.ToString().GetChars();

  // Y written 3.5 while the point is (1, 2): (1, 3.5) goes to the position, and 3.5 on to the system.
  upstream.calls.clear();
  EXPECT_EQ(Write(cases[1].detail, ControlPointValue(3.5f)), zorbel::kOK);
  const auto writes = Writes();
  ASSERT_EQ(writes.size(), 2u);
  // The order is part of the check: the whole point goes out first, as the row's time base, and
  // the coordinate itself second. X stays at 1 because the record fills the coordinate that was
  // not written from the current point.
  EXPECT_EQ(writes[0].first, Traj(CPK_TimeBase, kRow));
  EXPECT_EQ(writes[0].second.GetTrajectoryPlaybackTimeBase()()->GetPoint(), zorbel::Point(1, 3.5f));
  EXPECT_EQ(writes[1].first, cases[1].detail);
  EXPECT_EQ(writes[1].second, ControlPointValue(3.5f));

  // A string is dropped.
  upstream.calls.clear();
  // The write reports kOK although neither the point nor the coordinate is sent.
  EXPECT_EQ(Write(cases[0].detail, ControlPointValue("left")), zorbel::kOK);
  EXPECT_TRUE(Writes().empty());
}

// ---- The factory

TEST_F(TrajectoryRecordTest, TheFactoryMakesEachTrajectoryAndPositionKindForItsAddresses) {
  struct Case {
    ControlPointAddress address;
    // Holds an instantiation of IsA, so each row names the record class it expects without a
    // common type tag.
    bool (*isKind)(CallbackRecord*);
  };
  const Case cases[] = {
      {RowPosition(1), &IsA<MatrixRowPositionCallbackRecord>},
      {SourcePosition(1), &IsA<MatrixRowPositionCallbackRecord>},
      {ControlPointAddress(CPK_MatrixRow, CPK_PolarPosition, 1), &IsA<PolarMatrixRowPositionCallbackRecord>},
      {ControlPointAddress(CPK_MatrixRow, CPK_Position, CPK_X, 1), &IsA<PointDetailCallbackRecord>},
      {ControlPointAddress(CPK_MatrixRow, CPK_PolarPosition, CPK_Angle, 1), &IsA<PointDetailCallbackRecord>},
      {Traj(CPK_PositionPercent, 1), &IsA<MatrixRowTrajectoryPositionCallbackRecord>},
      {Traj(CPK_Active, CPK_Position, 1), &IsA<MatrixRowTrajectoryPositionCallbackRecord>},
      {Traj(CPK_Active, CPK_Spread, 1), &IsA<EffectiveTrajectoryParameterCallbackRecord>},
      {Traj(CPK_Moving, 1), &IsA<MatrixRowTrajectoryMovingCallbackRecord>},
      {ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Active, CPK_FadeTime, CPK_Duration, 1),
       &IsA<IntroDurationCallbackRecord>},
      {ControlPointAddress(CPK_CueListPlayer, CPK_Active, CPK_Duration, 1),
       &IsA<AutomationActiveDurationCallbackRecord>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address.ToString().GetChars());
    const CallbackRecordRef record = GetCallbackRecordFromPool(c.address, &hub, nullptr, true);
    ASSERT_NE(record(), nullptr);
    EXPECT_TRUE(c.isKind(record()));
    EXPECT_EQ(record()->GetAddress(), c.address);
    // The value is derived from other addresses, so the record's own address is not subscribed
    // upstream.
    EXPECT_FALSE(record()->NeedsUpstreamSubscription());
    // The same object is also a subscriber of its inputs. The cast crosses over to that interface,
    // and the hub must know it as soon as the record has been made.
    EXPECT_TRUE(hub.IsSubscriberRegistered(dynamic_cast<IControlPointValueSubscriber*>(record())));
    // Ends the registration on the hub before the same address is requested again without one.
    record()->Reset();
    // Without a hub the holders have no registry and nothing is registered anywhere.
    const CallbackRecordRef alone = GetCallbackRecordFromPool(c.address, nullptr, nullptr, true);
    ASSERT_NE(alone(), nullptr);
    EXPECT_TRUE(c.isKind(alone()));
  }
}

}  // namespace
}  // namespace gwtest
