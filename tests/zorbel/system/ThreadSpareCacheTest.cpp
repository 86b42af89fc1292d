// The threads' spare caches, seen through pools of the tests' own: an ending thread gives every
// cached object back (also those released after its flush), objects cross from an obtaining thread
// to a releasing one and come back in batches, a pool may be destroyed while another live thread
// still caches its objects, and the spare-limit rule applies to what reaches the slabs.
#include <gtest/gtest.h>
#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "system/ThreadSpareCache.h"
#include "util/ByteBuffer.h"
#include "util/ObjectPool.h"
#include "util/String.h"

using namespace zorbel;

namespace {

class CachedItem : public RefCountable {
 public:
  int number = 0;
  char payload[80] = {};
};
typedef ObjectPool<CachedItem> CachedItemPool;
constexpr uint32 kCachedPerSlab = CachedItemPool::kNodesPerSlab;

// Objects of the pool that are neither in a slab's free list nor in the calling thread's cache.
uint32 OutOfSlabsCount(const CachedItemPool& pool) { return pool.GetNumSlabs() * kCachedPerSlab - pool.GetNumSpareObjects(); }

// A one-way hand-over between two threads.
class CachedItemHandover {
 public:
  void Put(CachedItem* item) {
    std::lock_guard<std::mutex> lock(mMutex);
    mItems.push_back(item);
    mCondition.notify_one();
  }
  CachedItem* Take() {  // null marks the end
    std::unique_lock<std::mutex> lock(mMutex);
    mCondition.wait(lock, [this] { return !mItems.empty(); });
    CachedItem* item = mItems.front();
    mItems.pop_front();
    return item;
  }

 private:
  std::mutex mMutex;
  std::condition_variable mCondition;
  std::deque<CachedItem*> mItems;
};

// A latch for one event, waited for without a deadline of its own (ctest's timeout bounds it).
class ThreadSignal {
 public:
  void Raise() {
    std::lock_guard<std::mutex> lock(mMutex);
    mRaised = true;
    mCondition.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mMutex);
    mCondition.wait(lock, [this] { return mRaised; });
  }

 private:
  std::mutex mMutex;
  std::condition_variable mCondition;
  bool mRaised = false;
};

// Releases the object in its value when the thread ends, after the caches' own flush (a key made
// later than the caches' key has its destructor called later).
pthread_key_t gLateReleaseKey;
void ReleaseLate(void* object) { static_cast<CachedItem*>(object)->GetManager()->RecycleObject(object); }

}  // namespace

TEST(ThreadSpareCache, AnEndingThreadGivesEveryObjectBackIncludingLateReleases) {
  ASSERT_EQ(pthread_key_create(&gLateReleaseKey, &ReleaseLate), 0);
  CachedItemPool pool(1000);
  pool.ReleaseObject(pool.ObtainObject());
  const uint32 sparesBefore = pool.GetNumSpareObjects();
  ASSERT_EQ(OutOfSlabsCount(pool), 0u);

  std::thread worker([&pool] {
    std::vector<CachedItem*> held;
    for (int round = 0; round < 3; round++) {
      for (uint32 i = 0; i < 2 * kCachedPerSlab + 5; i++) held.push_back(pool.ObtainObject());
      for (CachedItem* item : held) pool.ReleaseObject(item);
      held.clear();
    }
    for (int i = 0; i < 5; i++) pool.ReleaseObject(pool.ObtainObject());  // some stay cached
    pthread_setspecific(gLateReleaseKey, pool.ObtainObject());           // released after the flush
  });
  worker.join();

  EXPECT_EQ(OutOfSlabsCount(pool), 0u);
  EXPECT_GE(pool.GetNumSpareObjects(), sparesBefore);
  pthread_key_delete(gLateReleaseKey);
}

TEST(ThreadSpareCache, ObjectsObtainedOnOneThreadAndReleasedOnAnotherComeBack) {
  CachedItemPool pool(10);
  CachedItemHandover handover;
  constexpr int kObjects = 5000;
  std::thread releaser([&] {
    for (CachedItem* item = handover.Take(); item; item = handover.Take()) {
      EXPECT_EQ(item->GetManager(), &pool);
      pool.ReleaseObject(item);
    }
  });
  std::thread obtainer([&] {
    for (int i = 0; i < kObjects; i++) {
      CachedItem* item = pool.ObtainObject();
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->number, 0);  // reset before it waited
      item->number = i + 1;
      handover.Put(item);
    }
    handover.Put(nullptr);
  });
  obtainer.join();
  releaser.join();
  EXPECT_EQ(OutOfSlabsCount(pool), 0u);
  // The batches kept the slabs few: the spare-limit rule freed the emptied ones.
  EXPECT_LE(pool.GetNumSpareObjects(), 10 + kCachedPerSlab);
}

TEST(ThreadSpareCache, APoolMayGoWhileAnotherLiveThreadCachesItsObjects) {
  CachedItemPool* doomed = new CachedItemPool;
  CachedItemPool* successor = nullptr;  // made after the doomed one went: may take over its slot
  ThreadSignal cached, doomedGone, successorUsed;
  std::thread holder([&] {
    std::vector<CachedItem*> held;
    for (int i = 0; i < 5; i++) held.push_back(doomed->ObtainObject());
    for (CachedItem* item : held) doomed->ReleaseObject(item);  // all five now wait in this thread's cache
    cached.Raise();
    doomedGone.Wait();
    // Whatever this thread cached of the doomed pool is forgotten, never handed out again.
    for (int i = 0; i < 3; i++) {
      CachedItem* item = successor->ObtainObject();
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->GetManager(), successor);
      successor->ReleaseObject(item);
    }
    successorUsed.Raise();
  });
  cached.Wait();
  delete doomed;  // must neither report the cached objects nor stop the process
  successor = new CachedItemPool;
  doomedGone.Raise();
  successorUsed.Wait();
  holder.join();
  EXPECT_EQ(OutOfSlabsCount(*successor), 0u);
  delete successor;
}

