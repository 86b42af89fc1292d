#include "controlpoints/sets/BlockAddressSetMerge.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "controlpoints/ControlPointValue.h"
#include "controlpoints/sets/AddressSortKey.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "util/Hashtable.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint64;

namespace {

typedef zorbel::Queue<ControlPointAddressSetRef> SetQueue;
constexpr uint32 kNumTokens = ControlPointAddress::kNumTokens;

BlockAddressSet* AsBlock(const ControlPointAddressSetRef& ref) { return dynamic_cast<BlockAddressSet*>(ref()); }

// Sort order of the input: by first corner; null entries first (they are dropped anyway).
struct FirstCornerOrder {
  int operator()(const ControlPointAddressSetRef& a, const ControlPointAddressSetRef& b, void*) const {
    if (a() == nullptr || b() == nullptr) return (a() != nullptr) - (b() != nullptr);
    return CompareControlPointAddresses(a()->GetFirstAddress(), b()->GetFirstAddress());
  }
};

// Equal associated values, for the group pass: the same value or equal values; no value matches
// only no value.
bool HaveEqualValues(const BlockAddressSet& a, const BlockAddressSet& b) {
  const ControlPointValue* va = a.GetAssociatedValue();
  const ControlPointValue* vb = b.GetAssociatedValue();
  if (va == vb) return true;
  return (va != nullptr) && (vb != nullptr) && (*va == *vb);
}

// ---- The group pass, pair by pair -----------------------------------------------------------
// Tries every pair of the blocks output[from .. to) until a whole sweep merges none; an absorbed
// block's entry is emptied. blocks[i] is output[i] as a block (null for none), cast once. This is
// the definition of the group pass; the indexed pass below gives exactly its result in
// O(n log n) for the groups it can take, and small or unusual groups take this one.
void MergeGroupPairwise(SetQueue& output, zorbel::Queue<BlockAddressSet*>& blocks, uint32 from, uint32 to,
                        bool matchValues) {
  bool changed = true;
  while (changed) {
    changed = false;
    for (uint32 i = from; i < to; i++) {
      BlockAddressSet* a = blocks[i];
      if (a == nullptr) continue;
      for (uint32 j = from; j < to; j++) {
        BlockAddressSet* b = blocks[j];
        if (b == nullptr || b == a) continue;
        if (matchValues && !HaveEqualValues(*a, *b)) continue;
        if (a->MergeWith(*b).IsOK()) {
          blocks[j] = nullptr;
          output[j].Reset();
          changed = true;
        }
      }
    }
  }
}

// ---- The group pass, indexed ----------------------------------------------------------------
// Two blocks that hold no address in common merge exactly when they have the same range at every
// token position but one, where one starts right after the other ends. So once a group's blocks
// are known to be disjoint (within each class of equal values), each block's partners can be
// looked up: along every position where the group's blocks differ at all, the block starting
// right after it and the block ending right before it with its ranges elsewhere. With those
// look-ups the pairwise sweeps are replayed step for step, visiting only the blocks that may
// have a partner, so the result (which block absorbs which, in which order) is the same.

// One block's ranges, normalised, and its class of values; an entry that holds no block (a set
// of another kind, or one absorbed already) has none.
struct Box {
  int16 lo[kNumTokens];
  int16 hi[kNumTokens];
  uint32 valueClass;
  bool isBlock;
};

// Names the one block of a disjoint group that starts (or ends) at boundary along axis, with
// the given ranges at the group's other varying positions.
struct EdgeKey {
  uint32 valueClass;
  zorbel::uint8 axis;
  zorbel::uint8 isEnd;
  int16 boundary;
  int16 ranges[2 * kNumTokens];  // lo, hi of the other varying positions in order; the rest 0

  bool operator==(const EdgeKey& o) const { return memcmp(this, &o, sizeof(EdgeKey)) == 0; }
};

// One address of the group as the disjointness check sees it: its class and its tokens at the
// varying positions.
struct Cell {
  uint32 valueClass;
  int16 tokens[kNumTokens];
};

constexpr uint32 kNoBlock = 0xFFFFFFFF;
// Below this many blocks the pairwise pass is as quick as the setting-up of the indexed one.
constexpr uint32 kMinIndexedGroup = 16;
// Where blocks vary along two or more positions, the disjointness check lists every address of
// the group; a group whose blocks hold more than this many addresses per block on average takes
// the pairwise pass.
constexpr uint64 kMaxCheckedAddressesPerBlock = 16;
constexpr uint64 kMinCheckedAddresses = 4096;

class IndexedGroupMerge {
 public:
  IndexedGroupMerge(SetQueue& output, zorbel::Queue<BlockAddressSet*>& blocks, uint32 from, uint32 to)
      : mOutput(output), mBlocks(blocks), mFrom(from), mCount(to - from) {}

