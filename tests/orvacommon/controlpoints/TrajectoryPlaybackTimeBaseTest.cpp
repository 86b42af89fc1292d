// Trajectory playback time bases: the 80-byte form, the time queries, re-basing, hash and
// equality, interning with its eviction rule, and type-12 control point values.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "controlpoints/ControlPointValue.h"
#include "controlpoints/TrajectoryPlaybackTimeBase.h"
#include "controlpoints/TrajectoryPlaybackTimeBaseObjectPool.h"
#include "util/ByteBuffer.h"

using namespace orvacommon;
using zorbel::int64;
using zorbel::Point;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;
using Bytes = std::vector<uint8>;
using TB = TrajectoryPlaybackTimeBase;

namespace {

std::string Text(const TB& tb) { return tb.ToString().GetChars(); }

// A time base with a distinct value in every field, and its byte form written out by hand.
TB MakeFixtureTimeBase() {
  TB tb;
  tb.SetIdx(0x0102030405060708);
  tb.SetDuration(-2);
  tb.SetCreationTime(0x1122334455667788);
  tb.SetRate(-2.0f);                    // 0xC0000000
  tb.SetPoint(Point(1.0f, -1.0f));      // 0x3F800000, 0xBF800000
  tb.SetTrajectoryId(7);
  tb.SetFlags(0x0B);
  tb.SetOdB(0.5f);                      // 0x3F000000
  tb.SetMoveStartTime(1000);            // 0x3E8
  tb.SetMoveEndTime(2000);              // 0x7D0
  tb.SetStartPoint(Point(2.0f, 4.0f));  // 0x40000000, 0x40800000
  tb.SetPosWaitEndTime(-1);
  return tb;
}

const Bytes kFixtureBytes = {
    0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // idx
    0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // dur
    0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // cTime
    0x00, 0x00, 0x00, 0xC0,                          // rate
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0xBF,  // pt
    0x07, 0x00, 0x00, 0x00,                          // tid
    0x0B, 0x00, 0x00, 0x00,                          // flags
    0x00, 0x00, 0x00, 0x3F,                          // odB
    0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // moveStartTime
    0xD0, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // moveEndTime
    0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0x40,  // startPt
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // posWaitEndTime
};

// A glide from (0, 0) at 1000 to the caller's target at 2000, evaluable at the default level.
TB MakeMove() {
  TB tb;
  tb.SetPosition(Point(10.0f, 20.0f));
  tb.SetStartPoint(Point(0.0f, 0.0f));
  tb.SetMoveStartTime(1000);
  tb.SetMoveEndTime(2000);
  return tb;
}

TB Playing(float rate, int64 idx, int64 dur, int64 posWaitEnd = 0) {
  TB tb;
  tb.SetFlags(TB::kFlagIsMoving);
  tb.SetRate(rate);
  tb.SetIdx(idx);
  tb.SetDuration(dur);
  tb.SetPosWaitEndTime(posWaitEnd);
  return tb;
}

TEST(TrajectoryPlaybackTimeBaseTest, ByteFormAtItsFixedOffsets) {
  const TB tb = MakeFixtureTimeBase();
  EXPECT_TRUE(tb.IsFixedSize());
  EXPECT_EQ(tb.TypeCode(), 0x54705462u);
  ASSERT_EQ(tb.FlattenedSize(), 80u);
  Bytes b(80);
  tb.Flatten(b.data());
  EXPECT_EQ(b, kFixtureBytes);

  TB back;
  ASSERT_EQ(back.Unflatten(kFixtureBytes.data(), 80), zorbel::kOK);
  EXPECT_TRUE(back == tb) << Text(back);
  EXPECT_EQ(back.GetAbsRate(), 2.0f);  // not stored: recomputed from the rate

  // 79 bytes are refused and leave the object as it was.
  TB untouched;
  const Bytes cut(kFixtureBytes.begin(), kFixtureBytes.end() - 1);
  EXPECT_EQ(untouched.Unflatten(cut.data(), 79), zorbel::kBadData);
  EXPECT_TRUE(untouched == TB());

  // Unknown flag bits are dropped.
  Bytes allFlags(kFixtureBytes);
  allFlags[40] = 0xFF;
  allFlags[41] = 0xFF;
  ASSERT_EQ(back.Unflatten(allFlags.data(), 80), zorbel::kOK);
  EXPECT_EQ(back.GetFlags(), 0x0Fu);

  // Raw bytes are accepted, and another flattenable source is copied through its byte form.
  EXPECT_TRUE(back.AllowsTypeCode(zorbel::FourCC("RAWT")));
  EXPECT_FALSE(back.AllowsTypeCode(zorbel::FourCC("TpTc")));
  zorbel::ByteBufferRef raw = zorbel::GetByteBufferFromPool(80, kFixtureBytes.data());
  ASSERT_NE(raw(), nullptr);
  TB copied;
  ASSERT_EQ(copied.CopyFrom(*raw()), zorbel::kOK);
  EXPECT_TRUE(copied == tb);
  TB odd = tb;
  odd.SetAbsRate(5.0f);
  ASSERT_EQ(copied.CopyFrom(odd), zorbel::kOK);
  EXPECT_EQ(copied.GetAbsRate(), 5.0f);  // a time-base source copies absRate too
}

TEST(TrajectoryPlaybackTimeBaseTest, TextForms) {
  TB tb;
  EXPECT_EQ(Text(tb),
            "TPTB:  tid=-1 isMoving=0 isHeld=0 isOnTrajectory=0 idx=9223372036854775807 dur=9223372036854775807 "
            "cTime=9223372036854775807 rate=1.000000 pt=(none) odB=-1000.000000");
  Point p;
  EXPECT_EQ(tb.GetPosition(p), zorbel::kDataNotFound);

  tb.SetPosition(Point(1.0f, 2.0f));
  ASSERT_EQ(tb.GetPosition(p), zorbel::kOK);
  EXPECT_EQ(p, Point(1.0f, 2.0f));
  EXPECT_NE(Text(tb).find("pt=(1.000000,2.000000) odB"), std::string::npos) << Text(tb);

  const TB move = MakeMove();
  EXPECT_NE(Text(move).find("pt=((0.000000,0.000000)@1000 -> (10.000000,20.000000)@2000) (posWaitEndTime=0)"),
            std::string::npos)
      << Text(move);

  // The widest fields (FLT_MAX in every float) are not cut off.
  TB wide = MakeMove();
  wide.SetStartPoint(Point(-FLT_MAX, -FLT_MAX));
  wide.SetPoint(Point(-FLT_MAX, -FLT_MAX));
  wide.SetRate(-FLT_MAX);
  wide.SetOdB(-FLT_MAX);
  const std::string t = Text(wide);
  const std::string kWidest = "-340282346638528859811704183484516925440.000000";
  EXPECT_NE(t.find("(posWaitEndTime=0) odB=" + kWidest), std::string::npos) << t;
  EXPECT_EQ(t.substr(t.size() - kWidest.size()), kWidest) << t;
}

TEST(TrajectoryPlaybackTimeBaseTest, PositionDuringAMove) {
  const Point target(10.0f, 20.0f);
  struct Case {
    const char* what;
    float odB;
    int64 now;
    Point expected;
  };
  const Case kCases[] = {
      {"long before", -1000.0f, 0, Point(0.0f, 0.0f)},
      {"negative instants compare unsigned: after", -1000.0f, -5, target},
      {"at the start", -1000.0f, 1000, Point(0.0f, 0.0f)},
      {"half way", -1000.0f, 1500, Point(5.0f, 10.0f)},
      {"a quarter", -1050.0f, 1250, Point(2.5f, 5.0f)},
      {"at the end", -1000.0f, 2000, target},
      {"after", -1000.0f, 99999, target},
      {"level above -1000: no move", -20.0f, 1500, target},
      {"level at -1100: no move", -1100.0f, 1500, target},
      {"level below -1100: no move", -1200.0f, 1000, target},
      {"NaN level", NAN, 1500, target},
  };
  for (const Case& c : kCases) {
    TB tb = MakeMove();
    tb.SetOdB(c.odB);
    Point out(99.0f, 99.0f);
    EXPECT_EQ(tb.GetPositionAtTime(out, target, c.now), c.expected) << c.what;
  }

  // Moves that cannot be evaluated give the target.
  TB noEnd = MakeMove();
  noEnd.SetMoveEndTime(TB::kNoTime);
  TB reversed = MakeMove();
  reversed.SetMoveStartTime(3000);
  TB noStartPoint = MakeMove();
  noStartPoint.SetStartPoint(Point(FLT_MAX, FLT_MAX));
  for (const TB* tb : {&noEnd, &reversed, &noStartPoint}) {
    Point out;
    EXPECT_EQ(tb->GetPositionAtTime(out, target, 1500), target) << Text(*tb);
  }
}

TEST(TrajectoryPlaybackTimeBaseTest, MoveTimes) {
  const TB move = MakeMove();
  EXPECT_EQ(move.GetRemainingMoveTime(500), 1000u);  // before the start: the whole move
  EXPECT_EQ(move.GetRemainingMoveTime(1000), 1000u);
  EXPECT_EQ(move.GetRemainingMoveTime(1400), 600u);
  EXPECT_EQ(move.GetRemainingMoveTime(2000), 0u);
  EXPECT_EQ(move.GetTimeUntilMoveStart(400), 600);
  EXPECT_EQ(move.GetTimeUntilMoveStart(1500), 0);  // after the start

  TB loud = MakeMove();
  loud.SetOdB(-10.0f);
  EXPECT_EQ(loud.GetRemainingMoveTime(500), 0u);
  EXPECT_EQ(loud.GetTimeUntilMoveStart(500), 0);

  // Without a fixed position the wait is until the playback's reference time.
  TB playing = MakeMove();
  playing.SetFlags(0);
  playing.SetIdx(700);
  EXPECT_EQ(playing.GetTimeUntilMoveStart(500), 200);
  EXPECT_EQ(playing.GetTimeUntilMoveStart(800), 0);
  playing.SetOdB(-1100.0f);  // suppressed level: back to the move start
  EXPECT_EQ(playing.GetTimeUntilMoveStart(500), 500);
}

TEST(TrajectoryPlaybackTimeBaseTest, ElapsedPlaybackAndOffsets) {
  struct Case {
    const char* what;
    TB tb;
    int64 now;
    int64 elapsed;
  };
  const Case kCases[] = {
      {"rate 2 after the reference", Playing(2.0f, 100, 1000), 300, 400},
      {"rate 2 before the reference", Playing(2.0f, 100, 1000), 50, 0},
      {"rate 2 past the end", Playing(2.0f, 100, 1000), 10000, 999},
      {"rate -1 counts by its magnitude", Playing(-1.0f, 100, 1000), 130, 30},
      {"waiting until 200", Playing(1.0f, 100, 1000, 200), 150, 100},
      {"fractional rate truncates", Playing(0.5f, 0, TB::kNoTime), 3, 1},
      {"stopped: the frozen offset", [] { TB t = Playing(2.0f, 123, 1000); t.SetFlags(0); return t; }(), 9999, 123},
      {"a scaled elapsed time beyond 64 bits saturates", Playing(4.0f, 0, TB::kNoTime), int64(1) << 62,
       TB::kNoTime - 1},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.tb.GetElapsedPlaybackTime(c.now), c.elapsed) << c.what;

  struct OffsetCase {
    const char* what;
    float rate;
    int64 now;  // reference 0, so elapsed = now
    uint64 loop;
    int64 offset;
  };
  const OffsetCase kOffsets[] = {
      {"forwards", 1.0f, 30, 100, 30},
      {"backwards", -1.0f, 30, 100, 70},
      {"backwards wraps upwards", -1.0f, 130, 100, 70},
      {"a whole loop back gives the loop length", -1.0f, 200, 100, 100},
      {"no loop keeps the negative offset", -1.0f, 30, 0, -30},
  };
  for (const OffsetCase& c : kOffsets) {
    const TB tb = Playing(c.rate, 0, TB::kNoTime);
    EXPECT_EQ(tb.GetPlaybackOffset(c.now, c.loop), c.offset) << c.what;
  }
}

TEST(TrajectoryPlaybackTimeBaseTest, SetPlaybackRebases) {
  struct Case {
    const char* what;
    TB start;
    int64 now;
    float factor;
    int64 length;
    uint32 options;
    bool moving;
    int64 idx;
    int64 dur;
  };
  const auto stopped = [](int64 offset, int64 dur, float rate = 1.0f) {
    TB t;
    t.SetRate(rate);
    t.SetIdx(offset);
    t.SetDuration(dur);
    return t;
  };
  const Case kCases[] = {
      {"stopped at 0, negative factor", stopped(0, 77), 500, -1.0f, 123, 0, true, 500, TB::kNoTime},
      {"stopped at 0, factor 2", stopped(0, 77), 500, 2.0f, 500, 0, true, 500, 1000},
      {"stopped at 0, factor 1 takes the length", stopped(0, 77), 500, 1.0f, 321, 0, true, 500, 321},
      {"NaN factor: unbounded", stopped(0, 77), 500, NAN, 321, 0, true, 500, TB::kNoTime},
      {"stopped at 300 keeps its duration", stopped(300, 77), 500, 2.0f, 500, 0, true, 200, 77},
      {"option 1 recomputes the duration", stopped(300, 77), 500, 2.0f, 500, 1, true, 200, 1000},
      {"option 2 restarts past the end", stopped(300, 77), 500, 1.0f, 50, 2, true, 500, 50},
      {"rate 2 halves the kept offset", stopped(300, 77, 2.0f), 500, 1.0f, 50, 0, true, 350, 77},
      {"moving restarts at offset 0", Playing(1.0f, 100, 1000), 5000, 1.0f, 40, 0, true, 5000, 40},
      {"option 4 stretches by whole lengths", Playing(1.0f, 0, 1000), 250, 1.0f, 100, 4, true, 250, 300},
      {"zero rate stops a moving one", Playing(0.0f, 100, 1000), 5000, 1.0f, 40, 1, false, 0, 1000},
      {"zero rate, zero duration", Playing(0.0f, 100, 0), 5000, 1.0f, 40, 1, false, -1, 0},
      {"zero rate leaves a stopped one", stopped(300, 77, 0.0f), 5000, 1.0f, 40, 1, false, 300, 77},
  };
  for (const Case& c : kCases) {
    TB tb = c.start;
    tb.SetPosition(Point(3.0f, 4.0f));
    tb.SetPosWaitEndTime(0);
    const float rate = tb.GetRate();
    tb.SetPlayback(c.now, c.factor, c.length, c.options);
    EXPECT_EQ(tb.IsMoving(), c.moving) << c.what;
    EXPECT_EQ(tb.GetIdx(), c.idx) << c.what;
    EXPECT_EQ(tb.GetDuration(), c.dur) << c.what;
    EXPECT_EQ(tb.GetRate(), rate) << c.what;
    EXPECT_EQ(tb.GetPoint(), Point(3.0f, 4.0f)) << c.what;
  }
}

TEST(TrajectoryPlaybackTimeBaseTest, HashAndEquality) {
  const TB a = MakeFixtureTimeBase();
  TB b = a;
  EXPECT_TRUE(a == b);
  b.SetAbsRate(9.0f);  // not compared, not hashed
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.HashCode(), b.HashCode());

