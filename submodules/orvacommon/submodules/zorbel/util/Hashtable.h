// zorbel::Hashtable: the library's associative container, iterating in insertion order.
//
// All entries live in one array, allocated once per capacity; there is no separate bucket array.
// Each array position is an entry and, through a permutation held in two of its link fields, the
// anchor of one bucket. The six links of an entry are array positions whose width (8, 16 or 32
// bits) follows the capacity, so small tables have small entries. Removed entries go to a free
// list and are reused first; the table doubles when a new key meets a full array.
//
// An entry never moves while the array stays: a pointer to a value is good until that entry is
// removed or the table is resized, cleared with release or swapped.
//
// A reader that fills an empty small table with keys it need not look up meanwhile (a Message
// being read) may append them without the index (UnindexedAppender): the buckets are then
// built once, by the first look-up, put or removal, rather than entry by entry; a table that is
// only walked and given up never builds them. The first look-up through a const table builds them
// under a process-wide lock, so tables shared between threads for reading stay safe.
//
// Walk a table with a HashtableIterator (util/HashtableIterator.h, included below):
//
//   for (HashtableIterator<String, int32> it(table); it.HasCurrentKey(); it.IterateToNextEntry()) {
//     if (it.GetValue() < 0) table.Remove(it.GetKey());   // safe: the iterator moves on
//   }
//
// The table has no lock: its owner serialises access. Only iterators made on one thread at a
// time (the first registered iterator's) are protected against changes; see HashtableIterator.
#ifndef ZORBEL_UTIL_HASHTABLE_H
#define ZORBEL_UTIL_HASHTABLE_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#include "support/ZorbelSupport.h"
#include "system/LightMutex.h"
#include "system/ThreadSpareCache.h"
#include "util/DefaultObject.h"
#include "util/HashFunctor.h"
#include "util/HashtableSupport.h"

/** Capacity of a new table, and of one cleared with release. */
#ifndef ZORBEL_HASHTABLE_DEFAULT_CAPACITY
#define ZORBEL_HASHTABLE_DEFAULT_CAPACITY 7
#endif

namespace zorbel {

/** The assertion text of AdoptArray on a table with entries, or of an array not wholly made. */
inline constexpr char kHashtableAdoptArrayText[] = "Hashtable::AdoptArray needs an empty table and an array made whole";

/** Flags of a HashtableIterator. */
enum : uint32 {
  /** Walk from the last entry towards the first. */
  ITERATOR_FLAG_BACKWARDS = 1,
  /** Stay out of the table's list of iterators: for walks that never change the table. Also set
   *  by the table when it refuses registration to an iterator of a second thread. */
  ITERATOR_FLAG_UNREGISTERED = 2,
};

template <class K, class V, class H = HashFunctor<K>>
class Hashtable;
template <class K, class V, class H = HashFunctor<K>>
class HashtableIterator;

namespace hashtable_detail {

template <class T, class = void>
struct HasSwapContents : std::false_type {};
template <class T>
struct HasSwapContents<T, std::void_t<decltype(std::declval<T&>().SwapContents(std::declval<T&>()))>>
    : std::true_type {};

/** Exchanges two objects' contents without copying what they hold. */
template <class T>
void ExchangeContents(T& a, T& b) {
  if constexpr (HasSwapContents<T>::value) {
    a.SwapContents(b);
  } else {
    using std::swap;
    swap(a, b);
  }
}
/** A nested table goes over with its iterators, so that they follow the entries they stand on. */
template <class K, class V, class H>
void ExchangeContents(Hashtable<K, V, H>& a, Hashtable<K, V, H>& b) {
  a.SwapContents(b, true);
}

/** Stores a key or value into an entry: a copy from a const source, an exchange from an rvalue
 *  (the caller's object receives the entry's former, default contents). */
template <class T>
void StoreInto(T& dst, const T& src) {
  dst = src;
}
template <class T>
void StoreInto(T& dst, T&& src) {
  ExchangeContents(dst, src);
}
/** StoreInto for the key or value of a free entry. A free entry's plain data was never set: the
 *  caller is owed the default, and exchanging would hand it bytes that need not even be a valid
 *  value of the type (a bool). */
template <class T>
void StoreIntoFreeEntry(T& dst, const T& src) {
  dst = src;
}
template <class T>
void StoreIntoFreeEntry(T& dst, T&& src) {
  if constexpr (std::is_trivially_copyable<T>::value) {
    dst = src;
    src = T();
  } else {
    ExchangeContents(dst, src);
  }
}

/** Whether Clear may reset all entries and then free all positions at once (true), rather than
 *  remove the entries one by one. Only when resetting a key or value cannot call back into the
 *  table being cleared: plain data, and the types that say so by specialising this. */
template <class K, class V>
struct ClearsInBulk
    : std::bool_constant<std::is_trivially_copyable<K>::value && std::is_trivially_copyable<V>::value> {};

/** Whether the tables of these types keep a few given-up small arrays per thread for reuse (see
 *  Hashtable::ArrayCache): for the tables that are filled and emptied many times a second. */
template <class K, class V>
struct CachesArrays : std::false_type {};

/** What a vacated entry's key or value is set to, so that what it held is released at once.
 *  Plain data is left alone: it holds nothing. */
template <class T>
void ResetToDefault(T& item) {
  ResetToDefaultObject<true>(item);
}

}  // namespace hashtable_detail

template <class K, class V, class H>
class Hashtable {
 public:
  using KeyType = K;
  using ValueType = V;
  using IteratorType = HashtableIterator<K, V, H>;

  /** Link widths; the value is the table's index width field. */
  enum IndexWidth : uint32 { kIndexWidth8 = 0, kIndexWidth16 = 1, kIndexWidth32 = 2 };

  static constexpr uint32 kDefaultCapacity = ZORBEL_HASHTABLE_DEFAULT_CAPACITY;
  /** "No position" in the widened form of every link. */
  static constexpr uint32 kNoPosition = 0xFFFFFFFF;
  /** The stored hash of a free entry; a key whose rule gives this is stored with hash 0. */
  static constexpr uint32 kFreeEntryHash = 0xFFFFFFFF;

  Hashtable() = default;
  /** Takes the source's capacity and copies its entries in its order; a copy that cannot get its
   *  memory stays empty or partial (logged, not reported). */
  Hashtable(const Hashtable& other)
      : mCapacity(other.mCapacity), mIndexWidth(IndexWidthForCapacity(other.mCapacity)) {
    *this = other;
  }
  Hashtable& operator=(const Hashtable& other) {
    if (this == &other) return *this;
    Clear(other.IsEmpty() && mCapacity > kDefaultCapacity);
    if (other.HasItems() && EnsureSize(mCount + other.mCount).IsOK() &&
        EnsureTableAllocated().IsOK()) {
      CopyEntriesFrom(other);
    }
    return *this;
  }
  ~Hashtable() { Clear(true); }

  // ======== Size

  uint32 GetCount() const { return mCount; }
  bool IsEmpty() const { return mCount == 0; }
  bool HasItems() const { return mCount > 0; }
  /** Number of array positions (entries and buckets), also before the array exists. */
  uint32 GetCapacity() const { return mCapacity; }
  IndexWidth GetIndexWidth() const { return IndexWidth(mIndexWidth); }
  bool IsArrayAllocated() const { return mArray != nullptr; }

  // ======== Putting

  /** Puts the key with the value, or replaces the value of a present key in place (the entry
   *  keeps its position in the iteration order). kOutOfMemory when the array cannot be made or
   *  grown; the table is then unchanged. */
  status_t Put(const K& key, const V& value) { return StatusOf(PutAux(ComputeKeyHash(key), key, value)); }
  /** As above; the old value is copied to previousValue and wasPresent set when the key was there. */
  status_t Put(const K& key, const V& value, V& previousValue, bool* wasPresent = nullptr) {
    return StatusOf(PutAux(ComputeKeyHash(key), key, value, &previousValue, wasPresent));
  }
  /** Takes key and value over by exchange: they receive the entry's former contents (defaults for
   *  a new key; the old value for a present key, whose stored key is kept). */
  status_t Put(K&& key, V&& value) {
    const uint32 hash = ComputeKeyHash(key);
    return StatusOf(PutAux(hash, std::move(key), std::move(value)));
  }
  /** The entry form: the stored value, or null on failure. */
  V* PutAndGet(const K& key, const V& value, V* previousValue = nullptr, bool* wasPresent = nullptr) {
    Entry* e = PutAux(ComputeKeyHash(key), key, value, previousValue, wasPresent);
    return e ? &e->mValue : nullptr;
  }
  /** The value of the key, putting the key with a default value first when absent; null on failure. */
  V* GetOrPut(const K& key) {
    const uint32 hash = ComputeKeyHash(key);
    if (Entry* e = GetEntry(hash, key)) return &e->mValue;
    Entry* e = PutAux(hash, key, GetDefaultObject<V>());
    return e ? &e->mValue : nullptr;
  }
  V* GetOrPut(const K& key, const V& value) {
    const uint32 hash = ComputeKeyHash(key);
    if (Entry* e = GetEntry(hash, key)) return &e->mValue;
    Entry* e = PutAux(hash, key, value);
    return e ? &e->mValue : nullptr;
  }
  /** As GetOrPut, with one hash and one look-up and no copy of the key: an absent key is taken
   *  over by exchange (the caller's object then holds a default key) and gets a default value;
   *  a present key stays with the caller. wasNew tells which. Null on failure, key untouched. */
  V* GetOrPutTakingKey(K&& key, bool& wasNew) {
    wasNew = false;
    const uint32 hash = ComputeKeyHash(key);
    if (EnsureTableAllocated().IsError()) return nullptr;
    if (Entry* e = GetEntry(hash, key)) return &e->mValue;
    if (mCount == mCapacity) {
      if (LiesInArray(&key)) {
        K keyCopy(key);
        return GetOrPutTakingKey(std::move(keyCopy), wasNew);
      }
      if (EnsureSize(mCapacity * 2).IsError()) return nullptr;
    }
    // A free entry holds a default value already, except plain data, which removal leaves alone.
    const uint32 pos = LinkNewEntry(hash);
    Entry* e = EntryAt(pos);
    hashtable_detail::StoreIntoFreeEntry(e->mKey, std::move(key));
    if constexpr (std::is_trivially_copyable<V>::value) e->mValue = V();
    AppendIterationEntry(pos);
    ++mCount;
    wasNew = true;
    return &e->mValue;
  }

