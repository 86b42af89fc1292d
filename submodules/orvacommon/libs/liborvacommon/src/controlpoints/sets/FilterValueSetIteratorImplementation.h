// orvacommon::FilterValueSetIteratorImplementation: the walk over a filter value set. It takes the
// addresses and the values in step, drops the pairs whose address the filter rejects and passes
// each kept value through the value function; the address walk, when there is one, bounds it.
//
// Holds counted references to its inner iterators, the filter and the function, and its own copy
// of the value handed out. Comes from a process-wide pool (built when the library loads, 100 spare
// objects) and goes back to it, reset, when its last reference goes; one without inner iterators
// gives nothing. Any thread may obtain one; an iterator is used by one thread at a time.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_FILTERVALUESETITERATORIMPLEMENTATION_H
#define ORVACOMMON_CONTROLPOINTS_SETS_FILTERVALUESETITERATORIMPLEMENTATION_H

#include "controlpoints/sets/IControlPointAddressFilter.h"
#include "controlpoints/sets/IControlPointAddressSet.h"
#include "controlpoints/sets/IControlPointValueFunction.h"
#include "controlpoints/sets/IControlPointValueSet.h"
#include "controlpoints/sets/PooledSetIterator.h"

namespace orvacommon {

class FilterValueSetIteratorImplementation
    : public PooledSetIterator<FilterValueSetIteratorImplementation, IControlPointValueSetIteratorImplementation> {
 public:
  FilterValueSetIteratorImplementation() = default;

  /** A pooled iterator over the given walks, filter and function (each may be null); null when
   *  the pool has no memory (reported). */
  static ControlPointValueSetIteratorRef Obtain(const ControlPointAddressSetIteratorRef& addresses,
                                                const ControlPointValueSetIteratorRef& values,
                                                const ConstControlPointAddressFilterRef& filter,
                                                const ConstControlPointValueFunctionRef& function);

  /** A pooled iterator that gives nothing. */
  static ControlPointValueSetIteratorRef ObtainEmpty();

  /** Clones the inner walks too; null when any clone cannot be made. */
  ControlPointValueSetIteratorRef Clone() const override;
  const ControlPointValue* GetNext() override;
  /** The value walk's own when no addresses are paired (as for a set read from bytes); the base's
   *  step by step otherwise. */
  zorbel::uint32 Skip(zorbel::uint32 count) override;
  /** Likewise the value walk's runs, or the base's one value at a time. */
  const ControlPointValue* GetNextRun(zorbel::uint32 maxCount, zorbel::uint32& copies) override;

 private:
  ControlPointAddressSetIteratorRef mAddresses;  // null: values are not paired with addresses
  ControlPointValueSetIteratorRef mValues;       // null: no values (the function sees unset ones)
  ConstControlPointAddressFilterRef mFilter;     // null: every pair is kept
  ConstControlPointValueFunctionRef mFunction;   // null: values pass unchanged
  ControlPointValue mCurrent;                    // the value handed out, valid until the next call
};

}  // namespace orvacommon

#endif
