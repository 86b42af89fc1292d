#include "controlpoints/sets/MultiAddressSetIteratorImplementation.h"

#include "controlpoints/sets/MultiAddressSet.h"

namespace orvacommon {

using zorbel::uint32;

namespace {
// Builds the pool when the library loads, like every process-wide pool of sets and iterators.
[[maybe_unused]] const bool kPoolBuiltAtLoad = (MultiAddressSetIteratorImplementation::GetPool(), true);
}  // namespace

ControlPointAddressSetIteratorRef MultiAddressSetIteratorImplementation::Obtain(
    const MultiAddressSet* set, uint32 nextSubset, const ControlPointAddressSetIteratorRef& current) {
  return ObtainPrepared([&](MultiAddressSetIteratorImplementation& it) {
    it.mSet = set;
    it.mNextSubset = nextSubset;
    it.mCurrent = current;
  });
}

ControlPointAddressSetIteratorRef MultiAddressSetIteratorImplementation::Clone() const {
  ControlPointAddressSetIteratorRef sub;
  if (!CloneInner(mCurrent, sub)) return ControlPointAddressSetIteratorRef();
  return Obtain(mSet, mNextSubset, sub);
}

const ControlPointAddress* MultiAddressSetIteratorImplementation::GetNext() {
  if (mSet == nullptr) return nullptr;
  const zorbel::Queue<ConstControlPointAddressSetRef>& subsets = mSet->GetSubsets();
  while (true) {
    if (mCurrent() != nullptr) {
      if (const ControlPointAddress* a = mCurrent()->GetNext()) return a;
      mCurrent.Reset();
    }
    if (mNextSubset >= subsets.GetNumItems()) return nullptr;
    const IControlPointAddressSet* sub = subsets[mNextSubset++]();
    // A subset that cannot be walked (null, too large) is passed over.
    if (sub != nullptr) (void)sub->GetIterator(mCurrent);
  }
}

}  // namespace orvacommon
