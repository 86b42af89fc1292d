// The clock records: the system time base estimate from raw clock samples (mean offset, clock
// jumps, history length, interval deviations), the history length setting, the deviance and the
// time code count, alone and on a hub with the real record factory.
#include <gtest/gtest.h>

#include "controlpoints/records/clock/MTCCountCallbackRecord.h"
#include "controlpoints/records/clock/SystemTimeBaseCallbackRecord.h"
#include "controlpoints/records/clock/SystemTimeBaseDevianceCallbackRecord.h"
#include "orvacommon/records/TrajectoryRecordTestSupport.h"
#include "support/FakeRunTimeClock.h"
#include "support/LogLineCatcher.h"
#include "support/ScopedSettingsFolder.h"

namespace gwtest {
namespace {

using orvacommon::CPK_Count;
using orvacommon::CPK_Deviance;
using orvacommon::CPK_LowLevel;
using orvacommon::CPK_Pulse;
using orvacommon::CPK_System;
using orvacommon::CPK_TimeBase;
using orvacommon::CPK_TimeCode;
using orvacommon::SystemTimeBaseCallbackRecord;

const ControlPointAddress kRawClock(CPK_System, CPK_LowLevel, CPK_TimeBase);
const ControlPointAddress kPulse(CPK_System, CPK_Pulse);
const ControlPointAddress kDeviance(CPK_System, CPK_TimeBase, CPK_Deviance);
const ControlPointAddress kTimeCode(CPK_System, CPK_TimeCode);
const ControlPointAddress kTimeCodeCount(CPK_System, CPK_TimeCode, CPK_Count, 0);

/** Sets the process-wide history length for one test and puts the default back. */
class ScopedHistoryLength {
 public:
  explicit ScopedHistoryLength(zorbel::uint32 length) { SystemTimeBaseCallbackRecord::SetMaxHistoryLength(length); }
  ~ScopedHistoryLength() {
    // The destructor sets the default, not the length found at construction, so a scope nested in
    // another would not give the outer one its length back.
    SystemTimeBaseCallbackRecord::SetMaxHistoryLength(SystemTimeBaseCallbackRecord::kDefaultHistoryLength);
  }
};

// Run time in microseconds. Under a FakeClock it stands still between AdvanceMillis calls, so
// repeated calls within one statement agree and the expected values can be exact.
int64 Now() { return int64(zorbel::GetRunTimeMicros()); }

/** The estimate the record computes now, in microseconds. */
int64 EstimateMicros(SystemTimeBaseCallbackRecord& record) {
  ControlPointValue v;
  record.ComputeValue(v);
  EXPECT_EQ(v.GetType(), orvacommon::CPV_TYPE_INT64);
  // The record computes nanoseconds; dividing by 1000 brings the estimate to the unit of Now() and
  // of the offsets.
  return v.GetInt64() / 1000;
}

// The estimate has three parts: the local run time, the base offset fixed by the first sample, and
// the mean of the kept offsets, which are held relative to that base.
TEST(SystemTimeBaseRecord, EstimateIsTheLocalClockPlusTheMeanOffset) {
  testsupport::FakeClock clock;
  SystemTimeBaseCallbackRecord record;
  ControlPointValue none;
  record.ComputeValue(none);
  EXPECT_EQ(none.GetType(), orvacommon::CPV_TYPE_UNSET);  // no sample yet

  // First sample: it becomes the base, and the estimate runs on with the local clock from it.
  const int64 remote = 5000000000000;  // nanoseconds
  ASSERT_EQ(record.AddTimeMeasurement(remote, Now()), zorbel::kOK);
  // An offset is remote time minus local time in microseconds, although the remote time is handed
  // over in nanoseconds.
  EXPECT_EQ(record.GetBaseOffset(), remote / 1000 - Now());
  // Offsets are summed relative to the base, so the first sample adds 0.
  EXPECT_EQ(record.GetOffsetSum(), 0);
  clock.AdvanceMillis(30);
  EXPECT_EQ(EstimateMicros(record), remote / 1000 + 30000);

  // Offsets 1000, 1010 and 990 us past the base: the mean, 1000, is added.
  const int64 base = record.GetBaseOffset();
  SystemTimeBaseCallbackRecord averaged;
  for (int64 offset : {1000, 1010, 990}) {
    clock.AdvanceMillis(50);
    ASSERT_EQ(averaged.AddTimeMeasurement((base + offset + Now()) * 1000, Now()), zorbel::kOK);
  }
  // This record takes its own base from its first sample, base + 1000, so the offsets it sums are
  // 0, 10 and -10. Their mean is 0, and the estimate rests on the new base alone.
  EXPECT_EQ(EstimateMicros(averaged), Now() + base + 1000);
}

TEST(SystemTimeBaseRecord, ClockJumpOfAMinuteRestartsTheHistory) {
  testsupport::FakeClock clock;
  testsupport::LogLineCatcher& log = testsupport::LogLineCatcher::Get();
  // A step of exactly 60 s, forwards or backwards, counts as a jump; one of 59 s is averaged in
  // like an ordinary sample.
  struct Case {
    int64 jumpMicros;
    bool restarts;
  } cases[] = {{60000000, true}, {-60000000, true}, {59000000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jumpMicros);
    SystemTimeBaseCallbackRecord record;
    ASSERT_EQ(record.AddTimeMeasurement(Now() * 1000, Now()), zorbel::kOK);  // base offset 0
    ASSERT_EQ(record.AddTimeMeasurement((Now() + 100) * 1000, Now()), zorbel::kOK);
    (void)log.Take();
    // The jump is measured from the newest offset, 100.
    ASSERT_EQ(record.AddTimeMeasurement((Now() + 100 + c.jumpMicros) * 1000, Now()), zorbel::kOK);
    const std::vector<testsupport::LogLineCatcher::Line> lines = log.Take();
    EXPECT_EQ(record.GetBaseOffset(), 0);  // the base survives a jump
    if (c.restarts) {
      EXPECT_EQ(record.GetNumSamples(), 1u);
      // The sum starts again with the new offset alone, still relative to the old base of 0: 100 +
      // 60000000 = 60000100 in the first case. Had the base moved as well, the sum would be 0.
      EXPECT_EQ(record.GetOffsetSum(), 100 + c.jumpMicros);
      EXPECT_EQ(EstimateMicros(record), Now() + 100 + c.jumpMicros);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].level, zorbel::ZORBEL_LOG_WARNING);
      // The message is matched in two pieces, leaving the text between the parentheses open.
      EXPECT_NE(lines[0].text.find("SystemTimeBaseCallbackRecord:  System clock jump detected ("), std::string::npos);
      EXPECT_NE(lines[0].text.find("), clearing clock history."), std::string::npos);
    } else {
      EXPECT_EQ(record.GetNumSamples(), 3u);
      // Without a restart the offsets 0, 100 and 59000100 are all kept: they sum to 59000200, and
      // integer division by 3 gives 19666733.
      EXPECT_EQ(EstimateMicros(record), Now() + (0 + 100 + 100 + c.jumpMicros) / 3);
      EXPECT_TRUE(lines.empty());
    }
  }
}

