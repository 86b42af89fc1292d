// orvacommon::IndexedBlockAddressSetIteratorImplementation: the odometer walk over an indexed block
// address set. Each position is a wheel over its allowed values, range by range; the last position
// turns fastest, and the walk ends when the first one carries.
//
// Allocated on the heap one by one (not pooled). It refers to the set without counting it and reads
// its positions on every step: the set must stay alive and unchanged while it is walked. Used by
// one thread at a time.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_INDEXEDBLOCKADDRESSSETITERATORIMPLEMENTATION_H
#define ORVACOMMON_CONTROLPOINTS_SETS_INDEXEDBLOCKADDRESSSETITERATORIMPLEMENTATION_H

#include "controlpoints/sets/IControlPointAddressSet.h"
#include "controlpoints/sets/IndexedBlockAddressSet.h"

namespace orvacommon {

class IndexedBlockAddressSetIteratorImplementation : public IControlPointAddressSetIteratorImplementation {
 public:
  /** Where one position stands: the range and the current value's offset from its first. */
  struct IndexState {
    zorbel::uint32 rangeIndex = 0;
    zorbel::uint16 offset = 0;
  };

  /** At the set's first address; already ended when a position allows no value. The set must be
   *  walkable (at most kMaxPositions positions, every range in order). */
  explicit IndexedBlockAddressSetIteratorImplementation(const IndexedBlockAddressSet* set);

  /** A heap copy of the whole state; null when memory ran out (reported). */
  ControlPointAddressSetIteratorRef Clone() const override;
  const ControlPointAddress* GetNext() override;

 private:
  IndexedBlockAddressSetIteratorImplementation(const IndexedBlockAddressSetIteratorImplementation& o);

  void Advance();

  const IndexedBlockAddressSet* mSet;  // not counted
  zorbel::uint32 mNumPositions;        // at most kMaxPositions (the set refuses to walk more)
  IndexState mStates[IndexedBlockAddressSet::kMaxPositions];
  ControlPointAddress mCurrent;
  ControlPointAddress mHandedOut;  // valid until the next GetNext()
  bool mDone;
};

}  // namespace orvacommon

#endif
