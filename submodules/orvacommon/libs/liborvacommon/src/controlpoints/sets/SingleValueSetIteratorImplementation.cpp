#include "controlpoints/sets/SingleValueSetIteratorImplementation.h"

namespace orvacommon {

namespace {
// Builds the pool when the library loads, like every process-wide pool of sets and iterators.
[[maybe_unused]] const bool kPoolBuiltAtLoad = (SingleValueSetIteratorImplementation::GetPool(), true);
}  // namespace

ControlPointValueSetIteratorRef SingleValueSetIteratorImplementation::Obtain(const ControlPointValue* value) {
  return ObtainPrepared([value](SingleValueSetIteratorImplementation& it) { it.mValue = value; });
}

}  // namespace orvacommon