TEST(SystemTimeBaseRecord, HistoryLengthBoundsTheSamplesKept) {
  testsupport::FakeClock clock;
  {
    // Length 1: the estimate follows the latest sample only.
    ScopedHistoryLength length(1);
    SystemTimeBaseCallbackRecord record;
    for (int64 offset : {0, 400, 700}) ASSERT_EQ(record.AddTimeMeasurement((Now() + offset) * 1000, Now()), zorbel::kOK);
    EXPECT_EQ(record.GetNumSamples(), 1u);
    // The base stays at 0 from the first sample even after that sample has left the history, so
    // the one kept offset is 700.
    EXPECT_EQ(EstimateMicros(record), Now() + 700);
  }
  {
    // Length 3 over offsets 0, 30, 60, 90, 120: the last three, mean 90.
    ScopedHistoryLength length(3);
    SystemTimeBaseCallbackRecord record;
    for (int64 offset : {0, 30, 60, 90, 120}) {
      clock.AdvanceMillis(50);
      ASSERT_EQ(record.AddTimeMeasurement((Now() + offset) * 1000, Now()), zorbel::kOK);
    }
    EXPECT_EQ(record.GetNumSamples(), 3u);
    EXPECT_EQ(record.GetOffsetSum(), 60 + 90 + 120);
    EXPECT_EQ(EstimateMicros(record), Now() + 90);
    // Five samples make four intervals, but the three samples kept have two intervals between
    // them.
    EXPECT_EQ(record.GetNumIntervalDeviations(), 2u);  // they leave with the oldest offsets
  }
}

