// orvacommon::AddressSortKey: an address (and a rank before it) as a key whose plain
// lexicographic order is the order of CompareControlPointAddresses, for the compaction's large
// sorts: comparing two keys is a few word compares, where the comparator counts keywords and
// compares categories on every call.
//
// Since the keys are totally ordered, a stable sort by key gives exactly what Queue::Sort (also
// stable) gives with the comparator. SortStablyByKey does that, and falls back to Queue::Sort
// with the comparator itself when it cannot get its working memory.
//
//   zorbel::Queue<ConstControlPointAddressSetRef> sets = ...;
//   SortStablyByKey(sets, [](const auto& s) { return AddressSortKey(s()->GetFirstAddress()); },
//                   [](const auto& a, const auto& b, void*) { return Compare(a, b); });
//
// A plain value; any thread.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_ADDRESSSORTKEY_H
#define ORVACOMMON_CONTROLPOINTS_SETS_ADDRESSSORTKEY_H

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "controlpoints/ControlPointAddress.h"
#include "util/Queue.h"

namespace orvacommon {

class AddressSortKey {
 public:
  /** The key of address, after rank (which orders first; at most 32767). */
  explicit AddressSortKey(const ControlPointAddress& address, zorbel::uint16 rank = 0);
  /** A key before every key of an address with the same rank (for entries that hold none). */
  static AddressSortKey First(zorbel::uint16 rank = 0);

  /** This key with index in its last, otherwise unused, bits: keys of equal addresses then order
   *  by index, so that a sort of such keys that is not stable itself keeps the order of equals. */
  AddressSortKey WithIndex(zorbel::uint32 index) const {
    AddressSortKey key = *this;
    key.mWords[2] |= index;
    return key;
  }
  /** The index given to WithIndex. */
  zorbel::uint32 GetIndex() const { return zorbel::uint32(mWords[2]); }

  /** Sorts n keys made WithIndex: by their elements, equal ones by index. */
  static void Sort(AddressSortKey* keys, zorbel::uint32 n);

  bool operator<(const AddressSortKey& o) const {
    if (mWords[0] != o.mWords[0]) return mWords[0] < o.mWords[0];
    if (mWords[1] != o.mWords[1]) return mWords[1] < o.mWords[1];
    return mWords[2] < o.mWords[2];
  }

 private:
  AddressSortKey() = default;
  void SetElement(zorbel::uint32 i, zorbel::uint16 value) {
    mWords[i / 4] |= zorbel::uint64(value) << (16 * (3 - i % 4));
  }

  // Sixteen-bit elements, four to a word, the first in the high bits: the rank, the address's
  // leading keywords, a mark that sorts after every keyword, then its index tokens in the
  // comparator's order (tokens biased so that signed order is unsigned order); the rest 0.
  static constexpr zorbel::uint32 kNumElements = 1 + ControlPointAddress::kNumTokens + 1;
  zorbel::uint64 mWords[(kNumElements + 3) / 4] = {};
};

/** Sorts items stably by keyOf(item) (an AddressSortKey), which must order as compare does; when
 *  the working memory cannot be had it sorts with Queue::Sort and compare instead. Either way the
 *  result is the same. */
template <class T, class KeyOf, class Compare>
void SortStablyByKey(zorbel::Queue<T>& items, const KeyOf& keyOf, const Compare& compare) {
  const zorbel::uint32 n = items.GetNumItems();
  if (n < 2) return;
  std::unique_ptr<char[]> block(new (std::nothrow) char[sizeof(AddressSortKey) * n]);
  zorbel::Queue<T> ordered;
  if (!block || ordered.EnsureSize(n).IsError()) {
    items.Sort(compare);
    return;
  }
  AddressSortKey* keys = reinterpret_cast<AddressSortKey*>(block.get());
  for (zorbel::uint32 i = 0; i < n; i++) new (&keys[i]) AddressSortKey(keyOf(items[i]).WithIndex(i));
  AddressSortKey::Sort(keys, n);
  for (zorbel::uint32 i = 0; i < n; i++) (void)ordered.AddTail(std::move(items[keys[i].GetIndex()]));
  items.SwapContents(ordered);
}

}  // namespace orvacommon

#endif
