// The library's sequence container: one array used as a ring buffer, with room for a few items
// inside the queue object itself.
//
// Adding and removing at either end costs constant time (amortised over growth), removing from
// the middle moves the shorter side, and up to kNumInlineItems items need no heap memory (8 items
// of one byte, 4 of two bytes, 3 otherwise). Items are held by value; a slot that an item leaves
// is assigned the type's default object at once (for class types), so a reference or string held
// there is released then and not when the slot is next used. A failed allocation answers
// kOutOfMemory and leaves the queue as it was.
//
//   Queue<String> names;
//   ZRETURN_ON_ERROR(names.AddTail("a"));
//   String first;
//   (void)names.RemoveHead(first);
//
// A heap array has every slot built when it is made and destroyed when it is freed. A reader that
// needs room for very many items at once (millions of them, named by a peer) makes it a part at a
// time with RoomInSteps, so that building the slots, which touches every page of a large array for
// the first time, does not hold its thread in one call.
//
// Not locked: a queue belongs to one thread at a time or is guarded by its owner's mutex.
#ifndef ZORBEL_UTIL_QUEUE_H
#define ZORBEL_UTIL_QUEUE_H

#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "support/ZorbelSupport.h"
#include "util/CompareFunctor.h"
#include "util/DefaultObject.h"

namespace zorbel {

/** The assertion text of an index out of range given to Queue::operator[]. */
inline constexpr char kInvalidQueueIndexText[] = "Invalid index to Queue::[]";
/** The assertion text of TakeRoom on a queue with items, or of a room not wholly made. */
inline constexpr char kQueueTakeRoomText[] = "Queue::TakeRoom needs an empty queue and a room made whole";

template <class ItemType>
class Queue {
 public:
  /** Slots inside the queue object: eight bytes' worth for one- and two-byte items, else 3. */
  static constexpr uint32 kNumInlineItems =
      (sizeof(ItemType) == 1) ? 8 : ((sizeof(ItemType) == 2) ? 4 : 3);

  /** Largest uint32: "all items" for counts and range ends. */
  static constexpr uint32 kAll = 0xFFFFFFFF;

  /** Empty, with no array. */
  Queue() : mItems(nullptr), mCapacity(0), mCount(0), mHead(0), mTail(0) {}
  Queue(const Queue& rhs) : Queue() { *this = rhs; }
  virtual ~Queue() {
    if (IsOnHeap()) DeleteSlots(mItems, mCapacity);
  }

  /** Becomes a copy of rhs's items; on out-of-memory keeps its old contents. */
  Queue& operator=(const Queue& rhs) {
    if (this == &rhs) return *this;
    if (rhs.mCount == 0) {
      Clear(true);
      return *this;
    }
    if (EnsureSize(rhs.mCount, true).IsError()) return *this;
    for (uint32 i = 0; i < mCount; i++) mItems[SlotOf(i)] = rhs.mItems[rhs.SlotOf(i)];
    return *this;
  }

  uint32 GetNumItems() const { return mCount; }
  /** Slots of the current array; 0 when there is none. */
  uint32 GetNumAllocatedItemSlots() const { return mCapacity; }
  bool IsEmpty() const { return mCount == 0; }
  bool HasItems() const { return mCount > 0; }

  /** The item with logical index index (0 = head); an index not below the count stops the process. */
  ItemType& operator[](uint32 index) {
    ZORBEL_ASSERT(index < mCount, kInvalidQueueIndexText);
    return mItems[SlotOf(index)];
  }
  const ItemType& operator[](uint32 index) const {
    ZORBEL_ASSERT(index < mCount, kInvalidQueueIndexText);
    return mItems[SlotOf(index)];
  }

  /** The item at index, or null when index is not below the count. */
  ItemType* GetItemAt(uint32 index) { return (index < mCount) ? &mItems[SlotOf(index)] : nullptr; }
  const ItemType* GetItemAt(uint32 index) const {
    return (index < mCount) ? &mItems[SlotOf(index)] : nullptr;
  }

