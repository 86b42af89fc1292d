/*
 * Passes on an inner walk one value at a time, each negated into a member of the iterator. It
 * holds no link to the negate set itself, only to the inner iterator.
 */
#include "controlpoints/sets/NegateValueSetIteratorImplementation.h"

namespace orvacommon {

namespace {
// Builds the pool when the library loads, like every process-wide pool of sets and iterators.
[[maybe_unused]] const bool kPoolBuiltAtLoad = (NegateValueSetIteratorImplementation::GetPool(), true);
}  // namespace

ControlPointValueSetIteratorRef NegateValueSetIteratorImplementation::Obtain(const ControlPointValueSetIteratorRef& inner) {
  return ObtainPrepared([&inner](NegateValueSetIteratorImplementation& it) { it.mInner = inner; });
}

ControlPointValueSetIteratorRef NegateValueSetIteratorImplementation::Clone() const {
  ControlPointValueSetIteratorRef inner;
  if (!CloneInner(mInner, inner)) return ControlPointValueSetIteratorRef();
  ControlPointValueSetIteratorRef ret = Obtain(inner);
  // The cast relies on Obtain giving objects of this class.
  if (ret() != nullptr) static_cast<NegateValueSetIteratorImplementation*>(ret())->mCurrent = mCurrent;
  return ret;
}

const ControlPointValue* NegateValueSetIteratorImplementation::GetNext() {
  const ControlPointValue* v = (mInner() != nullptr) ? mInner()->GetNext() : nullptr;
  if (v == nullptr) return nullptr;
  // The next call overwrites mCurrent, so a caller must copy a value it wants to keep longer.
  mCurrent = -*v;
  return &mCurrent;
}

}  // namespace orvacommon
