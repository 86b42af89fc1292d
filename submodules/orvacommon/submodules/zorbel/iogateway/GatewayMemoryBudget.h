// zorbel::GatewayMemoryBudget: the process-wide budget for what the gateways of every event loop
// hold of outside traffic: the Messages queued for output (as each gateway counts them, see
// AbstractMessageIOGateway) and the inflated bodies of compressed frames while they inflate.
//
// Each gateway bounds its own session (its outgoing byte limit, its inflate bound). That does not
// bound their sum: many hostile sessions at once, each staying within its own limits, would take
// the process past any size. This budget bounds the sum. What a gateway does when it is tight is
// the gateway's: a compressed frame waits until its stated size fits; a session whose own queue is
// large stops reading until that queue drains or the budget loosens (so a peer that asks and never
// reads stops being heard); and a large queue that would pass the budget fails its gateway, whose
// session the loop closes with a warning.
//
//   GatewayMemoryBudget::SetLimit(128 * 1024 * 1024);   // at start-up, before traffic
//   if (GatewayMemoryBudget::TryReserve(n)) { ...; GatewayMemoryBudget::Release(n); }
//
// Shared by every thread: the counters are atomic, nothing locks. The limit may change at any
// time; what is held already stays held.
#ifndef ZORBEL_IOGATEWAY_GATEWAYMEMORYBUDGET_H
#define ZORBEL_IOGATEWAY_GATEWAYMEMORYBUDGET_H

#include "support/ZorbelSupport.h"

namespace zorbel {

class GatewayMemoryBudget {
 public:
  /** The limit a process starts with: room for a few sessions at their own limits at once, far
   *  above what honest traffic of this system holds. */
  static constexpr uint64 kDefaultLimitBytes = 256 * 1024 * 1024;

  /** Bytes the gateways may hold in all. */
  static uint64 GetLimit();
  static void SetLimit(uint64 limitBytes);

  /** Bytes held now (may exceed the limit by what was reserved unconditionally). */
  static uint64 GetUsed();

  /** The most held at once since the last reset: for tests and benchmarks. */
  static uint64 GetPeakUsed();
  static void ResetPeakUsed();

  /** Holds numBytes when they fit under the limit; false (nothing held) when they do not. */
  static bool TryReserve(uint64 numBytes);

  /** Holds numBytes whether they fit or not: memory that is taken already, or that a small queue
   *  needs (see AbstractMessageIOGateway). */
  static void Reserve(uint64 numBytes);

  /** Gives back bytes held before. */
  static void Release(uint64 numBytes);

  /** Whether numBytes would fit now (another thread may take the room before a TryReserve). */
  static bool WouldFit(uint64 numBytes);

  /** More than half of the limit is held: sessions with large queues stop reading. */
  static bool IsTight();
};

}  // namespace zorbel

#endif
