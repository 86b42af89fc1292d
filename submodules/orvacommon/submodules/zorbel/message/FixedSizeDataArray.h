// The storage shared by every Message field array: a Queue of items of one C++ type, with the
// item operations that do not depend on the kind of item. The item byte count of every class is
// the in-memory size of its item type (a value, a Point, a String object, a reference object), so
// one implementation checks them all.
#ifndef ZORBEL_MESSAGE_FIXEDSIZEDATAARRAY_H
#define ZORBEL_MESSAGE_FIXEDSIZEDATAARRAY_H

#include <type_traits>
#include <utility>

#include "message/AbstractDataArray.h"
#include "util/DefaultObject.h"
#include "util/Queue.h"

namespace zorbel {

namespace zorbel_message_imp {
/** The read in parts of an array of class Array (defined where the byte form is read). */
template <class Array>
class ArrayPartsReadOf;
}  // namespace zorbel_message_imp

template <class ItemType>
class FixedSizeDataArray : public zorbel_message_imp::AbstractDataArray {
 public:
  using Item = ItemType;

  /** The numBytes every item operation expects. */
  static constexpr uint32 kItemByteCount = uint32(sizeof(ItemType));

  status_t AddDataItem(const void* item, uint32 numBytes) override {
    if (numBytes != kItemByteCount) return kBadArgument;
    return mItems.AddTail(item ? *static_cast<const ItemType*>(item) : GetDefaultObject<ItemType>());
  }

  status_t RemoveDataItem(uint32 index) override { return mItems.RemoveItemAt(index); }

  status_t PrependDataItem(const void* item, uint32 numBytes) override {
    if (numBytes != kItemByteCount) return kBadArgument;
    return mItems.AddHead(item ? *static_cast<const ItemType*>(item) : GetDefaultObject<ItemType>());
  }

  void Clear(bool releaseDataBuffers) override { mItems.Clear(releaseDataBuffers); }

  /** What releasing the items costs, for the pool (see ReleaseWorker): a unit per slot of objects,
   *  or per KiB of plain values (freed at once). */
  uint32 GetReleaseCost() const {
    const uint32 slots = mItems.GetNumAllocatedItemSlots();
    if constexpr (std::is_trivially_destructible<ItemType>::value) {
      return 1 + uint32(uint64(slots) * sizeof(ItemType) / 1024);
    } else {
      return slots;
    }
  }

  void Normalize() override {
    const uint32 n = mItems.GetNumItems();
    // The items pass the end of the storage exactly where the next item's address is lower.
    uint32 wrap = 0;
    for (uint32 i = 1; i < n; i++) {
      if (&mItems[i] < &mItems[i - 1]) {
        wrap = i;
        break;
      }
    }
    if (wrap == 0) return;

    // Moving the first item to the tail advances head and tail by one slot and needs no room
    // (one slot was just freed), so after `wrap` moves the head sits in slot 0 and nothing wraps.
    for (uint32 k = 0; k < wrap; k++) {
      ItemType moved{};
      SwapItems(moved, mItems[0]);
      (void)mItems.RemoveHead();
      (void)mItems.AddTail(std::move(moved));
    }
    // The moves rotated the order left by `wrap`; rotate it back by n - wrap in place.
    Reverse(0, n - wrap);
    Reverse(n - wrap, n);
    Reverse(0, n);
  }

  status_t FindDataItem(uint32 index, const void*& item) const override {
    if (index >= mItems.GetNumItems()) return kDataNotFound;
    item = &mItems[index];
    return kOK;
  }

  status_t ReplaceDataItem(uint32 index, const void* item, uint32 numBytes) override {
    if (numBytes != kItemByteCount || index >= mItems.GetNumItems() || item == nullptr) return kBadArgument;
    mItems[index] = *static_cast<const ItemType*>(item);
    return kOK;
  }

  uint32 GetNumItems() const override { return mItems.GetNumItems(); }
  bool ElementsAreFixedSize() const override { return true; }
  bool IsFlattenable() const override { return true; }
  RefCountableRef GetItemAtAsRefCountableRef(uint32) const override {
    return GetDefaultObject<RefCountableRef>();
  }

  // One implementation for every item type (MessageText.cpp, MessageCompare.cpp).
  uint32 CalculateChecksum(bool countNonFlattenableFields) const override;
  void AddToString(String& s, uint32 maxRecurseLevel, uint32 indentLevel) const override;
  bool AreContentsEqual(const zorbel_message_imp::AbstractDataArray* other) const override;

  /** The items, for the readers and writers of the byte form and for tests. */
  const Queue<ItemType>& GetItems() const { return mItems; }

 protected:
  FixedSizeDataArray() = default;
  FixedSizeDataArray(const FixedSizeDataArray&) = default;
  // Copies the items as Clone does; an empty source frees this array's heap storage.
  FixedSizeDataArray& operator=(const FixedSizeDataArray&) = default;

  Queue<ItemType> mItems;
  // Makes the room for the items that a read in parts asks for.
  template <class Array>
  friend class zorbel_message_imp::ArrayPartsReadOf;

 private:
  template <class T, class = void>
  struct HasSwapContents : std::false_type {};
  template <class T>
  struct HasSwapContents<T, std::void_t<decltype(std::declval<T&>().SwapContents(std::declval<T&>()))>>
      : std::true_type {};

  // Strings and references exchange their contents: no copy, no count change.
  static void SwapItems(ItemType& a, ItemType& b) {
    if constexpr (HasSwapContents<ItemType>::value)
      a.SwapContents(b);
    else
      std::swap(a, b);
  }

  void Reverse(uint32 from, uint32 to) {
    while (from + 1 < to) SwapItems(mItems[from++], mItems[--to]);
  }
};

}  // namespace zorbel

#endif
