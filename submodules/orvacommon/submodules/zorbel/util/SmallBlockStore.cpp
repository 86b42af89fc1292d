#include "util/SmallBlockStore.h"

#include <atomic>
#include <cstdlib>

#include "system/LightMutex.h"
#include "system/ThreadSpareCache.h"

namespace zorbel {

// What the store behind the inline paths sets: the classes' caches while it lives.
class SmallBlockStore::Keeper {
 public:
  static void Publish(uint32 c, ThreadSpareCache* cache) {
    if (cache) sClassCaches[c].place = cache->GetPlace();
    sClassCaches[c].cache.store(cache, std::memory_order_release);
  }
  static constexpr uint32 kClasses = kNumClasses;
};

namespace {

constexpr uint32 kNumClasses = SmallBlockStore::Keeper::kClasses;

// A process-wide object rather than one per thread: a per-thread object with a destructor would
// keep a loaded module from being unloaded while its threads live, and the plug-in's message
// thread is the host's. Each thread keeps a few blocks of each class in its own cache
// (ThreadSpareCache, plain per-thread memory flushed back here when the thread ends), so that the
// steady state of one thread taking and giving takes no lock.
class Store {
 public:
  static Store& Get() {
    static Store store;
    return store;
  }
  Store() {
    for (uint32 c = 0; c < kNumClasses; c++) SmallBlockStore::Keeper::Publish(c, &mClasses[c].cache);
  }
  static bool IsGone() { return sGone.load(std::memory_order_relaxed); }

  void* Pop(uint32 c) {
    Class& k = mClasses[c];
    if (void* cached = k.cache.Pop()) return cached;
    void* block = nullptr;
    return (k.TakeSpares(&block, 1) == 1) ? block : nullptr;
  }
  void Push(uint32 c, void* block) {
    Class& k = mClasses[c];
    if (!k.cache.Push(block)) k.GiveSpares(&block, 1);
  }

  // Blocks that other live threads cache at this point are left to them: at most
  // ThreadSpareCache::kCapacity per class and thread (none in a program whose other threads ended).
  ~Store() {
    sGone.store(true, std::memory_order_relaxed);  // owners that give back later free their own blocks
    for (uint32 c = 0; c < kNumClasses; c++) SmallBlockStore::Keeper::Publish(c, nullptr);
    for (Class& k : mClasses) {
      k.cache.Close();  // the calling thread's blocks come back first
      LightMutexGuard guard(k.mutex);
      for (uint32 i = 0; i < k.count; i++) free(k.blocks[i]);
      k.count = 0;
    }
  }

 private:
  // Each class on cache lines of its own, so that threads busy with different classes do not take
  // each other's lines (and the read-only flag below stays off every written line).
  struct alignas(64) Class final : ThreadSpareCache::Owner {
    uint32 TakeSpares(void** items, uint32 maxCount) override {
      LightMutexGuard guard(mutex);
      const uint32 n = (count < maxCount) ? count : maxCount;
      for (uint32 i = 0; i < n; i++) items[i] = blocks[count - n + i];  // the last kept goes out first
      count -= n;
      return n;
    }
    void GiveSpares(void* const* items, uint32 numItems) override {
      uint32 given = 0;
      {
        LightMutexGuard guard(mutex);
        while (given < numItems && count < SmallBlockStore::kMaxKept) blocks[count++] = items[given++];
      }
      for (; given < numItems; given++) free(items[given]);  // beyond what the store keeps
    }

    LightMutex mutex;
    uint32 count = 0;
    void* blocks[SmallBlockStore::kMaxKept] = {};
    ThreadSpareCache cache{*this};
  };

  alignas(64) static inline std::atomic<bool> sGone{false};  // plain memory, still readable after destruction
  Class mClasses[kNumClasses];
};

}  // namespace

void* SmallBlockStore::TakeFromStore(uint32 numBytes) {
  const uint32 c = ClassOf(numBytes);
  if (!Store::IsGone()) {
    if (void* kept = Store::Get().Pop(c)) return kept;
  }
  return malloc(16u << c);
}

void SmallBlockStore::GiveToStore(void* block, uint32 numBytes) {
  if (Store::IsGone())
    free(block);
  else
    Store::Get().Push(ClassOf(numBytes), block);
}

}  // namespace zorbel
