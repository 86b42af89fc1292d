// orvacommon::ListValueSetIteratorImplementation: the walk over a list value set. Yields the list
// in order, then goes on at the repeat index; only a non-negative remaining count ends it.
//
// Comes from a process-wide pool (built when the library loads, 100 spare objects) and goes back
// to it, reset (no set, position -1, repeat index -1, remaining 0), when its last reference goes.
// It holds no reference to its set: the set must outlive it. Any thread may obtain one; an
// iterator is used by one thread at a time.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_LISTVALUESETITERATORIMPLEMENTATION_H
#define ORVACOMMON_CONTROLPOINTS_SETS_LISTVALUESETITERATORIMPLEMENTATION_H

#include "controlpoints/sets/IControlPointValueSet.h"
#include "controlpoints/sets/PooledSetIterator.h"

namespace orvacommon {

class ListValueSet;

class ListValueSetIteratorImplementation
    : public PooledSetIterator<ListValueSetIteratorImplementation, IControlPointValueSetIteratorImplementation> {
 public:
  ListValueSetIteratorImplementation() : mSet(nullptr), mPosition(-1), mRepeatIndex(-1), mRemaining(0), mEntry(0) {}

  /** A pooled iterator over set; remaining below 0 means no limit. Null when the pool has no
   *  memory (reported by the pool). */
  static ControlPointValueSetIteratorRef Obtain(const ListValueSet* set, zorbel::int32 position,
                                                zorbel::int32 repeatIndex, zorbel::int32 remaining);

  ControlPointValueSetIteratorRef Clone() const override;
  const ControlPointValue* GetNext() override;
  /** Moves to the place it would reach, without stepping. */
  zorbel::uint32 Skip(zorbel::uint32 count) override;
  /** The rest of the current run of copies, up to the list's end. */
  const ControlPointValue* GetNextRun(zorbel::uint32 maxCount, zorbel::uint32& copies) override;

 private:
  const ListValueSet* mSet;
  zorbel::int32 mPosition;     // list index of the next value
  zorbel::int32 mRepeatIndex;  // where to go on past the end; negative counts from the end
  zorbel::int32 mRemaining;    // values still to yield; negative: no limit
  zorbel::uint32 mEntry;       // the set's entry of the value handed out last (a hint)
};

}  // namespace orvacommon

#endif
