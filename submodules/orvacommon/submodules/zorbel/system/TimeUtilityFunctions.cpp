#include "system/TimeUtilityFunctions.h"

#include <atomic>
#include <cerrno>
#include <ctime>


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

// The wrap state: the last reading in the low 32 bits, the accumulated wrap offset (a multiple
// of 2^32 milliseconds) above them, as one word. It is constant-initialised, so a static
// initialiser elsewhere may read the clock before this file's statics would have been built.
// Every worker thread reads the clock at each of its wake-ups, often at the same instant (the
// pulses of all connections fall on the same instants): a mutex here would put them to sleep on
// one another. The word is changed by compare-and-swap instead, the counter read again on each
// retry, so a reading is never older than the one it follows and only a real step back of the
// counter counts as a wrap, as under a lock.
std::atomic<uint64> gRunTimeMillis{0};

}  // namespace

void SetMillisecondCounterForTesting(MillisecondCounterFunc counter) {
  gMillisecondCounter.store(counter ? counter : &SystemMillisecondCounter);
}

uint64 GetRunTimeMicros() {
  uint64 seen = gRunTimeMillis.load(std::memory_order_acquire);
  for (;;) {
    const uint32 reading = gMillisecondCounter.load()();
    const uint32 last = static_cast<uint32>(seen);
    uint64 offset = seen - last;
    if (reading < last) offset += (uint64(1) << 32);
    const uint64 now = offset + reading;
    // Most reads fall in the millisecond of the one before: nothing to store.
    if (now == seen ||
        gRunTimeMillis.compare_exchange_weak(seen, now, std::memory_order_acq_rel, std::memory_order_acquire)) {
      return now * kMicrosPerMilli;
    }
  }
}

uint64 GetSliceClockMicros() {
  // The coarse clock reads the kernel's last tick without asking the clock source: a few
  // nanoseconds a call, at the tick's resolution.
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return uint64(ts.tv_sec) * kMicrosPerSecond + uint64(ts.tv_nsec) / 1000;
}

uint64 GetFineClockMicros() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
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
