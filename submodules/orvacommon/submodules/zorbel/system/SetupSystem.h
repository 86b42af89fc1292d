// Process set-up of the zorbel library: CompleteSetupSystem and the state it governs.
//
// A CompleteSetupSystem must exist before any other library facility is used: on the stack of
// main(), or as a member of the object that owns the library's use (the plug-in's processor holds
// one per instance). The first one alive starts the socket library, records the main thread and
// creates the set-up mutex; further ones only count; the last one to go frees the empty slabs of
// every object pool, withdraws the set-up mutex and stops the socket library.
//
// The set-up mutex guards the library's shared registries (such as the list of object pools). It
// exists only while at least one set-up object is alive, so code outside that window finds no mutex
// and must cope.
//
// Set-up objects are built and destroyed by the thread that owns them. The counts are not atomic:
// two set-up objects must not be built or destroyed on two threads at the same time.
#ifndef ZORBEL_SYSTEM_SETUPSYSTEM_H
#define ZORBEL_SYSTEM_SETUPSYSTEM_H

#include "support/ZorbelSupport.h"
#include "system/GenericCallback.h"
#include "system/Mutex.h"
#include "util/Queue.h"

namespace zorbel {

/** The set-up mutex, or null while no set-up object exists. Inert when the process was set up
 *  single-threaded. */
Mutex* GetGlobalSetupMutex();

/** Whether the calling thread built the first set-up object of the current set-up period. Calling
 *  it while no CompleteSetupSystem exists is a failed assertion. */
bool IsCurrentThreadMainThread();

// ---- For the set-up object only -------------------------------------------------------------------
// The first set-up object calls SetSingleThreadedSetup, then CreateGlobalSetupMutex; the last one
// calls DestroyGlobalSetupMutex. They are not themselves thread-safe against each other: the set-up
// object serialises its own creation and destruction.

/** Fixes the single-thread flag; mutexes built afterwards are inert when it is set. */
void SetSingleThreadedSetup(bool singleThreaded);

/** Creates the set-up mutex (enabled unless the single-thread flag is set). Answers kOK when it
 *  already exists, kOutOfMemory (after the report) when it cannot be allocated. */
status_t CreateGlobalSetupMutex();

/** Withdraws and deletes the set-up mutex; GetGlobalSetupMutex answers null afterwards. */
void DestroyGlobalSetupMutex();

// ---- Set-up objects ------------------------------------------------------------------------------

/** Base of the set-up objects; its only virtual operation is the destructor. */
class SetupSystem {
 public:
  SetupSystem() = default;
  virtual ~SetupSystem() = default;
  SetupSystem(const SetupSystem&) = delete;
  SetupSystem& operator=(const SetupSystem&) = delete;
};

/** The clocks need no set-up on this platform. */
class TimeSetupSystem : public SetupSystem {};

/** Counts users of the socket library; the first starts it, the last stops it. On this platform
 *  the socket library needs no start, but the counting (and the start and stop points) stay, so
 *  that start-up behaves alike on every platform. */
class NetworkSetupSystem : public SetupSystem {
 public:
  NetworkSetupSystem();
  ~NetworkSetupSystem() override;
};

/** Counts users of the thread support; the first records the main thread and creates the set-up
 *  mutex, the last withdraws it. */
class ThreadSetupSystem : public SetupSystem {
 public:
  explicit ThreadSetupSystem(bool singleThreadOnly);
  ~ThreadSetupSystem() override;
};

/** Floating point needs no set-up on this platform. */
class MathSetupSystem : public SetupSystem {};

/** Runs the start-up sanity checks of the byte-order conversions; a failure prints three lines on
 *  standard output and ends the process at once with exit code 10. */
class SanitySetupSystem : public SetupSystem {
 public:
  SanitySetupSystem();
};

/** The set-up object that user code builds: the five above, in this order. */
class CompleteSetupSystem : public SetupSystem {
 public:
  /** singleThreadOnly makes every library mutex inert; it counts only for the first set-up object
   *  alive. The plug-in passes false. */
  explicit CompleteSetupSystem(bool singleThreadOnly = false);
  ~CompleteSetupSystem() override;

  /** Queues a callback to run (newest first, with a null argument) when this object goes. */
  status_t AddCleanupCallback(const ConstGenericCallbackRef& callback) { return mCleanupCallbacks.AddTail(callback); }

  /** The set-up object built last among those alive, or null. */
  static CompleteSetupSystem* GetCurrentCompleteSetupSystem();

 private:
  TimeSetupSystem mTime;
  NetworkSetupSystem mNetwork;
  ThreadSetupSystem mThread;
  MathSetupSystem mMath;
  SanitySetupSystem mSanity;
  Queue<ConstGenericCallbackRef> mCleanupCallbacks;
  CompleteSetupSystem* mPrevious;  // the set-up object that was current before this one
};

// ---- Sanity checks --------------------------------------------------------------------------------

/** The byte-order conversions the sanity checks exercise. */
struct SanityCheckConversions {
  uint16 (*mHostToOpposite16)(uint16);
  uint16 (*mOppositeToHost16)(uint16);
  uint32 (*mHostToOpposite32)(uint32);
  uint32 (*mOppositeToHost32)(uint32);
  uint64 (*mHostToOpposite64)(uint64);
  uint64 (*mOppositeToHost64)(uint64);
  uint32 (*mHostToOppositeFloat)(float);
  float (*mOppositeToHostFloat)(uint32);
  uint64 (*mHostToOppositeDouble)(double);
  double (*mOppositeToHostDouble)(uint64);
};

/** The library's own conversions. */
const SanityCheckConversions& GetLibrarySanityCheckConversions();

/** Runs the checks on the given conversions. On the first failure answers false with the reason
 *  ("16-bit swap macro does not work!" ...) and the detail ("(swapOne)" ...). */
bool RunSanityChecks(const SanityCheckConversions& conversions, const char** reason, const char** detail);

/** Tests only: the conversions that SanitySetupSystem checks from now on (null: the library's). */
void SetSanityCheckConversionsForTesting(const SanityCheckConversions* conversions);

// ---- Observation for tests -----------------------------------------------------------------------

/** How many times the socket library was started and stopped since the process began. */
uint32 GetNumSocketLibraryStarts();
uint32 GetNumSocketLibraryStops();

}  // namespace zorbel

#endif
