// orvacommon::FilterAddressSetIteratorImplementation: the walk over a filter address set, which
// yields the addresses of its source's own walk that pass the filter, in the source's order.
//
// Holds a counted reference to the source's iterator and to the filter. Comes from a process-wide
// pool (built when the library loads, 100 spare objects) and goes back to it, reset, when its last
// reference goes. Any thread may obtain one; an iterator is used by one thread at a time.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_FILTERADDRESSSETITERATORIMPLEMENTATION_H
#define ORVACOMMON_CONTROLPOINTS_SETS_FILTERADDRESSSETITERATORIMPLEMENTATION_H

#include "controlpoints/sets/IControlPointAddressFilter.h"
#include "controlpoints/sets/IControlPointAddressSet.h"
#include "controlpoints/sets/PooledSetIterator.h"

namespace orvacommon {

class FilterAddressSetIteratorImplementation
    : public PooledSetIterator<FilterAddressSetIteratorImplementation, IControlPointAddressSetIteratorImplementation> {
 public:
  FilterAddressSetIteratorImplementation() = default;

  /** A pooled iterator over source's walk (null: yields nothing) through filter (null: every
   *  address passes); null when the pool has no memory (reported). */
  static ControlPointAddressSetIteratorRef Obtain(const ControlPointAddressSetIteratorRef& source,
                                                  const ConstControlPointAddressFilterRef& filter);

  /** Clones the source's walk too; null when either clone cannot be made. */
  ControlPointAddressSetIteratorRef Clone() const override;
  const ControlPointAddress* GetNext() override;

 private:
  ControlPointAddressSetIteratorRef mSource;  // null: gives nothing
  ConstControlPointAddressFilterRef mFilter;  // null: every address passes
};

}  // namespace orvacommon

#endif
