#include "util/Hashtable.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/CountingAllocator.h"
#include "support/Void.h"
#include "util/RefCount.h"
#include "util/String.h"

using namespace zorbel;

namespace {

using IntTable = Hashtable<uint32, uint32>;
using IntIterator = HashtableIterator<uint32, uint32>;

/** The key is its own hash, so tests can place keys in chosen buckets; keys from 0xF0000000 on
 *  hash to 0xFFFFFFFF. */
struct IdentityHash {
  static uint32 Hash(uint32 key) { return key >= 0xF0000000u ? 0xFFFFFFFFu : key; }
  static bool AreKeysEqual(uint32 a, uint32 b) { return a == b; }
};
using BucketTable = Hashtable<uint32, uint32, IdentityHash>;

template <class K, class V, class H>
std::vector<K> Keys(const Hashtable<K, V, H>& t, uint32 flags = 0) {
  std::vector<K> keys;
  for (HashtableIterator<K, V, H> it(t, flags); it.HasCurrentKey(); it.IterateToNextEntry()) {
    keys.push_back(it.GetKey());
  }
  return keys;
}

template <class Table>
void Fill(Table& t, uint32 first, uint32 last) {
  for (uint32 k = first; k <= last; ++k) ASSERT_EQ(t.Put(k, k * 10), kOK);
}

std::vector<uint32> Range(uint32 first, uint32 last) {
  std::vector<uint32> v;
  for (uint32 k = first; k <= last; ++k) v.push_back(k);
  return v;
}

// ======== Putting, order, lookup

TEST(HashtableTest, NewTableHasNoArrayAndLookupAllocatesNothing) {
  IntTable t;
  testsupport::AllocationCounter counter;
  EXPECT_EQ(t.FindValue(1), nullptr);
  EXPECT_EQ(t.Remove(1), kDataNotFound);
  EXPECT_EQ(counter.Allocations(), 0u);
  EXPECT_EQ(t.GetCapacity(), 7u);
  EXPECT_FALSE(t.IsArrayAllocated());

  EXPECT_EQ(t.Put(1, 10), kOK);
  EXPECT_EQ(counter.Allocations(), 1u);  // the whole array at once
  counter.Reset();
  Fill(t, 2, 7);
  t.Remove(3);
  t.Put(3, 30);
  t.Clear(false);
  Fill(t, 1, 7);
  EXPECT_EQ(counter.Allocations(), 0u);
}

TEST(HashtableTest, KeepsInsertionOrderAcrossReplacementAndRemoval) {
  IntTable t;
  for (uint32 k : {5u, 3u, 9u, 1u}) t.Put(k, k * 10);
  uint32 previous = 0;
  bool wasPresent = false;
  EXPECT_EQ(t.Put(3, 333, previous, &wasPresent), kOK);
  EXPECT_TRUE(wasPresent);
  EXPECT_EQ(previous, 30u);
  EXPECT_EQ(t.GetCount(), 4u);
  EXPECT_EQ(Keys(t), (std::vector<uint32>{5, 3, 9, 1}));
  EXPECT_EQ(Keys(t, ITERATOR_FLAG_BACKWARDS), (std::vector<uint32>{1, 9, 3, 5}));
  EXPECT_EQ(*t.FindValue(3), 333u);

  EXPECT_EQ(t.Put(7, 70, previous, &wasPresent), kOK);
  EXPECT_FALSE(wasPresent);
  EXPECT_EQ(t.Remove(5, &previous), kOK);
  EXPECT_EQ(previous, 50u);
  EXPECT_EQ(t.Remove(5), kDataNotFound);
  EXPECT_EQ(Keys(t), (std::vector<uint32>{3, 9, 1, 7}));
  EXPECT_EQ(*t.GetFirstKey(), 3u);
  EXPECT_EQ(*t.GetLastValue(), 70u);
  EXPECT_EQ(t.IndexOfValue(10), 2);
  EXPECT_EQ(t.IndexOfValue(50), -1);
}

TEST(HashtableTest, CapacityDoublesOnlyWhenANewKeyMeetsAFullArray) {
  struct Case {
    uint32 keys;
    uint32 capacity;
    IntTable::IndexWidth width;
  };
  const Case cases[] = {
      {0, 7, IntTable::kIndexWidth8},       {7, 7, IntTable::kIndexWidth8},
      {8, 14, IntTable::kIndexWidth8},      {15, 28, IntTable::kIndexWidth8},
      {225, 448, IntTable::kIndexWidth16},  {57345, 114688, IntTable::kIndexWidth32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    IntTable t;
    Fill(t, 1, c.keys);
    if (c.keys > 0) t.Put(1, 11);  // present: never grows
    EXPECT_EQ(t.GetCapacity(), c.capacity);
    EXPECT_EQ(t.GetIndexWidth(), c.width);
    EXPECT_EQ(Keys(t), Range(1, c.keys));
    for (uint32 k = 2; k <= c.keys; ++k) ASSERT_EQ(*t.FindValue(k), k * 10);
  }
}

TEST(HashtableTest, LinkWidthFollowsTheCapacityThresholds) {
  struct Case {
    uint32 presize;  // exact capacity before filling
    uint32 keys;
    uint32 capacity;
    IntTable::IndexWidth width;
  };
  const Case cases[] = {
      {254, 254, 254, IntTable::kIndexWidth8},
      {254, 255, 508, IntTable::kIndexWidth16},
      {255, 0, 255, IntTable::kIndexWidth16},
      {65534, 65534, 65534, IntTable::kIndexWidth16},
      {65534, 65535, 131068, IntTable::kIndexWidth32},
      {65535, 0, 65535, IntTable::kIndexWidth32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.presize << "/" << c.keys);
    IntTable t;
    Fill(t, 1, 3);
    ASSERT_EQ(t.EnsureSize(c.presize, true), kOK);
    Fill(t, 4, c.keys);
    EXPECT_EQ(t.GetCapacity(), c.capacity);
    EXPECT_EQ(t.GetIndexWidth(), c.width);
    const uint32 n = c.keys > 3 ? c.keys : 3;
    EXPECT_EQ(Keys(t), Range(1, n));
    EXPECT_EQ(Keys(t, ITERATOR_FLAG_BACKWARDS).front(), n);
    for (uint32 k = 1; k <= n; ++k) ASSERT_EQ(*t.FindValue(k), k * 10);
    // Removal and reuse work at this width, the all-ones "none" included.
    for (uint32 k = 1; k <= n; k += 2) ASSERT_EQ(t.Remove(k), kOK);
    for (uint32 k = 1; k <= n; k += 2) ASSERT_EQ(t.Put(k, k), kOK);
    EXPECT_EQ(t.GetCount(), n);
    EXPECT_EQ(t.GetCapacity(), c.capacity);
  }
}

TEST(HashtableTest, EnsureSizeAndClearFollowTheirRules) {
  struct Case {
    uint32 presize;
    uint32 keys;
    uint32 request;
    bool exactly;
    uint32 capacity;
    bool array;
  };
  const Case cases[] = {
      {14, 5, 2, false, 14, true},  // never shrinks without setExactly
      {14, 5, 2, true, 5, true},    // shrinks exactly, but not below the count
      {14, 5, 9, true, 9, true},
      {14, 0, 0, true, 7, false},   // empty and 0: array released
      {7, 3, 100, false, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.presize << " " << c.keys << " " << c.request);
    IntTable t;
    ASSERT_EQ(t.EnsureSize(c.presize, true), kOK);
    t.Put(999, 0);  // makes the array
    t.Remove(999);
    Fill(t, 1, c.keys);
    EXPECT_EQ(t.EnsureSize(c.request, c.exactly), kOK);
    EXPECT_EQ(t.GetCapacity(), c.capacity);
    EXPECT_EQ(t.IsArrayAllocated(), c.array);
    EXPECT_EQ(Keys(t), Range(1, c.keys));
  }

  IntTable t;
  Fill(t, 1, 20);
  t.Clear(false);
  EXPECT_EQ(t.GetCapacity(), 28u);
  EXPECT_TRUE(t.IsArrayAllocated());
  Fill(t, 1, 20);
  t.Clear(true);
  EXPECT_EQ(t.GetCapacity(), 7u);
  EXPECT_FALSE(t.IsArrayAllocated());
  EXPECT_TRUE(t.IsEmpty());
}

TEST(HashtableTest, HashAllOnesIsStoredAsZeroAndSharesBucketZero) {
  EXPECT_EQ(BucketTable::ComputeKeyHash(0xF0000001u), 0u);

  // 0xF0000001 (hash 0), 0, 7 and 14 all land in bucket 0 of a 7-table.
  const uint32 keys[] = {0xF0000001u, 0, 7, 14, 3};
  const std::vector<std::vector<uint32>> removalOrders = {
      {0xF0000001u, 0, 7, 14}, {14, 7, 0, 0xF0000001u}, {0, 0xF0000001u, 14, 7}};
  for (const auto& order : removalOrders) {
    BucketTable t;
    for (uint32 k : keys) ASSERT_EQ(t.Put(k, k + 1), kOK);
    EXPECT_EQ(t.GetCapacity(), 7u);
    for (size_t i = 0; i < order.size(); ++i) {
      ASSERT_EQ(t.Remove(order[i]), kOK);
      for (size_t j = i + 1; j < order.size(); ++j) {
        ASSERT_NE(t.FindValue(order[j]), nullptr) << order[i] << " removed, " << order[j] << " lost";
        EXPECT_EQ(*t.FindValue(order[j]), order[j] + 1);
      }
      EXPECT_EQ(t.FindValue(order[i]), nullptr);
      EXPECT_EQ(*t.FindValue(3), 4u);
    }
  }
}

TEST(HashtableTest, CollidingKeysSurviveBucketTakeoversAndGrowth) {
  // Keys whose buckets are occupied by entries of other chains force the bucket mapping to be
  // exchanged; afterwards every key must still be found, also after doubling.
  BucketTable t;
  const uint32 keys[] = {1, 8, 15, 2, 9, 3, 4, 22, 29, 5, 6, 0, 36};
  std::vector<uint32> present;
  for (uint32 k : keys) {
    ASSERT_EQ(t.Put(k, k), kOK);
    present.push_back(k);
    if (present.size() % 4 == 0) {
      t.Remove(present[1]);
      present.erase(present.begin() + 1);
    }
    for (uint32 p : present) ASSERT_NE(t.FindValue(p), nullptr) << "lost " << p << " after " << k;
  }
  EXPECT_EQ(Keys(t), present);
}

TEST(HashtableTest, RemovedPositionsAreReusedFirstAndValuesStayPut) {
  BucketTable t;
  Fill(t, 1, 3);
  uint32* second = t.FindValue(2);
  uint32* third = t.FindValue(3);
  ASSERT_EQ(t.Remove(2), kOK);
  ASSERT_EQ(t.Put(8, 80), kOK);  // bucket 1 has entries: the new key takes the free head
  EXPECT_EQ(t.FindValue(8), second);
  EXPECT_EQ(t.FindValue(3), third);  // other entries did not move
  EXPECT_EQ(Keys(t), (std::vector<uint32>{1, 3, 8}));
}

TEST(HashtableTest, PutOfAValueStoredInAFullTableCopiesItFirst) {
  IntTable t;
  Fill(t, 1, 7);
  ASSERT_EQ(t.Put(8, *t.FindValue(3)), kOK);  // the reference dies with the old array
  EXPECT_EQ(*t.FindValue(8), 30u);
  EXPECT_EQ(t.GetCapacity(), 14u);
}

TEST(HashtableTest, CopiesKeepOrderAndCapacity) {
  IntTable big;
  big.EnsureSize(100, true);
  IntTable emptyCopy(big);
  EXPECT_EQ(emptyCopy.GetCapacity(), 7u);
  EXPECT_FALSE(emptyCopy.IsArrayAllocated());

  for (uint32 k : {4u, 2u, 9u}) big.Put(k, k);
  IntTable copy(big);
  EXPECT_EQ(copy.GetCapacity(), 100u);
  EXPECT_EQ(Keys(copy), (std::vector<uint32>{4, 2, 9}));

  IntTable merged;
  merged.Put(9, 1);
  merged.Put(5, 5);
  ASSERT_EQ(merged.CopyFrom(big), kOK);
  EXPECT_EQ(Keys(merged), (std::vector<uint32>{9, 5, 4, 2}));
  EXPECT_EQ(*merged.FindValue(9), 9u);
}

TEST(HashtableTest, MovesEntriesBetweenTables) {
  IntTable from, to;
  Fill(from, 1, 4);
  to.Put(3, 0);
  to.Put(7, 70);
  EXPECT_EQ(from.MoveToTable(3, to), kOK);
  EXPECT_EQ(from.MoveToTable(2, to), kOK);
  EXPECT_EQ(from.MoveToTable(3, to), kDataNotFound);
  EXPECT_EQ(Keys(from), (std::vector<uint32>{1, 4}));
  EXPECT_EQ(Keys(to), (std::vector<uint32>{3, 7, 2}));
  EXPECT_EQ(*to.FindValue(3), 30u);

  // A full target that cannot grow keeps the entry where it was.
  IntTable full;
  Fill(full, 11, 17);
  InjectHashtableAllocationFailures(1);
  EXPECT_EQ(from.MoveToTable(4, full), kOutOfMemory);
  InjectHashtableAllocationFailures(0);
  EXPECT_EQ(Keys(from), (std::vector<uint32>{1, 4}));
}

TEST(HashtableTest, VoidValuesMakeASet) {
  Hashtable<const void*, Void> set;
  int a = 0, b = 0;
  EXPECT_EQ(set.Put(&a, Void()), kOK);
  EXPECT_EQ(set.Put(&b, Void()), kOK);
  EXPECT_EQ(set.Put(&a, Void()), kOK);
  EXPECT_EQ(set.GetCount(), 2u);
  EXPECT_TRUE(set.ContainsKey(&b));
  EXPECT_EQ(*set.GetFirstKey(), &a);
}

// ======== String and reference keys

TEST(HashtableTest, StringKeysHashTheirCharactersAndCompareByContent) {
  Hashtable<String, int32> t;
  const char* names[] = {"", "a", "seven77", "eight888", "a much longer field name on the heap"};
  for (int32 i = 0; i < 5; ++i) ASSERT_EQ(t.Put(String(names[i]), i), kOK);
  for (int32 i = 0; i < 5; ++i) {
    ASSERT_NE(t.FindValue(String(names[i])), nullptr) << names[i];
    EXPECT_EQ(*t.FindValue(String(names[i])), i);
  }
  using StringTable = Hashtable<String, int32>;
  EXPECT_EQ(StringTable::ComputeKeyHash("a"), MurmurHash2("a", 1, 0));
  EXPECT_EQ(t.FindValue("A"), nullptr);  // case-sensitive

  // A removed heap key stays readable from the iterator's own copy.
  HashtableIterator<String, int32> it(t);
  while (it.GetValue() != 4) it.IterateToNextEntry();
  t.Put("later", 9);
  ASSERT_EQ(t.Remove(String(names[4])), kOK);
  EXPECT_EQ(it.GetKey(), names[4]);
  it.IterateToNextEntry();
  EXPECT_EQ(it.GetKey(), "later");
}

TEST(HashtableTest, SessionIdPointersAreHashedAndComparedByText) {
  String idOfFirst("17"), idOfSecond("230"), lookup("17");
  Hashtable<const String*, int32, DereferencingHashFunctor<String>> sessions;
  sessions.Put(&idOfFirst, 1);
  sessions.Put(&idOfSecond, 2);
  ASSERT_NE(sessions.FindValue(&lookup), nullptr);  // another String with the same text
  EXPECT_EQ(*sessions.FindValue(&lookup), 1);
  EXPECT_EQ(sessions.ComputeKeyHash(&idOfSecond), idOfSecond.HashCode());

  Hashtable<const String*, int32, DereferencingHashFunctor<String>> lameDucks;
  EXPECT_EQ(sessions.MoveToTable(&lookup, lameDucks), kOK);
  EXPECT_EQ(*lameDucks.GetFirstKey(), &idOfFirst);  // the stored pointer moves, not the lookup's
  EXPECT_FALSE(sessions.ContainsKey(&idOfFirst));

  int32 x = 5, y = 5;
  Hashtable<const int32*, int32> byAddress;
  byAddress.Put(&x, 1);
  EXPECT_FALSE(byAddress.ContainsKey(&y));
}

struct Tracked : public RefCountable {
  Tracked() { ++sLive; }
  ~Tracked() override { --sLive; }
  static int sLive;
};
int Tracked::sLive = 0;

TEST(HashtableTest, ReferencesAreKeyedByObjectAndReleasedOnRemoval) {
  Hashtable<ConstRef<Tracked>, Ref<Tracked>> t;
  ConstRef<Tracked> key(new Tracked);
  t.Put(key, Ref<Tracked>(new Tracked));
  t.Put(ConstRef<Tracked>(key.GetItemPointer(), false), Ref<Tracked>(new Tracked));  // same object
  EXPECT_EQ(t.GetCount(), 1u);
  EXPECT_EQ(Tracked::sLive, 2);  // the replaced value went at once
  EXPECT_EQ(t.Remove(key), kOK);
  EXPECT_EQ(Tracked::sLive, 1);  // the vacated entry holds nothing any more
  key.Reset();
  EXPECT_EQ(Tracked::sLive, 0);
}

// ======== Failed allocation

TEST(HashtableTest, FailedAllocationLeavesTheTableExactlyAsItWas) {
  struct Case {
    const char* name;
    status_t (*operation)(IntTable&);
  };
  const Case cases[] = {
      {"Put growing", [](IntTable& t) { return t.Put(8, 80); }},
      {"GetOrPut growing", [](IntTable& t) { return t.GetOrPut(8) ? kOK : kOutOfMemory; }},
      {"EnsureSize", [](IntTable& t) { return t.EnsureSize(300); }},
      {"CopyFrom", [](IntTable& t) {
         InjectHashtableAllocationFailures(0);
         IntTable other;
         for (uint32 k = 20; k < 30; ++k) other.Put(k, k);
         InjectHashtableAllocationFailures(1);
         return t.CopyFrom(other);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntTable t;
    Fill(t, 1, 7);
    uint32* value5 = t.FindValue(5);
    IntIterator it(t);
    it.IterateToNextEntry();
    it.IterateToNextEntry();
    InjectHashtableAllocationFailures(1);
    EXPECT_EQ(c.operation(t), kOutOfMemory);
    InjectHashtableAllocationFailures(0);
    EXPECT_EQ(t.GetCapacity(), 7u);
    EXPECT_EQ(t.GetIndexWidth(), IntTable::kIndexWidth8);
    EXPECT_EQ(Keys(t), Range(1, 7));
    EXPECT_EQ(t.FindValue(5), value5);
    ASSERT_TRUE(it.HasCurrentKey());
    EXPECT_EQ(it.GetKey(), 3u);
    it.IterateToNextEntry();
    EXPECT_EQ(it.GetKey(), 4u);
    EXPECT_EQ(t.Put(8, 80), kOK);  // and it grows once memory is there
  }

  IntTable fresh;
  InjectHashtableAllocationFailures(1);
  EXPECT_EQ(fresh.Put(1, 1), kOutOfMemory);
  EXPECT_NE(fresh.PutAndGet(1, 1), nullptr);  // only one failure was injected
  EXPECT_FALSE(fresh.IsEmpty());
  InjectHashtableAllocationFailures(1);
  IntTable copy(fresh);
  InjectHashtableAllocationFailures(0);
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_FALSE(copy.IsArrayAllocated());
}

// ======== Iterators under changes

// A scenario walks a table of keys 1..n (value key × 10) with one iterator and a script of steps:
//   v    record the key shown (or "-"), checking that its value matches
//   n    advance          w   record and advance until the end
//   rc   remove the current key      r<k>  remove k      p<k>  put k
//   f<k> move k to the front         g<c>  EnsureSize(c)  c     Clear(false)
struct Scenario {
  const char* name;
  uint32 flags;
  uint32 keys;
  const char* script;
  const char* seen;
  const char* finalOrder;
};

const Scenario kScenarios[] = {
    {"forward walk", 0, 3, "w v", "1 2 3 -", "1 2 3"},
    {"backward walk", ITERATOR_FLAG_BACKWARDS, 3, "w v", "3 2 1 -", "1 2 3"},
    {"putting a present key keeps the order", 0, 3, "p2 w", "1 2 3", "1 2 3"},
    {"empty table", 0, 0, "v n v", "- -", ""},
    {"remove current, one per step", 0, 4, "v rc v n v rc n v rc n v rc n v", "1 1 2 3 4 -", ""},
    {"remove current and its successor", 0, 5, "n v rc r3 v n v", "2 2 4", "1 4 5"},
    {"remove current backwards", ITERATOR_FLAG_BACKWARDS, 4, "n v rc r2 v n v", "3 3 1", "1 4"},
    {"remove the last while on it", 0, 3, "n n v rc v n v", "3 3 -", "1 2"},
    {"remove an entry ahead", 0, 4, "v r3 n v n v", "1 2 4", "1 2 4"},
    {"remove behind", 0, 4, "n n r1 w", "3 4", "2 3 4"},
    {"puts reach a forward walk, with growth", 0, 7, "n n v p8 p9 p10 p11 p12 p13 p14 p15 w",
     "3 3 4 5 6 7 8 9 10 11 12 13 14 15", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"},
    {"growth 7 to 14 on the third entry", 0, 7, "n n v p8 v n v", "3 3 4", "1 2 3 4 5 6 7 8"},
    {"growth by EnsureSize to 16-bit links", 0, 5, "n v g1000 w", "2 2 3 4 5", "1 2 3 4 5"},
    {"growth under a saved copy", 0, 7, "n n rc g50 v n v", "3 4", "1 2 4 5 6 7"},
    {"a walk at its end sees no puts", 0, 3, "n n n v p4 v n v", "- - -", "1 2 3 4"},
    {"a backward walk sees no puts", ITERATOR_FLAG_BACKWARDS, 3, "v p4 w", "3 3 2 1", "1 2 3 4"},
    {"move the current entry to the front", 0, 4, "n v f2 v n v n v n v", "2 2 3 4 -", "2 1 3 4"},
    {"move to front under a backward walk", ITERATOR_FLAG_BACKWARDS, 4, "n v f3 v n w",
     "3 3 2 1 3", "3 1 2 4"},
    {"move the first entry to the front", 0, 3, "f1 w", "1 2 3", "1 2 3"},
    {"move another entry to the front", 0, 4, "n f4 w", "2 3", "4 1 2 3"},
    {"clear during a walk", 0, 4, "n v c v n v p1 n v", "2 - - -", "1"},
    {"clear keeps a saved copy readable", 0, 4, "n rc c v n v", "2 -", ""},
};

std::string RunScenario(IntTable& t, IntIterator& it, const char* script) {
  std::istringstream steps(script);
  std::ostringstream seen;
  auto record = [&]() {
    if (seen.tellp() > 0) seen << ' ';
    if (!it.HasCurrentKey()) {
      seen << '-';
      return;
    }
    seen << it.GetKey();
    EXPECT_EQ(it.GetValue(), it.GetKey() * 10) << "value of " << it.GetKey();
  };
  std::string step;
  while (steps >> step) {
    const uint32 arg = step.size() > 1 && isdigit(step[1]) ? uint32(std::stoul(step.substr(1))) : 0;
    if (step == "v") {
      record();
    } else if (step == "n") {
      it.IterateToNextEntry();
    } else if (step == "w") {
      for (; it.HasCurrentKey(); it.IterateToNextEntry()) record();
    } else if (step == "rc") {
      EXPECT_EQ(t.Remove(it.GetKey()), kOK);
    } else if (step[0] == 'r') {
      EXPECT_EQ(t.Remove(arg), kOK);
    } else if (step[0] == 'p') {
      EXPECT_EQ(t.Put(arg, arg * 10), kOK);
    } else if (step[0] == 'f') {
      EXPECT_EQ(t.MoveToFront(arg), kOK);
    } else if (step[0] == 'g') {
      EXPECT_EQ(t.EnsureSize(arg), kOK);
    } else if (step == "c") {
      t.Clear(false);
    } else {
      ADD_FAILURE() << "unknown step " << step;
    }
  }
  return seen.str();
}

std::string Joined(const std::vector<uint32>& keys) {
  std::ostringstream s;
  for (size_t i = 0; i < keys.size(); ++i) s << (i ? " " : "") << keys[i];
  return s.str();
}

TEST(HashtableIteratorTest, RegisteredIteratorsSurviveChangesOfTheTable) {
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    IntTable t;
    Fill(t, 1, s.keys);
    {
      IntIterator it(t, s.flags);
      EXPECT_TRUE(it.IsRegistered());
      EXPECT_EQ(RunScenario(t, it, s.script), s.seen);
    }
    EXPECT_EQ(Joined(Keys(t)), s.finalOrder);
    EXPECT_EQ(t.GetCount(), Keys(t).size());
    EXPECT_EQ(t.GetNumRegisteredIterators(), 0u);
  }
}

TEST(HashtableIteratorTest, SeveralIteratorsOfOneThreadAreAllProtected) {
  IntTable t;
  Fill(t, 1, 5);
  IntIterator a(t), c(t);
  auto b = std::make_unique<IntIterator>(t);  // in the middle of the table's list
  for (IntIterator* it : {&a, b.get(), &c}) it->IterateToNextEntry();
  b.reset();
  EXPECT_EQ(t.GetNumRegisteredIterators(), 2u);
  ASSERT_EQ(t.Remove(2), kOK);
  for (IntIterator* it : {&a, &c}) {
    EXPECT_TRUE(it->IsRegistered());
    EXPECT_EQ(it->GetKey(), 2u);
    it->IterateToNextEntry();
    EXPECT_EQ(it->GetKey(), 3u);
  }

  // The owner thread stays while any of its iterators is registered, also when the iterator
  // that made it the owner is gone.
  IntTable u;
  Fill(u, 1, 3);
  auto owner = std::make_unique<IntIterator>(u);
  IntIterator other(u);
  owner.reset();
  IntIterator later(u);
  EXPECT_TRUE(later.IsRegistered());
  u.Remove(1);
  EXPECT_EQ(later.GetKey(), 1u);
  later.IterateToNextEntry();
  EXPECT_EQ(later.GetKey(), 2u);
}

TEST(HashtableIteratorTest, ASecondThreadWalksUnregisteredWhileTheOwnerHoldsIterators) {
  IntTable t;
  Fill(t, 1, 3);
  auto registeredOnOtherThread = [&t]() {
    bool registered = false;
    std::vector<uint32> seen;
    std::thread([&]() {
      IntIterator it(t);
      registered = it.IsRegistered();
      for (; it.HasCurrentKey(); it.IterateToNextEntry()) seen.push_back(it.GetKey());
    }).join();
    EXPECT_EQ(seen, Range(1, 3));  // an unregistered walk of an unchanged table is complete
    return registered;
  };
  {
    IntIterator mine(t);
    EXPECT_FALSE(registeredOnOtherThread());
    IntIterator copy(mine);
    EXPECT_TRUE(copy.IsRegistered());
    EXPECT_EQ(t.GetNumRegisteredIterators(), 2u);

    std::unique_ptr<IntIterator> copyOnOtherThread;
    std::thread([&]() { copyOnOtherThread = std::make_unique<IntIterator>(mine); }).join();
    EXPECT_FALSE(copyOnOtherThread->IsRegistered());
  }
  EXPECT_EQ(t.GetNumRegisteredIterators(), 0u);
  EXPECT_TRUE(registeredOnOtherThread());  // nobody holds the table any more
  EXPECT_TRUE(IntIterator(t).IsRegistered());
}

TEST(HashtableIteratorTest, ClearingDetachesAndFreesTheTableForOtherThreads) {
  auto t = std::make_unique<IntTable>();
  Fill(*t, 1, 3);
  IntIterator it(*t);
  IntIterator unregistered(*t, ITERATOR_FLAG_UNREGISTERED);
  t->Clear(true);
  EXPECT_EQ(it.GetTable(), nullptr);
  EXPECT_EQ(t->GetNumRegisteredIterators(), 0u);
  bool registered = false;
  std::thread([&]() { registered = IntIterator(*t).IsRegistered(); }).join();
  EXPECT_TRUE(registered);

  Fill(*t, 1, 3);
  IntIterator survivor(*t);
  t.reset();  // the destructor clears: the iterator outlives its table
  EXPECT_FALSE(survivor.HasCurrentKey());
  survivor.IterateToNextEntry();
  EXPECT_FALSE(survivor.HasCurrentKey());
}

TEST(HashtableIteratorTest, ACopyOfAnIteratorOnASavedCopyWalksOnIndependently) {
  IntTable t;
  Fill(t, 1, 4);
  IntIterator it(t);
  it.IterateToNextEntry();
  t.Remove(2);
  IntIterator copy(it);
  EXPECT_EQ(copy.GetKey(), 2u);
  EXPECT_EQ(copy.GetValue(), 20u);
  it.IterateToNextEntry();
  it.IterateToNextEntry();
  EXPECT_EQ(it.GetKey(), 4u);
  EXPECT_EQ(copy.GetKey(), 2u);
  copy.IterateToNextEntry();
  EXPECT_EQ(copy.GetKey(), 3u);
  t.Remove(3);  // both are registered: the copy moves on, the original is not on 3
  EXPECT_EQ(copy.GetKey(), 3u);
  copy.IterateToNextEntry();
  EXPECT_EQ(copy.GetKey(), 4u);
}

TEST(HashtableIteratorTest, IteratorsFollowTheirEntriesThroughSwapAndMove) {
  IntTable a, b;
  Fill(a, 1, 3);
  Fill(b, 7, 9);
  IntIterator onA(a);
  onA.IterateToNextEntry();
  a.SwapContents(b, true);
  EXPECT_EQ(onA.GetTable(), &b);
  b.Remove(2);
  onA.IterateToNextEntry();
  EXPECT_EQ(onA.GetKey(), 3u);

  IntTable target;
  IntIterator onB(b);
  b.MoveToTable(1, target);
  EXPECT_EQ(onB.GetKey(), 1u);  // from its saved copy
  onB.IterateToNextEntry();
  EXPECT_EQ(onB.GetKey(), 3u);
  EXPECT_EQ(Keys(target), (std::vector<uint32>{1}));
}

TEST(HashtableTest, NestedTablesMoveInByExchange) {
  Hashtable<uint32, IntTable> outer;
  IntTable inner;
  Fill(inner, 1, 3);
  IntIterator walking(inner);
  walking.IterateToNextEntry();
  uint32 key = 5;
  ASSERT_EQ(outer.Put(std::move(key), std::move(inner)), kOK);
  EXPECT_TRUE(inner.IsEmpty());
  IntTable* stored = outer.FindValue(5);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(walking.GetTable(), stored);  // the walk went along with the entries
  for (uint32 k = 6; k <= 20; ++k) ASSERT_NE(outer.GetOrPut(k), nullptr);  // grows twice
  stored = outer.FindValue(5);
  EXPECT_EQ(walking.GetTable(), stored);
  stored->Remove(2);
  walking.IterateToNextEntry();
  EXPECT_EQ(walking.GetKey(), 3u);
}

TEST(HashtableTest, PlainKeyAndValueMovedInReceiveDefaults) {
  // A new entry owes the caller defaults; a present key hands back its old value.
  Hashtable<uint32, bool> table;
  uint32 key = 7;
  bool value = true;
  ASSERT_EQ(table.Put(std::move(key), std::move(value)), kOK);
  EXPECT_EQ(key, 0u);
  EXPECT_FALSE(value);
  ASSERT_NE(table.FindValue(7), nullptr);
  EXPECT_TRUE(*table.FindValue(7));
  key = 7;
  value = false;
  ASSERT_EQ(table.Put(std::move(key), std::move(value)), kOK);
  EXPECT_TRUE(value);
  EXPECT_FALSE(*table.FindValue(7));
}

}  // namespace

TEST(HashtableTest, WalkInAnyOrderVisitsEveryLiveEntryOnceAndStopsWhenAsked) {
  // Full and with freed positions in the middle (array walk), and a large array holding few
  // entries (link walk), with 8- and 16-bit links.
  struct Case {
    uint32 capacity, keys, removeEvery;
  };
  const Case cases[] = {{7, 7, 0}, {14, 12, 3}, {300, 280, 4}, {1000, 10, 0}, {1000, 600, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " keys " << c.keys);
    IntTable table;
    ASSERT_EQ(table.EnsureSize(c.capacity), kOK);
    uint64 expected = 0;
    for (uint32 k = 0; k < c.keys; k++) ASSERT_EQ(table.Put(k, k + 1), kOK);
    for (uint32 k = 0; k < c.keys; k++) {
      if (c.removeEvery && k % c.removeEvery == 0) {
        ASSERT_EQ(table.Remove(k), kOK);
      } else {
        expected += k + 1;
      }
    }
    std::vector<uint32> seen(c.keys, 0);
    uint64 sum = 0;
    EXPECT_TRUE(table.ForEachEntryInAnyOrderUntil([&](uint32 key, uint32 value) {
      seen[key]++;
      sum += value;
      return true;
    }));
    EXPECT_EQ(sum, expected);
    for (uint32 k = 0; k < c.keys; k++) EXPECT_EQ(seen[k], (c.removeEvery && k % c.removeEvery == 0) ? 0u : 1u) << k;

    uint32 visits = 0;
    EXPECT_FALSE(table.ForEachEntryInAnyOrderUntil([&](uint32, uint32) { return ++visits < 2; }));
    EXPECT_EQ(visits, 2u);
  }
  EXPECT_TRUE(IntTable().ForEachEntryInAnyOrderUntil([](uint32, uint32) { return false; }));
}

// ======== Finding or appending by a key in another form, and the bucket of a hash

TEST(HashtableTest, FindOrAppendTakesTheKeyOnlyWhenItIsNew) {
  Hashtable<String, uint32> t;
  ASSERT_EQ(t.Put("present", 1), kOK);
  struct Case {
    const char* label;
    const char* key;
    status_t keyStatus;  // what writing the key in place answers
    bool found;
    uint32 count;        // entries afterwards
  };
  const Case cases[] = {
      {"present: found, the key is not written", "present", kOK, true, 1},
      {"absent: a new entry, last in order", "new", kOK, false, 2},
      {"absent, the key cannot be written: nothing stays", "refused", kOutOfMemory, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const String probe(c.key);
    bool wasNew = true, keyWritten = false;
    status_t status;
    uint32* value = t.FindOrAppend(
        Hashtable<String, uint32>::ComputeKeyHash(probe), [&](const String& k) { return k == probe; },
        [&](String& k) {
          keyWritten = true;
          if (c.keyStatus.IsOK()) k = probe;
          return c.keyStatus;
        },
        wasNew, status);
    EXPECT_EQ(keyWritten, !c.found);
    EXPECT_EQ(wasNew, !c.found && c.keyStatus.IsOK());
    EXPECT_EQ(status, c.keyStatus);
    EXPECT_EQ(value != nullptr, c.keyStatus.IsOK());
    if (value && !c.found) {
      EXPECT_EQ(*value, 0u);  // a new entry's value is the default one
    }
    EXPECT_EQ(t.GetCount(), c.count);
  }
  EXPECT_EQ(Keys(t), (std::vector<String>{"present", "new"}));
  EXPECT_EQ(t.FindValue("refused"), nullptr);

  // Appending to a full table grows it and keeps every entry findable.
  Hashtable<String, uint32> full;
  for (uint32 k = 0; k < 20; k++) {
    const String key(std::to_string(k).c_str());
    bool wasNew = false;
    status_t status;
    uint32* value = full.FindOrAppend(
        Hashtable<String, uint32>::ComputeKeyHash(key), [&](const String& s) { return s == key; },
        [&](String& s) { return s.SetFromChars(key.GetChars()); }, wasNew, status);
    ASSERT_NE(value, nullptr);
    *value = k;
  }
  EXPECT_EQ(full.GetCount(), 20u);
  for (uint32 k = 0; k < 20; k++) EXPECT_EQ(*full.FindValue(std::to_string(k).c_str()), k);
}

TEST(HashtableTest, BucketOfAHashIsItsRemainder) {
  const uint32 hashes[] = {0u, 1u, 6u, 7u, 8u, 254u, 255u, 256u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu, 123456789u};
  const uint32 capacities[] = {1u, 2u, 7u, 10u, 14u, 100u, 254u, 255u, 256u, 65534u, 65535u, 1000003u};
  for (uint32 capacity : capacities) {
    for (uint32 hash : hashes) EXPECT_EQ(hashtable_detail::BucketOf(hash, capacity), hash % capacity) << hash << " % " << capacity;
  }
}

// ======== Appending without the index

namespace {

// Appends keys as a reader of an empty table does, without the index; false when the table
// refused to take them that way.
bool AppendUnindexed(BucketTable& t, const std::vector<uint32>& keys) {
  for (uint32 k : keys) {
    if (!t.ReadyToAppendUnindexed()) return false;
    bool wasNew = false;
    status_t status;
    uint32* value = t.FindOrAppendUnindexed(
        false, [](uint32) { return false; }, [k](uint32& key) { key = k; return status_t(kOK); }, wasNew, status);
    if (value == nullptr || !wasNew) return false;
    *value = k * 10;
  }
  return true;
}

// The same through a scratch index of the appended keys (as a reader of many keys tells repeated
// ones), whose hash of a key is chainHash: every key is looked for in it first. False when the
// table refused to take the keys that way or a key was found that was not appended.
template <class L>
bool AppendWithScratchIndexAt(BucketTable& t, const std::vector<uint32>& keys, uint32 (*chainHash)(uint32),
                              uint32 numChains) {
  if (t.GetUnindexedRoom() < keys.size() || t.GetCount() != 0) return false;
  BucketTable::UnindexedAppender<L> appender(t);
  appender.BeginScratchIndex(numChains ? numChains : uint32(keys.size()));
  bool ok = true;
  for (uint32 k : keys) {
    const uint32 hash = chainHash(k);
    if (appender.FindIndexed(hash, [k](uint32 key) { return key == k; }) != nullptr) ok = false;
    status_t status;
    uint32* value = appender.AppendIndexed(hash, [k](uint32& key) { key = k; return status_t(kOK); }, status);
    if (value == nullptr) {
      ok = false;
      break;
    }
    *value = k * 10;
  }
  for (uint32 k : keys) {  // every appended key found again
    const uint32* found = appender.FindIndexed(chainHash(k), [k](uint32 key) { return key == k; });
    ok = ok && found && (*found == k * 10);
  }
  appender.EndScratchIndex();
  return ok;
}
// numChains 0: one chain per key.
bool AppendWithScratchIndex(BucketTable& t, const std::vector<uint32>& keys,
                            uint32 (*chainHash)(uint32) = [](uint32 k) { return k * 0x9E3779B1u; },
                            uint32 numChains = 0) {
  return (t.GetIndexWidth() == BucketTable::kIndexWidth8)
             ? AppendWithScratchIndexAt<uint8>(t, keys, chainHash, numChains)
             : AppendWithScratchIndexAt<uint16>(t, keys, chainHash, numChains);
}

}  // namespace

// The buckets built at once by the first look-up, put or removal must be those that putting the
// keys one by one builds: every key found, absent ones not, and what follows (removals in every
// position of a chain, puts into a full table, growth) as in a table filled by Put. Also when the
// keys went in through a scratch index, whose use of the bucket links the build must undo, at both
// link widths.
TEST(HashtableTest, KeysAppendedWithoutTheIndexBehaveAsPutOnes) {
  struct Case {
    const char* label;
    uint32 capacity;
    std::vector<uint32> keys;
  };
  const Case cases[] = {
      {"one key", 7, {3}},
      {"distinct buckets", 7, {1, 2, 3, 4, 5, 6, 0}},
      {"one chain", 7, {0, 7, 14, 21}},
      {"buckets taken over by other chains", 7, {1, 8, 15, 2, 9, 3, 0}},
      {"hash all ones, stored as zero", 7, {0xF0000001u, 0, 7, 3}},
      {"room left", 10, {5, 15, 25, 4}},
      {"full at 32", 32, Range(0, 31)},
      {"the largest with 8-bit links", 254, Range(1000, 1253)},
      {"16-bit links, chains of two", 256, [] {
         std::vector<uint32> keys = Range(0, 127);
         for (uint32 k : Range(256, 383)) keys.push_back(k);
         return keys;
       }()},
  };
  for (const Case& c : cases) {
    for (uint32 step = 0; step < 6; step++) {
      const bool scratch = step >= 3;
      SCOPED_TRACE(std::string(c.label) + (scratch ? ", scratch index" : ""));
      BucketTable t, reference;
      ASSERT_EQ(t.EnsureSize(c.capacity, true), kOK);
      ASSERT_EQ(reference.EnsureSize(c.capacity, true), kOK);
      ASSERT_TRUE(scratch ? AppendWithScratchIndex(t, c.keys) : AppendUnindexed(t, c.keys));
      for (uint32 k : c.keys) ASSERT_EQ(reference.Put(k, k * 10), kOK);
      EXPECT_TRUE(t.IsIndexPending());
      EXPECT_EQ(Keys(t), c.keys);  // walking needs no index
      EXPECT_TRUE(t.IsIndexPending());
      switch (step % 3) {
        case 0:  // look-ups
          for (uint32 k : c.keys) {
            ASSERT_NE(t.FindValue(k), nullptr) << k;
            EXPECT_EQ(*t.FindValue(k), k * 10);
          }
          EXPECT_EQ(t.FindValue(100000), nullptr);
          break;
        case 1:  // removals from the front, the back and the middle of chains
          for (size_t i = 0; i < c.keys.size(); i += 2) {
            ASSERT_EQ(t.Remove(c.keys[i]), kOK);
            ASSERT_EQ(reference.Remove(c.keys[i]), kOK);
          }
          break;
        case 2:  // puts until the table has grown
          for (uint32 k = 200; k < 200 + c.capacity + 3; k++) {
            ASSERT_EQ(t.Put(k, k), kOK);
            ASSERT_EQ(reference.Put(k, k), kOK);
          }
          break;
      }
      EXPECT_FALSE(t.IsIndexPending());
      EXPECT_EQ(Keys(t), Keys(reference));
      for (uint32 k : Keys(reference)) {
        ASSERT_NE(t.FindValue(k), nullptr) << "lost " << k;
        EXPECT_EQ(*t.FindValue(k), *reference.FindValue(k));
      }
      for (uint32 k : c.keys) EXPECT_EQ(t.ContainsKey(k), reference.ContainsKey(k)) << k;
      // A removed key's position is reused first, as in the reference.
      ASSERT_EQ(t.Put(999, 1), kOK);
      ASSERT_EQ(reference.Put(999, 1), kOK);
      EXPECT_EQ(Keys(t), Keys(reference));
    }
  }
}

// Which tables take keys without the index, and the look-up among the appended keys when the
// caller says a key may be there already.
TEST(HashtableTest, AppendingWithoutTheIndexOnlyWhereItIsSafe) {
  Hashtable<String, uint32> t;
  auto append = [&t](const char* key, bool mayBePresent, status_t keyStatus, bool& wasNew) {
    status_t status;
    const String probe(key);
    return t.FindOrAppendUnindexed(
        mayBePresent, [&](const String& k) { return k == probe; },
        [&](String& k) {
          if (keyStatus.IsOK()) k = probe;
          return keyStatus;
        },
        wasNew, status);
  };
  ASSERT_TRUE(t.ReadyToAppendUnindexed());
  bool wasNew = false;
  ASSERT_NE(append("a", false, kOK, wasNew), nullptr);
  *append("b", false, kOK, wasNew) = 2;
  EXPECT_TRUE(wasNew);
  uint32* again = append("b", true, kOK, wasNew);  // looked for: found, not appended
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(wasNew);
  EXPECT_EQ(*again, 2u);
  EXPECT_EQ(append("c", false, kOutOfMemory, wasNew), nullptr);  // a key that cannot be written leaves nothing
  EXPECT_EQ(t.GetCount(), 2u);
  EXPECT_EQ(Keys(t), (std::vector<String>{"a", "b"}));
  ASSERT_NE(append("c", false, kOK, wasNew), nullptr);
  EXPECT_EQ(*t.FindValue("b"), 2u);
  EXPECT_EQ(t.FindValue("d"), nullptr);
  EXPECT_FALSE(t.ReadyToAppendUnindexed());  // indexed now: appending goes through the index again

  struct Case {
    const char* label;
    bool ready;
    void (*prepare)(BucketTable& t);
  };
  const Case cases[] = {
      {"empty", true, [](BucketTable&) {}},
      {"filled by Put", false, [](BucketTable& t) { (void)t.Put(1, 1); }},
      {"emptied again", true, [](BucketTable& t) { (void)t.Put(1, 1); (void)t.Remove(1); }},
      {"full", false, [](BucketTable& t) { ASSERT_TRUE(AppendUnindexed(t, Range(0, 6))); }},
      {"larger than the largest capacity appended this way", false,
       [](BucketTable& t) { ASSERT_EQ(t.EnsureSize(BucketTable::kMaxUnindexedCapacity + 1), kOK); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    BucketTable table;
    c.prepare(table);
    EXPECT_EQ(table.ReadyToAppendUnindexed(), c.ready);
  }
  BucketTable walked;
  {
    HashtableIterator<uint32, uint32, IdentityHash> it(walked);  // registered while it lives
    EXPECT_FALSE(walked.ReadyToAppendUnindexed());
  }
  EXPECT_TRUE(walked.ReadyToAppendUnindexed());
}

// Clearing a table whose keys were appended without the index restores only what they touched:
// the rest of the array must still be sound whatever state the table was in before, so that every
// position serves again, once more appended without the index or put through it.
TEST(HashtableTest, ATableClearedAfterAppendingWithoutTheIndexServesEveryPositionAgain) {
  struct Case {
    const char* label;
    void (*prepare)(BucketTable& t);
    bool release;
  };
  const Case cases[] = {
      {"new", [](BucketTable&) {}, false},
      {"new, cleared with release", [](BucketTable&) {}, true},
      {"emptied by removals", [](BucketTable& t) {
         for (uint32 k : {4u, 11u, 5u, 6u}) (void)t.Put(k, k);
         for (uint32 k : {5u, 4u, 6u, 11u}) (void)t.Remove(k);
       }, false},
      {"emptied by removals, cleared with release", [](BucketTable& t) {
         for (uint32 k : {4u, 11u, 5u}) (void)t.Put(k, k);
         for (uint32 k : {11u, 5u, 4u}) (void)t.Remove(k);
       }, true},
      {"cleared after puts", [](BucketTable& t) {
         for (uint32 k : {1u, 8u, 2u}) (void)t.Put(k, k);
         t.Clear();
       }, false},
  };
  for (const Case& c : cases) {
   for (bool scratch : {false, true}) {
    SCOPED_TRACE(std::string(c.label) + (scratch ? ", through a scratch index" : ""));
    BucketTable t;
    ASSERT_EQ(t.EnsureSize(7, true), kOK);
    c.prepare(t);
    for (uint32 round = 0; round < 2; round++) {
      // All keys in one chain of the scratch index, and chains at positions beyond the keys.
      ASSERT_TRUE(scratch ? AppendWithScratchIndex(t, {3, 10, 17}, [](uint32) { return 0xFFFFFFFFu; }, 7)
                          : AppendUnindexed(t, {3, 10, 17, 2}));
      if (scratch) {
        ASSERT_TRUE(AppendUnindexed(t, {2}));  // joining keys appended that way
      }
      t.Clear(c.release);
      EXPECT_EQ(t.GetCount(), 0u);
      EXPECT_TRUE(Keys(t).empty());
    }
    {  // through the index alone, up to a full table and beyond
      BucketTable putOnly;
      putOnly.SwapContents(t, false);
      Fill(putOnly, 0, 9);
      for (uint32 k = 0; k <= 9; k++) ASSERT_NE(putOnly.FindValue(k), nullptr) << k;
      EXPECT_EQ(Keys(putOnly), Range(0, 9));
      putOnly.Clear(c.release);
      t.SwapContents(putOnly, false);
    }
    // Every position again: appended without the index, then through it up to a full table.
    ASSERT_EQ(t.EnsureSize(7, true), kOK);
    ASSERT_TRUE(AppendUnindexed(t, {0, 7}));
    const std::vector<uint32> more = {14, 1, 8, 6, 13};
    for (uint32 k : more) ASSERT_EQ(t.Put(k, k * 10), kOK);
    EXPECT_EQ(t.GetCapacity(), 7u);  // seven keys in seven positions, no growth
    std::vector<uint32> all = {0, 7};
    all.insert(all.end(), more.begin(), more.end());
    EXPECT_EQ(Keys(t), all);
    for (uint32 k : all) {
      ASSERT_NE(t.FindValue(k), nullptr) << k;
      EXPECT_EQ(*t.FindValue(k), k * 10);
    }
    ASSERT_EQ(t.Remove(7), kOK);
    ASSERT_EQ(t.Put(20, 200), kOK);
    EXPECT_EQ(t.GetCount(), 7u);
    EXPECT_EQ(t.GetCapacity(), 7u);
    EXPECT_EQ(*t.FindValue(20), 200u);
   }
  }
}

// Copies, swaps and resizing take appended keys along, and a table read by several threads at
// once builds its index once, under its lock, for all of them.
TEST(HashtableTest, AppendedKeysSurviveCopiesSwapsAndSharedReaders) {
  const std::vector<uint32> keys = {1, 8, 15, 2, 9, 3, 0};
  BucketTable source;
  ASSERT_TRUE(AppendUnindexed(source, keys));
  const BucketTable copy(source);  // copying reads the source's hashes
  EXPECT_EQ(Keys(copy), keys);
  for (uint32 k : keys) EXPECT_NE(copy.FindValue(k), nullptr);

  BucketTable swapped;
  BucketTable pending;
  ASSERT_TRUE(AppendUnindexed(pending, keys));
  swapped.SwapContents(pending, false);
  EXPECT_TRUE(swapped.IsIndexPending());
  EXPECT_FALSE(pending.IsIndexPending());
  EXPECT_EQ(swapped.GetCount(), keys.size());
  ASSERT_EQ(swapped.EnsureSize(20), kOK);
  for (uint32 k : keys) EXPECT_NE(swapped.FindValue(k), nullptr) << k;

  BucketTable shared;
  ASSERT_EQ(shared.EnsureSize(32), kOK);
  ASSERT_TRUE(AppendUnindexed(shared, Range(0, 31)));
  const BucketTable& reader = shared;
  std::vector<std::thread> threads;
  std::vector<int> found(4, 0);
  for (int n = 0; n < 4; n++) {
    threads.emplace_back([&reader, &found, n] {
      if (n == 3) {  // walks in any order while the others' first look-up builds the index
        for (int walk = 0; walk < 50; walk++) {
          uint32 sum = 0;
          reader.ForEachEntryInAnyOrderUntil([&sum](uint32 key, uint32) { sum += key; return true; });
          found[n] += (sum == 31 * 32 / 2);
        }
        found[n] = (found[n] == 50) ? 32 : 0;
        return;
      }
      for (uint32 k = 0; k < 32; k++) found[n] += (reader.FindValue(k) != nullptr && *reader.FindValue(k) == k * 10);
    });
  }
  for (std::thread& t : threads) t.join();
  for (int n = 0; n < 4; n++) EXPECT_EQ(found[n], 32) << "thread " << n;
}
