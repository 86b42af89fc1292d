#include "system/SetupSystem.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <thread>

#include "support/ByteOrder.h"
#include "util/AbstractObjectRecycler.h"
#include "util/ReleaseWorker.h"

namespace zorbel {

// Defined with the mutex, which reads it when it is built.
extern std::atomic<bool> gSingleThreadedSetup;

namespace {

constexpr const char* kSocketStartFailedText = "NetworkSetupSystem:  Could not initialize Winsock!";
constexpr const char* kNoSetupForMainThreadText =
    "IsCurrentThreadMainThread() cannot be called unless there is a CompleteSetupSystem object on the stack!";

constexpr const char* kSanityFailedLine = "SanitySetupSystem:  ZORBEL COMPILATION RUNTIME SANITY CHECK FAILED!\n";
constexpr const char* kSanityReasonFormat = "REASON:  %s %s\n";
constexpr const char* kSanityExitLine = "PLEASE CHECK YOUR COMPILATION SETTINGS!  THIS PROGRAM WILL NOW EXIT.\n";
constexpr int kSanityFailedExitCode = 10;

constexpr const char* kSwap16Reason = "16-bit swap macro does not work!";
constexpr const char* kSwap32Reason = "32-bit swap macro does not work!";
constexpr const char* kSwap64Reason = "64-bit swap macro does not work!";
constexpr const char* kSwapFloatReason = "float swap macro does not work!";
constexpr const char* kSwapDoubleReason = "double swap macro does not work!";
constexpr const char* kSwapOneDetail = "(swapOne)";
constexpr const char* kSwapTwoDetail = "(swapTwo)";
constexpr const char* kOrigOneDetail = "(origOne)";
constexpr const char* kOrigTwoDetail = "(origTwo)";

// Process-wide set-up state. Plain values: set-up objects are built and destroyed one at a time.
int32 gNumNetworkSetups = 0;
int32 gNumThreadSetups = 0;
uint32 gNumSocketLibraryStarts = 0;
uint32 gNumSocketLibraryStops = 0;
std::thread::id gMainThreadId;
CompleteSetupSystem* gCurrentSetup = nullptr;
const SanityCheckConversions* gSanityConversionsForTesting = nullptr;

std::atomic<Mutex*> gGlobalSetupMutex{nullptr};

// This platform's sockets need no library start; the points stay so that the counting is the
// same everywhere.
bool StartSocketLibrary() {
  gNumSocketLibraryStarts++;
  return true;
}
void StopSocketLibrary() { gNumSocketLibraryStops++; }

}  // namespace

// ---- Set-up mutex ----------------------------------------------------------------------------------

Mutex* GetGlobalSetupMutex() { return gGlobalSetupMutex.load(std::memory_order_acquire); }

void SetSingleThreadedSetup(bool singleThreaded) {
  gSingleThreadedSetup.store(singleThreaded, std::memory_order_relaxed);
}

status_t CreateGlobalSetupMutex() {
  if (GetGlobalSetupMutex() != nullptr) return kOK;
  Mutex* m = new (std::nothrow) Mutex();
  ZRETURN_OUT_OF_MEMORY_ON_NULL(m);
  gGlobalSetupMutex.store(m, std::memory_order_release);
  return kOK;
}

void DestroyGlobalSetupMutex() { delete gGlobalSetupMutex.exchange(nullptr, std::memory_order_acq_rel); }

bool IsCurrentThreadMainThread() {
  ZORBEL_ASSERT(gNumThreadSetups > 0, kNoSetupForMainThreadText);
  return std::this_thread::get_id() == gMainThreadId;
}

uint32 GetNumSocketLibraryStarts() { return gNumSocketLibraryStarts; }
uint32 GetNumSocketLibraryStops() { return gNumSocketLibraryStops; }

// ---- Set-up objects ------------------------------------------------------------------------------

NetworkSetupSystem::NetworkSetupSystem() {
  if (++gNumNetworkSetups == 1) ZORBEL_ASSERT(StartSocketLibrary(), kSocketStartFailedText);
}

NetworkSetupSystem::~NetworkSetupSystem() {
  if (--gNumNetworkSetups == 0) StopSocketLibrary();
}

ThreadSetupSystem::ThreadSetupSystem(bool singleThreadOnly) {
  if (++gNumThreadSetups == 1) {
    gMainThreadId = std::this_thread::get_id();
    SetSingleThreadedSetup(singleThreadOnly);
    (void)CreateGlobalSetupMutex();  // a shortage is reported there; the library then runs unguarded
  }
}

ThreadSetupSystem::~ThreadSetupSystem() {
  if (--gNumThreadSetups == 0) DestroyGlobalSetupMutex();
}

SanitySetupSystem::SanitySetupSystem() {
  const char* reason = nullptr;
  const char* detail = nullptr;
  const SanityCheckConversions& c =
      gSanityConversionsForTesting ? *gSanityConversionsForTesting : GetLibrarySanityCheckConversions();
  if (!RunSanityChecks(c, &reason, &detail)) {
    fputs(kSanityFailedLine, stdout);
    printf(kSanityReasonFormat, reason, detail);
    fputs(kSanityExitLine, stdout);
    fflush(stdout);
    // A build whose byte-order conversions are wrong would corrupt every Message it touches: stop
    // before anything runs, without clean-up that could already depend on them.
    _exit(kSanityFailedExitCode);
  }
}

CompleteSetupSystem::CompleteSetupSystem(bool singleThreadOnly)
    : mThread(singleThreadOnly), mPrevious(gCurrentSetup) {
  // The first of a set-up period decides whether large objects may be released on a worker.
  if (mPrevious == nullptr) ReleaseWorker::SetEnabled(!IsSingleThreadedSetup());
  gCurrentSetup = this;
}

CompleteSetupSystem::~CompleteSetupSystem() {
  ConstGenericCallbackRef callback;
  while (mCleanupCallbacks.RemoveTail(callback).IsOK()) {
    if (callback()) (void)callback()->Callback(nullptr);
    callback.Reset();
  }

  // What the release worker holds goes back to its pools first, so that their slabs can be freed.
  ReleaseWorker::WaitUntilIdle();
  // Under the set-up mutex; destroying one pool's objects may release objects into other pools,
  // which is why the walk starts again from the first pool whenever anything was freed.
  (void)FreeEmptySlabsOfAllPools();

  // Plug-in instances go in any order, so this object may not be the newest: unlink it from the
  // chain wherever it stands, so that no set-up object is left pointing at this one.
  if (gCurrentSetup == this) {
    gCurrentSetup = mPrevious;
  } else {
    for (CompleteSetupSystem* s = gCurrentSetup; s; s = s->mPrevious) {
      if (s->mPrevious == this) {
        s->mPrevious = mPrevious;
        break;
      }
    }
  }
  if (gCurrentSetup == nullptr) ReleaseWorker::SetEnabled(false);  // its thread ends with the period
  // The members go next, in reverse order: the queue, then the thread set-up (the set-up mutex is
  // withdrawn with the last one), then the network set-up.
}

CompleteSetupSystem* CompleteSetupSystem::GetCurrentCompleteSetupSystem() { return gCurrentSetup; }

// ---- Sanity checks --------------------------------------------------------------------------------

const SanityCheckConversions& GetLibrarySanityCheckConversions() {
  static const SanityCheckConversions sConversions = {
      &HostToOppositeOrder16,    &OppositeOrderToHost16,     &HostToOppositeOrder32, &OppositeOrderToHost32,
      &HostToOppositeOrder64,    &OppositeOrderToHost64,     &HostToOppositeOrderFloat,
      &OppositeOrderToHostFloat, &HostToOppositeOrderDouble, &OppositeOrderToHostDouble};
  return sConversions;
}

void SetSanityCheckConversionsForTesting(const SanityCheckConversions* conversions) {
  gSanityConversionsForTesting = conversions;
}

bool RunSanityChecks(const SanityCheckConversions& c, const char** reason, const char** detail) {
  auto fail = [&](const char* r, const char* d) {
    *reason = r;
    *detail = d;
    return false;
  };

  // Integers: both directions must reverse the bytes.
  {
    const uint16 v = 0x1234, swapped = 0x3412;
    if (c.mHostToOpposite16(v) != swapped) return fail(kSwap16Reason, kSwapOneDetail);
    if (c.mOppositeToHost16(v) != swapped) return fail(kSwap16Reason, kSwapTwoDetail);
  }
  {
    const uint32 v = 0x12345678, swapped = 0x78563412;
    if (c.mHostToOpposite32(v) != swapped) return fail(kSwap32Reason, kSwapOneDetail);
    if (c.mOppositeToHost32(v) != swapped) return fail(kSwap32Reason, kSwapTwoDetail);
  }
  {
    const uint64 v = 0x1234567812312312ull, swapped = 0x1223311278563412ull;
    if (c.mHostToOpposite64(v) != swapped) return fail(kSwap64Reason, kSwapOneDetail);
    if (c.mOppositeToHost64(v) != swapped) return fail(kSwap64Reason, kSwapTwoDetail);
  }

  // Floating point: swapped through the float conversion and through the integer one, and each
  // swapped form converted back (through either path) must give the value bit for bit.
  {
    const uint32 bits = 0xC996B43F, swapped = 0x3FB496C9;
    const float v = FloatFromBits(bits);
    const uint32 one = c.mHostToOppositeFloat(v);
    const uint32 two = c.mHostToOpposite32(FloatBits(v));
    if (one != swapped) return fail(kSwapFloatReason, kSwapOneDetail);
    if (two != swapped) return fail(kSwapFloatReason, kSwapTwoDetail);
    if (FloatBits(c.mOppositeToHostFloat(one)) != bits) return fail(kSwapFloatReason, kOrigOneDetail);
    if (c.mOppositeToHost32(two) != bits) return fail(kSwapFloatReason, kOrigTwoDetail);
  }
  {
    const uint64 bits = 0xC31153E21E9E378Dull, swapped = 0x8D379E1EE25311C3ull;
    const double v = DoubleFromBits(bits);
    const uint64 one = c.mHostToOppositeDouble(v);
    const uint64 two = c.mHostToOpposite64(DoubleBits(v));
    if (one != swapped) return fail(kSwapDoubleReason, kSwapOneDetail);
    if (two != swapped) return fail(kSwapDoubleReason, kSwapTwoDetail);
    if (DoubleBits(c.mOppositeToHostDouble(one)) != bits) return fail(kSwapDoubleReason, kOrigOneDetail);
    if (c.mOppositeToHost64(two) != bits) return fail(kSwapDoubleReason, kOrigTwoDetail);
  }
  return true;
}

}  // namespace zorbel
