// The fading records on a hub with the real record factory: writes redirected to the companion
// (TimeBase ...) address, breakpoint lists stepped along the clock while a fade runs (through the
// level normalizer's curve for levels), the clock let go once the fade is over.
#include <gtest/gtest.h>

#include <cmath>

#include "controlpoints/records/fading/FadingDecibelValueCallbackRecord.h"
#include "norm/CoreNormalizers.h"
#include "orvacommon/records/TrajectoryRecordTestSupport.h"

namespace gwtest {
namespace {

using orvacommon::CPK_Input;
using orvacommon::CPK_Pan;
using orvacommon::CPK_System;
using orvacommon::CPK_TimeBase;
using orvacommon::FadingDecibelValueCallbackRecord;
using orvacommon::FadingValueCallbackRecord;

// The time is on the same scale as the clock the tests set, and becomes the time stamp of the
// value in Fade().
struct Breakpoint {
  int64 time;
  float value;
};

/** A value-set value of time-stamped floats, as the system sends a fade. */
ControlPointValue Fade(const std::vector<Breakpoint>& points) {
  // Keeps the order of the points and does not sort them, so callers list them by rising time. No
  // points give an empty set, which is still a value set and not an unset value.
  std::vector<ControlPointValue> values;
  for (const Breakpoint& p : points) {
    ControlPointValue v(p.value);
    v.SetTimeStamp(p.time);
    values.push_back(v);
  }
  return ControlPointValue(orvacommon::ControlPointValueSetRef(new orvacommon::ListValueSet(Values(values))));
}

// Puts CPK_TimeBase in front and moves the other tokens up by one: (Input, Level, 3) becomes
// (TimeBase, Input, Level, 3).
ControlPointAddress Companion(const ControlPointAddress& a) {
  ControlPointAddress c(CPK_TimeBase);
  // Tokens 0 to 6 land in 1 to 7; a token after those would not be carried over. Unused tokens are
  // copied as well, which leaves short addresses equal to their written-out form.
  for (zorbel::uint32 i = 0; i < 7; i++) c.SetToken(i + 1, a.GetToken(i));
  return c;
}

const ControlPointAddress kPan(CPK_Input, CPK_Pan, 3);
const ControlPointAddress kLevel(CPK_Input, orvacommon::CPK_Level, 3);

class FadingRecordsTest : public TrajectoryRecordTest {};

TEST_F(FadingRecordsTest, FactoryMakesTheKindsWithTheirCompanions) {
  const ControlPointAddress systemLevel(CPK_System, orvacommon::CPK_Level);
  struct Case {
    ControlPointAddress address;
    bool decibel;
  } cases[] = {{kLevel, true}, {systemLevel, true}, {kPan, false}};
  for (const Case& c : cases) {
    FadingValueCallbackRecord& record = Subscribe<FadingValueCallbackRecord>(c.address);
    // Subscribing through the base type accepts both kinds, so this cast is what tells them apart.
    // It must fail for pan, which fades in raw values.
    EXPECT_EQ(dynamic_cast<FadingDecibelValueCallbackRecord*>(&record) != nullptr, c.decibel);
    EXPECT_EQ(record.GetSourceAddress(), Companion(c.address));
    EXPECT_NE(hub.GetCallbackRecord(Companion(c.address)), nullptr);  // subscribed
  }
  EXPECT_EQ(Companion(systemLevel), ControlPointAddress(CPK_TimeBase, CPK_System, orvacommon::CPK_Level));
}

TEST_F(FadingRecordsTest, WriteGoesToTheCompanionAndShowsAtOnce) {
  Subscribe<FadingValueCallbackRecord>(kLevel);
  upstream.calls.clear();
  EXPECT_EQ(Write(kLevel, ControlPointValue(-10.0f)), zorbel::kOK);
  const auto writes = Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].first, Companion(kLevel));
  EXPECT_EQ(writes[0].second.GetFloat(), -10.0f);
  // The value shows before any reply has been delivered, so the record takes it over while it
  // sends the write to the companion.
  EXPECT_EQ(ValueOf(kLevel).GetFloat(), -10.0f);
  // The system's answer, the plain value on the companion, keeps it.
  Deliver(Companion(kLevel), ControlPointValue(-10.0f));
  EXPECT_EQ(ValueOf(kLevel).GetFloat(), -10.0f);
}

TEST_F(FadingRecordsTest, PlainCompanionValueIsCopiedWithItsTimeInformation) {
  Subscribe<FadingValueCallbackRecord>(kPan);
  ControlPointValue v(0.25f);
  v.SetTimeStamp(77);
  Deliver(Companion(kPan), v);
  EXPECT_EQ(ValueOf(kPan).GetFloat(), 0.25f);
  EXPECT_EQ(ValueOf(kPan).GetTimeStamp(), 77);
}

