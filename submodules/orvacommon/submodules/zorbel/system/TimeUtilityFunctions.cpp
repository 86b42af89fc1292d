#include "system/TimeUtilityFunctions.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#include "system/Mutex.h"

namespace zorbel {

namespace {

constexpr uint64 kMicrosPerSecond = 1000000;
constexpr uint64 kMicrosPerMilli = 1000;
constexpr uint64 kOneDayMicros = 86400ull * kMicrosPerSecond;

// The system's millisecond counter: the monotonic clock in milliseconds, truncated to 32 bits so
// that it wraps the way the run-time clock expects.
uint32 SystemMillisecondCounter() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64 millis = uint64(ts.tv_sec) * 1000 + uint64(ts.tv_nsec) / 1000000;
  return static_cast<uint32>(millis);
}

std::atomic<MillisecondCounterFunc> gMillisecondCounter{&SystemMillisecondCounter};

// The wrap state with its own mutex. Built on first use, so a static initialiser elsewhere may
// read the clock before this file's statics would have been built.
struct RunTimeClockState {
  Mutex mutex;
  uint32 lastReading = 0;
  uint64 wrapOffsetMillis = 0;
};

RunTimeClockState& GetRunTimeClockState() {
  static RunTimeClockState sState;
  return sState;
}

}  // namespace

void SetMillisecondCounterForTesting(MillisecondCounterFunc counter) {
  gMillisecondCounter.store(counter ? counter : &SystemMillisecondCounter);
}

uint64 GetRunTimeMicros() {
  RunTimeClockState& s = GetRunTimeClockState();
  MutexGuard mg(s.mutex);
  const uint32 reading = gMillisecondCounter.load()();
  if (reading < s.lastReading) s.wrapOffsetMillis += (uint64(1) << 32);
  s.lastReading = reading;
  return (s.wrapOffsetMillis + reading) * kMicrosPerMilli;
}

uint64 GetSliceClockMicros() {
  // The coarse clock reads the kernel's last tick without asking the clock source: a few
  // nanoseconds a call, at the tick's resolution.
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return uint64(ts.tv_sec) * kMicrosPerSecond + uint64(ts.tv_nsec) / 1000;
}

uint64 GetCurrentTimeMicros(uint32 timeType) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  int64 seconds = ts.tv_sec;
  if (timeType == kTimeTypeLocal) {
    struct tm local;
    const time_t now = ts.tv_sec;
    if (localtime_r(&now, &local) != nullptr) seconds += local.tm_gmtoff;
  }
  return uint64(seconds) * kMicrosPerSecond + uint64(ts.tv_nsec) / 1000;
}

namespace {

// Sleeps whole milliseconds, resuming after a signal so the full time always passes.
void SleepMillis(uint64 millis) {
  struct timespec remaining;
  remaining.tv_sec = static_cast<time_t>(millis / 1000);
  remaining.tv_nsec = static_cast<long>((millis % 1000) * 1000000);
  while ((nanosleep(&remaining, &remaining) != 0) && (errno == EINTR)) {
  }
}

}  // namespace

status_t SleepMicros(uint64 micros) {
  if (micros == kNever) {
    for (;;) SleepMillis(kOneDayMicros / kMicrosPerMilli);
  }
  const uint64 millis = (micros / kMicrosPerMilli) + (((micros % kMicrosPerMilli) != 0) ? 1 : 0);
  if (millis > 0) SleepMillis(millis);
  return kOK;
}

}  // namespace zorbel