  /** For a reader that holds a key in another form than K (its characters in a buffer), so that
   *  no K is made only to be looked up: the value of the entry of that stored hash whose key
   *  matches(key) accepts, else a new entry at the end of the order whose key setKey(K&) writes
   *  in place (the entry's key is a default K until then) and whose value is a default V. hash
   *  must be ComputeKeyHash of the key that setKey writes (StoredHashOf its rule's hash). wasNew tells which. Null on failure,
   *  with status kOutOfMemory when the table cannot grow, or setKey's status when that fails (the
   *  new entry is removed again). */
  template <class M, class S>
  V* FindOrAppend(uint32 hash, M&& matches, S&& setKey, bool& wasNew, status_t& status) {
    wasNew = false;
    status = kOK;
    EnsureIndexed();
    Entry* e;
    if (mCount < mCapacity && mArray != nullptr) {
      // The usual case, room for one more: one width switch and one bucket for look-up and link.
      switch (mIndexWidth) {
        case kIndexWidth8: e = FindOrLinkIn(static_cast<Entry8*>(mArray), hash, matches, wasNew); break;
        case kIndexWidth16: e = FindOrLinkIn(static_cast<Entry16*>(mArray), hash, matches, wasNew); break;
        default: e = FindOrLinkIn(static_cast<Entry32*>(mArray), hash, matches, wasNew); break;
      }
      if (!wasNew) return &e->mValue;
      wasNew = false;
    } else {
      if ((e = GetEntryIf(hash, matches)) != nullptr) return &e->mValue;
      if ((mCount == mCapacity && EnsureSize(mCapacity * 2).IsError()) || EnsureTableAllocated().IsError()) {
        status = kOutOfMemory;
        return nullptr;
      }
      e = LinkAndAppendNewEntry(hash);
    }
    if constexpr (std::is_trivially_copyable<V>::value) e->mValue = V();
    ++mCount;
    status = setKey(e->mKey);
    if (status.IsError()) {
      (void)RemoveEntry(e, nullptr);
      return nullptr;
    }
    wasNew = true;
    return &e->mValue;
  }

  /** A capacity of at least n for a table that a reader fills with n keys and gives up again soon
   *  (a Message read from the network): n itself up to the capacities each thread keeps arrays of,
   *  then the next of 32, 64, 128, 254 (the largest with 8-bit links), 256, 512 and 1024, so that
   *  the array cache meets few capacities and finds the arrays given up before; n itself beyond. */
  static uint32 ReadingCapacityFor(uint32 n) {
    if (n <= ArrayCache::kLastThreadCapacity || n > ArrayCache::kMaxCapacity) return n;
    if (n <= 32) return 32;
    if (n <= 64) return 64;
    if (n <= 128) return 128;
    if (n <= 254) return 254;
    uint32 capacity = 256;
    while (capacity < n) capacity *= 2;
    return capacity;
  }

  /** Tables up to this capacity (the largest with 16-bit links) may be filled without the index. */
  static constexpr uint32 kMaxUnindexedCapacity = 65534;

  /** How many keys may be appended without the index now (UnindexedAppender): the free positions of
   *  a table of up to kMaxUnindexedCapacity positions that is empty or filled only that way so far
   *  and has no registered iterator; 0 otherwise. Makes the array when there is none (0 when that
   *  fails). */
  uint32 GetUnindexedRoom() {
    if (mCount >= mCapacity || mCapacity > kMaxUnindexedCapacity || mIteratorCount.load() != 0) return 0;
    if (mCount > 0 && mUnindexed.load(std::memory_order_relaxed) == 0) return 0;
    if (mArray == nullptr && EnsureTableAllocated().IsError()) return 0;
    return mCapacity - mCount;
  }
  /** Whether an UnindexedAppender may be used now (GetUnindexedRoom above 0). */
  bool ReadyToAppendUnindexed() { return GetUnindexedRoom() > 0; }

  /** Appends keys without the index for a reader that fills the table key by key (below), at the
   *  table's link type L: uint8 below 255 positions, uint16 below 65535 (GetIndexWidth tells). */
  template <class L>
  class UnindexedAppender;

  /** UnindexedAppender's FindOrAppend, once, for a table that ReadyToAppendUnindexed accepted. */
  template <class M, class S>
  V* FindOrAppendUnindexed(bool mayBePresent, M&& matches, S&& setKey, bool& wasNew, status_t& status) {
    if (mIndexWidth == kIndexWidth8)
      return UnindexedAppender<uint8>(*this).FindOrAppend(mayBePresent, matches, setKey, wasNew, status);
    return UnindexedAppender<uint16>(*this).FindOrAppend(mayBePresent, matches, setKey, wasNew, status);
  }

  /** Whether keys were appended without the index and nothing has built it since. */
  bool IsIndexPending() const { return mUnindexed.load(std::memory_order_acquire) != 0; }

  // ======== Looking up

  const V* FindValue(const K& key) const {
    const Entry* e = GetEntry(ComputeKeyHash(key), key);
    return e ? &e->mValue : nullptr;
  }
  V* FindValue(const K& key) {
    Entry* e = GetEntry(ComputeKeyHash(key), key);
    return e ? &e->mValue : nullptr;
  }
  bool ContainsKey(const K& key) const { return GetEntry(ComputeKeyHash(key), key) != nullptr; }
  /** The stored key equal to the given one, or null. */
  const K* FindKey(const K& key) const {
    const Entry* e = GetEntry(ComputeKeyHash(key), key);
    return e ? &e->mKey : nullptr;
  }
  /** Position in the iteration order of the first entry whose value equals the given one (by the
   *  value type's operator==); -1 when there is none. Walks the table. */
  int32 IndexOfValue(const V& value) const {
    int32 index = 0;
    for (uint32 p = mIterHead; p != kNoPosition; p = GetLink(p, kIterNext), ++index) {
      if (EntryAt(p)->mValue == value) return index;
    }
    return -1;
  }

  // The first and last entries in iteration order; null when the table is empty.
  const K* GetFirstKey() const { return mIterHead == kNoPosition ? nullptr : &EntryAt(mIterHead)->mKey; }
  V* GetFirstValue() const { return mIterHead == kNoPosition ? nullptr : &EntryAt(mIterHead)->mValue; }
  const K* GetLastKey() const { return mIterTail == kNoPosition ? nullptr : &EntryAt(mIterTail)->mKey; }
  V* GetLastValue() const { return mIterTail == kNoPosition ? nullptr : &EntryAt(mIterTail)->mValue; }

  // ======== Removing

  /** kDataNotFound when the key is absent (nothing changes); else removes its entry, the value
   *  copied to previousValue first when given. Registered iterators on it move on. */
  status_t Remove(const K& key, V* previousValue = nullptr) {
    Entry* e = GetEntry(ComputeKeyHash(key), key);
    if (e == nullptr) return kDataNotFound;
    return RemoveEntry(e, previousValue);
  }

  /** Removes every entry and detaches every registered iterator. Without releaseCachedData the
   *  array and the capacity stay for reuse; with it the array is freed and the capacity is 7. */
  void Clear(bool releaseCachedData = false) {
    DetachIterators();
    if constexpr (hashtable_detail::ClearsInBulk<K, V>::value) {
      // An array that is given up is set to its first state only if it is kept for reuse.
      if (mIterHead != kNoPosition) ClearEntriesInBulk(!releaseCachedData);
    } else {
      while (mIterHead != kNoPosition) RemoveEntry(EntryAt(mIterHead), nullptr);
    }
    mUnindexed.store(0, std::memory_order_relaxed);  // every position is free again, as in a new array
    if (releaseCachedData) {
      if (mArray) FreeArray(mArray, mIndexWidth, mCapacity, mFirstState);
      mArray = nullptr;
      mFreeHead = kNoPosition;
      mCapacity = kDefaultCapacity;
      mIndexWidth = IndexWidthForCapacity(kDefaultCapacity);
    }
  }

  // ======== Capacity, copying and moving between tables

  /** Makes room for `capacity` entries: the capacity becomes `capacity` when setExactly, else the
   *  larger of it and the current one; never below the count. Entries keep their order (at new
   *  addresses) and registered iterators follow them. kOutOfMemory leaves the table exactly as
   *  it was. */
  status_t EnsureSize(uint32 capacity, bool setExactly = false) {
    uint32 target = setExactly ? capacity : (capacity > mCapacity ? capacity : mCapacity);
    if (target < mCount) target = mCount;
    if (target == mCapacity) return kOK;
    if (target == 0) {
      Clear(true);
      return kOK;
    }
    if (mCount == 0) {
      // Nothing to move (a Message about to be read announces its size this way): the array, made
      // for the old capacity, goes, and the next put makes one of the new capacity.
      if (mArray) FreeArray(mArray, mIndexWidth, mCapacity, mFirstState);
      mArray = nullptr;
      mCapacity = target;
      mIndexWidth = IndexWidthForCapacity(target);
      mIterHead = mIterTail = mFreeHead = kNoPosition;
      for (IteratorType* it = mFirstIterator; it; it = it->mNextIterator) {
        it->mCurrentEntry = it->mResizeEntry = nullptr;
        it->UpdateKeyAndValuePointers();
      }
      return kOK;
    }
    EnsureIndexed();  // the moved entries take their stored hashes along
    Hashtable resized;
    resized.mCapacity = target;
    resized.mIndexWidth = IndexWidthForCapacity(target);
    for (IteratorType* it = mFirstIterator; it; it = it->mNextIterator) it->mResizeEntry = nullptr;
    if (mCount > 0) {
      ZRETURN_ON_ERROR(resized.EnsureTableAllocated());
      // Nothing can fail from here on, so the keys and values are handed over instead of copied.
      for (uint32 p = mIterHead; p != kNoPosition; p = GetLink(p, kIterNext)) {
        Entry* old = EntryAt(p);
        const uint32 np = resized.InsertNewEntry(old->mHash, std::move(old->mKey), std::move(old->mValue));
        resized.AppendIterationEntry(np);
        ++resized.mCount;
        Entry* moved = resized.EntryAt(np);
        for (IteratorType* it = mFirstIterator; it; it = it->mNextIterator) {
          if (it->mCurrentEntry == old) it->mResizeEntry = moved;
        }
      }
    }
    SwapContents(resized, false);
    for (IteratorType* it = mFirstIterator; it; it = it->mNextIterator) {
      it->mCurrentEntry = it->mResizeEntry;
      it->mResizeEntry = nullptr;
      it->UpdateKeyAndValuePointers();
    }
    resized.DiscardArray();
    return kOK;
  }

