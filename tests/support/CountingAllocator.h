// Counts the calls of the global allocation functions (and of malloc, calloc and realloc made by
// the project's own code) made by the calling thread, so that a test
// can check that a piece of code allocates nothing.
//
//   AllocationCounter counter;
//   doSomething();
//   EXPECT_EQ(counter.Allocations(), 0u);
#ifndef TESTS_SUPPORT_COUNTINGALLOCATOR_H
#define TESTS_SUPPORT_COUNTINGALLOCATOR_H

#include <cstddef>
#include <cstdint>

namespace testsupport {

/** Number of allocations made by the calling thread since it started. */
std::uint64_t ThreadAllocationCount();

/** Counts the calling thread's allocations from construction on. */
class AllocationCounter {
 public:
  AllocationCounter() : mStart(ThreadAllocationCount()) {}
  std::uint64_t Allocations() const { return ThreadAllocationCount() - mStart; }
  void Reset() { mStart = ThreadAllocationCount(); }

 private:
  std::uint64_t mStart;
};

}  // namespace testsupport

#endif
