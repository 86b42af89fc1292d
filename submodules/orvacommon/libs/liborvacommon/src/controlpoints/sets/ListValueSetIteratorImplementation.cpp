#include "controlpoints/sets/ListValueSetIteratorImplementation.h"

#include "controlpoints/sets/ListValueSet.h"

namespace orvacommon {

using zorbel::int32;

namespace {
// Builds the pool when the library loads, like every process-wide pool of sets and iterators.
[[maybe_unused]] const bool kPoolBuiltAtLoad = (ListValueSetIteratorImplementation::GetPool(), true);
}  // namespace

ControlPointValueSetIteratorRef ListValueSetIteratorImplementation::Obtain(const ListValueSet* set, int32 position,
                                                                           int32 repeatIndex, int32 remaining) {
  return ObtainPrepared([&](ListValueSetIteratorImplementation& it) {
    it.mSet = set;
    it.mPosition = position;
    it.mRepeatIndex = repeatIndex;
    it.mRemaining = remaining;
  });
}

ControlPointValueSetIteratorRef ListValueSetIteratorImplementation::Clone() const {
  return Obtain(mSet, mPosition, mRepeatIndex, mRemaining);
}

const ControlPointValue* ListValueSetIteratorImplementation::GetNext() {
  if ((mSet == nullptr) || (mRemaining == 0)) return nullptr;
  const zorbel::Queue<ControlPointValue>& list = mSet->mList;
  const int32 length = static_cast<int32>(list.GetNumItems());
  if (length == 0) return nullptr;
  if (mRemaining > 0) mRemaining--;

  int32 index = mPosition;
  if ((index < 0) || (index >= length)) {
    // Past the end: go on at the repeat index, counted from the end when negative, kept inside.
    index = (mRepeatIndex < 0) ? (mRepeatIndex + length) : mRepeatIndex;
    if (index < 0) index = 0;
    if (index >= length) index = length - 1;
  }
  mPosition = index + 1;
  return &list[static_cast<zorbel::uint32>(index)];
}

}  // namespace orvacommon
