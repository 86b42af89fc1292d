// orvacommon::ListAddressSetIteratorImplementation: the walk over a list address set by index.
//
// It asks the set for its size on every step, so it sees addresses appended while it runs and
// never reads beyond the current list. It refers to the set without counting it: the set must
// outlive it. Comes from a process-wide pool (built when the library loads, 100 spare objects).
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_LISTADDRESSSETITERATORIMPLEMENTATION_H
#define ORVACOMMON_CONTROLPOINTS_SETS_LISTADDRESSSETITERATORIMPLEMENTATION_H

#include "controlpoints/sets/IControlPointAddressSet.h"
#include "controlpoints/sets/PooledSetIterator.h"

namespace orvacommon {

class ListAddressSet;

class ListAddressSetIteratorImplementation
    : public PooledSetIterator<ListAddressSetIteratorImplementation, IControlPointAddressSetIteratorImplementation> {
 public:
  ListAddressSetIteratorImplementation() : mSet(nullptr), mIndex(0) {}

  /** A pooled iterator over set from index; null when the pool has no memory (reported). */
  static ControlPointAddressSetIteratorRef Obtain(const ListAddressSet* set, zorbel::uint32 index);

  ControlPointAddressSetIteratorRef Clone() const override { return Obtain(mSet, mIndex); }
  const ControlPointAddress* GetNext() override;

 private:
  const ListAddressSet* mSet;  // not counted; null in a spare iterator
  zorbel::uint32 mIndex;       // of the next address
};

}  // namespace orvacommon

#endif
