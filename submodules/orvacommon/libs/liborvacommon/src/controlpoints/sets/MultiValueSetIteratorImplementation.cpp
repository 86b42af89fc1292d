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
    it.mNextSubset = mNextSubset;
    it.mLimit = mLimit;
    it.mTaken = mTaken;
    it.mCurrent = sub;
  });
}

const ControlPointValue* MultiValueSetIteratorImplementation::GetNext() {
  if (mSet == nullptr) return nullptr;
  const zorbel::Queue<ConstControlPointValueSetRef>& subsets = mSet->GetSubsets();
  while (true) {
    if (mCurrent() != nullptr && (mLimit == kNoLimit || mTaken < mLimit)) {
      if (const ControlPointValue* v = mCurrent()->GetNext()) {
        mTaken++;
        return v;
      }
    }
    mCurrent.Reset();
    if (mNextSubset >= subsets.GetNumItems()) return nullptr;
    const IControlPointValueSet* sub = subsets[mNextSubset++]();
    mTaken = 0;
    mLimit = 0;
    if (sub == nullptr) continue;
    if (sub->GetIterator(mCurrent).IsError()) continue;  // a subset that cannot be walked gives nothing
    uint32 n = 0;
    mLimit = sub->GetSize(n).IsOK() ? n : kNoLimit;
  }
}

}  // namespace orvacommon
