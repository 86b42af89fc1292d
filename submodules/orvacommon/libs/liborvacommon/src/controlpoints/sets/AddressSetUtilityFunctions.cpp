#include "controlpoints/sets/AddressSetUtilityFunctions.h"

#include <memory>
#include <new>
#include <utility>

#include "controlpoints/sets/AddressSortKey.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/BlockAddressSetMerge.h"
#include "controlpoints/sets/ControlPointAddressAndValuePointer.h"
#include "controlpoints/sets/ControlPointValueSetFactory.h"
#include "controlpoints/sets/IndexedBlockAddressSet.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/sets/MultiAddressSet.h"
#include "controlpoints/sets/MultiValueSet.h"
#include "controlpoints/sets/RefCountedControlPointValue.h"
#include "controlpoints/sets/SingleReferenceAddressSet.h"
#include "support/Void.h"
#include "util/Hashtable.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::uint32;

namespace {

typedef zorbel::Queue<ConstControlPointAddressSetRef> PieceQueue;

// A blank pooled set of SetType held by holder; null when the factory has none.
template <class SetType>
SetType* GetBlankAddressSet(ControlPointAddressSetRef& holder) {
  holder = ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(SetType::kTypeCode);
  return dynamic_cast<SetType*>(holder());
}

// The same for value sets.
template <class SetType>
SetType* GetBlankValueSet(ControlPointValueSetRef& holder) {
  holder = ControlPointValueSetFactory::GetInstance().GetControlPointValueSet(SetType::kTypeCode);
  return dynamic_cast<SetType*>(holder());
}

// The concrete classes behind the kinds these functions treat specially. The type code decides
// the kind, but only a set of the class itself may be changed or read through that class: other
// classes share some of these codes (a view of callback records writes 'csi1' without holding an
// address list).
template <class SetType>
const SetType* AsKind(const IControlPointAddressSet* set) {
  return (set != nullptr && set->TypeCode() == SetType::kTypeCode) ? dynamic_cast<const SetType*>(set) : nullptr;
}
template <class SetType>
SetType* AsKind(IControlPointAddressSet* set) {
  return (set != nullptr && set->TypeCode() == SetType::kTypeCode) ? dynamic_cast<SetType*>(set) : nullptr;
}

status_t SplitAddressSet(const ConstControlPointAddressSetRef& set, PieceQueue& output, uint32 maxPieceSize);

// ---- Splitting ------------------------------------------------------------------------------

status_t SplitList(const ListAddressSet& list, PieceQueue& output, uint32 maxPieceSize) {
  const zorbel::Queue<ControlPointAddress>& addresses = list.GetAddressList();
  for (uint32 start = 0; start < addresses.GetNumItems(); start += maxPieceSize) {
    ControlPointAddressSetRef holder;
    ListAddressSet* piece = GetBlankAddressSet<ListAddressSet>(holder);
    if (piece == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return zorbel::kOutOfMemory;
    }
    ZRETURN_ON_ERROR(output.AddTail(holder));
    ZRETURN_ON_ERROR(piece->GetAddressList().AddTailMulti(addresses, start, maxPieceSize));
    if (addresses.GetNumItems() - start <= maxPieceSize) break;  // start + max would overflow
  }
  return zorbel::kOK;
}

status_t SplitBlock(const BlockAddressSet& block, PieceQueue& output, uint32 maxPieceSize) {
  const ControlPointAddress& c0 = block.GetCorner(0);
  const ControlPointAddress& c1 = block.GetCorner(1);

  // Cut along the token that spans the most values (the later one on a tie).
  uint32 k = 0;
  int32 widest = -1;
  for (uint32 t = 0; t < ControlPointAddress::kNumTokens; t++) {
    int32 span = int32(int16(c0.GetToken(t))) - int32(int16(c1.GetToken(t)));
    if (span < 0) span = -span;
    if (span >= widest) {
      widest = span;
      k = t;
    }
  }
  if (widest < 2) return zorbel::kError;  // cutting a token of at most two values gains nothing

  BlockAddressSet slice(block);
  slice.GetCorner(1).SetToken(k, c0.GetToken(k));
  const uint32 sliceSize = slice.GetSize();
  uint32 step = (sliceSize > 0) ? (maxPieceSize / sliceSize) : 1;
  if (step < 1) step = 1;

  // Whole numbers, so that a walk that ends at 32767 does not wrap.
  const int64 a = int16(c0.GetToken(k));
  const int64 b = int16(c1.GetToken(k));
  const int64 hi = (a < b) ? b : a;
  for (int64 lo = (a < b) ? a : b; lo <= hi; lo += step) {
    ControlPointAddressSetRef holder;
    BlockAddressSet* piece = GetBlankAddressSet<BlockAddressSet>(holder);
    if (piece == nullptr) return zorbel::kOutOfMemory;
    const int64 pieceHi = (lo + step - 1 < hi) ? (lo + step - 1) : hi;
    piece->SetCorners(c0, c1);
    piece->GetCorner(0).SetToken(k, zorbel::uint16(lo));
    piece->GetCorner(1).SetToken(k, zorbel::uint16(pieceHi));
    ZRETURN_ON_ERROR(SplitAddressSet(holder, output, maxPieceSize));
  }
  return zorbel::kOK;
}

status_t SplitMulti(const MultiAddressSet& multi, PieceQueue& output, uint32 maxPieceSize) {
  const zorbel::Queue<ConstControlPointAddressSetRef>& members = multi.GetSubsets();
  for (uint32 i = 0; i < members.GetNumItems(); i++)
    if (members[i]() != nullptr) ZRETURN_ON_ERROR(SplitAddressSet(members[i], output, maxPieceSize));
  return zorbel::kOK;
}

status_t SplitIndexedBlock(const IndexedBlockAddressSet& block, PieceQueue& output, uint32 maxPieceSize) {
  const zorbel::Queue<IndexRangeSet>& positions = block.GetPositions();

  // Cut along the position with the most indices (the later one on a tie).
  uint32 k = 0;
  int32 most = 0;
  for (uint32 p = 0; p < positions.GetNumItems(); p++) {
    const int32 n = positions[p].GetNumIndices();
    if (p == 0 || n >= most) {
      most = n;
      k = p;
    }
  }
  if (positions.IsEmpty() || most < 2) return zorbel::kError;

  IndexedBlockAddressSet slice;
  ZRETURN_ON_ERROR(slice.GetPositions().AddTailMulti(positions));
  slice.GetPositions()[k].Clear();
  ZRETURN_ON_ERROR(slice.GetPositions()[k].AddRange(IndexRange(0, 0)));
  uint32 sliceSize = slice.GetSize();
  if (sliceSize < 1) sliceSize = 1;
  uint32 step = maxPieceSize / sliceSize;
  if (step < 1) step = 1;

  zorbel::Queue<int16> indices;
  ZRETURN_ON_ERROR(positions[k].GetIndices(indices));
  const uint32 count = indices.GetNumItems();
  for (uint32 start = 0; start < count; start += step) {
    ControlPointAddressSetRef holder;
    IndexedBlockAddressSet* piece = GetBlankAddressSet<IndexedBlockAddressSet>(holder);
    if (piece == nullptr) return zorbel::kOutOfMemory;
    ZRETURN_ON_ERROR(piece->GetPositions().AddTailMulti(positions));
    const uint32 n = (count - start < step) ? (count - start) : step;
    ZRETURN_ON_ERROR(piece->GetPositions()[k].SetFromIndices(indices, start, n));
    ZRETURN_ON_ERROR(SplitAddressSet(holder, output, maxPieceSize));
    if (count - start <= step) break;  // start + step might overflow
  }
  return zorbel::kOK;
}

// Any other kind: its addresses in iteration order, into lists of maxPieceSize.
status_t SplitByIteration(const IControlPointAddressSet& set, PieceQueue& output, uint32 maxPieceSize) {
  ControlPointAddressSetIteratorRef it;
  // A set that cannot be walked cannot be split: saying so keeps its addresses from being
  // dropped in silence.
  ZRETURN_ON_ERROR(set.GetIterator(it));
  ListAddressSet* current = nullptr;
  while (const ControlPointAddress* address = it()->GetNext()) {
    if (current == nullptr || current->GetSize() >= maxPieceSize) {
      ControlPointAddressSetRef holder;
      current = GetBlankAddressSet<ListAddressSet>(holder);
      if (current == nullptr) {
        ZWARN_OUT_OF_MEMORY;
        return zorbel::kOutOfMemory;
      }
      ZRETURN_ON_ERROR(output.AddTail(holder));
    }
    ZRETURN_ON_ERROR(current->GetAddressList().AddTail(*address));
  }
  return zorbel::kOK;
}

status_t SplitAddressSet(const ConstControlPointAddressSetRef& set, PieceQueue& output, uint32 maxPieceSize) {
  const IControlPointAddressSet* s = set();
  if (s == nullptr) return zorbel::kOK;
  if (!s->HasMoreThan(maxPieceSize)) return output.AddTail(set);
  if (maxPieceSize == 0) return zorbel::kBadArgument;
  // Its pieces would be too large to count as well, and there would be more of them than any
  // queue holds: such a set is refused like one too large to walk.
  if (s->IsTooLargeToCount()) return zorbel::kTimedOut;

  if (const ListAddressSet* list = AsKind<ListAddressSet>(s)) return SplitList(*list, output, maxPieceSize);
  if (const BlockAddressSet* block = AsKind<BlockAddressSet>(s)) return SplitBlock(*block, output, maxPieceSize);
  if (const MultiAddressSet* multi = AsKind<MultiAddressSet>(s)) return SplitMulti(*multi, output, maxPieceSize);
  if (const IndexedBlockAddressSet* indexed = AsKind<IndexedBlockAddressSet>(s))
    return SplitIndexedBlock(*indexed, output, maxPieceSize);
  return SplitByIteration(*s, output, maxPieceSize);
}

// ---- Compaction -----------------------------------------------------------------------------

// Keys of the interning table: references to holders, hashed and matched by the value they hold.
struct InternedValueHashFunctor {
  static uint32 Hash(const ConstRefCountedControlPointValueRef& key) { return key()->HashCode(); }
  static bool AreKeysEqual(const ConstRefCountedControlPointValueRef& a, const ConstRefCountedControlPointValueRef& b) {
    return a()->GetValue() == b()->GetValue();
  }
};
typedef zorbel::Hashtable<ConstRefCountedControlPointValueRef, zorbel::Void, InternedValueHashFunctor> InternTable;

// One pair per address (in iteration order) and each distinct value once in table.
status_t CollectPairs(const IControlPointAddressSet& addresses, const IControlPointValueSet* values, InternTable& table,
                      zorbel::Queue<ControlPointAddressAndValuePointer>& pairs) {
  const uint32 n = addresses.GetSize();
  ControlPointAddressSetIteratorRef addressIt;
  ZRETURN_ON_ERROR(addresses.GetIterator(addressIt));
  ControlPointValueSetIteratorRef valueIt;
  if (values != nullptr) ZRETURN_ON_ERROR(values->GetIterator(valueIt));
  ZRETURN_ON_ERROR(pairs.EnsureSize(n));

  // A value set that runs out leaves its last value current, so it serves the remaining addresses.
  RefCountedControlPointValue current;
  const ConstRefCountedControlPointValueRef probe(&current, false);
  const RefCountedControlPointValue* interned = nullptr;  // the current value's, once looked up
  for (uint32 i = 0; i < n; i++) {
    const ControlPointAddress* address = addressIt()->GetNext();
    if (address == nullptr) return zorbel::kLogicError;  // the set promised more than it holds
    if (valueIt() != nullptr)
      if (const ControlPointValue* v = valueIt()->GetNext()) current.SetValue(*v);
    // Runs of equal values are the rule: the table is asked only when the value is not the last
    // one interned (a value unequal to itself, a NaN, never is, and gets a copy of its own).
    if (interned != nullptr && !(interned->GetValue() == current.GetValue())) interned = nullptr;
    if (interned == nullptr) {
      if (const ConstRefCountedControlPointValueRef* found = table.FindKey(probe)) {
        interned = (*found)();
      } else {
        RefCountedControlPointValue* copy = new (std::nothrow) RefCountedControlPointValue(current.GetValue());
        if (copy == nullptr) {
          ZWARN_OUT_OF_MEMORY;
          return zorbel::kOutOfMemory;
        }
        const ConstRefCountedControlPointValueRef ref(copy);
        if (table.Put(ref, zorbel::Void()).IsError()) {
          ZWARN_OUT_OF_MEMORY;
          return zorbel::kOutOfMemory;
        }
        interned = copy;
      }
    }
    ZRETURN_ON_ERROR(pairs.AddTail(ControlPointAddressAndValuePointer(*address, interned)));
  }
  return zorbel::kOK;
}

// The ranks of the distinct values in the order of ControlPointValue::operator<, so that the pairs
// can be sorted by key rather than by their comparator. Only when that order ranks these values
// consistently (a strict weak order over them: no NaN among floats, say), which is checked pair
// by pair, and so only for few values; false otherwise, and the comparator sorts.
constexpr uint32 kMaxRankedValues = 64;

bool RankValues(const InternTable& table, zorbel::Hashtable<const ControlPointValue*, zorbel::uint16>& ranks) {
  const uint32 k = table.GetCount();
  if (k > kMaxRankedValues) return false;
  const ControlPointValue* values[kMaxRankedValues];
  uint32 n = 0;
  for (InternTable::IteratorType it(table, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
    values[n++] = it.GetKey()();
  }
  // An insertion sort: it ends whatever the answers of operator< are.
  for (uint32 i = 1; i < n; i++)
    for (uint32 j = i; j > 0 && *values[j] < *values[j - 1]; j--) std::swap(values[j], values[j - 1]);
  zorbel::uint16 rank[kMaxRankedValues];
  for (uint32 i = 0; i < n; i++) rank[i] = zorbel::uint16((i == 0) ? 0 : rank[i - 1] + ((*values[i - 1] < *values[i]) ? 1 : 0));
  for (uint32 i = 0; i < n; i++)
    for (uint32 j = 0; j < n; j++)
      if ((*values[i] < *values[j]) != (rank[i] < rank[j])) return false;
  if (ranks.EnsureSize(n).IsError()) return false;
  for (uint32 i = 0; i < n; i++)
    if (ranks.Put(values[i], rank[i]).IsError()) return false;
  return true;
}

// The compaction's sort of the pairs: by value, then by address. By key when the values rank
// consistently; the result is the comparator's either way.
void SortPairs(const InternTable& table, zorbel::Queue<ControlPointAddressAndValuePointer*>& sorted) {
  zorbel::Hashtable<const ControlPointValue*, zorbel::uint16> ranks;
  if (!RankValues(table, ranks)) {
    sorted.Sort(&ControlPointAddressAndValuePointer::Compare);
    return;
  }
  SortStablyByKey(
      sorted,
      [&ranks](const ControlPointAddressAndValuePointer* pair) {
        const zorbel::uint16* rank = ranks.FindValue(pair->GetValue());  // every pair's value is interned
        return AddressSortKey(pair->GetAddress(), rank ? *rank : 0);
      },
      &ControlPointAddressAndValuePointer::Compare);
}

// Whether the block and the address together are again a block (the address lies in it, or next
// to it along the one position where the block spans more than the address's token), growing
// the block to hold it if so: MergeWith with a block of that one address, without building one.
// The blocks grown here are normalised and hold at most as many addresses as were given, so the
// size limits of MergeWith never come into it.
bool JoinAddress(BlockAddressSet& block, const ControlPointAddress& address) {
  ControlPointAddress& lo = block.GetCorner(0);
  ControlPointAddress& hi = block.GetCorner(1);
  uint32 outside = ControlPointAddress::kNumTokens;  // the one position where the address lies outside
  for (uint32 t = 0; t < ControlPointAddress::kNumTokens; t++) {
    const zorbel::int32 x = zorbel::int16(address.GetToken(t));
    const zorbel::int32 l = zorbel::int16(lo.GetToken(t)), h = zorbel::int16(hi.GetToken(t));
    if (x >= l && x <= h) continue;
    if (outside != ControlPointAddress::kNumTokens || (x != l - 1 && x != h + 1)) return false;
    outside = t;
  }
  if (outside == ControlPointAddress::kNumTokens) return true;  // already in the block
  for (uint32 t = 0; t < ControlPointAddress::kNumTokens; t++)
    if (t != outside && lo.GetToken(t) != hi.GetToken(t)) return false;  // the block is wider elsewhere
  ControlPointAddress& grown = (zorbel::int16(address.GetToken(outside)) < zorbel::int16(lo.GetToken(outside))) ? lo : hi;
  grown.SetToken(outside, address.GetToken(outside));
  return true;
}

// Grows blocks over the pairs in sorted order: an address joins the last block when it carries
// the same (interned) value and the two together are again a block. The blocks are the
// compaction's own, an array of them referred to without counting (the result gets pooled sets
// for those it keeps), so they are counted first (into null) and then built into an array of
// that size, to which blocks then refers.
status_t GrowBlocks(const zorbel::Queue<ControlPointAddressAndValuePointer*>& sorted, BlockAddressSet* into,
                    zorbel::Queue<ControlPointAddressSetRef>* blocks, uint32& numBlocks) {
  BlockAddressSet counting;  // the growing block while only counting
  BlockAddressSet* last = nullptr;
  numBlocks = 0;
  for (uint32 i = 0; i < sorted.GetNumItems(); i++) {
    const ControlPointAddressAndValuePointer& pair = *sorted[i];
    if (last != nullptr && last->GetAssociatedValue() == pair.GetValue() && JoinAddress(*last, pair.GetAddress())) {
      continue;
    }
    last = into ? &into[numBlocks] : &counting;
    numBlocks++;
    last->SetCorners(pair.GetAddress(), pair.GetAddress());
    last->SetAssociatedValue(pair.GetValue());
    if (into) ZRETURN_ON_ERROR(blocks->AddTail(ControlPointAddressSetRef(last, false)));
  }
  return zorbel::kOK;
}

// The result of one side: a multi set of one member is replaced by that member.
template <class RefType, class MultiType>
RefType Unwrapped(const RefType& multiHolder, const MultiType& multi, const RefType& lastMember) {
  return (multi.GetSubsets().GetNumItems() == 1) ? lastMember : multiHolder;
}

// Builds the multi sets of the result from the merged blocks: every block of two or more addresses
// is a member, the single addresses go into one list that comes last. With values, the value side
// gets a member per member, aligned with it. Every entry of merged is one of the compaction's own
// blocks (the merge passes on nothing else).
status_t BuildCompactSets(const zorbel::Queue<ControlPointAddressSetRef>& merged, bool withValues,
                          ControlPointAddressSetRef& outAddresses, ControlPointValueSetRef& outValues) {
  auto blockAt = [&merged](uint32 i) { return static_cast<const BlockAddressSet*>(merged[i]()); };
  // The single addresses are counted first, so that their list (and its values) is made once at
  // its final size.
  uint32 numSingles = 0;
  for (uint32 i = 0; i < merged.GetNumItems(); i++) numSingles += (blockAt(i)->GetSize() == 1) ? 1 : 0;

  ControlPointAddressSetRef multiHolder;
  MultiAddressSet* multi = GetBlankAddressSet<MultiAddressSet>(multiHolder);
  if (multi == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  ControlPointValueSetRef multiValuesHolder;
  MultiValueSet* multiValues = nullptr;
  if (withValues) {
    multiValues = GetBlankValueSet<MultiValueSet>(multiValuesHolder);
    if (multiValues == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return zorbel::kOutOfMemory;
    }
  }

  ControlPointAddressSetRef lastMember;
  ControlPointValueSetRef lastValueMember;
  ControlPointAddressSetRef listHolder;
  ListAddressSet* list = nullptr;
  ControlPointValueSetRef listValuesHolder;
  ListValueSet* listValues = nullptr;
  for (uint32 i = 0; i < merged.GetNumItems(); i++) {
    const BlockAddressSet* block = blockAt(i);
    const uint32 size = block->GetSize();
    if (size == 0) continue;
    const ControlPointValue* value = block->GetAssociatedValue();
    if (size == 1) {
      if (list == nullptr) {
        if ((list = GetBlankAddressSet<ListAddressSet>(listHolder)) == nullptr) {
          ZWARN_OUT_OF_MEMORY;
          return zorbel::kOutOfMemory;
        }
        ZRETURN_ON_ERROR(list->GetAddressList().EnsureSize(numSingles));
      }
      ZRETURN_ON_ERROR(list->GetAddressList().AddTail(block->GetCorner(0)));
      if (withValues) {
        if (listValues == nullptr) {
          if ((listValues = GetBlankValueSet<ListValueSet>(listValuesHolder)) == nullptr) {
            ZWARN_OUT_OF_MEMORY;
            return zorbel::kOutOfMemory;
          }
          ZRETURN_ON_ERROR(listValues->GetValueList().EnsureSize(numSingles));
        }
        ZRETURN_ON_ERROR(listValues->GetValueList().AddTail(*value));
      }
      continue;
    }
    ControlPointAddressSetRef member;
    BlockAddressSet* kept = GetBlankAddressSet<BlockAddressSet>(member);
    if (kept == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return zorbel::kOutOfMemory;
    }
    kept->SetCorners(block->GetCorner(0), block->GetCorner(1));
    ZRETURN_ON_ERROR(multi->GetSubsets().AddTail(member));
    lastMember = member;
    if (withValues) {
      ControlPointValueSetRef holder;
      ListValueSet* blockValues = GetBlankValueSet<ListValueSet>(holder);
      if (blockValues == nullptr) {
        ZWARN_OUT_OF_MEMORY;
        return zorbel::kOutOfMemory;
      }
      ZRETURN_ON_ERROR(blockValues->GetValueList().AddTail(*value));
      // One value repeated for the whole block, and no more than the block holds.
      blockValues->SetRepeatIndex(0);
      blockValues->SetReportedSize(zorbel::int32(size));
      ZRETURN_ON_ERROR(multiValues->GetSubsets().AddTail(holder));
      lastValueMember = holder;
    }
  }
  if (list != nullptr) {
    ZRETURN_ON_ERROR(multi->GetSubsets().AddTail(listHolder));
    lastMember = listHolder;
  }
  if (listValues != nullptr) {
    ZRETURN_ON_ERROR(multiValues->GetSubsets().AddTail(listValuesHolder));
    lastValueMember = listValuesHolder;
  }

  outAddresses = Unwrapped(multiHolder, *multi, lastMember);
  if (withValues) outValues = Unwrapped(multiValuesHolder, *multiValues, lastValueMember);
  return zorbel::kOK;
}

}  // namespace

status_t OptimizeAddressSet(const ConstControlPointAddressSetRef& set, PieceQueue& output, uint32 maxPieceSize) {
  return SplitAddressSet(set, output, maxPieceSize);
}

status_t GetCompactAddressAndValueSets(const IControlPointAddressSet& addresses, const IControlPointValueSet* values,
                                       ControlPointAddressSetRef& compactAddresses, ControlPointValueSetRef* compactValues) {
  InternTable table;
  zorbel::Queue<ControlPointAddressAndValuePointer> pairs;
  ZRETURN_ON_ERROR(CollectPairs(addresses, values, table, pairs));

  zorbel::Queue<ControlPointAddressAndValuePointer*> sorted;
  ZRETURN_ON_ERROR(sorted.EnsureSize(pairs.GetNumItems()));
  for (uint32 i = 0; i < pairs.GetNumItems(); i++) ZRETURN_ON_ERROR(sorted.AddTail(&pairs[i]));
  SortPairs(table, sorted);

  uint32 numBlocks = 0;
  (void)GrowBlocks(sorted, nullptr, nullptr, numBlocks);
  std::unique_ptr<BlockAddressSet[]> scratch(new (std::nothrow) BlockAddressSet[numBlocks]);
  zorbel::Queue<ControlPointAddressSetRef> blocks;
  if ((!scratch && numBlocks > 0) || blocks.EnsureSize(numBlocks).IsError()) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  ZRETURN_ON_ERROR(GrowBlocks(sorted, scratch.get(), &blocks, numBlocks));
  // The pairs are done with (the blocks point at the interned values, not at them): what the
  // merge needs comes on top of less.
  sorted.Clear(true);
  pairs.Clear(true);
  zorbel::Queue<ControlPointAddressSetRef> merged;
  ZRETURN_ON_ERROR(MergeBlockAddressSets(blocks, merged, values != nullptr));

  // The sets handed out are new pooled ones: the scratch blocks, and the interned values they
  // carry, end with this call.
  ControlPointAddressSetRef resultAddresses;
  ControlPointValueSetRef resultValues;
  ZRETURN_ON_ERROR(BuildCompactSets(merged, compactValues != nullptr, resultAddresses, resultValues));

  compactAddresses = resultAddresses;
  if (compactValues != nullptr) *compactValues = resultValues;
  return zorbel::kOK;
}

ControlPointAddressSetRef GetCompactAddressSet(const IControlPointAddressSet& set) {
  ControlPointAddressSetRef compact;
  if (GetCompactAddressAndValueSets(set, nullptr, compact, nullptr).IsError()) compact.Reset();
  return compact;
}

// ---- Merging --------------------------------------------------------------------------------

status_t MergeAddressSets(ControlPointAddressSetRef& target, const ControlPointAddressSetRef& addition) {
  if (addition() == nullptr) return zorbel::kOK;
  if (target() == nullptr) {
    target = addition;
    return zorbel::kOK;
  }

  const bool targetSingle = target()->TypeCode() == SingleReferenceAddressSet::kTypeCode;
  const bool additionSingle = addition()->TypeCode() == SingleReferenceAddressSet::kTypeCode;
  ListAddressSet* targetList = AsKind<ListAddressSet>(target());
  ListAddressSet* additionList = AsKind<ListAddressSet>(addition());

  if (targetSingle && additionSingle) {
    ControlPointAddressSetRef holder;
    ListAddressSet* list = GetBlankAddressSet<ListAddressSet>(holder);
    if (list == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return zorbel::kOutOfMemory;
    }
    ZRETURN_ON_ERROR(list->GetAddressList().AddTail(target()->GetFirstAddress()));
    ZRETURN_ON_ERROR(list->GetAddressList().AddTail(addition()->GetFirstAddress()));
    target = holder;
    return zorbel::kOK;
  }
  if (targetList != nullptr && additionList != nullptr)
    return targetList->GetAddressList().AddTailMulti(additionList->GetAddressList());
  if (targetSingle && additionList != nullptr) {
    ZRETURN_ON_ERROR(additionList->GetAddressList().AddHead(target()->GetFirstAddress()));
    target = addition;
    return zorbel::kOK;
  }
  if (targetList != nullptr && additionSingle)
    return targetList->GetAddressList().AddTail(addition()->GetFirstAddress());

  MultiAddressSet* targetMulti = AsKind<MultiAddressSet>(target());
  MultiAddressSet* additionMulti = AsKind<MultiAddressSet>(addition());
  if (targetMulti == nullptr) {
    if (additionMulti != nullptr) {
      ZRETURN_ON_ERROR(additionMulti->GetSubsets().AddHead(target));
      target = addition;
      return zorbel::kOK;
    }
    ControlPointAddressSetRef holder;
    MultiAddressSet* multi = GetBlankAddressSet<MultiAddressSet>(holder);
    if (multi == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return zorbel::kOutOfMemory;
    }
    ZRETURN_ON_ERROR(multi->GetSubsets().AddTail(target));
    ZRETURN_ON_ERROR(multi->GetSubsets().AddTail(addition));
    target = holder;
    return zorbel::kOK;
  }
  if (additionMulti != nullptr) return targetMulti->GetSubsets().AddTailMulti(additionMulti->GetSubsets());
  return targetMulti->GetSubsets().AddTail(addition);
}

}  // namespace orvacommon
