#include "util/SmallBlockStore.h"

#include <atomic>
#include <cstdlib>

#include "system/LightMutex.h"

namespace zorbel {

namespace {

constexpr uint32 kNumClasses = 5;  // 16, 32, 64, 128, 256 bytes
static_assert((16u << (kNumClasses - 1)) == SmallBlockStore::kLargestBytes, "the largest class is the largest size");

// A process-wide object rather than one per thread: a per-thread object with a destructor would
// keep a loaded module from being unloaded while its threads live, and the plug-in's message
// thread is the host's.
class Store {
 public:
  static Store& Get() {
    static Store store;
    return store;
  }
  static bool IsGone() { return sGone.load(std::memory_order_relaxed); }

  void* Pop(uint32 c) {
    Class& k = mClasses[c];
    LightMutexGuard guard(k.mutex);
    return (k.count > 0) ? k.blocks[--k.count] : nullptr;
  }
  bool Push(uint32 c, void* block) {
    Class& k = mClasses[c];
    LightMutexGuard guard(k.mutex);
    if (k.count == SmallBlockStore::kMaxKept) return false;
    k.blocks[k.count++] = block;
    return true;
  }

  ~Store() {
    sGone.store(true, std::memory_order_relaxed);  // owners that give back later free their own blocks
    for (Class& k : mClasses) {
      LightMutexGuard guard(k.mutex);
      for (uint32 i = 0; i < k.count; i++) free(k.blocks[i]);
      k.count = 0;
    }
  }

 private:
  // Each class on cache lines of its own, so that threads busy with different classes do not take
  // each other's lines (and the read-only flag below stays off every written line).
  struct alignas(64) Class {
    LightMutex mutex;
    uint32 count = 0;
    void* blocks[SmallBlockStore::kMaxKept] = {};
  };

  alignas(64) static inline std::atomic<bool> sGone{false};  // plain memory, still readable after destruction
  Class mClasses[kNumClasses];
};

}  // namespace

void* SmallBlockStore::Take(uint32 numBytes) {
  const uint32 c = ClassOf(numBytes);
  if (!Store::IsGone()) {
    if (void* kept = Store::Get().Pop(c)) return kept;
  }
  return malloc(16u << c);
}

void SmallBlockStore::Give(void* block, uint32 numBytes) {
  if (block == nullptr) return;
  if (Store::IsGone() || !Store::Get().Push(ClassOf(numBytes), block)) free(block);
}

}  // namespace zorbel
