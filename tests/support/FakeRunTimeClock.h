// testsupport::FakeClock: replaces the run-time clock's millisecond counter while it lives, so that
// a test of code that ages things by zorbel::GetRunTimeMicros (watcher caches, timeouts) moves time
// by hand instead of sleeping. It starts at 1000 s and moves only by AdvanceMillis.
//
//   testsupport::FakeClock clock;
//   clock.AdvanceMillis(2500);
//
// Header-only. One at a time, on the test's main thread.
#ifndef TESTS_SUPPORT_FAKERUNTIMECLOCK_H
#define TESTS_SUPPORT_FAKERUNTIMECLOCK_H

#include "system/TimeUtilityFunctions.h"

namespace testsupport {

class FakeClock {
 public:
  FakeClock() {
    sMillis = 1000000;
    zorbel::SetMillisecondCounterForTesting(&Read);
  }
  ~FakeClock() { zorbel::SetMillisecondCounterForTesting(nullptr); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void AdvanceMillis(zorbel::uint32 ms) { sMillis += ms; }

 private:
  static zorbel::uint32 Read() { return sMillis; }
  static inline zorbel::uint32 sMillis = 0;
};

}  // namespace testsupport

#endif
