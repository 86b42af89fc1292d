#include "controlpoints/sets/SingleAddressSetIteratorImplementation.h"

namespace orvacommon {

namespace {
// Builds the pool when the library loads, like every process-wide pool of sets and iterators.
[[maybe_unused]] const bool kPoolBuiltAtLoad = (SingleAddressSetIteratorImplementation::GetPool(), true);
}  // namespace

ControlPointAddressSetIteratorRef SingleAddressSetIteratorImplementation::Obtain(const ControlPointAddress* address) {
  return ObtainPrepared([address](SingleAddressSetIteratorImplementation& it) { it.mNext = address; });
}

}  // namespace orvacommon