  /** An array for a table of very many entries made a part at a time: building and linking its
   *  positions touches every page of it for the first time, which for a few hundred thousand
   *  entries holds the thread for a long time. Begin, Continue until it answers true, then an
   *  empty table's AdoptArray. What is not adopted is freed with the maker.
   *
   *    MessageFieldTable::ArrayInSteps array;
   *    ZRETURN_ON_ERROR(array.Begin(capacity));
   *    while (!array.Continue(4096)) { ... }   // others' turn between the parts
   *    fields.AdoptArray(array);
   */
  class ArrayInSteps {
   public:
    ArrayInSteps() = default;
    ~ArrayInSteps() { Discard(); }
    ArrayInSteps(const ArrayInSteps&) = delete;
    ArrayInSteps& operator=(const ArrayInSteps&) = delete;

    /** Allocates the storage of an array of capacity positions (at least 1), making none yet (a
     *  kept array of that capacity is taken made); what was begun before is freed. kOutOfMemory
     *  when it cannot be had. */
    status_t Begin(uint32 capacity) {
      Discard();
      if (capacity == 0) capacity = 1;
      const uint32 width = IndexWidthForCapacity(capacity);
      bool made = false;
      void* array = AllocateArray(capacity, width, /*build=*/false, made);
      if (array == nullptr) {
        ZWARN_OUT_OF_MEMORY;
        return kOutOfMemory;
      }
      mArray = array;
      mCapacity = capacity;
      mWidth = width;
      mMade = made ? capacity : 0;
      return kOK;
    }
    /** Makes up to maxPositions more positions: true once all are made. */
    bool Continue(uint32 maxPositions) {
      const uint32 to = (mCapacity - mMade > maxPositions) ? mMade + maxPositions : mCapacity;
      switch (mWidth) {
        case kIndexWidth8: MakePositions(static_cast<Entry8*>(mArray), to); break;
        case kIndexWidth16: MakePositions(static_cast<Entry16*>(mArray), to); break;
        default: MakePositions(static_cast<Entry32*>(mArray), to); break;
      }
      return IsMade();
    }
    bool IsMade() const { return mMade == mCapacity; }
    uint32 GetCapacity() const { return mCapacity; }
    /** The bytes one position of the array takes. */
    uint32 GetPositionBytes() const {
      switch (mWidth) {
        case kIndexWidth8: return uint32(sizeof(Entry8));
        case kIndexWidth16: return uint32(sizeof(Entry16));
        default: return uint32(sizeof(Entry32));
      }
    }
    /** Frees what was begun. */
    void Discard() {
      if (mArray == nullptr) return;
      if (IsMade()) {
        FreeArray(mArray, mWidth, mCapacity, true);
      } else {
        switch (mWidth) {
          case kIndexWidth8: DestroyEntries(static_cast<Entry8*>(mArray), mMade); break;
          case kIndexWidth16: DestroyEntries(static_cast<Entry16*>(mArray), mMade); break;
          default: DestroyEntries(static_cast<Entry32*>(mArray), mMade); break;
        }
      }
      mArray = nullptr;
      mCapacity = mWidth = mMade = 0;
    }

   private:
    friend class Hashtable;
    template <class E>
    void MakePositions(E* array, uint32 to) {
      BuildEntries(array, mMade, to);
      InitialisePositions(array, mMade, to, mCapacity);
      mMade = to;
    }
    void* mArray = nullptr;
    uint32 mCapacity = 0;
    uint32 mWidth = 0;
    uint32 mMade = 0;  // positions made, from the first
  };

  /** An empty table takes the array made whole as its own (its capacity with it), freeing the one
   *  it had; registered iterators are left with no entry, as EnsureSize leaves them. The maker is
   *  empty afterwards. */
  void AdoptArray(ArrayInSteps& made) {
    ZORBEL_ASSERT(mCount == 0 && made.mArray != nullptr && made.IsMade(), kHashtableAdoptArrayText);
    if (mArray) FreeArray(mArray, mIndexWidth, mCapacity, mFirstState);
    mArray = made.mArray;
    mCapacity = made.mCapacity;
    mIndexWidth = made.mWidth;
    mIterHead = mIterTail = kNoPosition;
    mFreeHead = 0;
    mFirstState = true;
    mUnindexed.store(0, std::memory_order_relaxed);
    for (IteratorType* it = mFirstIterator; it; it = it->mNextIterator) {
      it->mCurrentEntry = it->mResizeEntry = nullptr;
      it->UpdateKeyAndValuePointers();
    }
    made.mArray = nullptr;
    made.mCapacity = made.mWidth = made.mMade = 0;
  }

  /** Puts every entry of other into this table in other's order; a key present here gets other's
   *  value and keeps its place. kOutOfMemory when room cannot be made (nothing copied then). */
  status_t CopyFrom(const Hashtable& other) {
    if (this == &other || other.IsEmpty()) return kOK;
    ZRETURN_ON_ERROR(EnsureSize(mCount + other.mCount));
    ZRETURN_ON_ERROR(EnsureTableAllocated());
    CopyEntriesFrom(other);
    return kOK;
  }

  /** Moves the key's entry to the end of another table of the same type (replacing the value of
   *  an equal key there in place). kDataNotFound when absent here; kOutOfMemory when the other
   *  table cannot take it, and then the entry stays here. Moving within one table does nothing. */
  status_t MoveToTable(const K& key, Hashtable& destination) {
    Entry* e = GetEntry(ComputeKeyHash(key), key);
    if (e == nullptr) return kDataNotFound;
    if (&destination == this) return kOK;
    if (destination.PutAux(e->mHash, e->mKey, e->mValue) == nullptr) return kOutOfMemory;
    return RemoveEntry(e, nullptr);
  }

  /** Makes the key's entry the first in iteration order; kDataNotFound when absent. A registered
   *  iterator standing on it moves on as on a removal (keeping a copy until it advances). */
  status_t MoveToFront(const K& key) {
    Entry* e = GetEntry(ComputeKeyHash(key), key);
    if (e == nullptr) return kDataNotFound;
    MoveEntryToFront(e);
    return kOK;
  }

  /** Exchanges all entries with other. With swapIterators the registered iterators go along with
   *  the entries they stand on; without, each table keeps its iterator bookkeeping. */
  void SwapContents(Hashtable& other, bool swapIterators) {
    if (&other == this) return;
    std::swap(mCount, other.mCount);
    std::swap(mCapacity, other.mCapacity);
    std::swap(mIndexWidth, other.mIndexWidth);
    std::swap(mIterHead, other.mIterHead);
    std::swap(mIterTail, other.mIterTail);
    std::swap(mFreeHead, other.mFreeHead);
    std::swap(mArray, other.mArray);
    const uint8 unindexed = mUnindexed.load(std::memory_order_relaxed);
    mUnindexed.store(other.mUnindexed.load(std::memory_order_relaxed), std::memory_order_relaxed);
    other.mUnindexed.store(unindexed, std::memory_order_relaxed);
    std::swap(mFirstState, other.mFirstState);
    if (swapIterators) {
      std::swap(mFirstIterator, other.mFirstIterator);
      const uint32 count = mIteratorCount.load();
      mIteratorCount.store(other.mIteratorCount.load());
      other.mIteratorCount.store(count);
      const uint32 owner = mOwnerThread.load();
      mOwnerThread.store(other.mOwnerThread.load());
      other.mOwnerThread.store(owner);
      for (IteratorType* it = mFirstIterator; it; it = it->mNextIterator) it->mTable = this;
      for (IteratorType* it = other.mFirstIterator; it; it = it->mNextIterator) it->mTable = &other;
    }
  }

  /** Calls f(key, value) for every entry in iteration order until f returns false; true when it
   *  walked to the end. The cheapest walk (no iterator, links read at the table's width once per
   *  walk), for loops that neither put nor remove: f may change the values in place, but not the
   *  table. */
  template <class F>
  bool ForEachEntryUntil(F&& f) {
    return WalkEntries<V>(*this, f);
  }
  template <class F>
  bool ForEachEntryUntil(F&& f) const {
    return WalkEntries<const V>(*this, f);
  }

  /** Calls f(key, value) for every entry in the order of the table's array, not of insertion,
   *  until f returns false; true when it walked to the end. For passes whose result does not
   *  depend on the order (a sum of sizes): each entry is found without reading the one before it,
   *  so the reads overlap. On a table much larger than its count it walks the links instead. The
   *  same rules as ForEachEntryUntil: f may change values in place, not the table. */
  template <class F>
  bool ForEachEntryInAnyOrderUntil(F&& f) const {
    if (mCount == 0) return true;
    if (mCapacity > 2 * mCount + kDefaultCapacity) return WalkEntries<const V>(*this, f);
    // With the index pending the entries are positions 0 .. count-1, and their stored hashes are
    // not read: another thread's first look-up may be setting them now.
    const bool pending = IsIndexPending();
    const uint32 positions = pending ? mCount : mCapacity;
    switch (mIndexWidth) {
      case kIndexWidth8: return WalkStoredEntries(static_cast<const Entry8*>(mArray), positions, pending, f);
      case kIndexWidth16: return WalkStoredEntries(static_cast<const Entry16*>(mArray), positions, pending, f);
      default: return WalkStoredEntries(static_cast<const Entry32*>(mArray), positions, pending, f);
    }
  }

  /** An iterator over this table (see HashtableIterator for the flags). */
  IteratorType GetIterator(uint32 flags = 0) const { return IteratorType(*this, flags); }

  /** Number of iterators registered with this table right now (other threads' refused attempts
   *  may show for a moment). */
  uint32 GetNumRegisteredIterators() const { return mIteratorCount.load(); }

  /** The key's hash as the table stores it: the key type's rule, with 0xFFFFFFFF (the mark of a
   *  free entry) replaced by 0. */
  static uint32 ComputeKeyHash(const K& key) { return StoredHashOf(H::Hash(key)); }
  /** A hash given by the key type's rule, as the table stores it. */
  static uint32 StoredHashOf(uint32 hash) { return hash == kFreeEntryHash ? 0 : hash; }

 private:
  friend IteratorType;

