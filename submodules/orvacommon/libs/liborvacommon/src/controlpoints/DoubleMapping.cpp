/*
 * Hashes and prints a table of range set pairs by walking it with unregistered iterators, so the
 * table must not change during either walk. An empty table hashes to 0 and prints as the empty
 * text.
 */
#include "controlpoints/DoubleMapping.h"

#include "util/HashtableIterator.h"

namespace orvacommon {

namespace {

const char* const kEntryOpen = "(";
const char* const kEntryMiddle = ")->(";
const char* const kEntryClose = ")";
const char* const kEntrySeparator = " ";

}  // namespace

DoubleMapping::~DoubleMapping() { mTable.Clear(true); }

zorbel::uint32 DoubleMapping::HashCode() const {
  zorbel::uint32 sum = 0;
  for (zorbel::HashtableIterator<IndexRangeSet, IndexRangeSet> it(mTable, zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    // Both checksums are simply added, so the direction of a pair does not count: A to B adds the
    // same amount as B to A.
    sum += it.GetKey().CalculateChecksum() + it.GetValue().CalculateChecksum();
  }
  return sum;
}

zorbel::String DoubleMapping::ToString(bool emptyAsStar) const {
  zorbel::String ret;
  for (zorbel::HashtableIterator<IndexRangeSet, IndexRangeSet> it(mTable, zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    if (ret.HasChars()) ret += kEntrySeparator;
    ret += kEntryOpen;
    ret += it.GetKey().ToString(emptyAsStar, true);
    ret += kEntryMiddle;
    ret += it.GetValue().ToString(emptyAsStar, true);
    ret += kEntryClose;
  }
  return ret;
}

}  // namespace orvacommon
