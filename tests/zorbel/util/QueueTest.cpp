/*
 * Pins down how Queue stores its items as well as what it returns. A fresh queue reports no slots,
 * takes its inline ones at the first add and moves to a heap array when they are full; the slots
 * form a ring, so the head may lie behind the tail. The tests compare capacities, item addresses
 * and reference counts, and so notice a needless allocation, move or leftover reference that the
 * contents alone would hide. Several pass a queue's own items, or the queue itself, as arguments,
 * since growth replaces the array these refer to.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/CountingAllocator.h"
#include "util/Queue.h"
#include "util/RefCount.h"

using namespace zorbel;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// This program asks for impossible amounts on purpose: under a sanitizer such a request must be
// answered with null, as the C library answers it, not stop the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

class Item : public RefCountable {};
typedef Ref<Item> ItemRef;

template <class T>
std::vector<uint32> CapacitiesWhileAdding(uint32 numItems) {
  Queue<T> q;
  std::vector<uint32> capacities;
  for (uint32 i = 0; i < numItems; i++) {
    EXPECT_EQ(q.AddTail(T(i)), kOK);
    // A capacity is noted after an add and only when it differs from the last one, so the 0 of a
    // fresh queue does not appear in the list.
    if (capacities.empty() || capacities.back() != q.GetNumAllocatedItemSlots())
      capacities.push_back(q.GetNumAllocatedItemSlots());
  }
  for (uint32 i = 0; i < numItems; i++) EXPECT_EQ(q[i], T(i));
  return capacities;
}

template <class T>
std::vector<T> Contents(const Queue<T>& q) {
  std::vector<T> v;
  for (uint32 i = 0; i < q.GetNumItems(); i++) v.push_back(q[i]);
  return v;
}

// Adds one item at a time, so the capacity follows normal growth: three ints stay inline and a
// fourth brings 8 slots.
Queue<int> QueueOf(std::initializer_list<int> items) {
  Queue<int> q;
  for (int i : items) EXPECT_EQ(q.AddTail(i), kOK);
  return q;
}

}  // namespace

TEST(Queue, InlineRoomAndGrowthSequences) {
  EXPECT_EQ(Queue<int8>::kNumInlineItems, 8u);
  EXPECT_EQ(Queue<bool>::kNumInlineItems, 8u);
  EXPECT_EQ(Queue<int16>::kNumInlineItems, 4u);
  EXPECT_EQ(Queue<int32>::kNumInlineItems, 3u);
  EXPECT_EQ(Queue<ItemRef>::kNumInlineItems, 3u);
  // Each growth makes room for twice the items then needed: the fourth item gives 2 * 4 = 8 slots,
  // the ninth 18, the nineteenth 38. The item counts are one past a full capacity, such as 79
  // after 78, so that the last growth happens on the last add.
  EXPECT_EQ(CapacitiesWhileAdding<int32>(79), (std::vector<uint32>{3, 8, 18, 38, 78, 158}));
  EXPECT_EQ(CapacitiesWhileAdding<uint64>(19), (std::vector<uint32>{3, 8, 18, 38}));
  EXPECT_EQ(CapacitiesWhileAdding<int8>(19), (std::vector<uint32>{8, 18, 38}));
  EXPECT_EQ(CapacitiesWhileAdding<int16>(11), (std::vector<uint32>{4, 10, 22}));

  Queue<int> fresh;
  EXPECT_EQ(fresh.GetNumAllocatedItemSlots(), 0u);
  EXPECT_TRUE(fresh.IsEmpty());
}

TEST(Queue, InlineItemsNeedNoHeapAndGrowthMovesReferencesWithoutCounting) {
  ItemRef item(new Item);
  Queue<ItemRef> q;
  {
    testsupport::AllocationCounter counter;
    for (int i = 0; i < 3; i++) ASSERT_EQ(q.AddTail(item), kOK);
    ASSERT_EQ(q.RemoveHead(), kOK);
    ASSERT_EQ(q.AddHead(item), kOK);
    EXPECT_EQ(counter.Allocations(), 0u);
  }
  EXPECT_EQ(q.GetNumAllocatedItemSlots(), 3u);
  EXPECT_EQ(item()->GetRefCount(), 4u);
  ASSERT_EQ(q.AddTail(item), kOK);  // the fourth item moves all to a heap array of 8
  EXPECT_EQ(q.GetNumAllocatedItemSlots(), 8u);
  // Nothing left behind in the inline slots: exactly one count per item plus ours.
  EXPECT_EQ(item()->GetRefCount(), 5u);
  q.Clear();
  EXPECT_EQ(item()->GetRefCount(), 1u);
  EXPECT_EQ(q.GetNumAllocatedItemSlots(), 8u);  // Clear keeps the array
}

TEST(Queue, RingSlotPlacement) {
  Queue<int> q;
  // With eight slots nothing grows during the first adds: a and b take slots 0 and 1, while adding
  // at the head steps back from slot 0 to 7 for c and then to 6 for d.
  ASSERT_EQ(q.EnsureSize(8), kOK);
  ASSERT_EQ(q.GetNumAllocatedItemSlots(), 8u);
  const int a = 1, b = 2, c = 3, d = 4;
  q.AddTail(a);
  q.AddTail(b);
  q.AddHead(c);
  q.AddHead(d);
  EXPECT_EQ(Contents(q), (std::vector<int>{d, c, a, b}));
  int* slot0 = &q[2];  // a is in slot 0
  EXPECT_EQ(&q[3], slot0 + 1);
  EXPECT_EQ(&q[0], slot0 + 6);
  EXPECT_EQ(&q[1], slot0 + 7);
  // Once the array has grown, slot0 points into the old one and must not be used, so the check
  // below compares with q[0] instead.
  for (int i = 5; i <= 9; i++) q.AddTail(i);  // the ninth item grows the array
  EXPECT_EQ(q.GetNumAllocatedItemSlots(), 18u);
  for (uint32 i = 0; i < q.GetNumItems(); i++) EXPECT_EQ(&q[i], &q[0] + i);  // d now in slot 0
  EXPECT_EQ(Contents(q), (std::vector<int>{d, c, a, b, 5, 6, 7, 8, 9}));
}

TEST(Queue, AddingOwnItemsToAFullQueue) {
  const std::string longText(100, 'q');  // on the heap, so a stale copy would show under ASan
  for (bool atTail : {true, false}) {
    SCOPED_TRACE(atTail);
    Queue<std::string> q;
    q.AddTail(longText + "0");
    q.AddTail("1");
    q.AddTail("2");
    // If the queue were not full, nothing would be reallocated, and the add would not show whether
    // q[0] is still valid when it is read.
    ASSERT_EQ(q.GetNumItems(), q.GetNumAllocatedItemSlots());
    ASSERT_EQ(atTail ? q.AddTail(q[0]) : q.AddHead(q[0]), kOK);
    EXPECT_EQ(atTail ? q[3] : q[0], longText + "0");
    EXPECT_EQ(atTail ? q[0] : q[1], longText + "0");
  }
  Queue<std::string> q;
  for (int i = 0; i < 3; i++) q.AddTail(longText + std::to_string(i));
  ASSERT_EQ(q.AddTail(std::move(q[0])), kOK);  // the moved-from slot is left empty
  EXPECT_EQ(q[3], longText + "0");
  EXPECT_TRUE(q[0].empty());
}

TEST(Queue, AddTailMulti) {
  Queue<int> q = QueueOf({1, 2, 3});
  ASSERT_EQ(q.AddTailMulti(q), kOK);  // must grow while reading itself
  EXPECT_EQ(Contents(q), (std::vector<int>{1, 2, 3, 1, 2, 3}));
  // The numbers are start index and item count. Index 4 holds 2, which is appended; from index 5
  // the count of 99 is cut to the two items left, 3 and 2; a start of 99 is past the end and adds
  // nothing, still with kOK.
  ASSERT_EQ(q.AddTailMulti(q, 4, 1), kOK);  // fits: no growth
  ASSERT_EQ(q.AddTailMulti(q, 5, 99), kOK);
  ASSERT_EQ(q.AddTailMulti(q, 99), kOK);
  EXPECT_EQ(Contents(q), (std::vector<int>{1, 2, 3, 1, 2, 3, 2, 3, 2}));

  Queue<std::string> s;
  for (int i = 0; i < 3; i++) s.AddTail(std::string(50, char('a' + i)));
  ASSERT_EQ(s.AddTailMulti(&s[1], 2), kOK);  // array inside the queue, queue must grow
  ASSERT_EQ(s.GetNumItems(), 5u);
  EXPECT_EQ(s[3], std::string(50, 'b'));
  EXPECT_EQ(s[4], std::string(50, 'c'));
  const int plain[] = {7, 8};
  Queue<int> p;
  ASSERT_EQ(p.AddTailMulti(plain, 2), kOK);
  EXPECT_EQ(Contents(p), (std::vector<int>{7, 8}));
}

TEST(Queue, RemoveItemAtMovesTheShorterSide) {
  struct Case {
    uint32 count, index;
  };
  // With ten items the split is at 10 / 2 = 5: index 4 moves the four items before it, index 5 the
  // four behind it. A single item gives 1 / 2 = 0, and nothing has to move.
  const Case cases[] = {{10, 1}, {10, 8}, {10, 5}, {10, 4}, {1, 0}, {2, 0}, {2, 1}, {10, 0}, {10, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << "/" << c.index);
    Queue<int> q;
    for (uint32 i = 0; i < c.count; i++) q.AddTail(int(i));
    std::vector<int*> before;
    for (uint32 i = 0; i < c.count; i++) before.push_back(&q[i]);
    ASSERT_EQ(q.RemoveItemAt(c.index), kOK);
    std::vector<int> expected;
    for (uint32 i = 0; i < c.count; i++)
      if (i != c.index) expected.push_back(int(i));
    EXPECT_EQ(Contents(q), expected);
    // Items on the longer side stay where they were.
    const bool frontMoves = c.index < c.count / 2;
    for (uint32 i = 0; i < c.count; i++) {
      if (i == c.index) continue;
      // Items behind the removed one go down by one index even when their address stays the same,
      // for then it is the head that has advanced.
      const uint32 newIndex = i < c.index ? i : i - 1;
      const bool moved = frontMoves ? (i < c.index) : (i > c.index);
      EXPECT_EQ(&q[newIndex] == before[i], !moved) << "item " << i;
    }
  }
  Queue<int> q = QueueOf({1, 2});
  EXPECT_EQ(q.RemoveItemAt(2), kBadArgument);
  EXPECT_EQ(Contents(q), (std::vector<int>{1, 2}));
}

TEST(Queue, VacatedSlotsReleaseAtOnce) {
  ItemRef item(new Item);
  Queue<ItemRef> q;
  for (int i = 0; i < 6; i++) q.AddTail(item);
  ASSERT_EQ(item()->GetRefCount(), 7u);
  ItemRef removed;
  ASSERT_EQ(q.RemoveHead(removed), kOK);
  EXPECT_EQ(item()->GetRefCount(), 7u);  // moved to removed, nothing left in the slot
  removed.Reset();
  ASSERT_EQ(q.RemoveTail(), kOK);
  ASSERT_EQ(q.RemoveItemAt(1), kOK);
  // Seven counts less the one dropped by removed, one from the tail and one from index 1.
  EXPECT_EQ(item()->GetRefCount(), 4u);
  EXPECT_EQ(q.RemoveTailMulti(10), 3u);
  EXPECT_EQ(item()->GetRefCount(), 1u);
  EXPECT_EQ(q.RemoveHead(), kDataNotFound);
  EXPECT_EQ(q.RemoveTailMulti(1), 0u);

  // Items equal by object whatever their counting flags.
  ItemRef other(new Item);
  q.AddTail(item);
  q.AddTail(other);
  // This reference does not count, so after the adds item stands at 3: its own and two in the
  // queue. All three entries must still match the needle, and only the two counting ones give a
  // count back.
  q.AddTail(ItemRef(item(), false));
  q.AddTail(other);
  q.AddTail(item);
  EXPECT_EQ(q.RemoveAllInstancesOf(q[0]), 3u);  // the needle lives in the queue
  EXPECT_EQ(q.GetNumItems(), 2u);
  EXPECT_EQ(item()->GetRefCount(), 1u);
  EXPECT_EQ(other()->GetRefCount(), 3u);
}

TEST(Queue, ClearAssignAndEnsureSize) {
  Queue<int> heap = QueueOf({1, 2, 3, 4});
  ASSERT_EQ(heap.GetNumAllocatedItemSlots(), 8u);
  heap.Clear(false);
  EXPECT_EQ(heap.GetNumAllocatedItemSlots(), 8u);
  heap = QueueOf({1, 2, 3, 4});
  heap.Clear(true);
  EXPECT_EQ(heap.GetNumAllocatedItemSlots(), 0u);

  Queue<int> inl = QueueOf({1, 2});
  inl.Clear(true);
  EXPECT_EQ(inl.GetNumAllocatedItemSlots(), 3u);  // the inline array stays

  Queue<int> big = QueueOf({1, 2, 3, 4, 5});
  // Taking over an empty queue gives up the heap array too, unlike Clear(false).
  big = Queue<int>();
  EXPECT_EQ(big.GetNumAllocatedItemSlots(), 0u);
  Queue<int> copy = QueueOf({1, 2, 3, 4, 5});
  Queue<int> target = QueueOf({9});
  target = copy;
  EXPECT_EQ(Contents(target), Contents(copy));
  target = target;
  EXPECT_EQ(Contents(target), Contents(copy));

  Queue<std::string> s;
  // The second argument turns the five slots into real items with default values, not just room
  // for them.
  ASSERT_EQ(s.EnsureSize(5, true), kOK);
  EXPECT_EQ(s.GetNumItems(), 5u);
  EXPECT_TRUE(s[4].empty());
  s[0] = "a";
  ASSERT_EQ(s.EnsureSize(2, true), kOK);  // truncates from the tail
  EXPECT_EQ(s.GetNumItems(), 2u);
  EXPECT_EQ(s[0], "a");
  // The last argument allows the capacity to go down; two items fit the three inline slots.
  ASSERT_EQ(s.EnsureSize(2, false, 0, nullptr, true), kOK);  // shrinks back to the inline array
  EXPECT_EQ(s.GetNumAllocatedItemSlots(), 3u);
  EXPECT_EQ(s[0], "a");
}

TEST(Queue, SwapContents) {
  Queue<std::string> small, large;
  small.AddTail("x");
  small.AddTail("y");
  for (int i = 0; i < 20; i++) large.AddTail(std::string(30, char('a' + i)));
  // A heap array can change hands, but inline items sit in the queue objects and have to be moved
  // across; the capacity goes along with the contents.
  small.SwapContents(large);
  EXPECT_EQ(small.GetNumItems(), 20u);
  EXPECT_EQ(small.GetNumAllocatedItemSlots(), 38u);
  EXPECT_EQ(small[19], std::string(30, 't'));
  EXPECT_EQ(large.GetNumItems(), 2u);
  EXPECT_EQ(large.GetNumAllocatedItemSlots(), 3u);
  EXPECT_EQ(large[0], "x");
  EXPECT_EQ(large[1], "y");

  // Both inline, different counts; and heap with no array at all.
  Queue<int> a = QueueOf({1}), b = QueueOf({5, 6, 7});
  a.SwapContents(b);
  EXPECT_EQ(Contents(a), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(Contents(b), (std::vector<int>{1}));
  Queue<int> none, heap = QueueOf({1, 2, 3, 4});
  none.SwapContents(heap);
  EXPECT_EQ(Contents(none), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(heap.GetNumAllocatedItemSlots(), 0u);
  heap.SwapContents(b);  // none <-> inline
  EXPECT_EQ(Contents(heap), (std::vector<int>{1}));
  EXPECT_EQ(b.GetNumAllocatedItemSlots(), 0u);
  EXPECT_TRUE(b.IsEmpty());
}

TEST(Queue, SortIsStableForEveryLength) {
  struct Keyed {
    int key = 0, order = 0;
  };
  // The difference can serve as the result because keys stay within 0 to 6 and it cannot overflow;
  // the cookie counts the calls.
  auto byKey = [](const Keyed& x, const Keyed& y, void* cookie) {
    ++*static_cast<int*>(cookie);
    return x.key - y.key;
  };
  std::mt19937 random(12345);
  for (uint32 n : {0u, 1u, 2u, 3u, 11u, 12u, 13u, 25u, 64u, 100u, 1000u}) {
    SCOPED_TRACE(n);
    Queue<Keyed> q;
    std::vector<Keyed> expected;
    for (uint32 i = 0; i < n; i++) {
      Keyed k;
      // With only seven different keys the longer runs must contain ties, and order tells tied
      // items apart.
      k.key = int(random() % 7);
      k.order = int(i);
      q.AddHead(k);  // wrap the ring
      // Mirrors AddHead, so that both sequences start in the same order and stable_sort gives the
      // one right answer.
      expected.insert(expected.begin(), k);
    }
    int comparisons = 0;
    q.Sort(byKey, 0, Queue<Keyed>::kAll, &comparisons);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Keyed& x, const Keyed& y) { return x.key < y.key; });
    for (uint32 i = 0; i < n; i++) {
      EXPECT_EQ(q[i].key, expected[i].key);
      EXPECT_EQ(q[i].order, expected[i].order);
    }
    if (n > 1) {
      EXPECT_GT(comparisons, 0);
    }
  }

  Queue<int> part = QueueOf({9, 8, 7, 6, 5, 4});
  // The end index is left out: items 1 to 3, holding 8, 7 and 6, are sorted, and the 5 at index 4
  // stays.
  part.Sort(1, 4);
  EXPECT_EQ(Contents(part), (std::vector<int>{9, 6, 7, 8, 5, 4}));
  part.Sort();
  EXPECT_EQ(Contents(part), (std::vector<int>{4, 5, 6, 7, 8, 9}));
}

TEST(Queue, OutOfMemoryLeavesQueueUnchanged) {
  // Large items push the request below to about 2^32 * 4096 bytes, some 16 TiB, which the
  // allocator is expected to refuse.
  struct Page {
    char bytes[4096];
  };
  Queue<Page> q;
  Page p{};
  p.bytes[0] = 'x';
  for (int i = 0; i < 4; i++) ASSERT_EQ(q.AddTail(p), kOK);
  const uint32 capacity = q.GetNumAllocatedItemSlots();
  EXPECT_EQ(q.EnsureSize(0xFFFFFFF0u), kOutOfMemory);
  EXPECT_EQ(q.GetNumItems(), 4u);
  EXPECT_EQ(q.GetNumAllocatedItemSlots(), capacity);
  EXPECT_EQ(q[3].bytes[0], 'x');
}

TEST(QueueDeathTest, IndexOutOfRangeStops) {
  // With one item, index 1 is the first one out of range.
  EXPECT_DEATH(
      {
        dup2(2, 1);
        Queue<int> q = QueueOf({1});
        (void)q[1];
      },
      "Invalid index to Queue::\\[\\]");
}