  /** First and last items; the queue must not be empty. */
  ItemType& Head() { return (*this)[0]; }
  const ItemType& Head() const { return (*this)[0]; }
  ItemType& Tail() { return (*this)[mCount - 1]; }
  const ItemType& Tail() const { return (*this)[mCount - 1]; }

  /** Logical index of the first item equal to item at or after fromIndex, or -1. */
  int32 IndexOf(const ItemType& item, uint32 fromIndex = 0) const {
    for (uint32 i = fromIndex; i < mCount; i++)
      if (mItems[SlotOf(i)] == item) return int32(i);
    return -1;
  }
  bool Contains(const ItemType& item) const { return IndexOf(item) >= 0; }

  // ---- adding --------------------------------------------------------------------------------

  /** Appends a copy of item: kOK or kOutOfMemory. */
  status_t AddTail(const ItemType& item) { return AddTailAndGet(item) ? kOK : kOutOfMemory; }
  /** Appends item, taking over its contents. */
  status_t AddTail(ItemType&& item) { return AddTailAndGet(std::move(item)) ? kOK : kOutOfMemory; }
  /** Prepends a copy of item: kOK or kOutOfMemory. */
  status_t AddHead(const ItemType& item) { return AddHeadAndGet(item) ? kOK : kOutOfMemory; }
  status_t AddHead(ItemType&& item) { return AddHeadAndGet(std::move(item)) ? kOK : kOutOfMemory; }

  /** As AddTail, answering the stored item, or null when memory ran out. */
  ItemType* AddTailAndGet(const ItemType& item) { return AddOne(item, true); }
  ItemType* AddTailAndGet(ItemType&& item) { return AddOne(std::move(item), true); }
  /** As AddHead, answering the stored item, or null when memory ran out. */
  ItemType* AddHeadAndGet(const ItemType& item) { return AddOne(item, false); }
  ItemType* AddHeadAndGet(ItemType&& item) { return AddOne(std::move(item), false); }

  /** Appends copies of source's items startIndex .. startIndex + numItems - 1 (as many as
   *  exist). source may be this queue. */
  status_t AddTailMulti(const Queue& source, uint32 startIndex = 0, uint32 numItems = kAll) {
    const uint32 srcCount = source.mCount;
    const uint32 available = (startIndex < srcCount) ? (srcCount - startIndex) : 0;
    const uint32 taken = (numItems < available) ? numItems : available;
    if (taken == 0) return kOK;
    if (&source == this && mCount + taken > mCapacity) {
      // Growing would move the very items we are to copy: take them out first.
      Queue temp;
      ZRETURN_ON_ERROR(temp.AddTailMulti(source, startIndex, taken));
      return AddTailMulti(temp);
    }
    const uint32 oldCount = mCount;
    ZRETURN_ON_ERROR(EnsureSize(mCount + taken, true));
    for (uint32 k = 0; k < taken; k++)
      mItems[SlotOf(oldCount + k)] = source.mItems[source.SlotOf(startIndex + k)];
    return kOK;
  }

  /** Appends copies of numItems items of an array, which may lie inside this queue. */
  status_t AddTailMulti(const ItemType* items, uint32 numItems) {
    if (numItems == 0) return kOK;
    if (mCount + numItems > mCapacity && IsInCurrentArray(items)) {
      Queue temp;
      ZRETURN_ON_ERROR(temp.AddTailMulti(items, numItems));
      return AddTailMulti(temp);
    }
    const uint32 oldCount = mCount;
    Slots oldArray;
    ZRETURN_ON_ERROR(EnsureSize(mCount + numItems, true, 0, &oldArray));
    for (uint32 i = 0; i < numItems; i++) mItems[SlotOf(oldCount + i)] = items[i];
    DeleteSlots(oldArray.items, oldArray.count);  // freed only now: items may have lain in it
    return kOK;
  }

  // ---- removing ------------------------------------------------------------------------------