  struct Entry {
    uint32 mHash = kFreeEntryHash;
    K mKey;
    V mValue;
  };
  // The six links follow key and value; their type is the table's index width.
  template <class L>
  struct LinkedEntry : Entry {
    L mLinks[6];
  };
  using Entry8 = LinkedEntry<uint8>;
  using Entry16 = LinkedEntry<uint16>;
  using Entry32 = LinkedEntry<uint32>;

 public:
  /** Appends keys without the index for a reader that fills the table key by key (a Message being
   *  read): it keeps the array and the count at hand. The table is consistent between its calls;
   *  nothing but the appender may change it while the appender is used. Made on a table that
   *  GetUnindexedRoom found room in, with the table's link type; the caller keeps to that room.
   *
   *  A reader that appends many keys and must tell a repeated one may keep a scratch index of the
   *  keys it appends (BeginScratchIndex): chains of the appended positions by a hash of the
   *  reader's own, kept in link fields that the buckets do not use before they are built. It
   *  costs no memory and builds nothing; the buckets are still built at the first look-up. */
  template <class L>
  class UnindexedAppender {
   public:
    explicit UnindexedAppender(Hashtable& table)
        : mTable(&table), mArray(static_cast<LinkedEntry<L>*>(table.mArray)), mCount(table.mCount) {}

    /** Among the keys appended without the index (the table's only keys while it waits for its
     *  index), the value of the first that matches; null when none does. Builds nothing. */
    template <class M>
    V* Find(M&& matches) const {
      for (uint32 p = 0; p < mCount; p++) {
        if (matches(static_cast<const K&>(mArray[p].mKey))) return &mArray[p].mValue;
      }
      return nullptr;
    }

    /** Appends a new key, set by setKey as for FindOrAppend, at the next position without hashing
     *  or linking it (the buckets are built when first needed): the caller knows the key is not
     *  present (Find). Null, with setKey's status, when setKey fails: nothing is left of the key. */
    template <class S>
    V* Append(S&& setKey, status_t& status) {
      LinkedEntry<L>& e = NextEntry();
      status = setKey(e.mKey);
      if (status.IsError()) {
        hashtable_detail::ResetToDefault(e.mKey);
        e.mHash = kFreeEntryHash;
        return nullptr;
      }
      return Link(e);
    }

    /** Append for a key that setKey (returning nothing) always sets. */
    template <class S>
    V* Append(S&& setKey) {
      LinkedEntry<L>& e = NextEntry();
      setKey(e.mKey);
      return Link(e);
    }

    /** Find (only when the caller's own record says the key may be present already:
     *  mayBePresent) and else Append. setKey, wasNew and status as for FindOrAppend. */
    template <class M, class S>
    V* FindOrAppend(bool mayBePresent, M&& matches, S&& setKey, bool& wasNew, status_t& status) {
      wasNew = false;
      status = kOK;
      if (mayBePresent) {
        if (V* found = Find(matches)) return found;
      }
      V* appended = Append(setKey, status);
      wasNew = (appended != nullptr);
      return appended;
    }

    // ---- The scratch index

    /** Starts a scratch index of numChains chains (1 .. the capacity) on a table that is empty:
     *  from now on the keys are appended with AppendIndexed and found with FindIndexed. The array
     *  is set to its first state first when it is not in it. EndScratchIndex must follow before
     *  the appender goes, also after the table was cleared meanwhile. */
    void BeginScratchIndex(uint32 numChains) {
      if (!mTable->mFirstState) {
        InitialiseArray(mArray, mTable->mCapacity);
        mTable->mFreeHead = 0;
        mTable->mFirstState = true;
      }
      mNumChains = numChains;
      // The chain heads: the bucket entry links of the first positions, which Clear and the index
      // build set again.
      for (uint32 c = 0; c < numChains; c++) mArray[c].mLinks[kBucketEntry] = L(kNoPosition);
    }
    /** Ends the scratch index: what it changed beyond the appended keys is as before. */
    void EndScratchIndex() {
      for (uint32 c = mTable->mCount; c < mNumChains; c++) mArray[c].mLinks[kBucketEntry] = L(c);
      mNumChains = 0;
    }
    /** The value of the appended key of that scratch hash that matches, or null. */
    template <class M>
    V* FindIndexed(uint32 scratchHash, M&& matches) const {
      const uint32 hash = StoredHashOf(scratchHash);
      const L none = L(kNoPosition);
      for (L p = mArray[ChainOf(hash)].mLinks[kBucketEntry]; p != none; p = mArray[p].mLinks[kBucketNext]) {
        LinkedEntry<L>& e = mArray[p];
        if (e.mHash == hash && matches(static_cast<const K&>(e.mKey))) return &e.mValue;
      }
      return nullptr;
    }
    /** Append for a key the scratch index then finds by scratchHash. */
    template <class S>
    V* AppendIndexed(uint32 scratchHash, S&& setKey, status_t& status) {
      V* value = Append(setKey, status);
      if (value != nullptr) AddToScratchIndex(scratchHash);
      return value;
    }
    template <class S>
    V* AppendIndexed(uint32 scratchHash, S&& setKey) {
      V* value = Append(setKey);
      AddToScratchIndex(scratchHash);
      return value;
    }

   private:
    LinkedEntry<L>& NextEntry() {
      LinkedEntry<L>& e = mArray[mCount];
      e.mHash = kPendingHash;
      if constexpr (std::is_trivially_copyable<V>::value) e.mValue = V();
      return e;
    }
    V* Link(LinkedEntry<L>& e) {
      // Without the index the keys stand at positions 0 .. count-1 in the order appended, which
      // is their iteration order.
      const uint32 pos = mCount;
      e.mLinks[kIterPrev] = L(pos - 1);  // none for the first
      e.mLinks[kIterNext] = L(kNoPosition);
      if (pos > 0) {
        mArray[pos - 1].mLinks[kIterNext] = L(pos);
      } else {
        mTable->mIterHead = 0;
        mTable->mUnindexed.store(1, std::memory_order_relaxed);
      }
      mTable->mIterTail = pos;
      mCount = pos + 1;
      mTable->mCount = mCount;
      return &e.mValue;
    }
    uint32 ChainOf(uint32 hash) const { return uint32((uint64(hash) * mNumChains) >> 32); }
    // The last appended key joins the front of its chain; its stored hash is the scratch hash until
    // the index build sets the real one (nothing reads a pending key's hash before).
    void AddToScratchIndex(uint32 scratchHash) {
      const uint32 pos = mCount - 1;
      const uint32 hash = StoredHashOf(scratchHash);
      LinkedEntry<L>& e = mArray[pos];
      L& head = mArray[ChainOf(hash)].mLinks[kBucketEntry];
      e.mHash = hash;
      e.mLinks[kBucketNext] = head;
      head = L(pos);
      // Clear sets the appended positions' bucket links back (the index build sets them anew).
      mTable->mUnindexed.store(kUnindexedWithScratchIndex, std::memory_order_relaxed);
    }

    Hashtable* mTable;
    LinkedEntry<L>* mArray;
    uint32 mCount;
    uint32 mNumChains = 0;
  };

 private:
  enum Link : uint32 {
    kBucketPrev = 0,    // previous entry of the bucket chain (of the free list while free)
    kBucketNext = 1,    // next entry of the bucket chain (of the free list while free)
    kIterPrev = 2,      // previous entry in iteration order
    kIterNext = 3,      // next entry in iteration order
    kBucketEntry = 4,   // read on position b as bucket b: the position bucket b maps to
    kOwningBucket = 5,  // read on an entry: the bucket that maps to it (inverse of the above)
  };

  static constexpr uint32 IndexWidthForCapacity(uint32 capacity) {
    // The all-ones value of each width means "none", so it cannot be a position.
    if (capacity < 255) return kIndexWidth8;
    if (capacity < 65535) return kIndexWidth16;
    return kIndexWidth32;
  }

  static status_t StatusOf(const Entry* e) { return e ? kOK : kOutOfMemory; }

  // ======== Array and links

  /** A new array of capacity entries; initialised tells whether its links are already in their
   *  first state (an array kept for reuse). Without build, new storage comes with no entry built
   *  in it (ArrayInSteps builds them a part at a time). */
  static void* AllocateArray(uint32 capacity, uint32 width, bool build, bool& initialised) {
    initialised = false;
    if (hashtable_detail::TakeInjectedAllocationFailure()) return nullptr;
    if constexpr (hashtable_detail::CachesArrays<K, V>::value) {
      if (void* cached = ArrayCache::Take(capacity, width)) {
        initialised = true;
        return cached;
      }
    }
    switch (width) {
      case kIndexWidth8: return build ? NewEntries<Entry8>(capacity) : AllocateEntries<Entry8>(capacity);
      case kIndexWidth16: return build ? NewEntries<Entry16>(capacity) : AllocateEntries<Entry16>(capacity);
      default: return build ? NewEntries<Entry32>(capacity) : AllocateEntries<Entry32>(capacity);
    }
  }
  // An array is raw storage with every entry built in it (default initialised, as new E[n] would),
  // destroyed before the storage goes; ArrayInSteps builds one a part at a time.
  template <class E>
  static E* AllocateEntries(uint32 capacity) {
    static_assert(alignof(E) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "Hashtable: entries need over-aligned storage");
    return static_cast<E*>(::operator new(sizeof(E) * size_t(capacity), std::nothrow));
  }
  template <class E>
  static void BuildEntries(E* array, uint32 from, uint32 to) {
    for (uint32 i = from; i < to; ++i) new (&array[i]) E;
  }
  template <class E>
  static void DestroyEntries(E* array, uint32 count) {
    if constexpr (!std::is_trivially_destructible<E>::value) {
      for (uint32 i = 0; i < count; ++i) array[i].~E();
    }
    ::operator delete(array);
  }
  template <class E>
  static E* NewEntries(uint32 capacity) {
    E* array = AllocateEntries<E>(capacity);
    if (array) BuildEntries(array, 0, capacity);
    return array;
  }
  /** Frees an array whose every key and value is in its default state (all entries removed or
   *  handed over). */
  static void FreeArray(void* array, uint32 width, uint32 capacity, bool inFirstState = false) {
    if constexpr (hashtable_detail::CachesArrays<K, V>::value) {
      if (ArrayCache::Keeps(capacity, width)) {
        // Kept arrays are in the state of a new one, so that the next table need not set them.
        if (!inFirstState) {
          if (width == kIndexWidth8) {
            InitialiseArray(static_cast<Entry8*>(array), capacity);
          } else {
            InitialiseArray(static_cast<Entry16*>(array), capacity);
          }
        }
        if (ArrayCache::Keep(array, capacity, width)) return;
      }
    }
    DeleteArray(array, width, capacity);
  }
  static void DeleteArray(void* array, uint32 width, uint32 capacity) {
    switch (width) {
      case kIndexWidth8: DestroyEntries(static_cast<Entry8*>(array), capacity); break;
      case kIndexWidth16: DestroyEntries(static_cast<Entry16*>(array), capacity); break;
      default: DestroyEntries(static_cast<Entry32*>(array), capacity); break;
    }
  }

