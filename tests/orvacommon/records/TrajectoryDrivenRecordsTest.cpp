// The records a row's trajectory playback drives, on a hub with the real factory: the playback
// offset in its four forms (clock or time code, seeking by a write), the effective level,
// crossfade and spread (the row's own value plus the trajectory's offset), whether the row moves,
// the wait and fade durations of a move, and the count-down of an automation's end time.
#include <gtest/gtest.h>

#include "controlpoints/records/AutomationActiveDurationCallbackRecord.h"
#include "controlpoints/records/EffectiveTrajectoryParameterCallbackRecord.h"
#include "controlpoints/records/IntroDurationCallbackRecord.h"
#include "controlpoints/records/MatrixRowTrajectoryMovingCallbackRecord.h"
#include "controlpoints/records/MatrixRowTrajectoryPositionCallbackRecord.h"
#include "orvacommon/records/TrajectoryRecordTestSupport.h"

namespace gwtest {
namespace {

using namespace orvacommon;

constexpr uint16 kRow = 2;

// Three nodes, each waiting 1 s and moving 2 s: one pass lasts 6 s.
const std::vector<TrajectoryNode> kSixSeconds = {
    {0, 0, kSecond, 2 * kSecond}, {10, 0, kSecond, 2 * kSecond}, {20, 0, kSecond, 2 * kSecond}};

class PlaybackOffsetTest : public TrajectoryRecordTest {
 protected:
  /** Subscribes the four forms; row 2 follows trajectory 4 (six seconds) and plays tb. */
  void Play(const TrajectoryPlaybackTimeBase& tb, int64 now) {
    for (const ControlPointAddress& a : kForms) (void)Subscribe<MatrixRowTrajectoryPositionCallbackRecord>(a);
    upstream.now = now;
    Deliver({Traj(CPK_ID, kRow), Traj(CPK_TimeBase, kRow)}, {ControlPointValue(zorbel::int32(4)), TimeBaseValue(tb)});
    FillTrajectory(4, kSixSeconds);
    ClockAt(now);
  }
  const ControlPointAddress kForms[4] = {Traj(CPK_Position, kRow), Traj(CPK_PositionPercent, kRow),
                                         Traj(CPK_Active, CPK_Position, kRow),
                                         Traj(CPK_Active, CPK_PositionPercent, kRow)};
};

TEST_F(PlaybackOffsetTest, TheFourFormsFollowTheClockWithinOnePassAndWithinThePlayback) {
  // Playing from 100 s at rate 1 for 12 s, at 107 s.
  Play(Playing(100 * kSecond, 12 * kSecond), 107 * kSecond);
  EXPECT_EQ(ValueOf(kForms[0]).GetInt64(), 1 * kSecond);
  EXPECT_NEAR(ValueOf(kForms[1]).GetFloat(), 1.0 / 6, 1e-6);
  EXPECT_EQ(ValueOf(kForms[2]).GetInt64(), 7 * kSecond);
  EXPECT_NEAR(ValueOf(kForms[3]).GetFloat(), 7.0 / 12, 1e-6);
  auto& record = *dynamic_cast<MatrixRowTrajectoryPositionCallbackRecord*>(hub.GetCallbackRecord(kForms[0]));
  EXPECT_TRUE(record.IsFollowingClock());

  ClockAt(109 * kSecond);
  EXPECT_EQ(ValueOf(kForms[0]).GetInt64(), 3 * kSecond);
  // At the playback's last offset the clock is let go; the value rests there.
  ClockAt(113 * kSecond);
  EXPECT_FALSE(record.IsFollowingClock());
  EXPECT_EQ(ValueOf(kForms[2]).GetInt64(), 12 * kSecond - 1);

  // A time base with a fixed position plays no trajectory: no value.
  Deliver(Traj(CPK_TimeBase, kRow), TimeBaseValue(AtRest(1, 1)));
  for (const ControlPointAddress& a : kForms) EXPECT_EQ(ValueOf(a).GetType(), CPV_TYPE_UNSET) << a.ToString().GetChars();
}

TEST_F(PlaybackOffsetTest, TimeCodeDrivesTheOffsetAtThirtyFramesAndRestsAtTheTrajectorysEnd) {
  Play(Playing(100 * kSecond, 12 * kSecond), 107 * kSecond);
  const ControlPointAddress count(CPK_System, CPK_TimeCode, CPK_Count);
  Deliver(Traj(CPK_TimeCode, CPK_Enable, kRow), ControlPointValue(true));
  ASSERT_NE(hub.GetCallbackRecord(count), nullptr);  // subscribed while time code is on
  Deliver(count, ControlPointValue(zorbel::int32(600)));  // 20 s
  EXPECT_EQ(ValueOf(kForms[0]).GetInt64(), 6 * kSecond);
  EXPECT_EQ(ValueOf(kForms[1]).GetFloat(), 1.0f);
  EXPECT_EQ(ValueOf(kForms[2]).GetInt64(), 20 * kSecond);
  Deliver(count, ControlPointValue(zorbel::int32(45)));  // 1.5 s
  EXPECT_EQ(ValueOf(kForms[0]).GetInt64(), 1500000000);
  auto& record = *dynamic_cast<MatrixRowTrajectoryPositionCallbackRecord*>(hub.GetCallbackRecord(kForms[0]));
  EXPECT_FALSE(record.IsFollowingClock());

  Deliver(Traj(CPK_TimeCode, CPK_Enable, kRow), ControlPointValue(false));
  EXPECT_EQ(hub.GetCallbackRecord(count), nullptr);
}

TEST_F(PlaybackOffsetTest, AWrittenOffsetSeeksByWritingTheRowsTimeBaseAndIsWithheldItself) {
  struct Case {
    const char* name;
    int form;  // into kForms
    ControlPointValue written;
    TrajectoryPlaybackTimeBase playing;
    bool timeCode;
    bool sent;
    bool moving = false;  // of the time base sent
    int64 idx = 0;        // of the time base sent
  };
  const int64 now = 107 * kSecond;
  const Case cases[] = {
      // Half of a 6 s trajectory while advancing at rate 2: the start moves back by 3 s / 2.
      {"advancing", 1, ControlPointValue(0.5f), Playing(104 * kSecond, 12 * kSecond, 2.0f), false, true, true,
       now - 1500000000},
      {"stopped", 1, ControlPointValue(0.5f), [] {
         TrajectoryPlaybackTimeBase tb = Playing(1 * kSecond, 12 * kSecond);
         tb.SetFlags(TrajectoryPlaybackTimeBase::kFlagIsOnTrajectory);
         return tb;
       }(), false, true, false, 3 * kSecond},
      {"past the end of the trajectory", 0, ControlPointValue(int64(9 * kSecond)), Playing(0, kSecond, 1.0f), false,
       true, false, 6 * kSecond - 1},
      {"an Active form", 2, ControlPointValue(int64(kSecond)), Playing(100 * kSecond, 12 * kSecond), false, false},
      {"under time code", 0, ControlPointValue(int64(kSecond)), Playing(100 * kSecond, 12 * kSecond), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Play(c.playing, now);
    if (c.timeCode) Deliver(Traj(CPK_TimeCode, CPK_Enable, kRow), ControlPointValue(true));
    upstream.calls.clear();
    EXPECT_EQ(Write(kForms[c.form], c.written), zorbel::kOK);
    // Only the row's time base goes out, never the offset itself.
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), c.sent ? 1u : 0u);
    if (!c.sent) continue;
    EXPECT_EQ(writes[0].first, Traj(CPK_TimeBase, kRow));
    const TrajectoryPlaybackTimeBase& sent = *writes[0].second.GetTrajectoryPlaybackTimeBase()();
    EXPECT_EQ(sent.IsMoving(), c.moving);
    EXPECT_EQ(sent.GetIdx(), c.idx);
    EXPECT_EQ(sent.GetDuration(), c.playing.GetDuration());
  }
}

// ---- Effective trajectory parameters

TEST_F(TrajectoryRecordTest, EffectiveParametersAddTheTrajectorysOffsetToTheRowsOwnValueWithinRange) {
  struct Case {
    uint16 parameter;
    ControlPointValue base;
    float nodeOffset;
    ControlPointValue expected;
  };
  const Case cases[] = {
      {CPK_Crossfade, ControlPointValue(0.8f), 0.5f, ControlPointValue(1.0f)},
      {CPK_Level, ControlPointValue(-85.0f), -10.0f, ControlPointValue(-90.0f)},
      {CPK_Spread, ControlPointValue(0.3f), 0.25f, ControlPointValue(0.55f)},
      {CPK_Spread, ControlPointValue(zorbel::int32(3)), 0.25f, ControlPointValue(0.25f)},  // a base of another type
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ControlPointAddress(c.parameter).ToString().GetChars());
    TearDown();
    SetUp();
    const ControlPointAddress effective = Traj(CPK_Active, c.parameter, kRow);
    (void)Subscribe<EffectiveTrajectoryParameterCallbackRecord>(effective);
    Deliver(Traj(c.parameter, kRow), c.base);
    // Before any playback offset: the row's own value, whatever its type.
    EXPECT_EQ(ValueOf(effective), c.base);

    upstream.now = 50 * kSecond;
    Deliver({Traj(CPK_ID, kRow), Traj(CPK_TimeBase, kRow)},
            {ControlPointValue(zorbel::int32(4)), TimeBaseValue(Playing(49 * kSecond, kSecond * 60))});
    TrajectoryNode node{0, 0, kSecond, kSecond};
    (c.parameter == CPK_Crossfade ? node.crossfade : c.parameter == CPK_Level ? node.level : node.spread) = c.nodeOffset;
    FillTrajectory(4, {node});
    ClockAt(50 * kSecond);
    ASSERT_EQ(ValueOf(Traj(CPK_Position, kRow)).GetType(), CPV_TYPE_INT64);
    EXPECT_EQ(ValueOf(effective).GetType(), CPV_TYPE_FLOAT);
    EXPECT_NEAR(ValueOf(effective).GetFloat(), c.expected.GetFloat(), 1e-6);

    // A changed trajectory is reflected at once, outside any value delivery.
    TrajectoryNode changed = node;
    changed.crossfade = changed.level = changed.spread = 0.0f;
    SetNode(*Watcher(4), 4, 0, changed);
    Watcher(4)->AutomationUpdateBatchEnding();
    if (c.base.GetType() == CPV_TYPE_FLOAT) {
      EXPECT_NEAR(ValueOf(effective).GetFloat(), c.base.GetFloat(), 1e-6);
    }

    // Writes are dropped.
    upstream.calls.clear();
    EXPECT_EQ(Write(effective, ControlPointValue(0.1f)), zorbel::kOK);
    EXPECT_TRUE(Writes().empty());
  }
}

