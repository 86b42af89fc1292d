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

/** While it lives, the calling thread's allocations of minSize..maxSize bytes (operator new and
 *  the project's malloc, calloc and realloc) fail, so that a test can reach the out-of-memory path
 *  of one particular allocation. Not nestable. */
class ScopedAllocationFailure {
 public:
  ScopedAllocationFailure(std::size_t minSize, std::size_t maxSize);
  ~ScopedAllocationFailure();
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;

  /** Allocations refused so far. */
  std::uint64_t Refused() const;
};

}  // namespace testsupport

#endif