TEST(SystemTimeBaseRecord, IntervalDeviationsFromFiftyMilliseconds) {
  testsupport::FakeClock clock;
  // The expected deviation is the distance of the interval from 50 ms, in microseconds, without
  // sign and capped at 50000. Intervals of 80 ms and 20 ms both give 30000; 200 ms is 150000 off
  // and counts as 50000.
  struct Case {
    zorbel::uint32 intervalMillis;
    zorbel::uint64 deviation;
  } cases[] = {{50, 0}, {80, 30000}, {20, 30000}, {200, 50000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intervalMillis);
    SystemTimeBaseCallbackRecord record;
    for (int i = 0; i < 5; i++) {
      ASSERT_EQ(record.AddTimeMeasurement(Now() * 1000, Now()), zorbel::kOK);
      // The clock moves after the sample, so no sample measures the fifth step.
      clock.AdvanceMillis(c.intervalMillis);
    }
    EXPECT_EQ(record.GetNumIntervalDeviations(), 4u);  // none for the first sample
    EXPECT_EQ(record.GetIntervalDeviationSum(), 4 * c.deviation);
  }
}

TEST(SystemTimeBaseRecord, ClockJumpsDoNotPileUpDeviations) {
  // A jump empties the offsets but keeps the deviations; they must still stay within one history
  // length, or each jump would leave more behind and the deviance would keep growing.
  testsupport::FakeClock clock;
  ScopedHistoryLength length(4);
  SystemTimeBaseCallbackRecord record;
  int64 jump = 0;
  for (int i = 0; i < 40; i++) {
    clock.AdvanceMillis(80);
    // The remote time leaps by 61 s, past the one minute limit, on every third sample. The leap at
    // i = 0 comes before the first sample and goes into the base; the later ones empty the
    // offsets.
    if (i % 3 == 0) jump += 61000000;
    ASSERT_EQ(record.AddTimeMeasurement((Now() + jump) * 1000, Now()), zorbel::kOK);
    // The bound is checked after each sample, the jumps included, because right after a jump there
    // are fewer offsets than deviations and trimming both together would not be enough.
    EXPECT_LE(record.GetNumIntervalDeviations(), 4u);
  }
  // The local clock advances 80 ms per sample whatever the remote time does, so each deviation is
  // 30000 and the four kept sum to 120000. The last sample, i = 39, is itself a jump, so the full
  // sum also shows that deviations outlive the offsets.
  EXPECT_EQ(record.GetIntervalDeviationSum(), 4u * 30000u);
}