  /** Removes the first item: kDataNotFound when empty. */
  status_t RemoveHead() {
    if (mCount == 0) return kDataNotFound;
    ResetSlot(mItems[mHead]);
    mHead = NextSlot(mHead);
    mCount--;
    return kOK;
  }
  /** Removes the first item, handing it to removed. */
  status_t RemoveHead(ItemType& removed) {
    if (mCount == 0) return kDataNotFound;
    removed = std::move(mItems[mHead]);
    return RemoveHead();
  }

  /** Removes the last item: kDataNotFound when empty. */
  status_t RemoveTail() {
    if (mCount == 0) return kDataNotFound;
    ResetSlot(mItems[mTail]);
    mTail = PrevSlot(mTail);
    mCount--;
    return kOK;
  }
  status_t RemoveTail(ItemType& removed) {
    if (mCount == 0) return kDataNotFound;
    removed = std::move(mItems[mTail]);
    return RemoveTail();
  }

  /** Removes min(n, count) items from the tail; returns that number. */
  uint32 RemoveTailMulti(uint32 n) {
    if (n < mCount) {
      for (uint32 i = 0; i < n; i++) (void)RemoveTail();
      return n;
    }
    const uint32 removed = mCount;
    Clear(false);
    return removed;
  }

  /** Removes the item at index, keeping the others' order: kBadArgument when index is not below
   *  the count. The shorter side moves up by one slot. */
  status_t RemoveItemAt(uint32 index) {
    if (index >= mCount) return kBadArgument;
    uint32 slot = SlotOf(index);
    if (index < mCount / 2) {
      for (uint32 i = index; i > 0; i--) {
        const uint32 prev = PrevSlot(slot);
        mItems[slot] = std::move(mItems[prev]);
        slot = prev;
      }
      ResetSlot(mItems[mHead]);
      mHead = NextSlot(mHead);
    } else {
      for (uint32 i = index; i + 1 < mCount; i++) {
        const uint32 next = NextSlot(slot);
        mItems[slot] = std::move(mItems[next]);
        slot = next;
      }
      ResetSlot(mItems[mTail]);
      mTail = PrevSlot(mTail);
    }
    mCount--;
    return kOK;
  }

  /** Removes the item at index, handing it to removed. */
  status_t RemoveItemAt(uint32 index, ItemType& removed) {
    if (index >= mCount) return kBadArgument;
    removed = std::move(mItems[SlotOf(index)]);
    return RemoveItemAt(index);
  }

  /** Removes every item equal to item, keeping the others' order; returns how many went. */
  uint32 RemoveAllInstancesOf(const ItemType& item) {
    if (IsInCurrentArray(&item)) {
      // The walk below overwrites slots, possibly the one item lives in.
      ItemType copy;
      copy = item;
      return RemoveAllInstancesOf(copy);
    }
    uint32 kept = 0;
    for (uint32 i = 0; i < mCount; i++) {
      ItemType& candidate = mItems[SlotOf(i)];
      if (!(candidate == item)) {
        if (kept != i) mItems[SlotOf(kept)] = std::move(candidate);
        kept++;
      }
    }
    const uint32 removed = mCount - kept;
    if (removed > 0) (void)RemoveTailMulti(removed);
    return removed;
  }

  /** Removes all items. The array stays (so a reused queue allocates nothing) unless
   *  releaseCachedBuffers is set and it is a heap array, which is then freed. */
  void Clear(bool releaseCachedBuffers = false) {
    if (releaseCachedBuffers && IsOnHeap()) {
      DeleteSlots(mItems, mCapacity);
      mItems = nullptr;
      mCapacity = mCount = mHead = mTail = 0;
      return;
    }
    if (kResetsSlots && mCount > 0) {
      if (mHead <= mTail) {
        ResetSlots(mHead, mTail + 1);
      } else {
        ResetSlots(mHead, mCapacity);
        ResetSlots(0, mTail + 1);
      }
    }
    mCount = mHead = mTail = 0;
  }

  /** A heap array and its number of slots. */
  struct Slots {
    ItemType* items = nullptr;
    uint32 count = 0;
  };