  // For tables that are filled and emptied many times a second with more entries than a new one
  // has room for (a Message read from the network): the process keeps a few arrays that such
  // tables gave up, all their entries free and in their default state, for the next table of the
  // same capacity on any thread. Making and destroying an array's keys and values costs more than
  // the heap does. A process-wide object rather than one per thread: a per-thread object with a
  // destructor would keep a loaded module from being unloaded while its threads live. The usual
  // capacities (kFirstThreadCapacity .. kLastThreadCapacity) also have a per-thread cache of a few
  // arrays each (ThreadSpareCache, plain per-thread memory flushed back here when a thread ends), so
  // that a thread reading Message after Message takes no lock for their tables. Larger arrays, up
  // to kMaxCapacity positions, wait in the process-wide slots only, within a bound of bytes; a
  // reader asks for the capacities of ReadingCapacityFor, so that few sizes are ever given up.
  class ArrayCache {
   public:
    static constexpr uint32 kSlots = 16;
    static constexpr uint32 kMaxCapacity = 1024;
    static constexpr uint32 kMaxBytes = 512 * 1024;  // of the arrays in the process-wide slots
    static constexpr uint32 kFirstThreadCapacity = kDefaultCapacity + 1;
    static constexpr uint32 kLastThreadCapacity = 16;
    static constexpr uint32 kThreadLimit = 4;  // arrays of one capacity one thread keeps

    /** Whether arrays of that capacity and width are kept at all. */
    static bool Keeps(uint32 capacity, uint32 width) {
      return width <= kIndexWidth16 && capacity <= kMaxCapacity && !sGone.load(std::memory_order_relaxed);
    }
    /** An array of that capacity and width in the state of a new one, or null when none is kept. */
    static void* Take(uint32 capacity, uint32 width) {
      if (!Keeps(capacity, width)) return nullptr;
      ArrayCache& cache = Get();
      if (ThreadCapacity* c = cache.ThreadCapacityOf(capacity)) {
        if (void* array = c->cache.Pop()) return array;  // an empty thread cache is refilled from here
      }
      return cache.TakeLocked(capacity);
    }
    /** Keeps the array, which must be in the state of a new one (true), or leaves it to the caller
     *  to free (false). */
    static bool Keep(void* array, uint32 capacity, uint32 width) {
      if (!Keeps(capacity, width)) return false;
      ArrayCache& cache = Get();
      if (ThreadCapacity* c = cache.ThreadCapacityOf(capacity)) {
        if (c->cache.Push(array)) return true;  // its oldest come back here when it is full
      }
      return cache.KeepInSlots(array, capacity);
    }

    ~ArrayCache() {
      for (ThreadCapacity& c : mThreadCapacities) c.cache.Close();  // the calling thread's arrays come back first
      LightMutexGuard guard(mMutex);
      for (uint32 i = 0; i < mCount; i++)
        DeleteArray(mArrays[i], IndexWidthForCapacity(mCapacities[i]), mCapacities[i]);
      mCount = 0;
      mBytes = 0;
      sGone.store(true, std::memory_order_relaxed);  // tables destroyed later in the process's end free their own arrays
    }

   private:
    // One usual capacity: the owner of its per-thread caches, which draws on and gives back to the
    // process-wide slots.
    struct ThreadCapacity final : ThreadSpareCache::Owner {
      uint32 TakeSpares(void** items, uint32 maxCount) override {
        uint32 n = 0;
        while (n < maxCount) {
          void* array = owner->TakeLocked(capacity);
          if (array == nullptr) break;
          items[n++] = array;
        }
        return n;
      }
      void GiveSpares(void* const* items, uint32 count) override {
        for (uint32 i = 0; i < count; i++) {
          if (!owner->KeepInSlots(items[i], capacity)) DeleteArray(items[i], kIndexWidth8, capacity);
        }
      }
      ArrayCache* owner = nullptr;
      uint32 capacity = 0;
      ThreadSpareCache cache{*this, kThreadLimit};
    };

    ArrayCache() {
      for (uint32 i = 0; i < kNumThreadCapacities; i++) {
        mThreadCapacities[i].owner = this;
        mThreadCapacities[i].capacity = kFirstThreadCapacity + i;
      }
    }
    static ArrayCache& Get() {
      static ArrayCache cache;
      return cache;
    }
    static uint32 BytesOf(uint32 capacity) { return capacity * EntrySize(IndexWidthForCapacity(capacity)); }
    ThreadCapacity* ThreadCapacityOf(uint32 capacity) {
      const uint32 i = capacity - kFirstThreadCapacity;  // below the first wraps around
      return (i < kNumThreadCapacities) ? &mThreadCapacities[i] : nullptr;
    }
    void* TakeLocked(uint32 capacity) {
      LightMutexGuard guard(mMutex);
      for (uint32 i = mCount; i-- > 0;) {
        if (mCapacities[i] != capacity) continue;
        void* array = mArrays[i];
        RemoveSlot(i);
        return array;
      }
      return nullptr;
    }
    void RemoveSlot(uint32 i) {
      mBytes -= BytesOf(mCapacities[i]);
      --mCount;
      mArrays[i] = mArrays[mCount];
      mCapacities[i] = mCapacities[mCount];
    }
    // KeepLocked, and the arrays it evicted deleted outside the lock; false when the array was not
    // kept (the caller frees it).
    bool KeepInSlots(void* array, uint32 capacity) {
      void* evicted[kSlots];
      uint32 evictedCapacities[kSlots];
      uint32 numEvicted = 0;
      const bool kept = KeepLocked(array, capacity, evicted, evictedCapacities, numEvicted);
      for (uint32 i = 0; i < numEvicted; i++)
        DeleteArray(evicted[i], IndexWidthForCapacity(evictedCapacities[i]), evictedCapacities[i]);
      return kept;
    }
    // A full cache (in slots or in bytes) makes room by giving up arrays of other capacities (into
    // evicted, for the caller to delete): a burst of tables of one size must not keep the sizes in
    // use out for ever. An array that does not fit even then is not kept.
    bool KeepLocked(void* array, uint32 capacity, void** evicted, uint32* evictedCapacities, uint32& numEvicted) {
      const uint32 bytes = BytesOf(capacity);
      if (bytes > kMaxBytes) return false;
      LightMutexGuard guard(mMutex);
      for (uint32 i = mCount; (mCount == kSlots || mBytes + bytes > kMaxBytes) && i-- > 0;) {
        if (mCapacities[i] == capacity) continue;
        evicted[numEvicted] = mArrays[i];
        evictedCapacities[numEvicted++] = mCapacities[i];
        RemoveSlot(i);
      }
      if (mCount == kSlots || mBytes + bytes > kMaxBytes) return false;
      mArrays[mCount] = array;
      mCapacities[mCount] = capacity;
      ++mCount;
      mBytes += bytes;
      return true;
    }

    static constexpr uint32 kNumThreadCapacities = kLastThreadCapacity - kFirstThreadCapacity + 1;

    // The read-only flag and the written state on cache lines of their own.
    alignas(64) static inline std::atomic<bool> sGone{false};  // plain memory, still readable after the cache is destroyed
    alignas(64) LightMutex mMutex;
    void* mArrays[kSlots] = {};
    uint32 mCapacities[kSlots] = {};
    uint32 mCount = 0;
    uint32 mBytes = 0;
    ThreadCapacity mThreadCapacities[kNumThreadCapacities];
  };

  static uint32 EntrySize(uint32 width) {
    switch (width) {
      case kIndexWidth8: return uint32(sizeof(Entry8));
      case kIndexWidth16: return uint32(sizeof(Entry16));
      default: return uint32(sizeof(Entry32));
    }
  }

  Entry* EntryAt(uint32 pos) const {
    switch (mIndexWidth) {
      case kIndexWidth8: return &static_cast<Entry8*>(mArray)[pos];
      case kIndexWidth16: return &static_cast<Entry16*>(mArray)[pos];
      default: return &static_cast<Entry32*>(mArray)[pos];
    }
  }
  Entry* EntryOrNull(uint32 pos) const { return pos == kNoPosition ? nullptr : EntryAt(pos); }
  uint32 IndexOfEntry(const Entry* e) const {
    switch (mIndexWidth) {
      case kIndexWidth8: return uint32(static_cast<const Entry8*>(e) - static_cast<const Entry8*>(mArray));
      case kIndexWidth16: return uint32(static_cast<const Entry16*>(e) - static_cast<const Entry16*>(mArray));
      default: return uint32(static_cast<const Entry32*>(e) - static_cast<const Entry32*>(mArray));
    }
  }
  /** Reads a link widened: all ones of the width becomes kNoPosition. */
  uint32 GetLink(uint32 pos, Link which) const {
    switch (mIndexWidth) {
      case kIndexWidth8: {
        const uint8 v = static_cast<const Entry8*>(mArray)[pos].mLinks[which];
        return v == 0xFF ? kNoPosition : v;
      }
      case kIndexWidth16: {
        const uint16 v = static_cast<const Entry16*>(mArray)[pos].mLinks[which];
        return v == 0xFFFF ? kNoPosition : v;
      }
      default: return static_cast<const Entry32*>(mArray)[pos].mLinks[which];
    }
  }
  /** Stores a link narrowed to the width (kNoPosition becomes all ones of the width). */
  void SetLink(uint32 pos, Link which, uint32 value) {
    switch (mIndexWidth) {
      case kIndexWidth8: static_cast<Entry8*>(mArray)[pos].mLinks[which] = uint8(value); break;
      case kIndexWidth16: static_cast<Entry16*>(mArray)[pos].mLinks[which] = uint16(value); break;
      default: static_cast<Entry32*>(mArray)[pos].mLinks[which] = value; break;
    }
  }
  bool LiesInArray(const void* p) const {
    if (mArray == nullptr) return false;
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(mArray);
    const std::uintptr_t x = reinterpret_cast<std::uintptr_t>(p);
    return x >= a && x < a + std::uintptr_t(mCapacity) * EntrySize(mIndexWidth);
  }

