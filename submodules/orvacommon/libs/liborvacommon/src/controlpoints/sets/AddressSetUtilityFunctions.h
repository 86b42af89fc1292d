// Free functions that reshape address sets without changing which control points they name:
// splitting a set into pieces of a bounded size, compacting scattered addresses (and a parallel
// value set) into a few blocks plus one list, and folding one set into another.
//
// They run on the caller's thread and keep nothing between calls. Every set they make is a blank
// pooled set from the two set factories; the sets passed in must not change during a call.
//
//   zorbel::Queue<ConstControlPointAddressSetRef> pieces;
//   ZRETURN_ON_ERROR(OptimizeAddressSet(subscription, pieces, 200));   // one request per piece
//
//   ControlPointAddressSetRef compact = GetCompactAddressSet(*subscription);
//   if (compact() && compact()->FlattenedSize() < subscription()->FlattenedSize()) ...
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_ADDRESSSETUTILITYFUNCTIONS_H
#define ORVACOMMON_CONTROLPOINTS_SETS_ADDRESSSETUTILITYFUNCTIONS_H

#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/sets/IControlPointAddressSet.h"
#include "controlpoints/sets/IControlPointValueSet.h"
#include "support/ZorbelSupport.h"
#include "util/Queue.h"

namespace orvacommon {

/** Appends to output pieces that together hold the addresses of set, each of at most
 *  maxPieceSize addresses and of the most compact kind the set allows: a set that is small enough
 *  is appended itself (shared, not copied); a list is cut into lists, a block into blocks along
 *  its widest token, an indexed block into indexed blocks along its position with the most
 *  indices, a multi set member by member; any other set is walked into lists.
 *
 *  A null set appends nothing. "Bad Argument" for a maxPieceSize of 0 with a non-empty set;
 *  "Error" for a block none of whose tokens spans three or more values, or an indexed block none
 *  of whose positions holds two or more indices; "Out of Memory" when no set can be had or a
 *  queue cannot grow; the refusal of an iterator is passed on. The pieces appended before a
 *  failure stay in output. */
zorbel::status_t OptimizeAddressSet(const ConstControlPointAddressSetRef& set,
                                    zorbel::Queue<ConstControlPointAddressSetRef>& output,
                                    zorbel::uint32 maxPieceSize);

/** Rebuilds the addresses as blocks plus at most one list, inside a multi address set (an address
 *  named twice with equal values is kept once); a multi set of one member is replaced by that member, so a run of addresses
 *  that fills one block gives that block alone.
 *
 *  With values (may be null), the i-th value belongs to the i-th address, and a value set that
 *  runs out repeats its last value; addresses only merge into a block when they carry equal
 *  values. When compactValues is given it receives a value set aligned with compactAddresses: a
 *  multi value set with, per block, a list value set of the block's one value reporting the
 *  block's size, and a list value set of the values of the list's addresses (again unwrapped
 *  when alone). Without values the addresses all count as carrying the unset value.
 *
 *  "Logic Error" when the address iterator yields fewer addresses than GetSize promised; the
 *  iterators' refusals ("Timed Out" above the iteration limit) are passed on; "Out of Memory"
 *  when no set can be had or a queue or table cannot grow. The outputs are set only on success. */
zorbel::status_t GetCompactAddressAndValueSets(const IControlPointAddressSet& addresses,
                                               const IControlPointValueSet* values,
                                               ControlPointAddressSetRef& compactAddresses,
                                               ControlPointValueSetRef* compactValues);

/** The compact form of set's addresses (GetCompactAddressAndValueSets without values); null when
 *  compaction fails. */
ControlPointAddressSetRef GetCompactAddressSet(const IControlPointAddressSet& set);

/** Folds addition into target, choosing the result's kind from the kinds of the two:
 *   - addition null: nothing changes; target null: target refers to addition;
 *   - two single sets: a new list of target's address, then addition's;
 *   - list and list: addition's addresses appended to target's list;
 *   - single and list: target's address put at the head of addition's list, then target refers to
 *     addition; list and single: addition's address appended to target's list;
 *   - otherwise, target not multi: with a multi addition, target becomes its first member and
 *     target then refers to addition; else a new multi set of the members target, addition;
 *   - target multi: addition's members (multi addition) or addition itself appended to target's.
 *  "List" means a ListAddressSet and "multi" a MultiAddressSet: a set that only shares their type
 *  code counts as neither. The receiving list or multi set is changed in place, so a set handed
 *  to this function must not be relied on to keep its old content. "Out of Memory" when no set
 *  can be had or a list or member queue cannot grow. */
zorbel::status_t MergeAddressSets(ControlPointAddressSetRef& target, const ControlPointAddressSetRef& addition);

}  // namespace orvacommon

#endif