  /** Makes room for size items (extraPreallocs more slots when a new array is made). With
   *  setNumItems the count becomes size: new positions hold what their slots hold (default objects
   *  for class types), a smaller size removes items from the tail. When retOldArray is given, a
   *  replaced heap array is handed to the caller (who frees it with DeleteSlots) instead of being
   *  freed; it holds none otherwise. allowShrink lets the array shrink to exactly size +
   *  extraPreallocs (at least kNumInlineItems). */
  status_t EnsureSize(uint32 size, bool setNumItems = false, uint32 extraPreallocs = 0, Slots* retOldArray = nullptr,
                      bool allowShrink = false) {
    if (retOldArray) *retOldArray = Slots();
    const uint32 wanted = size + extraPreallocs;
    const uint32 newCapacity = (wanted > kNumInlineItems) ? wanted : kNumInlineItems;
    const bool keepArray =
        mItems && (allowShrink ? (mCapacity == newCapacity) : (mCapacity >= size));
    if (!keepArray) {
      const bool toInline = (mItems != mInline) && newCapacity <= kNumInlineItems;
      ItemType* newArray = mInline;
      if (!toInline) {
        newArray = NewSlots(newCapacity);
        if (newArray == nullptr) {
          WarnOutOfMemory("util/Queue", __LINE__);
          return kOutOfMemory;
        }
      }
      const uint32 finalCapacity = toInline ? kNumInlineItems : newCapacity;
      // Items that would not fit a shrunken array are dropped from the tail.
      uint32 numToMove = (mCount < finalCapacity) ? mCount : finalCapacity;
      if (setNumItems && size < numToMove) numToMove = size;
      for (uint32 i = 0; i < numToMove; i++) newArray[i] = std::move(mItems[SlotOf(i)]);

      if (mItems == mInline) {
        ResetSlots(0, kNumInlineItems);
      } else if (mItems) {
        if (retOldArray)
          *retOldArray = Slots{mItems, mCapacity};
        else
          DeleteSlots(mItems, mCapacity);
      }
      mItems = newArray;
      mCapacity = finalCapacity;
      mCount = numToMove;
      mHead = 0;
      mTail = (mCount > 0) ? (mCount - 1) : 0;
    }
    if (setNumItems) {
      if (size > mCount) {
        mCount = size;
        mTail = SlotOf(size - 1);
      } else if (size < mCount) {
        (void)RemoveTailMulti(mCount - size);
      }
    }
    return kOK;
  }

  // ---- whole-queue operations ----------------------------------------------------------------

  /** Exchanges the contents of two queues; heap arrays change hands without moving any item. */
  void SwapContents(Queue& other) {
    if (&other == this) return;
    const bool thisInline = (mItems == mInline);
    const bool otherInline = (other.mItems == other.mInline);
    if (!thisInline && !otherInline) {
      std::swap(mItems, other.mItems);
      std::swap(mCapacity, other.mCapacity);
      std::swap(mCount, other.mCount);
      std::swap(mHead, other.mHead);
      std::swap(mTail, other.mTail);
    } else if (thisInline != otherInline) {
      Queue& inl = thisInline ? *this : other;
      Queue& heap = thisInline ? other : *this;
      const uint32 inlCount = inl.mCount;
      for (uint32 i = 0; i < inlCount; i++) ExchangeItems(heap.mInline[i], inl.mItems[inl.SlotOf(i)]);
      const bool heapHadArray = (heap.mItems != nullptr);
      inl.mItems = heap.mItems;
      inl.mCapacity = heap.mCapacity;
      inl.mHead = heapHadArray ? heap.mHead : 0;
      inl.mTail = heapHadArray ? heap.mTail : 0;
      if (inlCount > 0) {
        heap.mItems = heap.mInline;
        heap.mCapacity = kNumInlineItems;
        heap.mHead = 0;
        heap.mTail = inlCount - 1;
      } else {
        heap.mItems = nullptr;
        heap.mCapacity = heap.mHead = heap.mTail = 0;
      }
      std::swap(inl.mCount, heap.mCount);
    } else {
      Queue& longer = (mCount > other.mCount) ? *this : other;
      Queue& shorter = (mCount > other.mCount) ? other : *this;
      const uint32 common = shorter.mCount;
      if (longer.mCount > common) {
        // Both are inline, so the shorter one has room for all of the longer one's items.
        (void)shorter.AddTailMulti(longer, common);
        (void)longer.RemoveTailMulti(longer.mCount - common);
      }
      for (uint32 i = 0; i < common; i++)
        ExchangeItems(mItems[SlotOf(i)], other.mItems[other.SlotOf(i)]);
    }
  }

