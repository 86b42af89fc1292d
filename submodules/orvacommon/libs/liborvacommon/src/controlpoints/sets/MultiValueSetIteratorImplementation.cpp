/*
 * Walks the subsets in queue order, taking from each at most the number of values it reported when
 * it was opened. GetNext and Skip draw on the same inner iterator and both count into mTaken, so
 * calls to them can be mixed. When the current subset ends or reaches its limit, both rely on
 * OpenNextSubset to move on.
 */
#include "controlpoints/sets/MultiValueSetIteratorImplementation.h"

#include "controlpoints/sets/MultiValueSet.h"

namespace orvacommon {

using zorbel::uint32;

namespace {
// Builds the pool when the library loads, like every process-wide pool of sets and iterators.
[[maybe_unused]] const bool kPoolBuiltAtLoad = (MultiValueSetIteratorImplementation::GetPool(), true);
}  // namespace

ControlPointValueSetIteratorRef MultiValueSetIteratorImplementation::Obtain(const MultiValueSet* set) {
  return ObtainPrepared([set](MultiValueSetIteratorImplementation& it) { it.mSet = set; });
}

ControlPointValueSetIteratorRef MultiValueSetIteratorImplementation::Clone() const {
  ControlPointValueSetIteratorRef sub;
  if (!CloneInner(mCurrent, sub)) return ControlPointValueSetIteratorRef();
  return ObtainPrepared([&](MultiValueSetIteratorImplementation& it) {
    it.mSet = mSet;
    // Position, limit and count go along with the cloned inner walk, so the copy cuts the current
    // subset off at the same value as this iterator.
    it.mNextSubset = mNextSubset;
    it.mLimit = mLimit;
    it.mTaken = mTaken;
    it.mCurrent = sub;
  });
}

bool MultiValueSetIteratorImplementation::OpenNextSubset() {
  mCurrent.Reset();
  const zorbel::Queue<ConstControlPointValueSetRef>& subsets = mSet->GetSubsets();
  while (mNextSubset < subsets.GetNumItems()) {
    const IControlPointValueSet* sub = subsets[mNextSubset++]();
    mTaken = 0;
    mLimit = 0;
    if (sub == nullptr) continue;
    if (sub->GetIterator(mCurrent).IsError()) continue;  // a subset that cannot be walked gives nothing
    uint32 n = 0;
    mLimit = sub->GetSize(n).IsOK() ? n : kNoLimit;
    return true;
  }
  return false;
}

const ControlPointValue* MultiValueSetIteratorImplementation::GetNext() {
  if (mSet == nullptr) return nullptr;
  // A fresh iterator has no current subset, so the first pass falls through to OpenNextSubset. An
  // empty subset is left behind in the same way.
  do {
    if (CurrentHasRoom()) {
      if (const ControlPointValue* v = mCurrent()->GetNext()) {
        mTaken++;
        return v;
      }
    }
  } while (OpenNextSubset());
  return nullptr;
}

uint32 MultiValueSetIteratorImplementation::Skip(uint32 count) {
  if (mSet == nullptr) return 0;
  uint32 passed = 0;
  do {
    while ((passed < count) && CurrentHasRoom()) {
      uint32 wanted = count - passed;
      // Never asks beyond the subset's size: with mLimit 5, mTaken 3 and 10 still wanted, it skips
      // 2 here and leaves 8 for the later subsets.
      if ((mLimit != kNoLimit) && (mLimit - mTaken < wanted)) wanted = mLimit - mTaken;
      const uint32 got = mCurrent()->Skip(wanted);
      mTaken += got;
      passed += got;
      if (got < wanted) break;  // the subset's own walk ended
    }
    // Tested before the next subset is opened, so a finished skip, or one of 0, leaves the current
    // subset in place.
    if (passed == count) return passed;
  } while (OpenNextSubset());
  return passed;
}

}  // namespace orvacommon
