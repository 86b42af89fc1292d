#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "util/RefCount.h"

using namespace zorbel;

namespace {

// A heap object that counts its destructions.
class Counted : public RefCountable {
 public:
  explicit Counted(int* destroyed = nullptr) : mDestroyed(destroyed) {}
  ~Counted() override {
    if (mDestroyed) ++*mDestroyed;
  }
  int value = 0;

 private:
  int* mDestroyed;
};

class Derived : public Counted {
 public:
  using Counted::Counted;
};

class Parent : public RefCountable {};

// A chain element that holds its successor.
class Link : public Counted {
 public:
  using Counted::Counted;
  Ref<Link> next;
};

}  // namespace

TEST(RefCount, LastCountingReferenceDeletesHeapObjectThroughVirtualDestructor) {
  int destroyed = 0;
  {
    Ref<RefCountable> base(new Derived(&destroyed));
    Ref<RefCountable> second = base;
    EXPECT_EQ(base()->GetRefCount(), 2u);
    base.Reset();
    EXPECT_EQ(destroyed, 0);
    EXPECT_TRUE(base.IsNull());
    EXPECT_TRUE(base.IsRefCounting());  // Reset keeps the flag
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(RefCount, NonCountingReferencesNeverTouchTheCount) {
  int destroyed = 0;
  Counted object(&destroyed);  // lifetime ensured by this scope

  ConstRef<Counted> defaultRef;
  EXPECT_TRUE(defaultRef.IsNull());
  EXPECT_TRUE(defaultRef.IsRefCounting());
  EXPECT_EQ(sizeof(defaultRef), sizeof(void*));

  {
    ConstRef<Counted> plain(&object, false);
    EXPECT_EQ(object.GetRefCount(), 0u);
    ConstRef<Counted> copy = plain;  // a copy of a non-counting reference does not count either
    EXPECT_FALSE(copy.IsRefCounting());
    EXPECT_EQ(copy(), &object);
    EXPECT_EQ(object.GetRefCount(), 0u);
    copy.Reset();  // only forgets the pointer
    EXPECT_TRUE(copy.IsNull());
    EXPECT_FALSE(copy.IsRefCounting());
    EXPECT_EQ(object.GetRefCount(), 0u);
    ConstRef<Counted> nullRef(nullptr, true);
    nullRef.Reset();
  }
  EXPECT_EQ(object.GetRefCount(), 0u);
  EXPECT_EQ(destroyed, 0);
}

TEST(RefCount, FlagChangesOnTheSameObject) {
  int destroyed = 0;
  Counted* object = new Counted(&destroyed);
  Ref<Counted> keeper(object);
  Ref<Counted> r(object, false);
  EXPECT_EQ(object->GetRefCount(), 1u);

  r.SetRef(object, true);  // turning counting on takes a count
  EXPECT_EQ(object->GetRefCount(), 2u);
  EXPECT_TRUE(r.IsRefCounting());

  r.SetRef(object, true);  // same object, same flag: nothing
  EXPECT_EQ(object->GetRefCount(), 2u);

  r.SetRef(object, false);  // turning it off lets go and leaves the reference null
  EXPECT_TRUE(r.IsNull());
  EXPECT_FALSE(r.IsRefCounting());
  EXPECT_EQ(object->GetRefCount(), 1u);

  keeper.SetRef(object, false);  // the last count goes: the object with it
  EXPECT_TRUE(keeper.IsNull());
  EXPECT_EQ(destroyed, 1);
}

TEST(RefCount, RepointingFromParentToChildKeepsChildAlive) {
  int destroyed = 0;
  Link* parent = new Link(&destroyed);
  parent->next.SetRef(new Link(&destroyed));  // the child is held by the parent only
  Link* child = parent->next();
  child->value = 42;

  Ref<Link> r(parent);
  r = r()->next;  // the source reference lives inside the object being let go
  EXPECT_EQ(destroyed, 1);
  ASSERT_EQ(r(), child);
  EXPECT_EQ(r()->value, 42);
  EXPECT_EQ(r()->GetRefCount(), 1u);
  r.Reset();
  EXPECT_EQ(destroyed, 2);
}

TEST(RefCount, EqualityIgnoresFlagsAndConversionsKeepCounts) {
  Ref<Derived> counting(new Derived);
  ConstRef<Counted> plain(counting(), false);
  EXPECT_TRUE(plain == counting);
  EXPECT_FALSE(plain != counting);

  ConstRef<Counted> asConst = counting;  // Ref converts to ConstRef, derived to base
  RefCountableRef asBase = counting;
  EXPECT_EQ(counting()->GetRefCount(), 3u);

  Ref<Parent> wrongType;
  EXPECT_EQ(wrongType.SetFromRefCountableRef(asBase), kTypeMismatch);
  EXPECT_TRUE(wrongType.IsNull());

  // Moving exchanges: no count changes.
  Ref<Derived> moved(std::move(counting));
  EXPECT_TRUE(counting.IsNull());
  EXPECT_EQ(moved()->GetRefCount(), 3u);
}

// The first reference to an object nobody else reaches sets its count; a reference moved into a
// reference to a base type carries its count over; the only holder lets go without the count
// passing through anyone else.
TEST(RefCount, FirstReferencesAndConvertingMovesKeepTheCountExact) {
  int destroyed = 0;
  Derived* fresh = new Derived(&destroyed);
  Ref<Derived> first(fresh, kFirstReference);
  EXPECT_EQ(fresh->GetRefCount(), 1u);
  EXPECT_TRUE(first.IsRefCounting());
  Ref<Counted> base(std::move(first));
  EXPECT_TRUE(first.IsNull());
  EXPECT_TRUE(first.IsRefCounting());  // a moved-from reference is a default one
  EXPECT_EQ(fresh->GetRefCount(), 1u);
  ConstRef<Counted> constBase(std::move(base));
  EXPECT_EQ(fresh->GetRefCount(), 1u);
  EXPECT_EQ(destroyed, 0);
  constBase.Reset();
  EXPECT_EQ(destroyed, 1);
  const Ref<Counted> none(nullptr, kFirstReference);
  EXPECT_TRUE(none.IsNull());
}

TEST(RefCount, ConcurrentCopiesDisposeExactlyOnce) {
  std::atomic<int> destroyedTotal{0};
  constexpr int kRounds = 200;
  constexpr int kThreads = 4;
  for (int round = 0; round < kRounds; round++) {
    int destroyed = 0;
    Ref<Counted> shared(new Counted(&destroyed));
    std::vector<std::thread> threads;
    std::vector<Ref<Counted>> starts(kThreads, shared);
    shared.Reset();
    for (int t = 0; t < kThreads; t++) {
      threads.emplace_back([&starts, t] {
        Ref<Counted> mine = std::move(starts[t]);
        for (int i = 0; i < 100; i++) {
          Ref<Counted> copy = mine;
          ConstRef<Counted> other(copy);
        }
      });
    }
    for (auto& th : threads) th.join();
    destroyedTotal += destroyed;
  }
  EXPECT_EQ(destroyedTotal.load(), kRounds);
}

TEST(RefCountDeathTest, OddPointerStopsTheProcess) {
  for (bool doRefCount : {false, true}) {
    EXPECT_DEATH(
        {
          dup2(2, 1);  // the log line goes to standard output
          ConstRef<Counted> r(reinterpret_cast<const Counted*>(uintptr_t(0x1001)), doRefCount);
        },
        "Unaligned pointer detected!");
  }
}
