/*
 * Walks a block of addresses like an odometer with one wheel per position. mCurrent holds the
 * address to hand out next; GetNext copies it to mHandedOut and then has Advance step the wheels,
 * whose range and offset stand in mStates. The ranges are read from the set again at every step,
 * so mStates fits only while they stay unchanged.
 */
#include "controlpoints/sets/IndexedBlockAddressSetIteratorImplementation.h"

#include <new>

#include "syslog/SysLog.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::uint16;
using zorbel::uint32;

IndexedBlockAddressSetIteratorImplementation::IndexedBlockAddressSetIteratorImplementation(
    const IndexedBlockAddressSet* set)
    : mSet(set), mDone(false) {
  const zorbel::Queue<IndexRangeSet>& pos = set->GetPositions();
  // CreateIteratorImplementation refuses sets with more than kMaxPositions positions, which keeps
  // every index into mStates in bounds.
  mNumPositions = pos.GetNumItems();
  for (uint32 i = 0; i < mNumPositions; i++) {
    if (pos[i].IsEmpty()) {
      mDone = true;
      return;
    }
    mCurrent.SetToken(i, uint16(pos[i].GetRangeAt(0).first));
  }
}

IndexedBlockAddressSetIteratorImplementation::IndexedBlockAddressSetIteratorImplementation(
    const IndexedBlockAddressSetIteratorImplementation& o)
    : IControlPointAddressSetIteratorImplementation(),
      mSet(o.mSet),
      mNumPositions(o.mNumPositions),
      mCurrent(o.mCurrent),
      mHandedOut(o.mHandedOut),
      mDone(o.mDone) {
  for (uint32 i = 0; i < IndexedBlockAddressSet::kMaxPositions; i++) mStates[i] = o.mStates[i];
}

ControlPointAddressSetIteratorRef IndexedBlockAddressSetIteratorImplementation::Clone() const {
  IndexedBlockAddressSetIteratorImplementation* it = new (std::nothrow) IndexedBlockAddressSetIteratorImplementation(*this);
  if (it == nullptr) ZWARN_OUT_OF_MEMORY;
  return ControlPointAddressSetIteratorRef(it);
}

const ControlPointAddress* IndexedBlockAddressSetIteratorImplementation::GetNext() {
  // Without the second test a set with no positions would hand out one address although its size
  // is 0.
  if (mDone || mNumPositions == 0) return nullptr;
  // Copied first because Advance overwrites mCurrent, and the caller's pointer must survive that
  // step.
  mHandedOut = mCurrent;
  Advance();
  return &mHandedOut;
}

void IndexedBlockAddressSetIteratorImplementation::Advance() {
  const zorbel::Queue<IndexRangeSet>& pos = mSet->GetPositions();
  for (uint32 p = mNumPositions; p-- > 0;) {
    IndexState& s = mStates[p];
    const IndexRangeSet& rs = pos[p];
    const IndexRange& r = rs.GetRangeAt(s.rangeIndex);
    // Compared in 32 bits, so a range that ends at 0x7FFF never wraps to negative tokens.
    const int32 value = int32(r.first) + s.offset;
    if (value < r.last) {
      s.offset++;
      mCurrent.SetToken(p, uint16(value + 1));
      return;
    }
    // With ranges 1-2 and 7-7 the wheel goes 1, 2, 7; after 7 it returns to 1 and the loop steps
    // the position before it.
    if (s.rangeIndex + 1 < rs.GetNumRanges()) {
      s.rangeIndex++;
      s.offset = 0;
      mCurrent.SetToken(p, uint16(rs.GetRangeAt(s.rangeIndex).first));
      return;
    }
    s = IndexState();  // wrap this wheel and carry into the one before it
    mCurrent.SetToken(p, uint16(rs.GetRangeAt(0).first));
  }
  mDone = true;  // position 0 carried: the address just handed out was the last
}

}  // namespace orvacommon