  // Merges the group as MergeGroupPairwise would; false, with nothing changed, when the group is
  // not one this pass can take (its blocks overlap, hold too many addresses to check, or memory
  // for the look-ups cannot be had).
  bool Run(bool matchValues) {
    return SetUpBoxes(matchValues) && FindVaryingAxes() && BlocksAreDisjoint() && IndexEdges() && Sweep();
  }

 private:
  BlockAddressSet* BlockAt(uint32 k) const { return mBlocks[mFrom + k]; }

  bool SetUpBoxes(bool matchValues) {
    if (mBoxes.EnsureSize(mCount, true).IsError()) return false;
    // Classes of equal values: blocks of two classes never merge, so each class is its own world.
    zorbel::Hashtable<const ControlPointValue*, uint32, zorbel::DereferencingHashFunctor<ControlPointValue>> classes;
    for (uint32 k = 0; k < mCount; k++) {
      const BlockAddressSet* b = BlockAt(k);
      Box& box = mBoxes[k];
      box.isBlock = (b != nullptr);
      if (b == nullptr) continue;
      for (uint32 t = 0; t < kNumTokens; t++) {
        const int16 c0 = int16(b->GetCorner(0).GetToken(t)), c1 = int16(b->GetCorner(1).GetToken(t));
        box.lo[t] = std::min(c0, c1);
        box.hi[t] = std::max(c0, c1);
      }
      box.valueClass = 0;
      if (matchValues) {
        const uint32* found = classes.GetOrPut(b->GetAssociatedValue(), classes.GetCount());
        if (found == nullptr) return false;
        box.valueClass = *found;
      }
    }
    mNumClasses = matchValues ? classes.GetCount() : 1;
    return true;
  }

  // The positions where the group's blocks do not all have the same range; only along those can
  // two of them be neighbours.
  bool FindVaryingAxes() {
    const Box* first = nullptr;
    for (uint32 k = 0; k < mCount && first == nullptr; k++)
      if (mBoxes[k].isBlock) first = &mBoxes[k];
    if (first == nullptr) return true;
    for (uint32 t = 0; t < kNumTokens; t++) {
      for (uint32 k = 0; k < mCount; k++) {
        const Box& box = mBoxes[k];
        if (box.isBlock && (box.lo[t] != first->lo[t] || box.hi[t] != first->hi[t])) {
          mAxes[mNumAxes++] = t;
          break;
        }
      }
    }
    return true;
  }

  // Whether no two blocks of one class hold an address in common. Addresses agree at the
  // positions that do not vary; along a single varying position the blocks are ranges, which
  // sorted must not overlap.
  bool BlocksAreDisjoint() {
    if (mNumAxes == 0) return true;  // one block, or blocks of different classes only
    if (mNumAxes == 1) return RangesAreDisjoint();
    return CellsAreDistinct();
  }

  // Along a single varying position the blocks of a class are ranges: sorted, they must not
  // overlap, and then each block's only possible partners are its neighbours in that order, which
  // are kept as a list instead of being looked up.
  bool RangesAreDisjoint() {
    struct Range {
      uint32 valueClass;
      int32 lo;
      uint32 k;
    };
    std::unique_ptr<Range[]> ranges(new (std::nothrow) Range[mCount]);
    if (!ranges || mPrevious.EnsureSize(mCount, true).IsError() || mNext.EnsureSize(mCount, true).IsError()) return false;
    uint32 n = 0;
    const uint32 t = mAxes[0];
    bool ascending = true;  // the group comes sorted by first corner, so mostly in order along t
    for (uint32 k = 0; k < mCount; k++) {
      if (!mBoxes[k].isBlock) continue;
      ranges[n] = Range{mBoxes[k].valueClass, mBoxes[k].lo[t], k};
      if (n > 0 && ranges[n].lo < ranges[n - 1].lo) ascending = false;
      n++;
    }
    if (!ascending || !SortByClassKeepingOrder(ranges.get(), n)) {
      std::sort(ranges.get(), ranges.get() + n, [](const Range& x, const Range& y) {
        return (x.valueClass != y.valueClass) ? (x.valueClass < y.valueClass) : (x.lo < y.lo);
      });
    }
    for (uint32 i = 0; i < n; i++) {
      const bool sameAsPrevious = (i > 0) && ranges[i].valueClass == ranges[i - 1].valueClass;
      if (sameAsPrevious && ranges[i].lo <= mBoxes[ranges[i - 1].k].hi[t]) return false;
      mPrevious[ranges[i].k] = sameAsPrevious ? ranges[i - 1].k : kNoBlock;
      mNext[ranges[i].k] = (i + 1 < n && ranges[i + 1].valueClass == ranges[i].valueClass) ? ranges[i + 1].k : kNoBlock;
    }
    mLinear = true;
    return true;
  }

