// orvacommon::MultiValueSetIteratorImplementation: the walk over a multi value set, subset by
// subset, each cut off at the size it reports (a subset that cannot tell its size is walked to its
// own end); a subset that cannot be walked gives nothing.
//
// It refers to the set without counting it (the set must outlive it) and holds the current
// subset's own iterator. Comes from a process-wide pool (built when the library loads, 100 spare
// objects) and goes back to it, reset, when its last reference goes. Any thread may obtain one; an
// iterator is used by one thread at a time.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_MULTIVALUESETITERATORIMPLEMENTATION_H
#define ORVACOMMON_CONTROLPOINTS_SETS_MULTIVALUESETITERATORIMPLEMENTATION_H

#include "controlpoints/sets/IControlPointValueSet.h"
#include "controlpoints/sets/PooledSetIterator.h"

namespace orvacommon {

class MultiValueSet;

class MultiValueSetIteratorImplementation
    : public PooledSetIterator<MultiValueSetIteratorImplementation, IControlPointValueSetIteratorImplementation> {
 public:
  MultiValueSetIteratorImplementation() : mSet(nullptr), mNextSubset(0), mLimit(0), mTaken(0) {}

  /** A pooled iterator at the start of set; null when the pool has no memory (reported). */
  static ControlPointValueSetIteratorRef Obtain(const MultiValueSet* set);

  /** Clones the current subset's walk too; null when either clone cannot be made. */
  ControlPointValueSetIteratorRef Clone() const override;
  const ControlPointValue* GetNext() override;
  /** Each subset's own Skip, within its size. */
  zorbel::uint32 Skip(zorbel::uint32 count) override;

 private:
  /** The limit of a subset that could not tell its size. */
  static constexpr zorbel::uint32 kNoLimit = 0xFFFFFFFF;

  /** Whether the current subset may give another value. */
  bool CurrentHasRoom() const { return (mCurrent() != nullptr) && ((mLimit == kNoLimit) || (mTaken < mLimit)); }
  /** Lets the current subset go and opens the next one that can be walked; false when none is
   *  left. */
  bool OpenNextSubset();

  const MultiValueSet* mSet;  // not counted; null in a spare iterator
  zorbel::uint32 mNextSubset;  // index of the next subset to open
  zorbel::uint32 mLimit;       // the current subset's size; kNoLimit when it could not tell
  zorbel::uint32 mTaken;       // values taken from the current subset
  ControlPointValueSetIteratorRef mCurrent;
};

}  // namespace orvacommon

#endif
