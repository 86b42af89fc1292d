#include "controlpoints/NegateValueSetIteratorImplementation.h"

namespace orvacommon {

zorbel::ObjectPool<NegateValueSetIteratorImplementation>& NegateValueSetIteratorImplementation::GetPool() {
  // Function-local so that no other file's static initialiser can reach it unbuilt.
  static zorbel::ObjectPool<NegateValueSetIteratorImplementation> sPool;
  return sPool;
}

namespace {
// Builds the pool when the library loads, like every process-wide pool of sets and iterators.
[[maybe_unused]] const bool kPoolBuiltAtLoad = (NegateValueSetIteratorImplementation::GetPool(), true);
}  // namespace

ControlPointValueSetIteratorRef NegateValueSetIteratorImplementation::Obtain(const ControlPointValueSetIteratorRef& inner) {
  NegateValueSetIteratorImplementation* it = GetPool().ObtainObject();
  if (it == nullptr) return ControlPointValueSetIteratorRef();
  it->mInner = inner;
  return ControlPointValueSetIteratorRef(it);
}

ControlPointValueSetIteratorRef NegateValueSetIteratorImplementation::Clone() const {
  ControlPointValueSetIteratorRef inner;
  if (mInner() != nullptr) {
    inner = mInner()->Clone();
    if (inner() == nullptr) return ControlPointValueSetIteratorRef();
  }
  ControlPointValueSetIteratorRef ret = Obtain(inner);
  if (ret() != nullptr) static_cast<NegateValueSetIteratorImplementation*>(ret())->mCurrent = mCurrent;
  return ret;
}

const ControlPointValue* NegateValueSetIteratorImplementation::GetNext() {
  const ControlPointValue* v = (mInner() != nullptr) ? mInner()->GetNext() : nullptr;
  if (v == nullptr) return nullptr;
  mCurrent = -*v;
  return &mCurrent;
}

}  // namespace orvacommon