  // Orders items by class, keeping their order within a class (a counting sort: the classes are
  // numbered from 0); false, with nothing changed, when memory for it cannot be had.
  template <class Item>
  bool SortByClassKeepingOrder(Item* items, uint32 n) const {
    if (mNumClasses <= 1) return true;
    std::unique_ptr<uint32[]> starts(new (std::nothrow) uint32[mNumClasses + 1]());
    std::unique_ptr<Item[]> sorted(new (std::nothrow) Item[n]);
    if (!starts || !sorted) return false;
    for (uint32 i = 0; i < n; i++) starts[items[i].valueClass + 1]++;
    for (uint32 c = 0; c < mNumClasses; c++) starts[c + 1] += starts[c];
    for (uint32 i = 0; i < n; i++) sorted[starts[items[i].valueClass]++] = items[i];
    std::copy(sorted.get(), sorted.get() + n, items);
    return true;
  }

  // Every address of the group, listed and sorted, appears once.
  bool CellsAreDistinct() {
    // The list is bounded: a group of large blocks takes the pairwise pass.
    const uint64 limit = std::max(kMinCheckedAddresses, kMaxCheckedAddressesPerBlock * mCount);
    uint64 total = 0;
    for (uint32 k = 0; k < mCount; k++) {
      if (!mBoxes[k].isBlock) continue;
      uint64 size = 1;
      for (uint32 a = 0; a < mNumAxes && size <= limit; a++) {
        size *= uint64(int32(mBoxes[k].hi[mAxes[a]]) - int32(mBoxes[k].lo[mAxes[a]])) + 1;
      }
      total += size;
      if (size > limit || total > limit) return false;
    }
    std::unique_ptr<Cell[]> cells(new (std::nothrow) Cell[total]);
    if (!cells) return false;
    Cell* next = cells.get();
    for (uint32 k = 0; k < mCount; k++) {
      const Box& box = mBoxes[k];
      if (!box.isBlock) continue;
      Cell cell{};
      cell.valueClass = box.valueClass;
      for (uint32 a = 0; a < mNumAxes; a++) cell.tokens[a] = box.lo[mAxes[a]];
      // An odometer over the varying positions, the last turning fastest.
      for (;;) {
        *next++ = cell;
        uint32 a = mNumAxes;
        while (a > 0 && cell.tokens[a - 1] == box.hi[mAxes[a - 1]]) {
          cell.tokens[a - 1] = box.lo[mAxes[a - 1]];
          a--;
        }
        if (a == 0) break;
        cell.tokens[a - 1]++;
      }
    }
    auto less = [](const Cell& x, const Cell& y) { return memcmp(&x, &y, sizeof(Cell)) < 0; };
    auto same = [](const Cell& x, const Cell& y) { return memcmp(&x, &y, sizeof(Cell)) == 0; };
    std::sort(cells.get(), next, less);
    return std::adjacent_find(cells.get(), next, same) == next;
  }

  EdgeKey KeyOf(const Box& box, uint32 axisIndex, bool isEnd, int16 boundary) const {
    EdgeKey key;
    memset(&key, 0, sizeof(key));
    key.valueClass = box.valueClass;
    key.axis = zorbel::uint8(axisIndex);
    key.isEnd = isEnd ? 1 : 0;
    key.boundary = boundary;
    uint32 r = 0;
    for (uint32 a = 0; a < mNumAxes; a++) {
      if (a == axisIndex) continue;
      key.ranges[r++] = box.lo[mAxes[a]];
      key.ranges[r++] = box.hi[mAxes[a]];
    }
    return key;
  }

  bool PutEdges(uint32 k) {
    const Box& box = mBoxes[k];
    for (uint32 a = 0; a < mNumAxes; a++) {
      if (mEdges.Put(KeyOf(box, a, false, box.lo[mAxes[a]]), k).IsError()) return false;
      if (mEdges.Put(KeyOf(box, a, true, box.hi[mAxes[a]]), k).IsError()) return false;
    }
    return true;
  }