  /** Allocates the array when there is none: every position free, the free list in array order,
   *  every bucket mapping to its own position. */
  status_t EnsureTableAllocated() {
    if (mArray) return kOK;
    bool initialised = false;
    void* array = AllocateArray(mCapacity, mIndexWidth, /*build=*/true, initialised);
    if (array == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return kOutOfMemory;
    }
    mArray = array;
    if (!initialised) {
      switch (mIndexWidth) {
        case kIndexWidth8: InitialiseArray(static_cast<Entry8*>(array), mCapacity); break;
        case kIndexWidth16: InitialiseArray(static_cast<Entry16*>(array), mCapacity); break;
        default: InitialiseArray(static_cast<Entry32*>(array), mCapacity); break;
      }
    }
    mFreeHead = mCapacity > 0 ? 0 : kNoPosition;
    mFirstState = true;
    return kOK;
  }
  template <class L>
  static void InitialiseArray(LinkedEntry<L>* array, uint32 capacity) {
    InitialisePositions(array, 0, capacity, capacity);
  }
  /** InitialiseArray of the positions [from, to) of an array of capacity positions. */
  template <class L>
  static void InitialisePositions(LinkedEntry<L>* array, uint32 from, uint32 to, uint32 capacity) {
    // Without a test per entry: position 0's predecessor, L(-1), is already "none" (all ones); the
    // last position's successor is set after the loop.
    const L none = L(kNoPosition);
    for (uint32 i = from; i < to; ++i) {
      LinkedEntry<L>& e = array[i];
      e.mHash = kFreeEntryHash;
      e.mLinks[kBucketPrev] = L(i - 1);
      e.mLinks[kBucketNext] = L(i + 1);
      e.mLinks[kIterPrev] = none;
      e.mLinks[kIterNext] = none;
      e.mLinks[kBucketEntry] = L(i);
      e.mLinks[kOwningBucket] = L(i);
    }
    if (to == capacity && capacity > 0) array[capacity - 1].mLinks[kBucketNext] = none;
  }

  /** Clear's removal of every entry when resetting a key or value cannot reach back into this
   *  table (ClearsInBulk): each entry's key and value are reset in iteration order, then every
   *  position is made free at once, as in a new array, instead of being unlinked one by one. */
  void ClearEntriesInBulk(bool initialise) {
    switch (mIndexWidth) {
      case kIndexWidth8: ClearEntriesIn(static_cast<Entry8*>(mArray), initialise); break;
      case kIndexWidth16: ClearEntriesIn(static_cast<Entry16*>(mArray), initialise); break;
      default: ClearEntriesIn(static_cast<Entry32*>(mArray), initialise); break;
    }
    mCount = 0;
    mIterHead = mIterTail = kNoPosition;
    if (mFirstState) mFreeHead = mCapacity > 0 ? 0 : kNoPosition;
  }
  template <class L>
  void ClearEntriesIn(LinkedEntry<L>* array, bool initialise) {
    const L none = L(kNoPosition);
    if (const uint8 unindexed = mUnindexed.load(std::memory_order_relaxed)) {
      // Keys appended without the index stand at 0 .. count-1 in their order, and touched nothing
      // but their own hash, key, value and iteration links (and, with a scratch index, the bucket
      // links of their own positions, in an array in its first state): no links to follow, and the
      // rest of the array (free list, buckets) is still what it was before them.
      for (LinkedEntry<L>*e = array, *end = array + mCount; e != end; ++e) {
        hashtable_detail::ResetToDefault(e->mKey);
        hashtable_detail::ResetToDefault(e->mValue);
        e->mHash = kFreeEntryHash;
        e->mLinks[kIterPrev] = none;
        e->mLinks[kIterNext] = none;
      }
      if (unindexed == kUnindexedWithScratchIndex) RestoreFirstStateBucketLinks(array, 0, mCount);
      if (mFirstState) return;  // as InitialiseArray left it
    } else {
      for (L p = L(mIterHead); p != none;) {
        LinkedEntry<L>& e = array[p];
        p = e.mLinks[kIterNext];
        hashtable_detail::ResetToDefault(e.mKey);
        hashtable_detail::ResetToDefault(e.mValue);
      }
    }
    if (initialise) {
      InitialiseArray(array, mCapacity);
      mFirstState = true;
    } else {
      mFirstState = false;  // the entries' links are left as they were
    }
  }

  /** Frees the array of a table whose keys and values were handed over (resizing): no entry is
   *  removed one by one and no iterator is looked at. */
  void DiscardArray() {
    if (mArray) FreeArray(mArray, mIndexWidth, mCapacity);
    mArray = nullptr;
    mCount = 0;
    mIterHead = mIterTail = mFreeHead = kNoPosition;
    mUnindexed.store(0, std::memory_order_relaxed);
  }

  // ======== Buckets

  // A bucket maps to its chain's head, and buckets map to positions one to one: the position a
  // bucket maps to is either free, its chain's head, or a later member of another chain. Only a
  // head is in use with no bucket predecessor, so no modulo is needed to tell.
  bool IsBucketHead(uint32 pos) const {
    return EntryAt(pos)->mHash != kFreeEntryHash && GetLink(pos, kBucketPrev) == kNoPosition;
  }
  void SwapBucketHeads(uint32 bucketA, uint32 bucketB) {
    const uint32 a = GetLink(bucketA, kBucketEntry);
    const uint32 b = GetLink(bucketB, kBucketEntry);
    SetLink(bucketA, kBucketEntry, b);
    SetLink(bucketB, kBucketEntry, a);
    SetLink(b, kOwningBucket, bucketA);
    SetLink(a, kOwningBucket, bucketB);
  }
  Entry* GetEntry(uint32 hash, const K& key) const {
    if (mCount == 0) return nullptr;
    EnsureIndexed();
    const uint32 bucket = hashtable_detail::BucketOf(hash, mCapacity);
    switch (mIndexWidth) {
      case kIndexWidth8: return FindInChain(static_cast<Entry8*>(mArray), bucket, hash, key);
      case kIndexWidth16: return FindInChain(static_cast<Entry16*>(mArray), bucket, hash, key);
      default: return FindInChain(static_cast<Entry32*>(mArray), bucket, hash, key);
    }
  }
  // The look-up at one link width, the width's switch taken once per call rather than per link.
  template <class L>
  static Entry* FindInChain(LinkedEntry<L>* array, uint32 bucket, uint32 hash, const K& key) {
    return FindInChainIf(array, bucket, hash, [&key](const K& stored) { return H::AreKeysEqual(stored, key); });
  }
  template <class L, class M>
  static Entry* FindInChainIf(LinkedEntry<L>* array, uint32 bucket, uint32 hash, const M& matches) {
    const L none = L(kNoPosition);
    L p = array[bucket].mLinks[kBucketEntry];
    if (array[p].mHash == kFreeEntryHash || array[p].mLinks[kBucketPrev] != none) return nullptr;  // empty bucket
    for (;;) {
      LinkedEntry<L>& e = array[p];
      if (e.mHash == hash && matches(static_cast<const K&>(e.mKey))) return &e;
      p = e.mLinks[kBucketNext];
      if (p == none) return nullptr;
    }
  }
  template <class M>
  Entry* GetEntryIf(uint32 hash, const M& matches) const {
    if (mCount == 0) return nullptr;
    EnsureIndexed();
    const uint32 bucket = hashtable_detail::BucketOf(hash, mCapacity);
    switch (mIndexWidth) {
      case kIndexWidth8: return FindInChainIf(static_cast<Entry8*>(mArray), bucket, hash, matches);
      case kIndexWidth16: return FindInChainIf(static_cast<Entry16*>(mArray), bucket, hash, matches);
      default: return FindInChainIf(static_cast<Entry32*>(mArray), bucket, hash, matches);
    }
  }

  template <class VT, class Table, class F>
  static bool WalkEntries(Table& table, F& f) {
    if (table.mIterHead == kNoPosition) return true;
    switch (table.mIndexWidth) {
      case kIndexWidth8: return WalkLinkedEntries<VT>(static_cast<Entry8*>(table.mArray), table.mIterHead, f);
      case kIndexWidth16: return WalkLinkedEntries<VT>(static_cast<Entry16*>(table.mArray), table.mIterHead, f);
      default: return WalkLinkedEntries<VT>(static_cast<Entry32*>(table.mArray), table.mIterHead, f);
    }
  }
  template <class VT, class L, class F>
  static bool WalkLinkedEntries(LinkedEntry<L>* array, uint32 head, F& f) {
    const L none = L(kNoPosition);
    // The next position is read before f runs (f does not change the table): the walk's chain of
    // dependent loads then does not wait for f's stores, which the compiler cannot tell apart
    // from the table's memory when f writes bytes.
    for (L p = L(head);;) {
      LinkedEntry<L>& e = array[p];
      const L next = e.mLinks[kIterNext];
      if (!f(static_cast<const K&>(e.mKey), static_cast<VT&>(e.mValue))) return false;
      if (next == none) return true;
      p = next;
    }
  }

  template <class E, class F>
  // Positions 0 .. positions-1; allInUse: every one of them holds an entry (its hash is not read).
  static bool WalkStoredEntries(const E* array, uint32 positions, bool allInUse, F& f) {
    for (uint32 p = 0; p < positions; p++) {
      const E& e = array[p];
      if ((allInUse || e.mHash != kFreeEntryHash) && !f(e.mKey, e.mValue)) return false;
    }
    return true;
  }

  /** Takes a free position for a new key, stores and links the key with its value into its bucket
   *  (the caller counts it and links it into the iteration order). Needs a free position. */
  template <class KA, class VA>
  uint32 InsertNewEntry(uint32 hash, KA&& key, VA&& value) {
    const uint32 pos = LinkNewEntry(hash);
    Entry* e = EntryAt(pos);
    hashtable_detail::StoreIntoFreeEntry(e->mKey, std::forward<KA>(key));
    hashtable_detail::StoreIntoFreeEntry(e->mValue, std::forward<VA>(value));
    return pos;
  }