TEST_F(FadingRecordsTest, RawFadeStepsAlongTheClockAndLetsItGo) {
  FadingValueCallbackRecord& record = Subscribe<FadingValueCallbackRecord>(kPan);
  // The clock has to stand before the first breakpoint when the fade arrives, so that the record
  // starts at -1 and begins to follow the clock.
  ClockAt(9 * kSecond);
  Deliver(Companion(kPan), Fade({{10 * kSecond, -1.0f}, {12 * kSecond, 1.0f}}));
  EXPECT_TRUE(record.IsFollowingClock());
  EXPECT_EQ(ValueOf(kPan).GetFloat(), -1.0f);  // before the first breakpoint
  struct Step {
    int64 time;
    // At 10.5 s a quarter of the two seconds has passed: -1 + 0.25 * 2 = -0.5. At exactly 12 s the
    // last value is reached but the clock is still followed; it is let go one unit later, and the
    // value then stays at 1.
    float value;
    bool following;
  } steps[] = {{10 * kSecond + kSecond / 2, -0.5f, true}, {11 * kSecond, 0.0f, true}, {12 * kSecond, 1.0f, true},
               {12 * kSecond + 1, 1.0f, false}, {20 * kSecond, 1.0f, false}};
  for (const Step& s : steps) {
    ClockAt(s.time);
    EXPECT_FLOAT_EQ(ValueOf(kPan).GetFloat(), s.value) << s.time;
    EXPECT_EQ(record.IsFollowingClock(), s.following) << s.time;
  }
}

TEST_F(FadingRecordsTest, FadeInThePastRestsAtTheLastBreakpointWithoutTheClock) {
  FadingValueCallbackRecord& record = Subscribe<FadingValueCallbackRecord>(kLevel);
  // The current time is set directly and no clock report is delivered. At 30 s the fade has been
  // over since 12 s, so the record can settle on -6 without subscribing the clock.
  upstream.now = 30 * kSecond;
  Deliver(Companion(kLevel), Fade({{10 * kSecond, -40.0f}, {12 * kSecond, -6.0f}}));
  EXPECT_EQ(ValueOf(kLevel).GetFloat(), -6.0f);
  EXPECT_FALSE(record.IsFollowingClock());
  EXPECT_EQ(hub.GetCallbackRecord(Clock()), nullptr);  // nobody took the clock
}

TEST_F(FadingRecordsTest, DecibelFadeFollowsTheLevelNormalizersCurve) {
  Subscribe<FadingValueCallbackRecord>(kLevel);
  ClockAt(9 * kSecond);
  Deliver(Companion(kLevel), Fade({{10 * kSecond, -40.0f}, {12 * kSecond, 0.0f}}));
  ClockAt(11 * kSecond);

  const orvacommon::ConstControlPointValueNormalizerRef level = orvacommon::GetLevelNormalizer(false);
  ASSERT_NE(level(), nullptr);
  const zorbel::uint32 flags = 0;
  const float low = level()->Normalize(ControlPointValue(-40.0f), flags).GetFloat();
  const float high = level()->Normalize(ControlPointValue(0.0f), flags).GetFloat();
  // The halfway point is taken between the normalized ends and turned back into dB, which is the
  // path the record's own interpolation must match at 11 s.
  const ControlPointValue mid = level()->Denormalize(ControlPointValue(0.5f * (low + high)), flags);
  EXPECT_NEAR(ValueOf(kLevel).GetFloat(), mid.GetFloat(), 1e-3);
  // A fade computed directly in dB would stand at -20 here. The distance of more than 1 dB keeps
  // such a result from passing.
  EXPECT_GT(std::abs(ValueOf(kLevel).GetFloat() - -20.0f), 1.0f);  // not a straight line in dB
}

TEST_F(FadingRecordsTest, EmptyBreakpointListUnsetsTheValue) {
  Subscribe<FadingValueCallbackRecord>(kPan);
  Deliver(Companion(kPan), ControlPointValue(0.5f));
  // Setting a value first makes the later unset state a change caused by the empty list, not the
  // state a new record starts in.
  ASSERT_EQ(ValueOf(kPan).GetFloat(), 0.5f);
  Deliver(Companion(kPan), Fade({}));
  EXPECT_EQ(ValueOf(kPan).GetType(), orvacommon::CPV_TYPE_UNSET);
}

}  // namespace
}  // namespace gwtest
