#include "controlpoints/FilterAddressSetIteratorImplementation.h"

namespace orvacommon {

zorbel::ObjectPool<FilterAddressSetIteratorImplementation>& FilterAddressSetIteratorImplementation::GetPool() {
  // Function-local so that no other file's static initialiser can reach it unbuilt.
  static zorbel::ObjectPool<FilterAddressSetIteratorImplementation> sPool;
  return sPool;
}

namespace {
// Builds the pool when the library loads, like every process-wide pool of sets and iterators.
[[maybe_unused]] const bool kPoolBuiltAtLoad = (FilterAddressSetIteratorImplementation::GetPool(), true);
}  // namespace

ControlPointAddressSetIteratorRef FilterAddressSetIteratorImplementation::Obtain(
    const ControlPointAddressSetIteratorRef& source, const ConstControlPointAddressFilterRef& filter) {
  FilterAddressSetIteratorImplementation* it = GetPool().ObtainObject();
  if (it == nullptr) return ControlPointAddressSetIteratorRef();
  it->mSource = source;
  it->mFilter = filter;
  return ControlPointAddressSetIteratorRef(it);
}

ControlPointAddressSetIteratorRef FilterAddressSetIteratorImplementation::Clone() const {
  ControlPointAddressSetIteratorRef src;
  if (mSource() != nullptr) {
    src = mSource()->Clone();
    if (src() == nullptr) return ControlPointAddressSetIteratorRef();
  }
  return Obtain(src, mFilter);
}

const ControlPointAddress* FilterAddressSetIteratorImplementation::GetNext() {
  if (mSource() == nullptr) return nullptr;
  while (const ControlPointAddress* a = mSource()->GetNext())
    if (mFilter() == nullptr || mFilter()->PassesAddress(*a)) return a;
  return nullptr;
}

}  // namespace orvacommon
