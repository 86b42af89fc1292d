// orvacommon::NegateValueSetIteratorImplementation: the walk over a negate value set, which yields
// the negation of each value of its inner set's own walk.
//
// Holds a counted reference to the inner iterator and its own copy of the value handed out. Comes
// from a process-wide pool (built when the library loads, 100 spare objects) and goes back to it,
// reset, when its last reference goes. Any thread may obtain one; an iterator is used by one thread
// at a time.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_NEGATEVALUESETITERATORIMPLEMENTATION_H
#define ORVACOMMON_CONTROLPOINTS_SETS_NEGATEVALUESETITERATORIMPLEMENTATION_H

#include "controlpoints/sets/IControlPointValueSet.h"
#include "controlpoints/sets/PooledSetIterator.h"

namespace orvacommon {

class NegateValueSetIteratorImplementation
    : public PooledSetIterator<NegateValueSetIteratorImplementation, IControlPointValueSetIteratorImplementation> {
 public:
  NegateValueSetIteratorImplementation() = default;

  /** A pooled iterator over inner's walk (null: yields nothing); null when the pool has no memory
   *  (reported). */
  static ControlPointValueSetIteratorRef Obtain(const ControlPointValueSetIteratorRef& inner);

  /** Clones the inner walk too; null when either clone cannot be made. */
  ControlPointValueSetIteratorRef Clone() const override;
  const ControlPointValue* GetNext() override;
  zorbel::uint32 Skip(zorbel::uint32 count) override { return (mInner() != nullptr) ? mInner()->Skip(count) : 0; }

 private:
  ControlPointValueSetIteratorRef mInner;  // null: gives nothing
  ControlPointValue mCurrent;              // the value handed out, valid until the next call
};

}  // namespace orvacommon

#endif