// ---- Moving, intro durations, automation durations

TEST_F(TrajectoryRecordTest, MovingIsTrueWhileThePlaybackAdvancesAndNeverUnderTimeCode) {
  struct Case {
    const char* name;
    TrajectoryPlaybackTimeBase tb;
    bool timeCode;
    bool moving;
  };
  TrajectoryPlaybackTimeBase zeroRate = Playing(10 * kSecond, 60 * kSecond);
  zeroRate.SetRate(0.0f);
  const Case cases[] = {
      {"advancing", Playing(10 * kSecond, 60 * kSecond), false, true},
      {"unbounded", Playing(10 * kSecond, TrajectoryPlaybackTimeBase::kNoTime), false, true},
      {"under time code", Playing(10 * kSecond, 60 * kSecond), true, false},
      {"past its end", Playing(10 * kSecond, 5 * kSecond), false, false},
      {"at rate 0", zeroRate, false, false},
      {"at rest", AtRest(1, 2), false, false},
  };
  const ControlPointAddress moving(CPK_MatrixRow, CPK_Trajectory, CPK_Moving, kRow);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    auto& record = Subscribe<MatrixRowTrajectoryMovingCallbackRecord>(moving);
    upstream.now = 20 * kSecond;
    Deliver({Traj(CPK_TimeCode, CPK_Enable, kRow), Traj(CPK_TimeBase, kRow)},
            {ControlPointValue(c.timeCode), TimeBaseValue(c.tb)});
    ClockAt(20 * kSecond);
    EXPECT_EQ(ValueOf(moving), ControlPointValue(c.moving));
    EXPECT_EQ(record.IsFollowingClock(), c.moving);
  }

  // It turns false at the clock value at which the playback reaches its last offset, and lets
  // the clock go.
  TearDown();
  SetUp();
  auto& record = Subscribe<MatrixRowTrajectoryMovingCallbackRecord>(moving);
  upstream.now = 20 * kSecond;
  Deliver(Traj(CPK_TimeBase, kRow), TimeBaseValue(Playing(10 * kSecond, 60 * kSecond)));
  ClockAt(70 * kSecond - 2);
  EXPECT_EQ(ValueOf(moving), ControlPointValue(true));
  ClockAt(70 * kSecond - 1);
  EXPECT_EQ(ValueOf(moving), ControlPointValue(false));
  EXPECT_FALSE(record.IsFollowingClock());
}

