#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <string>

#include "syslog/FailureReports.h"
#include "syslog/SysLog.h"
#include "system/TimeUtilityFunctions.h"

using namespace zorbel;

namespace {

size_t CountOf(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) n++;
  return n;
}

// The child of a death test: no core file, and standard output (where log records go) joined to
// standard error, which is what the death test matches against.
void InDeathChild() {
  struct rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

// A millisecond counter the tests move by hand. When a probe is armed, the next reading runs it:
// that reading happens inside an out-of-memory report, at the point where it decides on a trace.
uint32 gFakeMillis = 0;
void (*gProbe)() = nullptr;

uint32 FakeMillisecondCounter() {
  if (gProbe) {
    void (*probe)() = gProbe;
    gProbe = nullptr;
    probe();
  }
  return gFakeMillis;
}

class OutOfMemoryReport : public testing::Test {
 protected:
  void SetUp() override {
    SetMillisecondCounterForTesting(&FakeMillisecondCounter);
    gFakeMillis = 1000;
    (void)GetRunTimeMicros();  // from here on the clock moves by exactly what the test adds
  }
  void TearDown() override {
    gProbe = nullptr;
    SetMillisecondCounterForTesting(nullptr);
  }
  // Far enough past any earlier report of this process that the next one may print a trace.
  void WaitOutThrottle() { gFakeMillis += 10000; }
};

}  // namespace

TEST(AssertionDeathTest, LogsTextAndTraps) {
  const int line = __LINE__ + 4;
  EXPECT_EXIT(
      {
        InDeathChild();
        ZORBEL_ASSERT(1 + 1 == 3, "arithmetic broke");
      },
      testing::KilledBySignal(SIGTRAP),
      std::string("ASSERTION FAILED: \\(") + __FILE__ + ":" + std::to_string(line) + "\\) arithmetic broke\n");
}

TEST(AssertionDeathTest, CrashFallsBackToAbortWhenTrapIsIgnored) {
  EXPECT_EXIT(
      {
        InDeathChild();
        signal(SIGTRAP, SIG_IGN);
        CrashProcess();
      },
      testing::KilledBySignal(SIGABRT), "");
}

TEST(Assertion, StackTraceRequestIsUnimplementedAndSilent) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(PrintStackTrace(stdout, 64), kUnimplemented);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(OutOfMemoryReport, TraceAtMostOncePerFiveSeconds) {
  WaitOutThrottle();
  testing::internal::CaptureStdout();
  WarnOutOfMemory("util/Queue", 11);
  gFakeMillis += 4999;  // still inside the interval
  WarnOutOfMemory("util/Queue", 12);
  gFakeMillis += 1;  // exactly five seconds after the printed trace
  WarnOutOfMemory("util/Queue", 13);
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(CountOf(out, "ERROR--MEMORY ALLOCATION FAILURE!  (-1 bytes at util/Queue:11)\n"), 1u) << out;
  EXPECT_EQ(CountOf(out, "ERROR--MEMORY ALLOCATION FAILURE!  (-1 bytes at util/Queue:12)\n"), 1u) << out;
  EXPECT_EQ(CountOf(out, "ERROR--MEMORY ALLOCATION FAILURE!  (-1 bytes at util/Queue:13)\n"), 1u) << out;
  EXPECT_EQ(CountOf(out, "--Stack trace follows:\n"), 2u) << out;
  EXPECT_EQ(CountOf(out, "--End Stack trace\n"), 2u) << out;

  // The first trace comes between the first two records, and every frame line is indented.
  const size_t traceStart = out.find("--Stack trace follows:\n");
  const size_t traceEnd = out.find("--End Stack trace\n");
  ASSERT_LT(out.find("util/Queue:11"), traceStart);
  ASSERT_LT(traceEnd, out.find("util/Queue:12"));
  std::istringstream frames(out.substr(traceStart, traceEnd - traceStart));
  std::string frame;
  std::getline(frames, frame);  // the opening line
  size_t numFrames = 0;
  while (std::getline(frames, frame)) {
    EXPECT_EQ(frame.compare(0, 2, "  "), 0) << frame;
    numFrames++;
  }
  EXPECT_GT(numFrames, 0u);
  EXPECT_LE(numFrames, 64u);
}

TEST_F(OutOfMemoryReport, NestedReportWritesNothing) {
  static uint32 sLevelInside = 0;
  static uint32 sLevelAfterInner = 0;
  gProbe = [] {
    sLevelInside = GetOutOfMemoryNestLevel();
    WarnOutOfMemory("inner/Report", 2);  // level 2: neither its record nor a trace is written
    sLevelAfterInner = GetOutOfMemoryNestLevel();
    ZLOG(ZORBEL_LOG_INFO, "back at level %u\n", unsigned(sLevelAfterInner));  // level 1 writes again
  };
  WaitOutThrottle();
  testing::internal::CaptureStdout();
  WarnOutOfMemory("outer/Report", 1);
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(sLevelInside, 1u);
  EXPECT_EQ(sLevelAfterInner, 1u);
  EXPECT_EQ(GetOutOfMemoryNestLevel(), 0u);
  EXPECT_EQ(CountOf(out, "outer/Report:1"), 1u) << out;
  EXPECT_EQ(CountOf(out, "inner/Report"), 0u) << out;
  EXPECT_EQ(CountOf(out, "back at level 1\n"), 1u) << out;
  EXPECT_EQ(CountOf(out, "--Stack trace follows:\n"), 1u) << out;
}
