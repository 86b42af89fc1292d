/*
 * Exercises ObjectPool, which cuts slabs into objects and takes the objects back for reuse,
 * through its counters and the addresses it hands out. Object sizes are fixed, so slab and spare
 * counts can be worked out by hand: 39 objects of 96 bytes share a slab. Objects leave the pool as
 * raw pointers and return either by ReleaseObject or when the last counting Ref to them goes away.
 * They must be back before the pool is destroyed, which is why some tests end with releases that
 * check nothing. The death tests provoke misuse and match the message printed before the process
 * stops.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "support/CountingAllocator.h"
#include "system/SetupSystem.h"
#include "util/ObjectPool.h"

using namespace zorbel;

namespace {

// A pooled object of exactly Size bytes.
template <uint32 Size>
class Sized : public RefCountable {
 public:
  // Fills the object up to Size, which must be larger than sizeof(RefCountable); the subtraction
  // is unsigned and would wrap.
  char payload[Size - sizeof(RefCountable)] = {};
};
static_assert(sizeof(Sized<96>) == 96 && sizeof(Sized<32>) == 32 && sizeof(Sized<664>) == 664,
              "test objects have the sizes the slab arithmetic is checked for");

// A pooled object that holds a heap string and a reference, so that a reset is visible.
class Holder : public RefCountable {
 public:
  std::string text;
  Ref<RefCountable> held;
  int number = 0;
};

typedef Sized<96> MessageSized;  // the size of a Message: 39 per slab
typedef ObjectPool<MessageSized> MessagePool;

// Returns raw pointers in the order obtained, so with a fresh pool each run of 39 comes from one
// slab. They hold no count, so the caller has to release them.
std::vector<MessageSized*> ObtainMany(MessagePool& pool, uint32 n) {
  std::vector<MessageSized*> objects;
  for (uint32 i = 0; i < n; i++) objects.push_back(pool.ObtainObject());
  return objects;
}

void ReleaseAll(MessagePool& pool, const std::vector<MessageSized*>& objects) {
  for (MessageSized* o : objects) pool.ReleaseObject(o);
}

}  // namespace

TEST(ObjectPool, SlabArithmetic) {
  struct Case {
    uint32 objectSize, nodesPerSlab, slabBytes;
  };
  // The figures fit 8 bytes on top of each object and 32 per slab: 39 * (96 + 8) + 32 = 4088, 101
  // * (32 + 8) + 32 = 4072 and 6 * (664 + 8) + 32 = 4064. One more object would take each of them
  // past 4096.
  const Case cases[] = {
      {96, 39, 4088},
      {32, 101, 4072},
      {664, 6, 4064},
  };
  // The size is a template argument and cannot come from the loop, so these rows are written out
  // and must keep the order of cases.
  const uint32 actual[][2] = {
      {ObjectPool<Sized<96>>::kNodesPerSlab, ObjectPool<Sized<96>>::kSlabBytes},
      {ObjectPool<Sized<32>>::kNodesPerSlab, ObjectPool<Sized<32>>::kSlabBytes},
      {ObjectPool<Sized<664>>::kNodesPerSlab, ObjectPool<Sized<664>>::kSlabBytes},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
    SCOPED_TRACE(cases[i].objectSize);
    EXPECT_EQ(actual[i][0], cases[i].nodesPerSlab);
    EXPECT_EQ(actual[i][1], cases[i].slabBytes);
  }
}

TEST(ObjectPool, FirstObtainBuildsOneSlabAndHandsOutItsLastNode) {
  MessagePool pool;
  EXPECT_EQ(pool.GetNumSlabs(), 0u);
  MessageSized* first = pool.ObtainObject();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(pool.GetNumSlabs(), 1u);
  EXPECT_EQ(pool.GetNumSpareObjects(), 38u);
  // Nodes are numbered 0 to 38 and a new slab is used from the top down, so 38 comes first and 37
  // next.
  EXPECT_EQ(MessagePool::GetSlabIndexOf(first), 38u);
  EXPECT_EQ(first->GetManager(), &pool);
  MessageSized* second = pool.ObtainObject();
  EXPECT_EQ(MessagePool::GetSlabIndexOf(second), 37u);
  pool.ReleaseObject(second);
  pool.ReleaseObject(first);
  pool.ReleaseObject(nullptr);  // ignored
  EXPECT_EQ(pool.GetNumSpareObjects(), 39u);
}

TEST(ObjectPool, ReleaseResetsAtOnceAndLastReleasedIsFirstReused) {
  ObjectPool<Holder> pool;
  Holder* a = pool.ObtainObject();
  Holder* b = pool.ObtainObject();
  Ref<RefCountable> shared(new Holder);
  a->text.assign(200, 'x');
  a->held = shared;
  a->number = 7;
  EXPECT_EQ(shared()->GetRefCount(), 2u);

  pool.ReleaseObject(a);
  EXPECT_EQ(shared()->GetRefCount(), 1u);  // the reset released the reference at once
  pool.ReleaseObject(b);

  EXPECT_EQ(pool.ObtainObject(), b);  // last freed, first reused
  Holder* again = pool.ObtainObject();
  ASSERT_EQ(again, a);
  EXPECT_TRUE(again->text.empty());
  EXPECT_TRUE(again->held.IsNull());
  EXPECT_EQ(again->number, 0);
  EXPECT_EQ(again->GetManager(), &pool);
  pool.ReleaseObject(a);
  pool.ReleaseObject(b);
}

TEST(ObjectPool, CountingReferenceReturnsObjectToItsPool) {
  ObjectPool<Holder> pool;
  Holder* raw = pool.ObtainObject();
  {
    Ref<Holder> r(raw);
    RefCountableRef untyped = r;
    EXPECT_EQ(pool.GetNumSpareObjects(), ObjectPool<Holder>::kNodesPerSlab - 1);
  }
  EXPECT_EQ(pool.GetNumSpareObjects(), ObjectPool<Holder>::kNodesPerSlab);
  // The raw pointer can still be read here because the slab stays allocated; the returned object
  // has no manager until it is obtained again.
  EXPECT_EQ(raw->GetManager(), nullptr);
  RefCountableRef generated(pool.ObtainUntypedObject());
  EXPECT_EQ(generated(), raw);
}

TEST(ObjectPool, EmptiedSlabIsFreedOnlyBeyondSpareLimitPlusOneSlab) {
  // Four full slabs of 39, released slab by slab.
  struct Case {
    uint32 spareLimit, slabsLeft, sparesLeft;
  };
  // With a limit of 0, up to 0 + 39 spares may stay: the first emptied slab is kept, and the
  // second would bring the count to 78 and is freed, as are the two after it.
  const Case cases[] = {
      {100, 3, 117},   // 139 spares may stay: the fourth emptied slab would make 156
      {0, 1, 39},      // only one slab's worth may stay
      {1000, 4, 156},  // nothing is freed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spareLimit);
    MessagePool pool(c.spareLimit);
    std::vector<MessageSized*> objects = ObtainMany(pool, 4 * 39);
    EXPECT_EQ(pool.GetNumSlabs(), 4u);
    EXPECT_EQ(pool.GetNumSpareObjects(), 0u);
    ReleaseAll(pool, objects);
    EXPECT_EQ(pool.GetNumSlabs(), c.slabsLeft);
    EXPECT_EQ(pool.GetNumSpareObjects(), c.sparesLeft);
  }
}

TEST(ObjectPool, FreeUnusedSlabsFreesOnlyEmptySlabs) {
  // The high limit keeps ReleaseObject from freeing slabs itself, so that only FreeUnusedSlabs can
  // change the slab count.
  MessagePool pool(1000);
  std::vector<MessageSized*> objects = ObtainMany(pool, 3 * 39);
  // Keep one object of each slab: nothing is empty.
  std::vector<MessageSized*> kept, released;
  for (size_t i = 0; i < objects.size(); i++) (i % 39 == 0 ? kept : released).push_back(objects[i]);
  ReleaseAll(pool, released);
  EXPECT_EQ(pool.FreeUnusedSlabs(), 0u);
  EXPECT_EQ(pool.GetNumSlabs(), 3u);

  pool.ReleaseObject(kept[0]);
  pool.ReleaseObject(kept[1]);
  // The result counts objects, not slabs: two emptied slabs of 39.
  EXPECT_EQ(pool.FreeUnusedSlabs(), 78u);
  EXPECT_EQ(pool.GetNumSlabs(), 1u);
  EXPECT_EQ(pool.GetNumSpareObjects(), 38u);

  // The remaining slab still works.
  MessageSized* again = pool.ObtainObject();
  ASSERT_NE(again, nullptr);
  pool.ReleaseObject(again);
  pool.ReleaseObject(kept[2]);
}

TEST(ObjectPool, ProcessWideFlushFreesEverySlablessPool) {
  // As under a set-up object: the pool list is then guarded by the set-up mutex.
  ASSERT_EQ(CreateGlobalSetupMutex(), kOK);
  MessagePool a(1000);
  ObjectPool<Holder> b(1000);
  MessageSized* x = a.ObtainObject();
  Holder* y = b.ObtainObject();
  Holder* z = b.ObtainObject();
  a.ReleaseObject(x);
  b.ReleaseObject(y);
  const uint32 freed = FreeEmptySlabsOfAllPools();
  // At least, not exactly: other pools in the process may give up slabs in the same call.
  EXPECT_GE(freed, MessagePool::kNodesPerSlab);
  EXPECT_EQ(a.GetNumSlabs(), 0u);
  EXPECT_EQ(b.GetNumSlabs(), 1u);  // z is still out
  b.ReleaseObject(z);
  EXPECT_EQ(FreeEmptySlabsOfAllPools() >= ObjectPool<Holder>::kNodesPerSlab, true);
  EXPECT_EQ(b.GetNumSlabs(), 0u);
  DestroyGlobalSetupMutex();
}

TEST(ObjectPool, ObtainAndReleaseAllocateNothingWhileSparesExist) {
  ObjectPool<Holder> pool;
  pool.ReleaseObject(pool.ObtainObject());  // builds the slab
  testsupport::AllocationCounter counter;
  for (int i = 0; i < 1000; i++) {
    Holder* a = pool.ObtainObject();
    // One object goes back directly and the other through the destructor of b, so both ways are
    // held to zero allocations.
    Ref<Holder> b(pool.ObtainObject());
    pool.ReleaseObject(a);
  }
  EXPECT_EQ(counter.Allocations(), 0u);
}

TEST(ObjectPool, ObjectsCrossThreads) {
  // The low limit lets slabs come and go while the threads run.
  ObjectPool<Holder> pool(10);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&pool] {
      std::vector<Ref<Holder>> mine;
      for (int i = 0; i < kPerThread; i++) {
        mine.emplace_back(pool.ObtainObject());
        mine.back()()->number = i;
        // At 151 held references the oldest 100 are dropped, leaving 51, so returns are mixed with
        // new requests.
        if (mine.size() > 150) mine.erase(mine.begin(), mine.begin() + 100);
      }
    });
  }
  for (auto& th : threads) th.join();
  // Each thread's references died with its local vector, so after the joins every slab has to be
  // fully spare.
  EXPECT_EQ(pool.GetNumSpareObjects(), pool.GetNumSlabs() * ObjectPool<Holder>::kNodesPerSlab);
  // Released on another thread than the one that obtained them.
  std::vector<Holder*> handed;
  for (int i = 0; i < 300; i++) handed.push_back(pool.ObtainObject());
  std::thread releaser([&] {
    for (Holder* h : handed) pool.ReleaseObject(h);
  });
  releaser.join();
  EXPECT_EQ(pool.GetNumSpareObjects(), pool.GetNumSlabs() * ObjectPool<Holder>::kNodesPerSlab);
}

TEST(ObjectPoolDeathTest, ForeignOrRepeatedReleaseStopsTheProcess) {
  // Standard output is joined to standard error in the child, because a death test matches only
  // standard error. The object here is a valid one, but it belongs to another pool.
  EXPECT_DEATH(
      {
        dup2(2, 1);
        MessagePool mine;
        MessagePool other;
        MessageSized* object = other.ObtainObject();
        mine.ReleaseObject(object);
      },
      "ObjectPool::ReleaseObject was passed an object that it never allocated!");
  EXPECT_DEATH(
      {
        dup2(2, 1);
        MessagePool pool;
        MessageSized* object = pool.ObtainObject();
        pool.ReleaseObject(object);
        pool.ReleaseObject(object);
      },
      "never allocated");
  EXPECT_DEATH(
      {
        dup2(2, 1);
        MessagePool pool;
        MessageSized onStack;
        pool.ReleaseObject(&onStack);
      },
      "never allocated");
}

TEST(ObjectPoolDeathTest, DestroyingPoolWithObjectsInUseReportsThemAndStops) {
  // The single object obtained is node 38; the expected report also lists node 0, so its lines
  // name candidates and do not prove that a node is in use.
  EXPECT_DEATH(
      {
        dup2(2, 1);
        MessagePool pool;
        (void)pool.ObtainObject();
      },
      "~ObjectPool 0x[0-9a-f]+ \\(.*\\):  slab 0x[0-9a-f]+ is still in use when we destroy it!\n"
      "   ObjectSlab 0x[0-9a-f]+:  1 nodes in use\n"
      "      0/39:   .* 0x[0-9a-f]+ is possibly still in use\\?\n"
      "      38/39:   .* 0x[0-9a-f]+ is possibly still in use\\?\n"
      ".*ObjectPool destroyed while its objects were still in use \\(CompleteSetupSystem object "
      "not declared at the top of main\\(\\), or Ref objects were leaked\\?\\)");
}
