/*
 * Tests the setup object that brings up process-wide state, and the byte-swap checks run when one
 * is built. Setup objects nest: the tests build them in inner scopes or on other threads, then
 * look at the global mutex, the socket library counters, pool slabs and clean-up callbacks once
 * the last has gone. The sanity checks take a table of conversion functions, so a test swaps in a
 * bad one and reads back which check failed. Cases that end the process run in a death test child.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ByteOrder.h"
#include "system/SetupSystem.h"
#include "util/ObjectPool.h"

using namespace zorbel;

namespace {

// Asks on a fresh thread and joins it before reading the result, so the two threads never touch
// the variable at once. Starting from true means that an answer never written would fail the
// caller's check.
bool IsMainThreadOnAnotherThread() {
  bool result = true;
  std::thread t([&] { result = IsCurrentThreadMainThread(); });
  t.join();
  return result;
}

// The child of a death test: no core file, and standard output joined to standard error, which is
// what the death test matches against.
void InDeathChild() {
  struct rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  fflush(stdout);  // what the test program printed before belongs to the real standard output
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

class Pooled : public RefCountable {
 public:
  int32 mValue = 0;
};

// Records the order in which clean-up callbacks run.
class RecordingCallback : public GenericCallback {
 public:
  RecordingCallback(std::vector<int>* log, int id) : mLog(log), mId(id) {}
  status_t Callback(void* argument) const override {
    EXPECT_EQ(argument, nullptr);
    mLog->push_back(mId);
    return kOK;
  }

 private:
  // Borrowed: the vector must outlive the setup object that runs the callback.
  std::vector<int>* mLog;
  int mId;
};

}  // namespace

TEST(CompleteSetupSystem, SocketLibraryStartsOnceAndStopsAfterTheLastInEitherOrder) {
  for (const bool firstGoesFirst : {true, false}) {
    // The counters run on across tests and across both rounds of this loop, so only differences
    // from these starting values mean anything.
    const uint32 starts = GetNumSocketLibraryStarts();
    const uint32 stops = GetNumSocketLibraryStops();
    auto first = std::make_unique<CompleteSetupSystem>();
    auto second = std::make_unique<CompleteSetupSystem>();
    EXPECT_EQ(GetNumSocketLibraryStarts(), starts + 1);
    EXPECT_EQ(CompleteSetupSystem::GetCurrentCompleteSetupSystem(), second.get());
    Mutex* setupMutex = GetGlobalSetupMutex();
    ASSERT_NE(setupMutex, nullptr);

    // One setup object is still alive after this, so the library must not stop and the mutex must
    // stay the same object.
    if (firstGoesFirst)
      first.reset();
    else
      second.reset();
    EXPECT_EQ(GetNumSocketLibraryStops(), stops);
    EXPECT_EQ(GetGlobalSetupMutex(), setupMutex);  // still usable
    { MutexGuard guard(GetGlobalSetupMutex()); }
    EXPECT_TRUE(IsCurrentThreadMainThread());
    EXPECT_FALSE(IsMainThreadOnAnotherThread());

    // Resetting the pointer that is already empty does nothing, so this pair ends whichever object
    // is left.
    first.reset();
    second.reset();
    EXPECT_EQ(GetNumSocketLibraryStops(), stops + 1);
    EXPECT_EQ(GetGlobalSetupMutex(), nullptr);
    EXPECT_EQ(CompleteSetupSystem::GetCurrentCompleteSetupSystem(), nullptr);
  }
}

TEST(CompleteSetupSystem, MainThreadIsTheBuilderOfTheFirst) {
  bool builtElsewhere = false;
  CompleteSetupSystem* outer = nullptr;
  std::thread t([&] { outer = new CompleteSetupSystem(); });
  t.join();
  {
    CompleteSetupSystem inner;  // only counts: the main thread stays the other one
    // Asked while the outer object still lives, since the query asserts when there is none.
    builtElsewhere = !IsCurrentThreadMainThread();
  }
  delete outer;
  EXPECT_TRUE(builtElsewhere);
}

TEST(CompleteSetupSystem, SingleThreadedSetupMakesTheSetupMutexInert) {
  {
    // This object's scope closes before the next is built, so each is the outermost and gets a
    // mutex of its own.
    CompleteSetupSystem css(true);
    EXPECT_FALSE(GetGlobalSetupMutex()->IsEnabled());
  }
  CompleteSetupSystem css(false);
  EXPECT_TRUE(GetGlobalSetupMutex()->IsEnabled());
}

TEST(CompleteSetupSystem, GoingFreesEmptySlabsOfPools) {
  // Declared outside the setup object's scope so that its slabs can still be counted afterwards.
  ObjectPool<Pooled> pool(10000);  // keeps every spare slab while the process runs
  {
    CompleteSetupSystem css;
    std::vector<Pooled*> objects;
    for (uint32 i = 0; i < 3 * ObjectPool<Pooled>::kNodesPerSlab; i++) objects.push_back(pool.ObtainObject());
    // One object stays out, so its slab is in use when the inner setup object goes. It returns
    // before the outer one ends, which then finds all three slabs empty and takes the count from 3
    // to 0.
    Pooled* kept = objects.back();
    objects.pop_back();
    for (Pooled* p : objects) pool.ReleaseObject(p);
    EXPECT_EQ(pool.GetNumSlabs(), 3u);
    {
      CompleteSetupSystem inner;
    }
    pool.ReleaseObject(kept);
  }
  EXPECT_EQ(pool.GetNumSlabs(), 0u);
}

TEST(CompleteSetupSystem, CleanupCallbacksRunNewestFirst) {
  // Outlives the setup object, whose end makes the callbacks write here: ids added as 1, 2, 3 are
  // logged as 3, 2, 1.
  std::vector<int> order;
  {
    CompleteSetupSystem css;
    for (int id = 1; id <= 3; id++)
      ASSERT_EQ(css.AddCleanupCallback(ConstGenericCallbackRef(new RecordingCallback(&order, id))), kOK);
  }
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

TEST(CompleteSetupSystemDeathTest, MainThreadQueryWithoutSetupIsAnAssertion) {
  EXPECT_EXIT(
      {
        InDeathChild();
        (void)IsCurrentThreadMainThread();
      },
      testing::KilledBySignal(SIGTRAP),
      "IsCurrentThreadMainThread\\(\\) cannot be called unless there is a CompleteSetupSystem object on the stack!");
}

// ---- Sanity checks --------------------------------------------------------------------------------

namespace {
uint16 Identity16(uint16 v) { return v; }
uint32 Identity32(uint32 v) { return v; }
uint64 Identity64(uint64 v) { return v; }
uint32 FloatUnswapped(float f) { return FloatBits(f); }
// Drops its input, so the swapped bits can be right and the value still fails to come back; that
// is reported as origOne, not swapOne.
float FloatBackWrong(uint32) { return 0.0f; }
uint64 DoubleUnswapped(double d) { return DoubleBits(d); }
double DoubleBackWrong(uint64) { return 0.0; }
}  // namespace

TEST(SanityChecks, EachBrokenConversionIsNamed) {
  struct Case {
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*breakIt)(SanityCheckConversions&);
    const char* reason;
    const char* detail;
  };
  const Case cases[] = {
      {[](SanityCheckConversions& c) { c.mHostToOpposite16 = &Identity16; }, "16-bit swap macro does not work!", "(swapOne)"},
      {[](SanityCheckConversions& c) { c.mOppositeToHost16 = &Identity16; }, "16-bit swap macro does not work!", "(swapTwo)"},
      {[](SanityCheckConversions& c) { c.mHostToOpposite32 = &Identity32; }, "32-bit swap macro does not work!", "(swapOne)"},
      {[](SanityCheckConversions& c) { c.mOppositeToHost32 = &Identity32; }, "32-bit swap macro does not work!", "(swapTwo)"},
      {[](SanityCheckConversions& c) { c.mOppositeToHost64 = &Identity64; }, "64-bit swap macro does not work!", "(swapTwo)"},
      {[](SanityCheckConversions& c) { c.mHostToOppositeFloat = &FloatUnswapped; }, "float swap macro does not work!", "(swapOne)"},
      {[](SanityCheckConversions& c) { c.mOppositeToHostFloat = &FloatBackWrong; }, "float swap macro does not work!", "(origOne)"},
      {[](SanityCheckConversions& c) { c.mHostToOppositeDouble = &DoubleUnswapped; }, "double swap macro does not work!", "(swapOne)"},
      {[](SanityCheckConversions& c) { c.mOppositeToHostDouble = &DoubleBackWrong; }, "double swap macro does not work!", "(origOne)"},
  };
  const char* reason = nullptr;
  const char* detail = nullptr;
  // The unchanged table has to pass first, so that a failure below can be put down to the one
  // replaced function.
  EXPECT_TRUE(RunSanityChecks(GetLibrarySanityCheckConversions(), &reason, &detail));
  for (const Case& c : cases) {
    // A fresh copy each round keeps one case's broken function out of the next.
    SanityCheckConversions broken = GetLibrarySanityCheckConversions();
    c.breakIt(broken);
    ASSERT_FALSE(RunSanityChecks(broken, &reason, &detail)) << c.reason << c.detail;
    EXPECT_STREQ(reason, c.reason);
    EXPECT_STREQ(detail, c.detail);
  }
}

// The replacement is made in the child process, so it does not reach the other tests. It must be
// set before the setup object is built, as that is when the checks run. The pattern is anchored at
// both ends, so any extra output from the child would fail the match.
TEST(SanityChecksDeathTest, FailurePrintsThreeLinesAndExitsWithTen) {
  EXPECT_EXIT(
      {
        InDeathChild();
        static SanityCheckConversions broken = GetLibrarySanityCheckConversions();
        broken.mHostToOpposite32 = &Identity32;
        SetSanityCheckConversionsForTesting(&broken);
        CompleteSetupSystem css;
      },
      testing::ExitedWithCode(10),
      "^SanitySetupSystem:  ZORBEL COMPILATION RUNTIME SANITY CHECK FAILED!\n"
      "REASON:  32-bit swap macro does not work! \\(swapOne\\)\n"
      "PLEASE CHECK YOUR COMPILATION SETTINGS!  THIS PROGRAM WILL NOW EXIT.\n$");
}