  /** LinkNewEntry followed by AppendIterationEntry, at one link width; the new entry. */
  Entry* LinkAndAppendNewEntry(uint32 hash) {
    switch (mIndexWidth) {
      case kIndexWidth8: return LinkAndAppendNewEntryIn(static_cast<Entry8*>(mArray), hash);
      case kIndexWidth16: return LinkAndAppendNewEntryIn(static_cast<Entry16*>(mArray), hash);
      default: return LinkAndAppendNewEntryIn(static_cast<Entry32*>(mArray), hash);
    }
  }
  template <class L>
  Entry* LinkAndAppendNewEntryIn(LinkedEntry<L>* array, uint32 hash) {
    const uint32 pos = LinkNewEntryIn(array, hash);
    AppendIterationEntryIn(array, pos);
    return &array[pos];
  }

  /** Takes a free position for a new key of that hash and links it into its bucket; its key and
   *  value are still the free entry's defaults. Needs a free position and the index: every caller
   *  has looked the key up first, or fills an empty table. */
  uint32 LinkNewEntry(uint32 hash) {
    switch (mIndexWidth) {
      case kIndexWidth8: return LinkNewEntryIn(static_cast<Entry8*>(mArray), hash);
      case kIndexWidth16: return LinkNewEntryIn(static_cast<Entry16*>(mArray), hash);
      default: return LinkNewEntryIn(static_cast<Entry32*>(mArray), hash);
    }
  }
  template <class L>
  uint32 LinkNewEntryIn(LinkedEntry<L>* array, uint32 hash) {
    return LinkAtBucketIn(array, hashtable_detail::BucketOf(hash, mCapacity), hash);
  }
  /** The look-up of FindOrAppend and, when the key is absent, LinkAndAppendNewEntry, on the one
   *  bucket of the hash; wasNew tells which. Needs a free position. */
  template <class L, class M>
  Entry* FindOrLinkIn(LinkedEntry<L>* array, uint32 hash, const M& matches, bool& wasNew) {
    mFirstState = false;
    const L none = L(kNoPosition);
    const uint32 bucket = hashtable_detail::BucketOf(hash, mCapacity);
    const L head = array[bucket].mLinks[kBucketEntry];
    LinkedEntry<L>& mapped = array[head];
    uint32 pos;
    if (mapped.mHash == kFreeEntryHash) {
      // The usual case of a table being filled: the bucket maps to a free position, which the new
      // entry takes (LinkAtBucketIn's last case, without looking at the bucket again).
      pos = head;
      mFreeHead = UnlinkChainEntryIn(array, pos, mFreeHead);
      mapped.mHash = hash;
    } else {
      if (mapped.mLinks[kBucketPrev] == none) {
        for (L p = head;;) {
          LinkedEntry<L>& e = array[p];
          if (e.mHash == hash && matches(static_cast<const K&>(e.mKey))) return &e;
          p = e.mLinks[kBucketNext];
          if (p == none) break;
        }
      }
      pos = LinkAtBucketIn(array, bucket, hash);
    }
    AppendIterationEntryIn(array, pos);
    wasNew = true;
    return &array[pos];
  }
  template <class L>
  uint32 LinkAtBucketIn(LinkedEntry<L>* array, uint32 bucket, uint32 hash) {
    mFirstState = false;
    const L none = L(kNoPosition);
    uint32 pos = array[bucket].mLinks[kBucketEntry];
    LinkedEntry<L>& mapped = array[pos];
    const bool busy = mapped.mHash != kFreeEntryHash;
    if (busy && mapped.mLinks[kBucketPrev] == none) {
      // The bucket has entries: the new one goes behind its head, at the free head.
      const uint32 head = pos;
      pos = TakeFreeHeadIn(array);
      LinkedEntry<L>& e = array[pos];
      const L next = mapped.mLinks[kBucketNext];
      e.mLinks[kBucketPrev] = L(head);
      e.mLinks[kBucketNext] = next;
      if (next != none) array[next].mLinks[kBucketPrev] = L(pos);
      mapped.mLinks[kBucketNext] = L(pos);
    } else if (busy) {
      // The bucket is empty but maps to an entry of another chain: let it map to the free head
      // instead. The bucket that takes over the busy entry was empty and stays so.
      SwapBucketHeads(bucket, array[mFreeHead].mLinks[kOwningBucket]);
      pos = TakeFreeHeadIn(array);
    } else {
      mFreeHead = UnlinkChainEntryIn(array, pos, mFreeHead);
    }
    array[pos].mHash = hash;
    return pos;
  }
  /** Unlinks the free head from the free list (it has no predecessor there) and returns it. */
  template <class L>
  uint32 TakeFreeHeadIn(LinkedEntry<L>* array) {
    const L none = L(kNoPosition);
    const uint32 pos = mFreeHead;
    LinkedEntry<L>& e = array[pos];
    const L next = e.mLinks[kBucketNext];
    if (next != none) array[next].mLinks[kBucketPrev] = none;
    e.mLinks[kBucketNext] = none;
    mFreeHead = (next == none) ? kNoPosition : uint32(next);
    return pos;
  }
  /** UnlinkChainEntry at one link width. */
  template <class L>
  static uint32 UnlinkChainEntryIn(LinkedEntry<L>* array, uint32 pos, uint32 listHead) {
    const L none = L(kNoPosition);
    LinkedEntry<L>& e = array[pos];
    const L prev = e.mLinks[kBucketPrev];
    const L next = e.mLinks[kBucketNext];
    if (prev != none) array[prev].mLinks[kBucketNext] = next;
    if (next != none) array[next].mLinks[kBucketPrev] = prev;
    e.mLinks[kBucketPrev] = none;
    e.mLinks[kBucketNext] = none;
    if (pos != listHead) return listHead;
    return next == none ? kNoPosition : uint32(next);
  }

  template <class KA, class VA>
  Entry* PutAux(uint32 hash, KA&& key, VA&& value, V* previousValue = nullptr, bool* wasPresent = nullptr) {
    if (wasPresent) *wasPresent = false;
    if (EnsureTableAllocated().IsError()) return nullptr;
    if (Entry* e = GetEntry(hash, key)) {
      if (previousValue) *previousValue = e->mValue;
      if (wasPresent) *wasPresent = true;
      hashtable_detail::StoreInto(e->mValue, std::forward<VA>(value));
      return e;
    }
    if (mCount < mCapacity) {
      const uint32 pos = InsertNewEntry(hash, std::forward<KA>(key), std::forward<VA>(value));
      AppendIterationEntry(pos);
      ++mCount;
      return EntryAt(pos);
    }
    if (LiesInArray(&key) || LiesInArray(&value)) {
      // The caller passed a stored key or value; take them out before the array is replaced.
      K keyCopy(key);
      V valueCopy(value);
      return PutAux(hash, std::move(keyCopy), std::move(valueCopy), previousValue, wasPresent);
    }
    if (EnsureSize(mCapacity * 2).IsError()) return nullptr;
    return PutAux(hash, std::forward<KA>(key), std::forward<VA>(value), previousValue, wasPresent);
  }

  /** Copies other's entries in its order; room must have been made. */
  void CopyEntriesFrom(const Hashtable& other) {
    other.EnsureIndexed();  // its stored hashes are copied
    const bool wasEmpty = IsEmpty();
    for (uint32 p = other.mIterHead; p != kNoPosition; p = other.GetLink(p, kIterNext)) {
      const Entry* src = other.EntryAt(p);
      if (!wasEmpty) {
        if (Entry* e = GetEntry(src->mHash, src->mKey)) {
          e->mValue = src->mValue;
          continue;
        }
      }
      const uint32 pos = InsertNewEntry(src->mHash, src->mKey, src->mValue);
      InsertIterationEntryAfter(pos, mIterTail);
      ++mCount;
    }
  }

  status_t RemoveEntry(Entry* e, V* previousValue) {
    EnsureIndexed();
    mFirstState = false;
    const uint32 pos = IndexOfEntry(e);
    MoveIteratorsOffEntry(e);
    if (previousValue) *previousValue = e->mValue;
    const uint32 prev = GetLink(pos, kBucketPrev);
    const uint32 next = GetLink(pos, kBucketNext);
    if (prev != kNoPosition) {
      SetLink(prev, kBucketNext, next);
      if (next != kNoPosition) SetLink(next, kBucketPrev, prev);
    } else if (next != kNoPosition) {
      // The head goes: its successor heads the bucket, and the head's old mapping goes to the
      // empty bucket the successor's position was anchoring.
      SetLink(next, kBucketPrev, kNoPosition);
      SwapBucketHeads(GetLink(pos, kOwningBucket), GetLink(next, kOwningBucket));
    }
    --mCount;
    SetLink(pos, kBucketPrev, kNoPosition);
    SetLink(pos, kBucketNext, mFreeHead);
    if (mFreeHead != kNoPosition) SetLink(mFreeHead, kBucketPrev, pos);
    mFreeHead = pos;
    e->mHash = kFreeEntryHash;
    hashtable_detail::ResetToDefault(e->mKey);
    hashtable_detail::ResetToDefault(e->mValue);
    return kOK;
  }

  // ======== The index built at once

  // The stored hash of a key appended without the index: any value but that of a free entry, so
  // that walks over the array see the entry in use; the index sets the real one.
  static constexpr uint32 kPendingHash = 0;
  // mUnindexed: 0 indexed; 1 keys appended without the index; this when a scratch index used the
  // bucket links of the appended positions too.
  static constexpr uint8 kUnindexedWithScratchIndex = 2;

  /** The bucket links of positions [first, afterLast) as InitialiseArray sets them. */
  template <class L>
  void RestoreFirstStateBucketLinks(LinkedEntry<L>* array, uint32 first, uint32 afterLast) const {
    const L none = L(kNoPosition);
    for (uint32 p = first; p < afterLast; p++) {
      LinkedEntry<L>& e = array[p];
      e.mLinks[kBucketPrev] = L(p - 1);  // none for position 0
      e.mLinks[kBucketNext] = (p + 1 < mCapacity) ? L(p + 1) : none;
      e.mLinks[kBucketEntry] = L(p);
    }
  }