TEST(SystemTimeBaseRecord, HistoryLengthFromTheSettingsText) {
  const zorbel::uint32 kMax = SystemTimeBaseCallbackRecord::kMaxHistoryLength;
  // Lengths are clamped to the range 1 to kMax, and text without a number gives 1. The large
  // values guard against wrapping: cut to 32 bits, "4294967297" would become 1 instead of kMax,
  // and "-5" would become a huge length instead of 1. The last text does not fit 64 bits either.
  struct Case {
    const char* text;
    zorbel::uint32 length;
  } cases[] = {{"1", 1},       {"0", 1},        {"2", 2},          {"word", 1},
               {"500", 500},   {" 42\n", 42},   {"-5", 1},         {"-4294967295", 1},
               {"100000", kMax}, {"100001", kMax}, {"4294967297", kMax}, {"99999999999999999999999", kMax}};
  for (const Case& c : cases) {
    EXPECT_EQ(SystemTimeBaseCallbackRecord::HistoryLengthFromText(c.text), c.length) << '"' << c.text << '"';
  }
}

TEST(SystemTimeBaseRecord, SettingIsLoggedAndTaken) {
  // Sets the default at once, so the first check does not depend on an earlier length, and again
  // at the end, because loading a setting changes the process-wide value.
  ScopedHistoryLength restore(SystemTimeBaseCallbackRecord::kDefaultHistoryLength);
  testsupport::LogLineCatcher& log = testsupport::LogLineCatcher::Get();
  {
    testsupport::ScopedSettingsFolder settings;
    // With no setting written, loading reports false and leaves the length as it was.
    EXPECT_FALSE(SystemTimeBaseCallbackRecord::LoadHistoryLengthSetting());
    EXPECT_EQ(SystemTimeBaseCallbackRecord::GetMaxHistoryLength(), 200u);
  }
  struct Case {
    const char* text;
    zorbel::uint32 length;
  } cases[] = {{"-5", 1}, {"500", 500}};
  for (const Case& c : cases) {
    testsupport::ScopedSettingsFolder settings;
    settings.Write("max_timebase_history_length", c.text);
    (void)log.Take();
    EXPECT_TRUE(SystemTimeBaseCallbackRecord::LoadHistoryLengthSetting());
    EXPECT_EQ(SystemTimeBaseCallbackRecord::GetMaxHistoryLength(), c.length);
    const std::vector<testsupport::LogLineCatcher::Line> lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, zorbel::ZORBEL_LOG_WARNING);
    // The logged number is the clamped length, not the text of the setting: "-5" is logged as 1.
    EXPECT_EQ(lines[0].text, "max_timebase_history_length: CallingSetMaxSystemTimeBaseHistoryLength(" +
                                 std::to_string(c.length) + ")");
  }
}

// ======== On a hub with the real factory

class ClockRecordsTest : public TrajectoryRecordTest {};

TEST_F(ClockRecordsTest, TimeBaseFollowsSamplesThenPulsesAndGivesBackItsCount) {
  testsupport::FakeClock clock;
  // One subscription to the clock brings the record, which in turn makes the hub hold records for
  // the raw clock and the pulse, its two inputs.
  SystemTimeBaseCallbackRecord& record = Subscribe<SystemTimeBaseCallbackRecord>(Clock());
  EXPECT_EQ(hub.GetSystemTimeBaseRecordCount(), 1u);
  EXPECT_NE(hub.GetCallbackRecord(kRawClock), nullptr);
  EXPECT_NE(hub.GetCallbackRecord(kPulse), nullptr);

  // Before the first pulse every sample brings an estimate.
  Deliver(kRawClock, ControlPointValue(int64(Now() + 7000) * 1000));
  EXPECT_EQ(ValueOf(Clock()).GetInt64(), (Now() + 7000) * 1000);
  clock.AdvanceMillis(50);
  Deliver(kRawClock, ControlPointValue(int64(Now() + 7000) * 1000));
  EXPECT_EQ(ValueOf(Clock()).GetInt64(), (Now() + 7000) * 1000);

  // A raw sample of another type is ignored.
  Deliver(kRawClock, ControlPointValue(1.0f));
  EXPECT_EQ(record.GetNumSamples(), 2u);

  // Once pulses run, samples alone wait for the next pulse.
  Deliver(kPulse, ControlPointValue(zorbel::int32(1)));
  clock.AdvanceMillis(50);
  Deliver(kRawClock, ControlPointValue(int64(Now() + 7300) * 1000));
  // The published value is still the one from the first pulse, 50 ms ago, when the mean offset was
  // 7000.
  EXPECT_EQ(ValueOf(Clock()).GetInt64(), (Now() - 50000 + 7000) * 1000);
  Deliver(kPulse, ControlPointValue(zorbel::int32(2)));
  // The waiting sample was already in the history, so this pulse publishes the mean of 7000, 7000
  // and 7300, which is 7100.
  EXPECT_EQ(ValueOf(Clock()).GetInt64(), (Now() + 7100) * 1000);

  EXPECT_EQ(hub.RemoveMixerSubscription(orvacommon::SingleAddressSet(Clock()), &subscriber), zorbel::kOK);
  // Removing the last subscription must undo both the hub's count and the record's own
  // subscription to the raw clock.
  EXPECT_EQ(hub.GetSystemTimeBaseRecordCount(), 0u);
  EXPECT_EQ(hub.GetCallbackRecord(kRawClock), nullptr);
}