  /** A heap array for many items made a part at a time: Begin, Continue until it answers true,
   *  then an empty queue's TakeRoom. What is made and not taken is freed with the maker (at once).
   *
   *    Queue<String>::RoomInSteps room;
   *    ZRETURN_ON_ERROR(room.Begin(numItems));
   *    while (!room.Continue(4096)) { ... }   // others' turn between the parts
   *    strings.TakeRoom(room);
   */
  class RoomInSteps {
   public:
    RoomInSteps() = default;
    ~RoomInSteps() { Discard(); }
    RoomInSteps(const RoomInSteps&) = delete;
    RoomInSteps& operator=(const RoomInSteps&) = delete;

    /** Allocates the storage of numSlots slots (building none yet; what was begun before is freed):
     *  kOutOfMemory when it cannot be had. */
    status_t Begin(uint32 numSlots) {
      Discard();
      if (numSlots == 0) return kOK;
      mSlots = AllocateSlots(numSlots);
      if (mSlots == nullptr) {
        WarnOutOfMemory("util/Queue", __LINE__);
        return kOutOfMemory;
      }
      mNumSlots = numSlots;
      return kOK;
    }
    /** Builds up to maxSlots more slots: true once every slot is built. */
    bool Continue(uint32 maxSlots) {
      const uint32 to = (mNumSlots - mMade > maxSlots) ? mMade + maxSlots : mNumSlots;
      BuildSlots(mSlots, mMade, to);
      mMade = to;
      return mMade == mNumSlots;
    }
    uint32 GetNumSlots() const { return mNumSlots; }
    bool IsMade() const { return mMade == mNumSlots; }
    /** Frees what is made (nothing when there is nothing). */
    void Discard() {
      if (mSlots) DestroySlots(mSlots, mMade);
      mSlots = nullptr;
      mNumSlots = mMade = 0;
    }

   private:
    friend class Queue;
    ItemType* mSlots = nullptr;
    uint32 mNumSlots = 0;
    uint32 mMade = 0;  // slots built, from the first
  };

  /** An empty queue takes the room made whole (room.IsMade()) as its array, freeing its own: room
   *  for that many items, without building anything more. The room is empty afterwards. */
  void TakeRoom(RoomInSteps& room) {
    ZORBEL_ASSERT(IsEmpty() && room.IsMade(), kQueueTakeRoomText);
    if (room.mNumSlots <= kNumInlineItems) {  // too small for a heap array of its own
      room.Discard();
      return;
    }
    if (IsOnHeap()) DeleteSlots(mItems, mCapacity);
    if (mItems == mInline) ResetSlots(0, kNumInlineItems);
    mItems = room.mSlots;
    mCapacity = room.mNumSlots;
    mCount = mHead = mTail = 0;
    room.mSlots = nullptr;
    room.mNumSlots = room.mMade = 0;
  }

  /** Sorts the items with logical indices from .. to - 1 (to is cut to the count) in place and
   *  stably. compare(a, b, cookie) answers negative, 0 or positive like a three-way comparison. */
  template <class Compare, typename = std::enable_if_t<!std::is_arithmetic<Compare>::value>>
  void Sort(const Compare& compare, uint32 from = 0, uint32 to = kAll, void* cookie = nullptr) {
    if (to > mCount) to = mCount;
    if (to > from) SortRange(compare, from, to, cookie);
  }
  /** Sorts by the type's own ordering. */
  void Sort(uint32 from = 0, uint32 to = kAll) { Sort(CompareFunctor<ItemType>(), from, to, nullptr); }