TEST_F(TrajectoryRecordTest, IntroDurationsCountDownToTheStartAndTheEndOfAMove) {
  // A glide from 10 s to 14 s towards a fixed position.
  TrajectoryPlaybackTimeBase glide = AtRest(5, 5);
  glide.SetStartPoint(zorbel::Point(0, 0));
  glide.SetMoveStartTime(10 * kSecond);
  glide.SetMoveEndTime(14 * kSecond);
  const ControlPointAddress wait(CPK_MatrixRow, CPK_Trajectory, CPK_Active, CPK_WaitTime, CPK_Duration, kRow);
  const ControlPointAddress fade(CPK_MatrixRow, CPK_Trajectory, CPK_Active, CPK_FadeTime, CPK_Duration, kRow);
  auto& waitRecord = Subscribe<IntroDurationCallbackRecord>(wait);
  auto& fadeRecord = Subscribe<IntroDurationCallbackRecord>(fade);
  upstream.now = 8 * kSecond;
  Deliver(Traj(CPK_TimeBase, kRow), TimeBaseValue(glide));
  struct Step {
    int64 now, wait, fade;
    bool waitFollows, fadeFollows;
  };
  const Step steps[] = {{8 * kSecond, 2 * kSecond, 4 * kSecond, true, true},
                        {12 * kSecond, 0, 2 * kSecond, false, true},
                        {15 * kSecond, 0, 0, false, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.now);
    ClockAt(s.now);
    EXPECT_EQ(ValueOf(wait).GetInt64(-1), s.wait);
    EXPECT_EQ(ValueOf(fade).GetInt64(-1), s.fade);
    EXPECT_EQ(waitRecord.IsFollowingClock(), s.waitFollows);
    EXPECT_EQ(fadeRecord.IsFollowingClock(), s.fadeFollows);
  }
}

