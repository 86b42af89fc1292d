#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "system/TimeUtilityFunctions.h"

using namespace zorbel;

namespace {

uint32 gFakeMillis = 0;
uint32 FakeMillisecondCounter() { return gFakeMillis; }

class FakeMillisecondCounterTest : public testing::Test {
 protected:
  void SetUp() override { SetMillisecondCounterForTesting(&FakeMillisecondCounter); }
  void TearDown() override { SetMillisecondCounterForTesting(nullptr); }
};

}  // namespace

TEST_F(FakeMillisecondCounterTest, RunTimeStaysMonotonicAcrossCounterWrap) {
  gFakeMillis = 0xFFFFFFF0;
  const uint64 before = GetRunTimeMicros();
  gFakeMillis = 0x10;
  const uint64 after = GetRunTimeMicros();
  EXPECT_EQ(after - before, 32000u);

  gFakeMillis = 0x11;  // an ordinary step after the wrap is not another wrap
  EXPECT_EQ(GetRunTimeMicros() - after, 1000u);
  EXPECT_EQ(GetRunTimeMicros() - after, 1000u);  // an unchanged reading is no wrap either
}

TEST(TimeUtilityFunctions, RunTimeAdvancesWithTheSystemClock) {
  const uint64 a = GetRunTimeMicros();
  EXPECT_EQ(SleepMicros(3000), kOK);
  const uint64 b = GetRunTimeMicros();
  EXPECT_GE(b, a + 2000);  // millisecond resolution: allow one tick of truncation
  EXPECT_EQ(b % 1000, 0u);
}

TEST(TimeUtilityFunctions, CurrentTimeUtcAndLocal) {
  using namespace std::chrono;
  const double system = double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
  const double utc = double(GetCurrentTimeMicros(kTimeTypeUTC));
  EXPECT_NEAR(utc, system, 1e6);
  EXPECT_NEAR(double(GetCurrentTimeMicros(7)), utc, 1e6);  // any type but 1 is UTC

  // A zone three hours east of UTC without daylight saving, so the offset is exact all year.
  const char* oldZone = getenv("TZ");
  const std::string saved = oldZone ? oldZone : "";
  setenv("TZ", "XST-3", 1);
  tzset();
  const double local = double(GetCurrentTimeMicros(kTimeTypeLocal));
  EXPECT_NEAR(local - double(GetCurrentTimeMicros(kTimeTypeUTC)), 3 * 3600e6, 1e6);
  if (oldZone) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

// Lower bounds only: a sleep may always last longer, never shorter than its rounded-up milliseconds.
TEST(TimeUtilityFunctions, SleepRoundsUpToWholeMilliseconds) {
  struct Case {
    uint64 micros;
    int64 atLeastMicros;
  };
  static const Case kCases[] = {{0, 0}, {1, 1000}, {1500, 2000}, {2000, 2000}};
  for (const Case& c : kCases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SleepMicros(c.micros), kOK);
    const int64 slept =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(slept, c.atLeastMicros) << c.micros;
  }
}