TEST_F(ClockRecordsTest, DevianceIsTheDeviationSumOverTheHistoryLength) {
  testsupport::FakeClock clock;
  // The test subscribes to the deviance alone, yet the raw samples delivered below have to reach a
  // time base record for the sum to grow.
  Subscribe<orvacommon::SystemTimeBaseDevianceCallbackRecord>(kDeviance);
  EXPECT_EQ(ValueOf(kDeviance).GetType(), orvacommon::CPV_TYPE_UNSET);  // no estimate yet
  for (int i = 0; i < 11; i++) {
    Deliver(kRawClock, ControlPointValue(int64(Now()) * 1000));
    clock.AdvanceMillis(80);
  }
  // Ten intervals 30 ms off, over the configured 200: 300000 / 200.
  EXPECT_EQ(ValueOf(kDeviance).GetInt64(), 1500);
}

TEST_F(ClockRecordsTest, DevianceWithoutATimeBaseRecordIsZero) {
  // Built directly and placed on no hub, the record has no time base record to take deviations
  // from.
  orvacommon::SystemTimeBaseDevianceCallbackRecord record;
  ControlPointValue v;
  record.ComputeValue(v);
  EXPECT_EQ(v.GetInt64(-1), 0);
}

TEST_F(ClockRecordsTest, TimeCodeCountsFramesAtThirty) {
  Subscribe<orvacommon::MTCCountCallbackRecord>(kTimeCodeCount);
  // The time 1:02:03 and 4 frames, with hours from bit 25, minutes from bit 19, seconds from bit
  // 13 and frames from bit 8. At 30 frames a second that is 3723 * 30 + 4 = 111694.
  const zorbel::uint32 packed = (1u << 25) | (2u << 19) | (3u << 13) | (4u << 8);
  Deliver(kTimeCode, ControlPointValue(zorbel::int32(packed)));
  EXPECT_EQ(ValueOf(kTimeCodeCount).GetInt32(), ((1 * 60 + 2) * 60 + 3) * 30 + 4);
}

TEST_F(ClockRecordsTest, WritesPassToTheSystemExceptTheTimeCodeCount) {
  Subscribe<SystemTimeBaseCallbackRecord>(Clock());
  Subscribe<orvacommon::MTCCountCallbackRecord>(kTimeCodeCount);
  // Drops the calls made while subscribing, so that Writes() reports just the two writes below.
  upstream.calls.clear();
  (void)Write(Clock(), ControlPointValue(int64(5)));
  (void)Write(kTimeCodeCount, ControlPointValue(zorbel::int32(9)));
  const auto writes = Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].first, Clock());
}

}  // namespace
}  // namespace gwtest
