#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include "util/NestCount.h"

using namespace zorbel;

namespace {

// No core file, and standard output (where the log line goes) joined to standard error, which is
// what the death test matches against.
void InDeathChild() {
  struct rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

}  // namespace

TEST(NestCount, GuardsNestAndDecrementReportsZero) {
  NestCount count;
  EXPECT_FALSE(count.IsInBatch());
  {
    NestCountGuard outer(count);
    EXPECT_TRUE(count.IsOutermost());
    {
      NestCountGuard inner(count);
      EXPECT_EQ(count.GetCount(), 2u);
      EXPECT_FALSE(count.IsOutermost());
    }
    EXPECT_EQ(count.GetCount(), 1u);
  }
  EXPECT_EQ(count.GetCount(), 0u);

  count.Increment();
  count.Increment();
  EXPECT_FALSE(count.Decrement());
  EXPECT_TRUE(count.Decrement());
}

TEST(NestCountDeathTest, DecrementAtZeroStopsTheProcess) {
  NestCount count;
  EXPECT_EXIT(
      {
        InDeathChild();
        (void)count.Decrement();
      },
      testing::KilledBySignal(SIGTRAP), "ASSERTION FAILED: .*NestCount Decremented to below zero!");
}