TEST(ThreadSpareCache, ABurstBeyondTheCacheReachesTheSlabsInBatchesUnderTheSpareLimit) {
  CachedItemPool pool(0);  // only one slab's worth of spares may stay
  std::vector<CachedItem*> burst;
  for (uint32 i = 0; i < 4 * kCachedPerSlab; i++) burst.push_back(pool.ObtainObject());
  ASSERT_EQ(pool.GetNumSlabs(), 4u);
  ASSERT_EQ(pool.GetNumSpareObjects(), 0u);  // a slab's worth exactly: nothing stray in a cache

  ThreadSignal released, checked;
  std::thread releaser([&] {
    for (CachedItem* item : burst) pool.ReleaseObject(item);
    released.Raise();
    checked.Wait();
  });
  released.Wait();
  // All but the newest few, which the releaser still caches, reached the slabs in the order they
  // were released: the first emptied slab stayed (one slab's worth), the next two emptied ones went
  // back to the heap, and the last slab is kept by what the releaser caches.
  const uint32 stillCached = OutOfSlabsCount(pool);
  EXPECT_GE(stillCached, 1u);
  EXPECT_LE(stillCached, ThreadSpareCache::kCapacity);
  EXPECT_EQ(pool.GetNumSlabs(), 2u);
  EXPECT_EQ(pool.GetNumSpareObjects(), 2 * kCachedPerSlab - stillCached);
  checked.Raise();
  releaser.join();
  EXPECT_EQ(pool.GetNumSlabs(), 1u);
  EXPECT_EQ(pool.GetNumSpareObjects(), kCachedPerSlab);
}

TEST(ThreadSpareCache, ThreadsThatUseStringsAndBuffersLeaveNoBlockBehind) {
  // Under LeakSanitizer a block left in an ended thread's cache shows as a leak of this program.
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; t++) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; i++) {
        String text("a string longer than seven characters ");
        text += String(std::to_string(i * (t + 1)).c_str());
        ByteBufferRef buffer = GetByteBufferFromPool(40 + (i % 200));
        ASSERT_NE(buffer(), nullptr);
        EXPECT_GT(text.Length(), 7u);
      }
    });
  }
  for (auto& th : threads) th.join();
}

namespace {

// An owner of plain tokens that counts what it gives and takes, and in how many moves.
class CountingOwner final : public ThreadSpareCache::Owner {
 public:
  uint32 TakeSpares(void** items, uint32 maxCount) override {
    std::lock_guard<std::mutex> lock(mMutex);
    uint32 n = 0;
    while (n < maxCount && !mSpares.empty()) {
      items[n++] = mSpares.back();
      mSpares.pop_back();
    }
    takes.push_back(n);
    return n;
  }
  void GiveSpares(void* const* items, uint32 count) override {
    std::lock_guard<std::mutex> lock(mMutex);
    for (uint32 i = 0; i < count; i++) mSpares.push_back(items[i]);
    gives.push_back(count);
  }
  size_t Spares() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSpares.size();
  }
  std::vector<uint32> takes, gives;  // the size of each move, on the moving thread

 private:
  std::mutex mMutex;
  std::vector<void*> mSpares;
};

}  // namespace

// An owner of large spares asks for a small limit: a thread keeps at most that many, moves half
// of them at once both ways, and still gives everything back when it ends.
TEST(ThreadSpareCache, AnOwnersLimitBoundsWhatAThreadKeepsAndHowMuchMovesAtOnce) {
  struct Case {
    uint32 limit;
    uint32 kept;   // what a thread keeps at most
    uint32 batch;  // what moves at once
  };
  const Case cases[] = {
      {4, 4, 2}, {1, 1, 1}, {3, 3, 1}, {0, 1, 1}, {100, ThreadSpareCache::kCapacity, ThreadSpareCache::kBatch}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    CountingOwner owner;
    std::vector<int> tokens(40);
    std::thread user([&] {
      ThreadSpareCache cache(owner, c.limit);
      for (int& t : tokens) ASSERT_TRUE(cache.Push(&t));  // 40 in: all but what the thread keeps go back
      const size_t held = tokens.size() - owner.Spares();
      EXPECT_LE(held, c.kept);
      EXPECT_GT(held + c.batch, c.kept);  // it gave back no more than one move beyond its limit
      for (uint32 g : owner.gives) EXPECT_EQ(g, c.batch);
      for (size_t i = 0; i < tokens.size(); i++) ASSERT_NE(cache.Pop(), nullptr) << i;  // and all back out
      EXPECT_EQ(cache.Pop(), nullptr);
      for (uint32 t : owner.takes) EXPECT_LE(t, c.batch);
      for (int& t : tokens) ASSERT_TRUE(cache.Push(&t));
      owner.gives.clear();
      cache.Close();  // what the thread kept comes back
    });
    user.join();
    EXPECT_EQ(owner.Spares(), tokens.size());
  }
}
