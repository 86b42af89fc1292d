#include "controlpoints/sets/BlockAddressSetMerge.h"

#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/ControlPointValue.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

namespace {

typedef zorbel::Queue<ControlPointAddressSetRef> SetQueue;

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

// Tries every pair of the blocks output[from .. to) until a whole sweep merges none; an absorbed
// block's entry is emptied. blocks[i] is output[i] as a block (null for none), cast once: the
// sweeps are quadratic.
void MergeGroup(SetQueue& output, zorbel::Queue<BlockAddressSet*>& blocks, uint32 from, uint32 to, bool matchValues) {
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

}  // namespace

status_t MergeBlockAddressSets(SetQueue& input, SetQueue& output, bool matchValues) {
  const uint32 firstNew = output.GetNumItems();
  status_t ret = zorbel::kOK;
  if (input.HasItems()) {
    // Room first, so that the passes below cannot fail halfway through.
    ZRETURN_ON_ERROR(output.EnsureSize(firstNew + input.GetNumItems()));

    // Sorted, most blocks that can merge are neighbours: one linear pass does the bulk.
    input.Sort(FirstCornerOrder());
    for (uint32 i = 0; i < input.GetNumItems() && ret.IsOK(); i++) {
      const ControlPointAddressSetRef& entry = input[i];
      if (entry() == nullptr) continue;
      BlockAddressSet* block = AsBlock(entry);
      BlockAddressSet* last = (output.GetNumItems() > firstNew) ? AsBlock(output[output.GetNumItems() - 1]) : nullptr;
      // Pointer identity is the cheap test here; equal values at other addresses meet again in
      // the group pass.
      if (block != nullptr && last != nullptr &&
          !(matchValues && last->GetAssociatedValue() != block->GetAssociatedValue()) &&
          last->MergeWith(*block).IsOK())
        continue;
      ret = output.AddTail(entry);
    }

    // What the neighbour pass left: every pair within one category, the only place where blocks
    // that were not neighbours can still meet.
    const uint32 end = output.GetNumItems();
    zorbel::Queue<BlockAddressSet*> blocks;
    if (ret.IsOK()) ret = blocks.EnsureSize(end, true);
    if (ret.IsOK()) {
      for (uint32 i = firstNew; i < end; i++) blocks[i] = AsBlock(output[i]);
      for (uint32 from = firstNew; from < end;) {
        uint32 to = from + 1;
        while (to < end && output[to]()->GetFirstAddress().IsSameCategoryAs(output[to - 1]()->GetFirstAddress())) to++;
        MergeGroup(output, blocks, from, to, matchValues);
        from = to;
      }
    }
  }
  (void)output.RemoveAllInstancesOf(ControlPointAddressSetRef());
  return ret;
}

}  // namespace orvacommon