 private:
  static constexpr bool kResetsSlots = std::is_class<ItemType>::value || std::is_union<ItemType>::value;
  static constexpr uint32 kInsertionSortLimit = 12;  // ranges this long or longer are split

  bool IsOnHeap() const { return mItems != nullptr && mItems != mInline; }

  // Heap arrays: raw storage of alignment and size for n items, each slot built in it (default
  // initialised, as new ItemType[n] would), destroyed before the storage goes.
  static ItemType* AllocateSlots(uint32 n) {
    const size_t bytes = sizeof(ItemType) * size_t(n);
    if constexpr (alignof(ItemType) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      return static_cast<ItemType*>(::operator new(bytes, std::align_val_t(alignof(ItemType)), std::nothrow));
    } else {
      return static_cast<ItemType*>(::operator new(bytes, std::nothrow));
    }
  }
  static void BuildSlots(ItemType* slots, uint32 from, uint32 to) {
    if constexpr (!std::is_trivially_default_constructible<ItemType>::value) {
      for (uint32 i = from; i < to; i++) new (&slots[i]) ItemType;
    }
  }
  static void DestroySlots(ItemType* slots, uint32 n) {
    if constexpr (!std::is_trivially_destructible<ItemType>::value) {
      for (uint32 i = 0; i < n; i++) slots[i].~ItemType();
    }
    if constexpr (alignof(ItemType) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      ::operator delete(slots, std::align_val_t(alignof(ItemType)));
    } else {
      ::operator delete(slots);
    }
  }
  static ItemType* NewSlots(uint32 n) {
    ItemType* slots = AllocateSlots(n);
    if (slots) BuildSlots(slots, 0, n);
    return slots;
  }
  static void DeleteSlots(ItemType* slots, uint32 n) {
    if (slots) DestroySlots(slots, n);
  }

  bool IsInCurrentArray(const ItemType* p) const {
    std::less<const ItemType*> before;
    return mItems && !before(p, mItems) && before(p, mItems + mCapacity);
  }

  uint32 SlotOf(uint32 index) const {
    const uint32 s = mHead + index;
    return (s >= mCapacity) ? (s - mCapacity) : s;
  }
  uint32 NextSlot(uint32 s) const { return (s + 1 == mCapacity) ? 0 : (s + 1); }
  uint32 PrevSlot(uint32 s) const { return (s == 0) ? (mCapacity - 1) : (s - 1); }

  static void ResetSlot(ItemType& slot) {
    if constexpr (kResetsSlots) slot = GetDefaultObject<ItemType>();
  }
  void ResetSlots(uint32 fromSlot, uint32 toSlot) {
    if constexpr (kResetsSlots) {
      const ItemType& def = GetDefaultObject<ItemType>();
      for (uint32 s = fromSlot; s < toSlot; s++) mItems[s] = def;
    }
  }

  static void ExchangeItems(ItemType& a, ItemType& b) {
    ItemType temp;
    temp = std::move(a);
    a = std::move(b);
    b = std::move(temp);
  }

  template <class Arg>
  ItemType* AddOne(Arg&& item, bool atTail) {
    Slots oldArray;
    if (mCount == mCapacity) {  // a full array grows; with room, nothing moves and this is all in line
      if (mCount > 0 && IsInCurrentArray(&item)) {
        // Growing would move the item away from under us: add a copy instead.
        ItemType temp;
        temp = std::forward<Arg>(item);
        return AddOne(std::move(temp), atTail);
      }
      if (EnsureSize(mCount + 1, false, mCount + 1, &oldArray).IsError()) return nullptr;
    }
    if (mCount == 0) {
      mHead = mTail = 0;
    } else if (atTail) {
      mTail = NextSlot(mTail);
    } else {
      mHead = PrevSlot(mHead);
    }
    mCount++;
    ItemType* slot = &mItems[atTail ? mTail : mHead];
    *slot = std::forward<Arg>(item);
    DeleteSlots(oldArray.items, oldArray.count);  // freed only now: item may have lain in it
    return slot;
  }

  ItemType& At(uint32 index) { return mItems[SlotOf(index)]; }