  TB zero = a, negZero = a;
  zero.SetOdB(0.0f);
  negZero.SetOdB(-0.0f);
  EXPECT_TRUE(zero == negZero);
  EXPECT_EQ(zero.HashCode(), negZero.HashCode());

  TB nan = a;
  nan.SetRate(NAN);
  EXPECT_FALSE(nan == nan);

  // Each field takes part.
  const auto changed = [&](void (*change)(TB&)) {
    TB c = a;
    change(c);
    return c;
  };
  const TB kChanged[] = {
      changed([](TB& t) { t.SetIdx(1); }),           changed([](TB& t) { t.SetDuration(1); }),
      changed([](TB& t) { t.SetCreationTime(1); }),  changed([](TB& t) { t.SetRate(3.0f); }),
      changed([](TB& t) { t.SetPoint(Point(1.0f, 1.0f)); }), changed([](TB& t) { t.SetTrajectoryId(8); }),
      changed([](TB& t) { t.SetFlags(0); }),         changed([](TB& t) { t.SetOdB(1.0f); }),
      changed([](TB& t) { t.SetMoveStartTime(1); }), changed([](TB& t) { t.SetMoveEndTime(1); }),
      changed([](TB& t) { t.SetStartPoint(Point(4.0f, 2.0f)); }), changed([](TB& t) { t.SetPosWaitEndTime(1); }),
  };
  for (const TB& c : kChanged) {
    EXPECT_FALSE(c == a) << Text(c);
    EXPECT_NE(c.HashCode(), a.HashCode()) << Text(c);
  }
}

