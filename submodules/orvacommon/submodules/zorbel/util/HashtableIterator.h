// zorbel::HashtableIterator: walks a Hashtable in insertion order, forwards or backwards.
//
// An iterator registers with its table, and the table keeps it valid while the table changes:
//   - removing the entry it stands on (or moving that entry to the front) moves it on to the
//     entry's neighbour in its direction and leaves it a private copy of the key and value, which
//     it shows until it advances; so a loop may remove its current entry, or any other;
//   - growing the table re-points it at the new copy of its entry;
//   - clearing (or destroying) the table detaches it: its next advance ends the walk, and it may
//     outlive the table.
// New keys are appended, so a forward walk that has not ended reaches them.
//
// Registration takes no lock and allocates nothing. The table registers the iterators of one
// thread at a time, the thread whose iterator found none registered. An iterator made on another
// thread meanwhile is refused (ITERATOR_FLAG_UNREGISTERED is set, nothing fails): it walks by the
// same links but is not protected, so it is good only while nobody changes the table. Walks that
// never change the table pass ITERATOR_FLAG_UNREGISTERED themselves.
//
// Usually a local object of the loop on the table owner's thread; never owned by the table.
#ifndef ZORBEL_UTIL_HASHTABLEITERATOR_H
#define ZORBEL_UTIL_HASHTABLEITERATOR_H

#include <new>

#include "util/Hashtable.h"

namespace zorbel {

template <class K, class V, class H>
class HashtableIterator {
 public:
  using TableType = Hashtable<K, V, H>;

  /** An iterator at its end, without a table. */
  HashtableIterator() = default;

  /** Registers (unless ITERATOR_FLAG_UNREGISTERED is given or registration is refused) and stands
   *  on the first entry, or on the last with ITERATOR_FLAG_BACKWARDS. */
  explicit HashtableIterator(const TableType& table, uint32 flags = 0) : mFlags(flags), mTable(&table) {
    table.RegisterIterator(this);
    mCurrentEntry = (flags & ITERATOR_FLAG_BACKWARDS) ? table.GetTailEntry() : table.GetHeadEntry();
    UpdateKeyAndValuePointers();
  }

  /** Same table, place and flags, with its own copy of the other's saved copy; registers afresh
   *  (a copy made on another thread, or of an unregistered iterator, is unregistered). */
  HashtableIterator(const HashtableIterator& other) { CopyFrom(other); }

  HashtableIterator& operator=(const HashtableIterator& other) {
    if (this != &other) {
      Release();
      CopyFrom(other);
    }
    return *this;
  }

  ~HashtableIterator() { Release(); }

  /** True while the iterator shows a key (of an entry, or of its saved copy). */
  bool HasCurrentKey() const { return mKey != nullptr; }
  /** The current key and value; only while HasCurrentKey(). */
  const K& GetKey() const { return *mKey; }
  V& GetValue() const { return *mValue; }

  /** Advances one entry in the iterator's direction; at the end, or without a table, it stays at
   *  the end. After a removal under it, the first advance only gives up the saved copy: the
   *  iterator already stands on the removed entry's neighbour. */
  void IterateToNextEntry() {
    if (!DeleteEntryCopy()) {
      if (mTable == nullptr) {
        mCurrentEntry = nullptr;
      } else if (mCurrentEntry) {
        mCurrentEntry = (mFlags & ITERATOR_FLAG_BACKWARDS) ? mTable->GetPreviousEntry(mCurrentEntry)
                                                           : mTable->GetNextEntry(mCurrentEntry);
      }
    }
    UpdateKeyAndValuePointers();
  }

  uint32 GetFlags() const { return mFlags; }
  /** True while the table knows this iterator (and so protects it). */
  bool IsRegistered() const { return mTable && !(mFlags & ITERATOR_FLAG_UNREGISTERED); }
  /** The table walked; null once the table was cleared under a registered iterator. */
  const TableType* GetTable() const { return mTable; }

  /** Destroys the saved copy, if any; true when there was one. Leaves the key and value pointers
   *  to UpdateKeyAndValuePointers. */
  bool DeleteEntryCopy() {
    if (mSavedCopy == nullptr) return false;
    mSavedCopy->~SavedCopy();
    mSavedCopy = nullptr;
    return true;
  }

  /** Recomputes the key and value pointers: the saved copy's while there is one, else the
   *  current entry's, else none. */
  void UpdateKeyAndValuePointers() {
    if (mSavedCopy) {
      mKey = &mSavedCopy->mKey;
      mValue = &mSavedCopy->mValue;
    } else if (mCurrentEntry && mTable) {
      mKey = &mCurrentEntry->mKey;
      mValue = &mCurrentEntry->mValue;
    } else {
      mKey = nullptr;
      mValue = nullptr;
    }
  }

 private:
  friend TableType;
  using Entry = typename TableType::Entry;

  struct SavedCopy {
    K mKey;
    V mValue;
  };

  void TakeSavedCopy(const K& key, const V& value) {
    mSavedCopy = new (static_cast<void*>(mSavedCopyStorage)) SavedCopy{key, value};
  }

  void CopyFrom(const HashtableIterator& other) {
    mFlags = other.mFlags;
    mTable = other.mTable;
    if (other.mSavedCopy) TakeSavedCopy(other.mSavedCopy->mKey, other.mSavedCopy->mValue);
    if (mTable) mTable->RegisterIterator(this);
    mCurrentEntry = other.mCurrentEntry;
    UpdateKeyAndValuePointers();
  }

  void Release() {
    // An unregistered iterator may outlive its table: it must not touch it here.
    if (IsRegistered()) mTable->UnregisterIterator(this);
    DeleteEntryCopy();
    mTable = nullptr;
    mCurrentEntry = mResizeEntry = nullptr;
    mKey = nullptr;
    mValue = nullptr;
    mFlags = 0;
    mOwnsOwnerThread = false;
  }

  Entry* mResizeEntry = nullptr;   // scratch of the table while it rebuilds its array
  Entry* mCurrentEntry = nullptr;  // none at the end
  const K* mKey = nullptr;         // in the current entry or in the saved copy; none: nothing to show
  V* mValue = nullptr;
  uint32 mFlags = 0;
  HashtableIterator* mPrevIterator = nullptr;  // neighbours in the table's list of iterators
  HashtableIterator* mNextIterator = nullptr;
  const TableType* mTable = nullptr;  // none once the table detached the iterator
  SavedCopy* mSavedCopy = nullptr;    // points into the storage below while it holds a copy
  alignas(SavedCopy) unsigned char mSavedCopyStorage[sizeof(SavedCopy)];
  bool mOwnsOwnerThread = false;  // this iterator's registration made its thread the owner
};

}  // namespace zorbel

#endif
