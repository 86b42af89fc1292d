#include "controlpoints/sets/ListAddressSetIteratorImplementation.h"

#include "controlpoints/sets/ListAddressSet.h"

namespace orvacommon {

namespace {
// Builds the pool when the library loads, like every process-wide pool of sets and iterators.
[[maybe_unused]] const bool kPoolBuiltAtLoad = (ListAddressSetIteratorImplementation::GetPool(), true);
}  // namespace

ControlPointAddressSetIteratorRef ListAddressSetIteratorImplementation::Obtain(const ListAddressSet* set,
                                                                                zorbel::uint32 index) {
  return ObtainPrepared([&](ListAddressSetIteratorImplementation& it) {
    it.mSet = set;
    it.mIndex = index;
  });
}

const ControlPointAddress* ListAddressSetIteratorImplementation::GetNext() {
  // The size through the virtual slot on every call: the list may have grown since the last one.
  const IControlPointAddressSet* set = mSet;
  if (set == nullptr || mIndex >= set->GetSize()) return nullptr;
  return mSet->GetAddressList().GetItemAt(mIndex++);
}

}  // namespace orvacommon