  void RemoveEdges(uint32 k) {
    const Box& box = mBoxes[k];
    for (uint32 a = 0; a < mNumAxes; a++) {
      (void)mEdges.Remove(KeyOf(box, a, false, box.lo[mAxes[a]]));
      (void)mEdges.Remove(KeyOf(box, a, true, box.hi[mAxes[a]]));
    }
  }

  bool IndexEdges() {
    if (!mLinear && mEdges.EnsureSize(2 * mNumAxes * mCount).IsError()) return false;
    if (mPending.EnsureSize((mCount + 63) / 64, true).IsError()) return false;
    for (uint32 w = 0; w < mPending.GetNumItems(); w++) mPending[w] = 0;
    for (uint32 k = 0; k < mCount; k++) {
      if (!mBoxes[k].isBlock) continue;
      if (!mLinear && !PutEdges(k)) return false;
      MarkPending(k);
    }
    return true;
  }

  // The blocks that block k can merge with now, in ascending order: along each varying position
  // the one starting right after it and the one ending right before it. Returns their number.
  uint32 PartnersOf(uint32 k, uint32 partners[2 * kNumTokens]) const {
    const Box& box = mBoxes[k];
    uint32 n = 0;
    if (mLinear) {
      const uint32 t = mAxes[0];
      const uint32 previous = mPrevious[k], next = mNext[k];
      if (previous != kNoBlock && int32(mBoxes[previous].hi[t]) + 1 == box.lo[t]) partners[n++] = previous;
      if (next != kNoBlock && int32(box.hi[t]) + 1 == mBoxes[next].lo[t]) partners[n++] = next;
      if (n == 2 && partners[1] < partners[0]) std::swap(partners[0], partners[1]);
      return n;
    }
    for (uint32 a = 0; a < mNumAxes; a++) {
      const int16 lo = box.lo[mAxes[a]], hi = box.hi[mAxes[a]];
      if (hi < 0x7FFF)
        if (const uint32* p = mEdges.FindValue(KeyOf(box, a, false, int16(hi + 1)))) partners[n++] = *p;
      if (lo > -0x8000)
        if (const uint32* p = mEdges.FindValue(KeyOf(box, a, true, int16(lo - 1)))) partners[n++] = *p;
    }
    std::sort(partners, partners + n);
    return n;
  }

  // Takes an absorbed block out of the list of its class; the block that absorbed it, its
  // neighbour, now spans its range, so the order stays.
  void Unlink(uint32 k) {
    const uint32 previous = mPrevious[k], next = mNext[k];
    if (previous != kNoBlock) mNext[previous] = next;
    if (next != kNoBlock) mPrevious[next] = previous;
  }

  void MarkPending(uint32 k) { mPending[k / 64] |= uint64(1) << (k % 64); }
  void ClearPending(uint32 k) { mPending[k / 64] &= ~(uint64(1) << (k % 64)); }
  // The first pending block at or after k, kNoBlock when there is none.
  uint32 NextPending(uint32 k) const {
    for (uint32 w = k / 64; w < mPending.GetNumItems(); w++) {
      uint64 bits = mPending[w];
      if (w == k / 64) bits &= ~uint64(0) << (k % 64);
      if (bits != 0) return w * 64 + uint32(__builtin_ctzll(bits));
    }
    return kNoBlock;
  }

  // The pairwise sweeps, replayed: a sweep visits blocks in order and lets each absorb, in order
  // from the group's start, every block it can merge with at that moment. A block with no
  // partner does nothing in a sweep, so only "pending" blocks, those that may have one, are
  // visited: every block starts pending, and a block that grows makes its new partners pending.
  bool Sweep() {
    bool changed = true;
    while (changed) {
      changed = false;
      for (uint32 i = NextPending(0); i != kNoBlock; i = NextPending(i + 1)) {
        BlockAddressSet* a = BlockAt(i);
        uint32 partners[2 * kNumTokens];
        uint32 numPartners = PartnersOf(i, partners);
        if (numPartners == 0) {
          ClearPending(i);
          continue;
        }
        uint32 reached = 0;  // where the sweep's inner walk over the group stands
        for (;;) {
          uint32 absorbed = kNoBlock;
          for (uint32 p = 0; p < numPartners && absorbed == kNoBlock; p++) {
            const uint32 j = partners[p];
            if (j < reached || j == i) continue;
            if (a->MergeWith(*BlockAt(j)).IsOK()) absorbed = j;
          }
          if (absorbed == kNoBlock) break;
          if (mLinear) {
            Unlink(absorbed);
          } else {
            RemoveEdges(i);
            RemoveEdges(absorbed);
          }
          mBlocks[mFrom + absorbed] = nullptr;
          mOutput[mFrom + absorbed].Reset();
          mBoxes[absorbed].isBlock = false;
          ClearPending(absorbed);
          Box& box = mBoxes[i];
          for (uint32 t = 0; t < kNumTokens; t++) {
            box.lo[t] = int16(a->GetCorner(0).GetToken(t));  // merged blocks are normalised
            box.hi[t] = int16(a->GetCorner(1).GetToken(t));
          }
          // Room was made for every edge at the start, and the merged block's edges are new keys.
          if (!mLinear) (void)PutEdges(i);
          changed = true;
          reached = absorbed + 1;
          numPartners = PartnersOf(i, partners);
          for (uint32 p = 0; p < numPartners; p++) MarkPending(partners[p]);
        }
      }
    }
    return true;
  }

