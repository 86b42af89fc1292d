// orvacommon::BlockAddressSetIteratorImplementation: the odometer walk over a block address set.
//
// Holds its own copy of the corners (so it may outlive the block, and changes to the block do not
// reach it) and the positions at which they differ. The last varying position turns fastest; each
// varying token runs from its corner[0] value to its corner[1] value (downwards when corner[0] is
// the larger), so the walk yields every address once, corner[0] first and corner[1] last. Comes
// from a process-wide pool (built when the library loads, 100 spare objects); used by one thread
// at a time.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_BLOCKADDRESSSETITERATORIMPLEMENTATION_H
#define ORVACOMMON_CONTROLPOINTS_SETS_BLOCKADDRESSSETITERATORIMPLEMENTATION_H

#include "controlpoints/sets/IControlPointAddressSet.h"
#include "controlpoints/sets/PooledSetIterator.h"

namespace orvacommon {

class BlockAddressSetIteratorImplementation
    : public PooledSetIterator<BlockAddressSetIteratorImplementation, IControlPointAddressSetIteratorImplementation> {
 public:
  BlockAddressSetIteratorImplementation()
      : mCorners{}, mVarying{}, mNumVarying(0), mLevel(-1), mCurrent(), mFirstPending(false) {}

  /** A pooled iterator at corner0; null when the pool has no memory (reported). */
  static ControlPointAddressSetIteratorRef Obtain(const ControlPointAddress& corner0,
                                                  const ControlPointAddress& corner1);

  /** A pooled copy of the whole state. */
  ControlPointAddressSetIteratorRef Clone() const override;
  const ControlPointAddress* GetNext() override;

 private:
  ControlPointAddress mCorners[2];
  // The positions where the corners differ, ascending. A fixed array of all eight: no position
  // list ever needs the heap or can fail to grow.
  zorbel::uint8 mVarying[ControlPointAddress::kNumTokens];
  zorbel::int32 mNumVarying;
  zorbel::int32 mLevel;        // index into mVarying examined first on the next step; negative: ended
  ControlPointAddress mCurrent;
  bool mFirstPending;          // corner[0] not handed out yet
};

}  // namespace orvacommon

#endif
