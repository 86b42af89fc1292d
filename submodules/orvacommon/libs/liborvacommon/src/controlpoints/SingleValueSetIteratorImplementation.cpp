#include "controlpoints/SingleValueSetIteratorImplementation.h"

namespace orvacommon {

zorbel::ObjectPool<SingleValueSetIteratorImplementation>& SingleValueSetIteratorImplementation::GetPool() {
  // Function-local so that no other file's static initialiser can reach it unbuilt.
  static zorbel::ObjectPool<SingleValueSetIteratorImplementation> sPool;
  return sPool;
}

namespace {
// Builds the pool when the library loads, like every process-wide pool of sets and iterators.
[[maybe_unused]] const bool kPoolBuiltAtLoad = (SingleValueSetIteratorImplementation::GetPool(), true);
}  // namespace

ControlPointValueSetIteratorRef SingleValueSetIteratorImplementation::Obtain(const ControlPointValue* value) {
  SingleValueSetIteratorImplementation* it = GetPool().ObtainObject();
  if (it == nullptr) return ControlPointValueSetIteratorRef();
  it->mValue = value;
  return ControlPointValueSetIteratorRef(it);
}

}  // namespace orvacommon