  template <class Compare>
  void SortRange(const Compare& compare, uint32 from, uint32 to, void* cookie) {
    if (to - from >= kInsertionSortLimit) {
      const uint32 mid = from + (to - from) / 2;
      SortRange(compare, from, mid, cookie);
      SortRange(compare, mid, to, cookie);
      Merge(compare, from, mid, to, mid - from, to - mid, cookie);
    } else {
      for (uint32 p = from + 1; p < to; p++)
        for (uint32 j = p; j > from && compare(At(j - 1), At(j), cookie) > 0; j--)
          ExchangeItems(At(j - 1), At(j));
    }
  }

  // Merges the sorted adjacent runs [from, pivot) and [pivot, to) in place, stably.
  template <class Compare>
  void Merge(const Compare& compare, uint32 from, uint32 pivot, uint32 to, uint32 len1, uint32 len2,
             void* cookie) {
    if (len1 == 0 || len2 == 0) return;
    if (len1 + len2 == 2) {
      if (compare(At(pivot), At(from), cookie) < 0) ExchangeItems(At(pivot), At(from));
      return;
    }
    uint32 firstCut, secondCut, len11, len22;
    if (len1 > len2) {
      len11 = len1 / 2;
      firstCut = from + len11;
      secondCut = LowerBound(compare, pivot, to, At(firstCut), cookie);
      len22 = secondCut - pivot;
    } else {
      len22 = len2 / 2;
      secondCut = pivot + len22;
      firstCut = UpperBound(compare, from, pivot, At(secondCut), cookie);
      len11 = firstCut - from;
    }
    Rotate(firstCut, pivot, secondCut);
    const uint32 newMid = firstCut + len22;
    Merge(compare, from, firstCut, newMid, len11, len22, cookie);
    Merge(compare, newMid, secondCut, to, len1 - len11, len2 - len22, cookie);
  }

  // First position in [from, to) whose item is not less than value.
  template <class Compare>
  uint32 LowerBound(const Compare& compare, uint32 from, uint32 to, const ItemType& value,
                    void* cookie) {
    uint32 len = to - from;
    while (len > 0) {
      const uint32 half = len / 2;
      const uint32 mid = from + half;
      if (compare(At(mid), value, cookie) < 0) {
        from = mid + 1;
        len -= half + 1;
      } else {
        len = half;
      }
    }
    return from;
  }

  // First position in [from, to) whose item is greater than value.
  template <class Compare>
  uint32 UpperBound(const Compare& compare, uint32 from, uint32 to, const ItemType& value,
                    void* cookie) {
    uint32 len = to - from;
    while (len > 0) {
      const uint32 half = len / 2;
      const uint32 mid = from + half;
      if (compare(value, At(mid), cookie) < 0) {
        len = half;
      } else {
        from = mid + 1;
        len -= half + 1;
      }
    }
    return from;
  }

  static uint32 Gcd(uint32 a, uint32 b) {
    while (b) {
      const uint32 t = a % b;
      a = b;
      b = t;
    }
    return a;
  }

  // Rotates [first, last) so that [middle, last) comes before [first, middle), by cycles.
  void Rotate(uint32 first, uint32 middle, uint32 last) {
    const uint32 d = middle - first;
    const uint32 length = last - first;
    if (d == 0 || d == length) return;
    const uint32 cycles = Gcd(length, d);
    for (uint32 c = cycles; c > 0; c--) {
      const uint32 start = first + c - 1;
      ItemType lifted;
      lifted = std::move(At(start));
      uint32 pos = start;
      while (true) {
        uint32 next = pos + d;
        if (next >= last) next -= length;
        if (next == start) break;
        At(pos) = std::move(At(next));
        pos = next;
      }
      At(pos) = std::move(lifted);
    }
  }

  ItemType* mItems;    // none, mInline, or a heap array
  uint32 mCapacity;    // slots of mItems; 0 when there is none
  uint32 mCount;       // items held
  uint32 mHead;        // slot of the first item
  uint32 mTail;        // slot of the last item
  ItemType mInline[kNumInlineItems];  // the array used first
};

}  // namespace zorbel

#endif
