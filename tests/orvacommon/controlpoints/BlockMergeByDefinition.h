// The block merge of the compaction as it is defined: sort by
// first corner, merge neighbours, then try every pair of one category until nothing merges.
// The oracle that the library's merge, which takes shortcuts, has to match block for block.
#ifndef TESTS_ORVACOMMON_CONTROLPOINTS_BLOCKMERGEBYDEFINITION_H
#define TESTS_ORVACOMMON_CONTROLPOINTS_BLOCKMERGEBYDEFINITION_H

#include <gtest/gtest.h>

#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "util/Queue.h"

namespace blockmerge {

// The merge as defined: sort by first corner, merge each block into the last one kept when they
// fill a block together, then within each run of one category try every pair until a whole
// sweep merges none.
inline void MergeByDefinition(zorbel::Queue<orvacommon::ControlPointAddressSetRef>& input,
                              zorbel::Queue<orvacommon::ControlPointAddressSetRef>& output, bool matchValues) {
  using namespace orvacommon;
  using zorbel::uint32;
  input.Sort([](const ControlPointAddressSetRef& a, const ControlPointAddressSetRef& b, void*) {
    if (a() == nullptr || b() == nullptr) return int(a() != nullptr) - int(b() != nullptr);
    return CompareControlPointAddresses(a()->GetFirstAddress(), b()->GetFirstAddress());
  });
  auto asBlock = [](const ControlPointAddressSetRef& r) { return dynamic_cast<BlockAddressSet*>(r()); };
  auto equalValues = [](const BlockAddressSet& a, const BlockAddressSet& b) {
    const ControlPointValue* va = a.GetAssociatedValue();
    const ControlPointValue* vb = b.GetAssociatedValue();
    return va == vb || (va != nullptr && vb != nullptr && *va == *vb);
  };
  for (uint32 i = 0; i < input.GetNumItems(); i++) {
    if (input[i]() == nullptr) continue;
    BlockAddressSet* block = asBlock(input[i]);
    BlockAddressSet* last = output.HasItems() ? asBlock(output.Tail()) : nullptr;
    if (block && last && !(matchValues && last->GetAssociatedValue() != block->GetAssociatedValue()) &&
        last->MergeWith(*block).IsOK())
      continue;
    ASSERT_EQ(output.AddTail(input[i]), zorbel::kOK);
  }
  for (uint32 from = 0; from < output.GetNumItems();) {
    uint32 to = from + 1;
    while (to < output.GetNumItems() && output[to]()->GetFirstAddress().IsSameCategoryAs(output[to - 1]()->GetFirstAddress())) to++;
    for (bool changed = true; changed;) {
      changed = false;
      for (uint32 i = from; i < to; i++) {
        BlockAddressSet* a = output[i]() ? asBlock(output[i]) : nullptr;
        if (a == nullptr) continue;
        for (uint32 j = from; j < to; j++) {
          BlockAddressSet* b = output[j]() ? asBlock(output[j]) : nullptr;
          if (b == nullptr || b == a || (matchValues && !equalValues(*a, *b))) continue;
          if (a->MergeWith(*b).IsOK()) {
            output[j].Reset();
            changed = true;
          }
        }
      }
    }
    from = to;
  }
  output.RemoveAllInstancesOf(ControlPointAddressSetRef());
}

}  // namespace blockmerge

#endif
