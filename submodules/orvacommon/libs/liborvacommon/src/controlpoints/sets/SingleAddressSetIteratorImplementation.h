// orvacommon::SingleAddressSetIteratorImplementation: the walk over a single address set, which
// yields its one address once.
//
// Comes from a process-wide pool (built when the library loads, 100 spare objects) and goes back
// to it when its last reference goes; the address it points at must outlive it. Any thread may
// obtain one; an iterator is used by one thread at a time.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_SINGLEADDRESSSETITERATORIMPLEMENTATION_H
#define ORVACOMMON_CONTROLPOINTS_SETS_SINGLEADDRESSSETITERATORIMPLEMENTATION_H

#include "controlpoints/sets/IControlPointAddressSet.h"
#include "controlpoints/sets/PooledSetIterator.h"

namespace orvacommon {

class SingleAddressSetIteratorImplementation
    : public PooledSetIterator<SingleAddressSetIteratorImplementation, IControlPointAddressSetIteratorImplementation> {
 public:
  SingleAddressSetIteratorImplementation() : mNext(nullptr) {}

  /** A pooled iterator that will yield address (not copied) once; null when the pool has no
   *  memory (the pool reports it). */
  static ControlPointAddressSetIteratorRef Obtain(const ControlPointAddress* address);

  /** Same position: a clone of a used-up iterator is used up too. */
  ControlPointAddressSetIteratorRef Clone() const override { return Obtain(mNext); }
  const ControlPointAddress* GetNext() override {
    const ControlPointAddress* a = mNext;
    mNext = nullptr;
    return a;
  }

 private:
  const ControlPointAddress* mNext;  // still to be yielded; null once yielded
};

}  // namespace orvacommon

#endif