TEST(TrajectoryPlaybackTimeBasePoolTest, EqualTimeBasesShareOneObject) {
  TB a = MakeFixtureTimeBase();
  TB b = a;
  b.SetAbsRate(7.0f);
  const ConstTrajectoryPlaybackTimeBaseRef ra = GetTrajectoryPlaybackTimeBaseFromPool(a);
  const ConstTrajectoryPlaybackTimeBaseRef rb = GetTrajectoryPlaybackTimeBaseFromPool(b);
  ASSERT_NE(ra(), nullptr);
  EXPECT_EQ(ra(), rb());
  EXPECT_EQ(ra()->GetAbsRate(), 2.0f);  // the first one's copy, absRate included
  EXPECT_NE(ra(), &a);

  TB other = a;
  other.SetTrajectoryId(99);
  EXPECT_NE(GetTrajectoryPlaybackTimeBaseFromPool(other)(), ra());
}

TEST(TrajectoryPlaybackTimeBasePoolTest, EvictionRemovesTheNewestEntryNotUsedAgain) {
  TrajectoryPlaybackTimeBaseObjectPool& pool = GetTrajectoryPlaybackTimeBasePool();
  pool.FreeUnusedSlabs();  // starts with an empty table
  ASSERT_EQ(pool.GetNumInternedTimeBases(), 0u);

  const auto make = [](int64 i) {
    TB t;
    t.SetIdx(i);
    return t;
  };
  // The test holds every object, so that an evicted one cannot be reused for its successor and
  // identity shows whether an entry was still in the table.
  std::vector<ConstTrajectoryPlaybackTimeBaseRef> refs;
  for (int64 i = 1; i <= 50; i++) refs.push_back(GetTrajectoryPlaybackTimeBaseFromPool(make(i)));
  EXPECT_EQ(pool.GetNumInternedTimeBases(), 50u);

  // The 51st removes the 50th, the newest entry that was not asked for again.
  const ConstTrajectoryPlaybackTimeBaseRef r51 = GetTrajectoryPlaybackTimeBaseFromPool(make(51));
  EXPECT_EQ(pool.GetNumInternedTimeBases(), 50u);

  // A NaN field makes a time base unequal to itself: it can never be found again, so it is handed
  // out unshared and the full table is left alone (evicting it would never succeed).
  TB nan = make(53);
  nan.SetRate(NAN);
  const ConstTrajectoryPlaybackTimeBaseRef n1 = GetTrajectoryPlaybackTimeBaseFromPool(nan);
  const ConstTrajectoryPlaybackTimeBaseRef n2 = GetTrajectoryPlaybackTimeBaseFromPool(nan);
  ASSERT_NE(n1(), nullptr);
  ASSERT_NE(n2(), nullptr);
  EXPECT_NE(n1(), n2());
  EXPECT_TRUE(std::isnan(n1()->GetRate()));
  EXPECT_EQ(pool.GetNumInternedTimeBases(), 50u);
  const ConstTrajectoryPlaybackTimeBaseRef r50 = GetTrajectoryPlaybackTimeBaseFromPool(make(50));
  EXPECT_NE(r50(), refs[49]());  // order now 1 .. 49, 50 (new); 51 went
  for (int64 i = 1; i <= 49; i++) EXPECT_EQ(GetTrajectoryPlaybackTimeBaseFromPool(make(i))(), refs[i - 1]()) << i;

  // Entries found again move to the front: order 49, 48, ..., 1, 50; asking for 50 again makes
  // it 50, 49, ..., 1, so the next new entry pushes out 1.
  EXPECT_EQ(GetTrajectoryPlaybackTimeBaseFromPool(make(50))(), r50());
  const ConstTrajectoryPlaybackTimeBaseRef r52 = GetTrajectoryPlaybackTimeBaseFromPool(make(52));
  EXPECT_EQ(GetTrajectoryPlaybackTimeBaseFromPool(make(2))(), refs[1]());
  EXPECT_EQ(GetTrajectoryPlaybackTimeBaseFromPool(make(50))(), r50());
  EXPECT_NE(GetTrajectoryPlaybackTimeBaseFromPool(make(1))(), refs[0]());
  EXPECT_EQ(pool.GetNumInternedTimeBases(), 50u);

  // Flushing empties the table.
  pool.FreeUnusedSlabs();
  EXPECT_EQ(pool.GetNumInternedTimeBases(), 0u);
  EXPECT_NE(GetTrajectoryPlaybackTimeBaseFromPool(make(2))(), refs[1]());
}

