// orvacommon::SingleValueSetIteratorImplementation: the walk over a single value set, which yields
// its one value on every call and never ends; consumers pair it with an address walk or stop after
// the set's size.
//
// Comes from a process-wide pool (built when the library loads, 100 spare objects) and goes back
// to it when its last reference goes; the value it points at must outlive it. Any thread may
// obtain one; an iterator is used by one thread at a time.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_SINGLEVALUESETITERATORIMPLEMENTATION_H
#define ORVACOMMON_CONTROLPOINTS_SETS_SINGLEVALUESETITERATORIMPLEMENTATION_H

#include "controlpoints/sets/IControlPointValueSet.h"
#include "controlpoints/sets/PooledSetIterator.h"

namespace orvacommon {

class SingleValueSetIteratorImplementation
    : public PooledSetIterator<SingleValueSetIteratorImplementation, IControlPointValueSetIteratorImplementation> {
 public:
  SingleValueSetIteratorImplementation() : mValue(nullptr) {}

  /** A pooled iterator over value (not copied); null when the pool has no memory (reported). */
  static ControlPointValueSetIteratorRef Obtain(const ControlPointValue* value);

  ControlPointValueSetIteratorRef Clone() const override { return Obtain(mValue); }
  /** The value, on every call. */
  const ControlPointValue* GetNext() override { return mValue; }
  zorbel::uint32 Skip(zorbel::uint32 count) override { return (mValue != nullptr) ? count : 0; }

 private:
  const ControlPointValue* mValue;
};

}  // namespace orvacommon

#endif