  /** Builds the buckets of keys appended without them; nothing when there are none. A const table
   *  may be read by several threads at once: the first of them builds, under a lock, and the
   *  others see the built index through the flag's release. */
  void EnsureIndexed() const {
    if (mUnindexed.load(std::memory_order_acquire) != 0) const_cast<Hashtable*>(this)->BuildIndex();
  }
  void BuildIndex() {
    LightMutexGuard guard(hashtable_detail::GetIndexBuildMutex());
    if (mUnindexed.load(std::memory_order_relaxed) == 0) return;  // another reader built it meanwhile
    mFirstState = false;
    switch (mIndexWidth) {
      case kIndexWidth8: BuildIndexIn(static_cast<Entry8*>(mArray)); break;
      case kIndexWidth16: BuildIndexIn(static_cast<Entry16*>(mArray)); break;
      default: BuildIndexIn(static_cast<Entry32*>(mArray)); break;
    }
    mUnindexed.store(0, std::memory_order_release);
  }
  template <class L>
  void BuildIndexIn(LinkedEntry<L>* array) {
    const L none = L(kNoPosition);
    const uint32 n = mCount;
    const uint32 capacity = mCapacity;
    // Every bucket maps to its own position and no chain exists yet.
    for (uint32 p = 0; p < capacity; p++) {
      LinkedEntry<L>& e = array[p];
      e.mLinks[kBucketPrev] = none;
      e.mLinks[kBucketNext] = none;
      e.mLinks[kBucketEntry] = L(p);
      e.mLinks[kOwningBucket] = L(p);
    }
    // The entries, 0 .. n-1, linked in place in the order appended, as LinkAtBucketIn would have:
    // behind the head of a bucket that has one; else the bucket is made to map to the entry.
    for (uint32 p = 0; p < n; p++) {
      LinkedEntry<L>& e = array[p];
      e.mHash = ComputeKeyHash(e.mKey);
      const uint32 bucket = hashtable_detail::BucketOf(e.mHash, capacity);
      const uint32 mapped = array[bucket].mLinks[kBucketEntry];
      // Positions below p are linked already; one of them without a predecessor heads this bucket.
      if (mapped < p && array[mapped].mLinks[kBucketPrev] == none) {
        const L next = array[mapped].mLinks[kBucketNext];
        e.mLinks[kBucketPrev] = L(mapped);
        e.mLinks[kBucketNext] = next;
        if (next != none) array[next].mLinks[kBucketPrev] = L(p);
        array[mapped].mLinks[kBucketNext] = L(p);
      } else if (mapped != p) {
        // The bucket is empty. The bucket that maps to p now is empty too (p is in no chain yet),
        // and may map to what this one did: a free, later or non-head position.
        const L other = e.mLinks[kOwningBucket];
        array[bucket].mLinks[kBucketEntry] = L(p);
        array[other].mLinks[kBucketEntry] = L(mapped);
        e.mLinks[kOwningBucket] = L(bucket);
        array[mapped].mLinks[kOwningBucket] = other;
      }
    }
    // The free list: the positions after the entries, in array order.
    for (uint32 p = n; p < capacity; p++) {
      array[p].mLinks[kBucketPrev] = (p == n) ? none : L(p - 1);
      array[p].mLinks[kBucketNext] = (p + 1 < capacity) ? L(p + 1) : none;
    }
    mFreeHead = (n < capacity) ? n : kNoPosition;
  }

  // ======== Iteration order

  /** Links pos, which is not in the list, behind `after`; kNoPosition puts it at the front. */
  void InsertIterationEntryAfter(uint32 pos, uint32 after) {
    const uint32 next = after != kNoPosition ? GetLink(after, kIterNext) : mIterHead;
    SetLink(pos, kIterPrev, after);
    SetLink(pos, kIterNext, next);
    if (after != kNoPosition) {
      SetLink(after, kIterNext, pos);
    } else {
      mIterHead = pos;
    }
    if (next != kNoPosition) {
      SetLink(next, kIterPrev, pos);
    } else {
      mIterTail = pos;
    }
  }
  void AppendIterationEntry(uint32 pos) {
    switch (mIndexWidth) {
      case kIndexWidth8: AppendIterationEntryIn(static_cast<Entry8*>(mArray), pos); break;
      case kIndexWidth16: AppendIterationEntryIn(static_cast<Entry16*>(mArray), pos); break;
      default: AppendIterationEntryIn(static_cast<Entry32*>(mArray), pos); break;
    }
  }
  template <class L>
  void AppendIterationEntryIn(LinkedEntry<L>* array, uint32 pos) {
    const uint32 tail = mIterTail;
    array[pos].mLinks[kIterPrev] = L(tail);  // none when the table was empty
    array[pos].mLinks[kIterNext] = L(kNoPosition);
    if (tail != kNoPosition) {
      array[tail].mLinks[kIterNext] = L(pos);
    } else {
      mIterHead = pos;
    }
    mIterTail = pos;
  }

  /** Moves every registered iterator standing on e to e's neighbour in its direction (each keeps
   *  a copy of e's key and value until it advances), then unlinks e from the iteration order. */
  void MoveIteratorsOffEntry(Entry* e) {
    for (IteratorType* it = mFirstIterator; it; it = it->mNextIterator) {
      if (it->mCurrentEntry != e) continue;
      if (it->mSavedCopy == nullptr) it->TakeSavedCopy(e->mKey, e->mValue);
      it->mCurrentEntry = (it->mFlags & ITERATOR_FLAG_BACKWARDS) ? GetPreviousEntry(e) : GetNextEntry(e);
      it->UpdateKeyAndValuePointers();
    }
    const uint32 pos = IndexOfEntry(e);
    const uint32 prev = GetLink(pos, kIterPrev);
    const uint32 next = GetLink(pos, kIterNext);
    if (pos == mIterHead) mIterHead = next;
    if (pos == mIterTail) mIterTail = prev;
    if (prev != kNoPosition) SetLink(prev, kIterNext, next);
    if (next != kNoPosition) SetLink(next, kIterPrev, prev);
    SetLink(pos, kIterPrev, kNoPosition);
    SetLink(pos, kIterNext, kNoPosition);
  }

  void MoveEntryToFront(Entry* e) {
    if (GetLink(IndexOfEntry(e), kIterPrev) == kNoPosition) return;  // already first
    MoveIteratorsOffEntry(e);
    InsertIterationEntryAfter(IndexOfEntry(e), kNoPosition);
  }

  Entry* GetNextEntry(const Entry* e) const { return EntryOrNull(GetLink(IndexOfEntry(e), kIterNext)); }
  Entry* GetPreviousEntry(const Entry* e) const { return EntryOrNull(GetLink(IndexOfEntry(e), kIterPrev)); }
  Entry* GetHeadEntry() const { return EntryOrNull(mIterHead); }
  Entry* GetTailEntry() const { return EntryOrNull(mIterTail); }

  // ======== Iterator registration

  // Only the thread of the first registered iterator gets its iterators into the list; others
  // walk unregistered. The count is atomic so that threads constructing iterators at the same
  // moment agree on who was first. The owner thread is given up when the owner's last registered
  // iterator goes (before the count drops, so a thread that then counts 1 finds no stale owner).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
// The list holds local iterators by design: each one unlinks itself in its destructor.
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
  void RegisterIterator(IteratorType* it) const {
    it->mPrevIterator = it->mNextIterator = nullptr;
    if (it->mFlags & ITERATOR_FLAG_UNREGISTERED) return;
    const uint32 self = GetIterationThreadId();
    const uint32 n = mIteratorCount.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (n == 1) {
      mOwnerThread.store(self, std::memory_order_release);
      it->mOwnsOwnerThread = true;
    } else if (mOwnerThread.load(std::memory_order_acquire) != self) {
      it->mFlags |= ITERATOR_FLAG_UNREGISTERED;
      mIteratorCount.fetch_sub(1, std::memory_order_acq_rel);
      return;
    }
    it->mNextIterator = mFirstIterator;
    if (mFirstIterator) mFirstIterator->mPrevIterator = it;
    mFirstIterator = it;
  }

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

  void UnregisterIterator(IteratorType* it) const {
    if (it->mFlags & ITERATOR_FLAG_UNREGISTERED) {
      it->mPrevIterator = it->mNextIterator = nullptr;
      return;
    }
    UnlinkIterator(it);
    if (mFirstIterator == nullptr) mOwnerThread.store(0, std::memory_order_release);
    mIteratorCount.fetch_sub(1, std::memory_order_acq_rel);
  }

  void UnlinkIterator(IteratorType* it) const {
    if (it->mPrevIterator) it->mPrevIterator->mNextIterator = it->mNextIterator;
    if (it->mNextIterator) it->mNextIterator->mPrevIterator = it->mPrevIterator;
    if (mFirstIterator == it) mFirstIterator = it->mNextIterator;
    it->mPrevIterator = it->mNextIterator = nullptr;
    it->mOwnsOwnerThread = false;
  }

  /** Clearing: every registered iterator loses its table and its entry (a saved copy stays
   *  readable) and counts as unregistered, so that the table is free for any thread again. */
  void DetachIterators() {
    uint32 detached = 0;
    while (IteratorType* it = mFirstIterator) {
      UnlinkIterator(it);
      it->mTable = nullptr;
      it->mCurrentEntry = nullptr;
      it->mResizeEntry = nullptr;
      it->UpdateKeyAndValuePointers();
      ++detached;
    }
    if (detached > 0) {
      mOwnerThread.store(0, std::memory_order_release);
      mIteratorCount.fetch_sub(detached, std::memory_order_acq_rel);
    }
  }

  uint32 mCount = 0;
  uint32 mCapacity = kDefaultCapacity;
  uint8 mIndexWidth = kIndexWidth8;
  // Set while keys appended by an UnindexedAppender wait for their buckets (see EnsureIndexed);
  // kUnindexedWithScratchIndex when a scratch index used their bucket links.
  mutable std::atomic<uint8> mUnindexed{0};
  // Set while the array is as InitialiseArray leaves it, apart from keys appended without the index
  // (which touch only their own hash, key, value and iteration links, and with a scratch index
  // their bucket links): clearing such a table then restores only those, and a cached array need
  // not be set again. Any linking or unlinking ends it.
  bool mFirstState = false;
  uint32 mIterHead = kNoPosition;
  uint32 mIterTail = kNoPosition;
  uint32 mFreeHead = kNoPosition;
  void* mArray = nullptr;  // capacity entries of the LinkedEntry type of mIndexWidth; none until needed
  // Registration bookkeeping changes also through a const table: walking does not change entries.
  mutable IteratorType* mFirstIterator = nullptr;
  mutable std::atomic<uint32> mOwnerThread{0};    // thread whose iterators are registered; 0 none
  mutable std::atomic<uint32> mIteratorCount{0};  // registered iterators
};

}  // namespace zorbel

#include "util/HashtableIterator.h"

#endif
