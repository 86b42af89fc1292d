#include "controlpoints/SingleAddressSetIteratorImplementation.h"

namespace orvacommon {

zorbel::ObjectPool<SingleAddressSetIteratorImplementation>& SingleAddressSetIteratorImplementation::GetPool() {
  // Function-local so that no other file's static initialiser can reach it unbuilt.
  static zorbel::ObjectPool<SingleAddressSetIteratorImplementation> sPool;
  return sPool;
}

namespace {
// Builds the pool when the library loads, like every process-wide pool of sets and iterators.
[[maybe_unused]] const bool kPoolBuiltAtLoad = (SingleAddressSetIteratorImplementation::GetPool(), true);
}  // namespace

ControlPointAddressSetIteratorRef SingleAddressSetIteratorImplementation::Obtain(const ControlPointAddress* address) {
  SingleAddressSetIteratorImplementation* it = GetPool().ObtainObject();
  if (it == nullptr) return ControlPointAddressSetIteratorRef();
  it->mNext = address;
  return ControlPointAddressSetIteratorRef(it);
}

}  // namespace orvacommon
