/*
 * Gives a concatenation of value sets its size, print, checksum and byte form by going through the
 * subset queue, mostly with the templates of MultiSetSubsets.h, and leaves the walk over the
 * values to a pooled iterator. Reading goes through the value-set factory and can come back to
 * Unflatten for a nested set, so a depth counter shared with the negate set bounds the recursion.
 */
#include "controlpoints/sets/MultiValueSet.h"

#include "controlpoints/sets/ControlPointValueSetFactory.h"
#include "controlpoints/sets/MultiSetSubsets.h"
#include "controlpoints/sets/MultiValueSetIteratorImplementation.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint8;

namespace {

const char* const kTypeName = "MultiValueSet";
const char* const kPrintHeader = "MultiValueSet %p:  contains %u subsets.  Subsets are:\n";
const char* const kPrintEnd = "End MultiValueSet %p\n";
constexpr uint32 kNoLimit = 0xFFFFFFFF;

}  // namespace

bool& GetValueSetNestingRefused() {
  thread_local bool tRefused = false;
  return tRefused;
}

status_t MultiValueSet::GetSize(uint32& count) const {
  uint32 sum = 0;
  for (uint32 i = mSubsets.GetNumItems(); i-- > 0;) {
    if (mSubsets[i]() == nullptr) continue;
    uint32 n = 0;
    ZRETURN_ON_ERROR(mSubsets[i]()->GetSize(n));
    // Compared before adding, so the sum cannot wrap: with sum 0xFFFFFFF0 and n 0x20 only 0xF is
    // left, and the result is held at 0xFFFFFFFF.
    sum = (n > kNoLimit - sum) ? kNoLimit : sum + n;
  }
  // Reached only when no subset failed; until then the caller's count is left as it was.
  count = sum;
  return zorbel::kOK;
}

const char* MultiValueSet::GetTypeName() const { return kTypeName; }

void MultiValueSet::PrintToStream() const {
  PrintMultiSet(static_cast<const void*>(this), mSubsets, kPrintHeader, kPrintEnd);
}

uint32 MultiValueSet::CalculateChecksum() const { return MultiSetChecksum(kTypeCode, mSubsets); }

ControlPointValueSetIteratorRef MultiValueSet::CreateIteratorImplementation() const {
  return MultiValueSetIteratorImplementation::Obtain(this);
}

uint32 MultiValueSet::FlattenedSize() const { return MultiSetRecordsFlattenedSize(mSubsets); }

status_t MultiValueSet::FlattenWithStatus(uint8* buffer) const {
  // A table value set travels as the list value set whose byte form it shares.
  return FlattenMultiSetRecords(mSubsets, buffer, [](uint32 typeCode) {
    return (typeCode == kTableValueSetTypeCode) ? kListValueSetTypeCode : typeCode;
  });
}

status_t MultiValueSet::Unflatten(const uint8* buffer, uint32 numBytes) {
  mSubsets.Clear();
  zorbel::NestCountGuard depthGuard(GetValueSetReadingDepth());
  // Only the outermost read clears the flag; a nested read doing so could wipe out a refusal that
  // an enclosing negate set has yet to look at.
  if (GetValueSetReadingDepth().IsOutermost()) GetValueSetNestingRefused() = false;
  if (GetValueSetReadingDepth().GetCount() > kMaxValueSetNestingDepth) {
    GetValueSetNestingRefused() = true;
    return zorbel::kBadData;
  }
  return UnflattenMultiSetRecords(mSubsets, buffer, numBytes, [](uint32 typeCode) {
    return ControlPointValueSetFactory::GetInstance().GetControlPointValueSet(typeCode);
  });
}

}  // namespace orvacommon
