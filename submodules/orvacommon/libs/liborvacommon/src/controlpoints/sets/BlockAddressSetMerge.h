// Merging of a queue of blocks into as few blocks as cover the same addresses: the last step of
// address-set compaction, which turns single addresses (each a one-address block, tagged with the
// value it carries) into blocks.
//
// Works in place on the blocks the queues refer to: an output entry is the input entry it came
// from, grown by the blocks it absorbed. Runs on the caller's thread and takes no lock.
//
//   zorbel::Queue<ControlPointAddressSetRef> blocks;   // BlockAddressSets, e.g. Input 0 .. Input 7
//   zorbel::Queue<ControlPointAddressSetRef> merged;
//   ZRETURN_ON_ERROR(MergeBlockAddressSets(blocks, merged, true));   // one block Input 0-7
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_BLOCKADDRESSSETMERGE_H
#define ORVACOMMON_CONTROLPOINTS_SETS_BLOCKADDRESSSETMERGE_H

#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "support/ZorbelSupport.h"
#include "util/Queue.h"

namespace orvacommon {

/** Fills output, which must be empty, with a merged equivalent of the blocks of input.
 *
 *  input is sorted in place by the first corner of its blocks; neighbours merge first, then the
 *  blocks left within one address category try every pair until nothing changes (the result of
 *  that definition, reached in O(n log n) for blocks that do not overlap). With matchValues only
 *  blocks with the same associated value merge (a merged block keeps the value of the block it
 *  grew from). Entries that are not BlockAddressSets keep their place in the sort and pass to
 *  output unmerged; null input entries are dropped.
 *
 *  "Bad Argument", with neither queue touched, when output holds entries: they would stay
 *  unmerged. Otherwise fails only with "Out of Memory" when output cannot grow; the blocks merged
 *  until then stay merged. */
zorbel::status_t MergeBlockAddressSets(zorbel::Queue<ControlPointAddressSetRef>& input,
                                       zorbel::Queue<ControlPointAddressSetRef>& output, bool matchValues);

}  // namespace orvacommon

#endif
