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
    it.mEntry = 0;
  });
}

ControlPointValueSetIteratorRef ListValueSetIteratorImplementation::Clone() const {
  return Obtain(mSet, mPosition, mRepeatIndex, mRemaining);
}

namespace {
// The list index a walk gives next from position: position itself inside the list; past the end
// the repeat index, counted from the end when negative, kept inside.
int32 NextListIndex(int32 position, int32 repeatIndex, int32 length) {
  if ((position >= 0) && (position < length)) return position;
  int32 index = (repeatIndex < 0) ? (repeatIndex + length) : repeatIndex;
  if (index < 0) index = 0;
  if (index >= length) index = length - 1;
  return index;
}
}  // namespace

const ControlPointValue* ListValueSetIteratorImplementation::GetNext() {
  zorbel::uint32 copies;
  return GetNextRun(1, copies);
}

const ControlPointValue* ListValueSetIteratorImplementation::GetNextRun(zorbel::uint32 maxCount,
                                                                        zorbel::uint32& copies) {
  copies = 0;
  if ((mSet == nullptr) || (mRemaining == 0)) return nullptr;
  const int32 length = static_cast<int32>(mSet->GetLength());
  if (length == 0) return nullptr;
  const int32 index = NextListIndex(mPosition, mRepeatIndex, length);
  mEntry = mSet->EntryAt(zorbel::uint32(index), mEntry);
  // The copies of its run from here on, as far as the walk may go.
  zorbel::uint32 run = mSet->mRunEnds.HasItems() ? mSet->mRunEnds[mEntry] - zorbel::uint32(index) : 1;
  if (run > maxCount) run = (maxCount > 0) ? maxCount : 1;
  if ((mRemaining > 0) && (zorbel::uint32(mRemaining) < run)) run = zorbel::uint32(mRemaining);
  if (mRemaining > 0) mRemaining -= int32(run);
  mPosition = index + int32(run);
  copies = run;
  return &mSet->mList[mEntry];
}

zorbel::uint32 ListValueSetIteratorImplementation::Skip(zorbel::uint32 count) {
  if ((mSet == nullptr) || (mRemaining == 0) || (count == 0)) return 0;
  const int32 length = static_cast<int32>(mSet->GetLength());
  if (length == 0) return 0;
  if ((mRemaining > 0) && (zorbel::uint32(mRemaining) < count)) count = zorbel::uint32(mRemaining);
  if (mRemaining > 0) mRemaining -= int32(count);
  // The walk runs to the end of the list once, then round and round from the repeat index.
  const int32 next = NextListIndex(mPosition, mRepeatIndex, length);
  const int32 repeat = NextListIndex(length, mRepeatIndex, length);
  const zorbel::uint64 toEnd = zorbel::uint64(length - next);
  mPosition = (count < toEnd) ? int32(next + int32(count))
                              : int32(repeat + int32((count - toEnd) % zorbel::uint64(length - repeat)));
  return count;
}

}  // namespace orvacommon
