/*
 * Pulls addresses from the source's iterator and hands on those the filter accepts, keeping no
 * position of its own.
 */
#include "controlpoints/sets/FilterAddressSetIteratorImplementation.h"

namespace orvacommon {

namespace {
// Builds the pool when the library loads, like every process-wide pool of sets and iterators.
[[maybe_unused]] const bool kPoolBuiltAtLoad = (FilterAddressSetIteratorImplementation::GetPool(), true);
}  // namespace

ControlPointAddressSetIteratorRef FilterAddressSetIteratorImplementation::Obtain(
    const ControlPointAddressSetIteratorRef& source, const ConstControlPointAddressFilterRef& filter) {
  return ObtainPrepared([&](FilterAddressSetIteratorImplementation& it) {
    it.mSource = source;
    it.mFilter = filter;
  });
}

// The filter is shared with the clone but the source walk is not, since two iterators on one walk
// would take addresses from each other.
ControlPointAddressSetIteratorRef FilterAddressSetIteratorImplementation::Clone() const {
  ControlPointAddressSetIteratorRef src;
  if (!CloneInner(mSource, src)) return ControlPointAddressSetIteratorRef();
  return Obtain(src, mFilter);
}

const ControlPointAddress* FilterAddressSetIteratorImplementation::GetNext() {
  if (mSource() == nullptr) return nullptr;
  // One call may use up many source addresses: if the first two of three are rejected, the first
  // call returns the third.
  while (const ControlPointAddress* a = mSource()->GetNext())
    if (mFilter() == nullptr || mFilter()->PassesAddress(*a)) return a;
  return nullptr;
}

}  // namespace orvacommon
