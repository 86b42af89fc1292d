// orvacommon::MultiAddressSetIteratorImplementation: the walk over a multi address set, subset by
// subset, each in its own order; a subset that cannot be walked (null, too large) is passed over.
//
// It refers to the set without counting it (the set must outlive it) and holds the current
// subset's own iterator. Comes from a process-wide pool (built when the library loads, 100 spare
// objects) and goes back to it, reset, when its last reference goes. Any thread may obtain one; an
// iterator is used by one thread at a time.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_MULTIADDRESSSETITERATORIMPLEMENTATION_H
#define ORVACOMMON_CONTROLPOINTS_SETS_MULTIADDRESSSETITERATORIMPLEMENTATION_H

#include "controlpoints/sets/IControlPointAddressSet.h"
#include "controlpoints/sets/PooledSetIterator.h"

namespace orvacommon {

class MultiAddressSet;

class MultiAddressSetIteratorImplementation
    : public PooledSetIterator<MultiAddressSetIteratorImplementation, IControlPointAddressSetIteratorImplementation> {
 public:
  MultiAddressSetIteratorImplementation() : mSet(nullptr), mNextSubset(0) {}

  /** A pooled iterator over set that opens subset nextSubset after current (null: none open);
   *  null when the pool has no memory (reported). */
  static ControlPointAddressSetIteratorRef Obtain(const MultiAddressSet* set, zorbel::uint32 nextSubset,
                                                  const ControlPointAddressSetIteratorRef& current);

  /** Clones the current subset's walk too; null when either clone cannot be made. */
  ControlPointAddressSetIteratorRef Clone() const override;
  const ControlPointAddress* GetNext() override;

 private:
  const MultiAddressSet* mSet;  // not counted; null in a spare iterator
  zorbel::uint32 mNextSubset;   // index of the next subset to open
  ControlPointAddressSetIteratorRef mCurrent;
};

}  // namespace orvacommon

#endif
