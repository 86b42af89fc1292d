// testsupport::FakeClock: replaces the run-time clock's millisecond counter while it lives, so that
// a test of code that ages things by zorbel::GetRunTimeMicros (watcher caches, timeouts) moves time
// by hand instead of sleeping. It starts 1000 s after the real counter's reading when it is made,
// and moves only by AdvanceMillis: what the code read of the real clock before is 1000 s old
// whatever the machine's uptime (a fixed start would fall, on a machine up for a few minutes, a
// few hundred seconds after those readings, and on one up longer behind them, where the run-time
// clock takes it for a wrap).
//
//   testsupport::FakeClock clock;
//   clock.AdvanceMillis(2500);
//
// Header-only. One at a time, made and moved on the test's main thread; any thread may read it
// (a connection thread the test started reads the run-time clock too).
#ifndef TESTS_SUPPORT_FAKERUNTIMECLOCK_H
#define TESTS_SUPPORT_FAKERUNTIMECLOCK_H

#include <atomic>

#include "system/TimeUtilityFunctions.h"

namespace testsupport {

class FakeClock {
 public:
  FakeClock() {
    sMillis.store(zorbel::uint32(zorbel::GetRunTimeMicros() / 1000) + 1000000, std::memory_order_relaxed);
    zorbel::SetMillisecondCounterForTesting(&Read);
  }
  ~FakeClock() { zorbel::SetMillisecondCounterForTesting(nullptr); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void AdvanceMillis(zorbel::uint32 ms) { sMillis.fetch_add(ms, std::memory_order_relaxed); }

 private:
  static zorbel::uint32 Read() { return sMillis.load(std::memory_order_relaxed); }
  static inline std::atomic<zorbel::uint32> sMillis{0};
};

}  // namespace testsupport

#endif