  SetQueue& mOutput;
  zorbel::Queue<BlockAddressSet*>& mBlocks;
  const uint32 mFrom;
  const uint32 mCount;
  zorbel::Queue<Box> mBoxes;
  uint32 mAxes[kNumTokens] = {};
  uint32 mNumAxes = 0;
  uint32 mNumClasses = 1;  // classes of equal values, numbered from 0
  zorbel::Hashtable<EdgeKey, uint32> mEdges;
  zorbel::Queue<uint64> mPending;  // one bit per block of the group
  // With a single varying position: each block's neighbours of its class in the order of their
  // ranges (kNoBlock for none), in place of the look-ups.
  bool mLinear = false;
  zorbel::Queue<uint32> mPrevious, mNext;
};

void MergeGroup(SetQueue& output, zorbel::Queue<BlockAddressSet*>& blocks, uint32 from, uint32 to, bool matchValues) {
  if (to - from >= kMinIndexedGroup) {
    IndexedGroupMerge indexed(output, blocks, from, to);
    if (indexed.Run(matchValues)) return;
  }
  MergeGroupPairwise(output, blocks, from, to, matchValues);
}

}  // namespace

status_t MergeBlockAddressSets(SetQueue& input, SetQueue& output, bool matchValues) {
  // The merge works on what it appends; entries that were there before would stay unmerged.
  if (output.HasItems()) return zorbel::kBadArgument;
  if (input.IsEmpty()) return zorbel::kOK;

  // Room first, so that the passes below cannot fail halfway through.
  ZRETURN_ON_ERROR(output.EnsureSize(input.GetNumItems()));

  // Sorted, most blocks that can merge are neighbours: one linear pass does the bulk.
  status_t ret = zorbel::kOK;
  SortStablyByKey(
      input,
      [](const ControlPointAddressSetRef& r) {
        return r() ? AddressSortKey(r()->GetFirstAddress()) : AddressSortKey::First();
      },
      FirstCornerOrder());
  BlockAddressSet* last = nullptr;  // output's last entry as a block (null for none)
  for (uint32 i = 0; i < input.GetNumItems() && ret.IsOK(); i++) {
    const ControlPointAddressSetRef& entry = input[i];
    if (entry() == nullptr) continue;
    BlockAddressSet* block = AsBlock(entry);
    // Pointer identity is the cheap test here; equal values at other addresses meet again in
    // the group pass.
    if (block != nullptr && last != nullptr &&
        !(matchValues && last->GetAssociatedValue() != block->GetAssociatedValue()) &&
        last->MergeWith(*block).IsOK())
      continue;
    ret = output.AddTail(entry);
    last = block;
  }

  // What the neighbour pass left: every pair within one category, the only place where blocks
  // that were not neighbours can still meet.
  const uint32 end = output.GetNumItems();
  zorbel::Queue<BlockAddressSet*> blocks;
  if (ret.IsOK()) ret = blocks.EnsureSize(end, true);
  if (ret.IsOK()) {
    for (uint32 i = 0; i < end; i++) blocks[i] = AsBlock(output[i]);
    for (uint32 from = 0; from < end;) {
      uint32 to = from + 1;
      while (to < end && output[to]()->GetFirstAddress().IsSameCategoryAs(output[to - 1]()->GetFirstAddress())) to++;
      MergeGroup(output, blocks, from, to, matchValues);
      from = to;
    }
  }
  (void)output.RemoveAllInstancesOf(ControlPointAddressSetRef());
  return ret;
}

}  // namespace orvacommon
