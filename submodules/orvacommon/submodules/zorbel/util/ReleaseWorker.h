// zorbel::ReleaseWorker: releases large pooled objects on a thread of its own, so that whoever
// lets go of one (the event loop that delivered a Message of a million fields, the message thread
// that received it) does not spend hundreds of milliseconds in one call.
//
// A pool whose objects state what releasing them costs (GetReleaseCost(): about one unit per
// field, slot or KiB that the release frees) asks TakesOver before it resets one. The outermost
// release of a thread may spend kUnitsInLine units in line, the objects that it releases in turn
// included (they are charged while an InLine is alive); an object that costs more than what is
// left is handed to the worker, which gives it back to its pool later. So one release costs a
// bounded time however large the object, and releasing small objects costs a few instructions.
//
//   if (ReleaseWorker::TakesOver(object->GetReleaseCost(), pool, object)) return;  // the worker's
//   ReleaseWorker::InLine charged;   // what the reset releases shares this release's units
//   ResetToDefaultObject(*object);
//
// The first CompleteSetupSystem enables the worker (not in a single-threaded set-up, where
// everything is released in line), whose thread starts with the first hand-over. Every set-up
// object that goes waits until what was handed over is back in its pools (WaitUntilIdle), and the
// last one disables the worker, which ends its thread. An object that cannot be handed over (the
// worker disabled, or out of memory) is released in line.
//
// Any thread; a hand-over takes the worker's mutex, the in-line path takes no lock.
#ifndef ZORBEL_UTIL_RELEASEWORKER_H
#define ZORBEL_UTIL_RELEASEWORKER_H

#include <type_traits>
#include <utility>

#include "support/ZorbelSupport.h"
#include "util/AbstractObjectManager.h"

namespace zorbel {

namespace release_worker_detail {
/** The calling thread's releases. */
struct Units {
  uint32 depth = 0;       // releases under way on this thread
  uint32 left = 0;        // what the outermost one may still spend
  bool onWorker = false;  // the worker releases everything in line
};
inline thread_local Units tUnits;
}  // namespace release_worker_detail

class ReleaseWorker {
 public:
  /** Units one outermost release may spend in line: well under a millisecond of freeing. */
  static constexpr uint32 kUnitsInLine = 4096;

  /** For a pool about to release object, whose release costs cost units: true when the worker has
   *  taken it (and will give it back through manager's RecycleObject), false when the caller is to
   *  release it now (its cost is then charged to the outermost release under way). */
  [[gnu::always_inline]] static bool TakesOver(uint32 cost, AbstractObjectManager& manager, void* object) {
    release_worker_detail::Units& units = release_worker_detail::tUnits;
    const uint32 left = (units.depth == 0) ? kUnitsInLine : units.left;
    if (cost <= left) {
      units.left = left - cost;
      return false;
    }
    return TakeOverOrSpendAll(manager, object);
  }

  /** While alive, the releases on this thread are part of the one under way. */
  class InLine {
   public:
    InLine() { release_worker_detail::tUnits.depth++; }
    ~InLine() { release_worker_detail::tUnits.depth--; }
    InLine(const InLine&) = delete;
    InLine& operator=(const InLine&) = delete;
  };

  /** Returns once every object handed over so far is back in its pool. Any thread but the worker. */
  static void WaitUntilIdle();
  /** Enabled, objects may be handed over; disabling waits until the worker is idle and ends its
   *  thread. The set-up objects call it. */
  static void SetEnabled(bool enabled);

  /** Builds the worker's process-wide state (ProcessWideObjects.cpp fixes when). */
  static void MakeState();

  // ---- For tests -------------------------------------------------------------------------------
  /** While held, the worker takes objects but releases none (WaitUntilIdle must not be called). */
  static void HoldForTesting(bool hold);
  /** Objects handed over and not yet back in their pools. */
  static uint32 GetNumWaiting();

 private:
  /** Queues the object for the worker (starting it); false when it cannot be taken. */
  static bool HandOver(AbstractObjectManager& manager, void* object);
  /** An object over what is left: handed over, or (on the worker, or when it cannot be) released
   *  in line with nothing left for the rest of the release. */
  static bool TakeOverOrSpendAll(AbstractObjectManager& manager, void* object);
};

namespace release_worker_detail {
template <class T, class = void>
struct StatesReleaseCost : std::false_type {};
template <class T>
struct StatesReleaseCost<T, std::void_t<decltype(std::declval<const T&>().GetReleaseCost())>> : std::true_type {};
}  // namespace release_worker_detail

}  // namespace zorbel

#endif
