/*
 * Hashes and prints a table that maps range sets to shared Messages. Both walks use unregistered
 * iterators, so the table must stay unchanged meanwhile, and both accept an entry whose Message
 * reference is null.
 */
#include "controlpoints/DoubleValueRangeMapping.h"

#include "util/HashtableIterator.h"

namespace orvacommon {

namespace {

const char* const kTextBegin = "DoubleValueRangeMapping: [";
const char* const kEntryOpen = "((";
const char* const kEntryMiddle = "): ";
const char* const kEntryClose = ")";
const char* const kTextEnd = "]";
const char* const kNullMessageText = "<null>";
constexpr zorbel::uint32 kNoRecursionLimit = 0xFFFFFFFF;

typedef zorbel::HashtableIterator<IndexRangeSet, zorbel::ConstMessageRef> Iterator;

}  // namespace

DoubleValueRangeMapping::~DoubleValueRangeMapping() { mTable.Clear(true); }

zorbel::uint32 DoubleValueRangeMapping::HashCode() const {
  zorbel::uint32 sum = 0;
  for (Iterator it(mTable, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const zorbel::Message* m = it.GetValue()();
    // A null Message adds 0 but its key still counts, so the entry changes the sum whenever the
    // key's checksum is not 0. The parentheses keep the key's checksum outside the conditional.
    sum += it.GetKey().CalculateChecksum() + (m ? m->CalculateChecksum(false) : 0);
  }
  return sum;
}

zorbel::String DoubleValueRangeMapping::ToString() const {
  zorbel::String ret(kTextBegin);
  for (Iterator it(mTable, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const zorbel::Message* m = it.GetValue()();
    ret += kEntryOpen;
    ret += it.GetKey().ToString(true, true);
    ret += kEntryMiddle;
    ret += m ? m->ToString(kNoRecursionLimit, 0) : zorbel::String(kNullMessageText);
    ret += kEntryClose;
  }
  ret += kTextEnd;
  return ret;
}

}  // namespace orvacommon