TEST_F(TrajectoryRecordTest, AnAutomationDurationCountsDownToItsEndTimeAndRestsAtZero) {
  struct Form {
    ControlPointAddress duration, endTime;
  };
  const Form forms[] = {
      {ControlPointAddress(CPK_CueListPlayer, CPK_Active, CPK_Duration, 3),
       ControlPointAddress(CPK_CueListPlayer, CPK_Active, CPK_TimeBase, 3)},
      {ControlPointAddress(CPK_CueListPlayer, CPK_Button, CPK_Duration, 3),
       ControlPointAddress(CPK_CueListPlayer, CPK_Button, CPK_TimeBase, 3)},
      {ControlPointAddress(CPK_Row, CPK_Column, CPK_Button, CPK_Duration, 1, 2),
       ControlPointAddress(CPK_Row, CPK_Column, CPK_Button, CPK_TimeBase, 1, 2)},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.duration.ToString().GetChars());
    TearDown();
    SetUp();
    auto& record = Subscribe<AutomationActiveDurationCallbackRecord>(f.duration);
    EXPECT_EQ(record.GetEndTimeAddress(), f.endTime);
    ClockAt(100 * kSecond);
    Deliver(f.endTime, ControlPointValue(int64(105 * kSecond)));
    EXPECT_EQ(ValueOf(f.duration).GetInt64(-1), 5 * kSecond);
    EXPECT_TRUE(record.IsFollowingClock());
    ClockAt(103 * kSecond);
    EXPECT_EQ(ValueOf(f.duration).GetInt64(-1), 2 * kSecond);
    ClockAt(106 * kSecond);
    EXPECT_EQ(ValueOf(f.duration).GetInt64(-1), 0);
    EXPECT_FALSE(record.IsFollowingClock());
    ClockAt(107 * kSecond);
    EXPECT_EQ(ValueOf(f.duration).GetInt64(-1), 0);
  }
}

}  // namespace
}  // namespace gwtest