// ---- Type-12 values --------------------------------------------------------------------------

TEST(TrajectoryPlaybackTimeBaseValueTest, ValueByteFormCarriesTheSharedTimeBase) {
  const ConstTrajectoryPlaybackTimeBaseRef shared = GetTrajectoryPlaybackTimeBaseFromPool(MakeFixtureTimeBase());
  ASSERT_NE(shared(), nullptr);
  ControlPointValue v(shared);
  v.SetTimeStamp(5);

  Bytes expected = {0x6C, 5, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 80, 0, 0, 0};
  expected.insert(expected.end(), kFixtureBytes.begin(), kFixtureBytes.end());
  ASSERT_EQ(v.FlattenedSize(), expected.size());
  Bytes b(expected.size());
  ASSERT_EQ(v.Flatten(b.data()), zorbel::kOK);
  EXPECT_EQ(b, expected);

  // Reading interns: the value holds the very same shared object, so the values are equal.
  ControlPointValue back;
  uint32 used = 0;
  ASSERT_EQ(back.Unflatten(b.data(), static_cast<uint32>(b.size()), &used), zorbel::kOK);
  EXPECT_EQ(used, b.size());
  EXPECT_EQ(back.GetTrajectoryPlaybackTimeBase()(), shared());
  EXPECT_TRUE(back == v);
  EXPECT_EQ(back.HashCode(), v.HashCode());
  EXPECT_EQ(back.CalculateChecksum(), v.CalculateChecksum());
  EXPECT_EQ(std::string(back.ToString().GetChars()), "value(T)=" + Text(*shared()) + " (ts=5 clp=-1 subcue=-1)");

  // A payload that announces 80 bytes but brings 79 is refused; the old payload stays.
  ControlPointValue refused(int32_t(3));
  EXPECT_TRUE(refused.Unflatten(b.data(), static_cast<uint32>(b.size() - 1)).IsError());
  EXPECT_EQ(refused.GetInt32(), 3);
}

}  // namespace
