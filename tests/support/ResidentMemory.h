// The process's resident memory, for tests and benchmarks that bound what an attack costs: read
// once, or sampled every millisecond on a thread of its own for the peak. Linux (/proc/self/statm).
#ifndef TESTS_SUPPORT_RESIDENTMEMORY_H
#define TESTS_SUPPORT_RESIDENTMEMORY_H

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "system/TimeUtilityFunctions.h"

namespace testsupport {

/** Resident memory of the process, in bytes (0 where it cannot be read). */
inline size_t ResidentBytes() {
  FILE* f = fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  long total = 0, resident = 0;
  if (fscanf(f, "%ld %ld", &total, &resident) != 2) resident = 0;
  fclose(f);
  return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

/** Resident memory once the allocator has given back to the system what is free in its arenas
 *  (malloc_trim): what the process still holds. How much freed memory the allocator keeps for
 *  later depends on how the freeing threads interleaved, which a busy machine changes from run to
 *  run; a test of memory given back reads this. */
inline size_t ResidentBytesHeld() {
  (void)malloc_trim(0);
  return ResidentBytes();
}

/** Samples the process's resident memory every millisecond while it lives; keeps the peak. */
class ResidentPeak {
 public:
  ResidentPeak() : mPeak(ResidentBytes()) {
    mThread = std::thread([this] {
      while (!mStop) {
        const size_t now = ResidentBytes();
        if (now > mPeak) mPeak = now;
        zorbel::SleepMicros(1000);
      }
    });
  }
  ~ResidentPeak() {
    mStop = true;
    mThread.join();
  }
  ResidentPeak(const ResidentPeak&) = delete;
  ResidentPeak& operator=(const ResidentPeak&) = delete;
  size_t Peak() const { return mPeak; }

 private:
  std::atomic<bool> mStop{false};
  std::atomic<size_t> mPeak;
  std::thread mThread;
};

}  // namespace testsupport

#endif
