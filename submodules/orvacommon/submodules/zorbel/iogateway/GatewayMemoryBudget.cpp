/*
 * Holds one byte total for the whole process, beside its limit and its high-water mark.
 * Reservations raise the total and then the mark; releases lower only the total, so callers must
 * give back exactly what they reserved.
 */
#include "iogateway/GatewayMemoryBudget.h"

#include <atomic>

namespace zorbel {

namespace {

// Plain atomics with static initialisation: usable from the first gateway of the process on, and
// until the last one is gone.
std::atomic<uint64> gLimit{GatewayMemoryBudget::kDefaultLimitBytes};
std::atomic<uint64> gUsed{0};
std::atomic<uint64> gPeak{0};

void NotePeak(uint64 used) {
  uint64 peak = gPeak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once another thread has noted a value at
  // least as high.
  while ((used > peak) && !gPeak.compare_exchange_weak(peak, used, std::memory_order_relaxed)) {
  }
}

}  // namespace

uint64 GatewayMemoryBudget::GetLimit() { return gLimit.load(std::memory_order_relaxed); }

void GatewayMemoryBudget::SetLimit(uint64 limitBytes) { gLimit.store(limitBytes, std::memory_order_relaxed); }

uint64 GatewayMemoryBudget::GetUsed() { return gUsed.load(std::memory_order_relaxed); }

uint64 GatewayMemoryBudget::GetPeakUsed() { return gPeak.load(std::memory_order_relaxed); }

void GatewayMemoryBudget::ResetPeakUsed() { gPeak.store(GetUsed(), std::memory_order_relaxed); }

bool GatewayMemoryBudget::TryReserve(uint64 numBytes) {
  const uint64 limit = GetLimit();
  uint64 used = gUsed.load(std::memory_order_relaxed);
  do {
    // Testing numBytes first keeps the subtraction from wrapping: with limit 100 and used 60, 40
    // fits but 41 fails (60 > 59). A lost exchange reloads used and tests again.
    if ((numBytes > limit) || (used > limit - numBytes)) return false;
  } while (!gUsed.compare_exchange_weak(used, used + numBytes, std::memory_order_relaxed));
  NotePeak(used + numBytes);
  return true;
}

void GatewayMemoryBudget::Reserve(uint64 numBytes) {
  NotePeak(gUsed.fetch_add(numBytes, std::memory_order_relaxed) + numBytes);
}

// Nothing clamps at zero: releasing more than is held would wrap the total to a huge value.
void GatewayMemoryBudget::Release(uint64 numBytes) { gUsed.fetch_sub(numBytes, std::memory_order_relaxed); }

bool GatewayMemoryBudget::WouldFit(uint64 numBytes) {
  const uint64 limit = GetLimit();
  return (numBytes <= limit) && (GetUsed() <= limit - numBytes);
}

bool GatewayMemoryBudget::IsTight() { return GetUsed() > GetLimit() / 2; }

}  // namespace zorbel
