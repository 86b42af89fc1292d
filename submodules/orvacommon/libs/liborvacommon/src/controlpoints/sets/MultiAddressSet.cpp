#include "controlpoints/sets/MultiAddressSet.h"

#include "controlpoints/sets/IControlPointValueSet.h"
#include "controlpoints/sets/MultiAddressSetIteratorImplementation.h"
#include "controlpoints/sets/MultiSetSubsets.h"
#include "util/NestCount.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint8;

namespace {

const char* const kTypeName = "MultiAddressSet";
const char* const kPrintHeader = "MultiAddressSet %p:  contains %u subsets.  Subsets are:\n";
const char* const kPrintEnd = "End MultiAddressSet %p\n";

// The calling thread's depth of multi address sets being read inside one another.
zorbel::NestCount& GetAddressSetReadingDepth() {
  thread_local zorbel::NestCount tDepth;
  return tDepth;
}

}  // namespace

uint32 MultiAddressSet::GetSize() const {
  uint32 sum = 0;
  for (uint32 i = 0; i < mSubsets.GetNumItems(); i++) {
    if (mSubsets[i]() == nullptr) continue;
    const uint32 n = mSubsets[i]()->GetSize();
    sum = (n > 0xFFFFFFFFu - sum) ? 0xFFFFFFFFu : sum + n;
  }
  return sum;
}

bool MultiAddressSet::IsTooLargeToCount() const {
  zorbel::uint64 sum = 0;
  for (uint32 i = 0; i < mSubsets.GetNumItems(); i++) {
    const IControlPointAddressSet* subset = mSubsets[i]();
    if (subset == nullptr) continue;
    if (subset->IsTooLargeToCount()) return true;
    sum += subset->GetSize();
    if (sum > 0xFFFFFFFFull) return true;
  }
  return false;
}

void MultiAddressSet::PrintToStream() const {
  PrintMultiSet(static_cast<const void*>(this), mSubsets, kPrintHeader, kPrintEnd);
}

const char* MultiAddressSet::GetTypeName() const { return kTypeName; }

uint32 MultiAddressSet::CalculateChecksum() const { return MultiSetChecksum(kTypeCode, mSubsets); }

ControlPointAddress MultiAddressSet::GetFirstAddress() const {
  for (uint32 i = 0; i < mSubsets.GetNumItems(); i++)
    if (mSubsets[i]() != nullptr) return mSubsets[i]()->GetFirstAddress();
  return ControlPointAddress();
}

ControlPointAddress MultiAddressSet::GetLastAddress() const {
  for (uint32 i = mSubsets.GetNumItems(); i-- > 0;)
    if (mSubsets[i]() != nullptr) return mSubsets[i]()->GetLastAddress();
  return ControlPointAddress();
}

ControlPointAddressSetIteratorRef MultiAddressSet::CreateIteratorImplementation() const {
  return MultiAddressSetIteratorImplementation::Obtain(this, 0, ControlPointAddressSetIteratorRef());
}

namespace {
// The subsets that a walk over a multi set visits: a null one or one too large to walk is passed
// over, and holds no place.
bool IsVisited(const IControlPointAddressSet* subset) {
  return (subset != nullptr) && !subset->HasMoreThan(IControlPointAddressSet::kMaxIterableSize);
}
}  // namespace

uint32 MultiAddressSet::GetPlaceLookupCost() const {
  zorbel::uint64 cost = 1;
  for (uint32 i = 0; i < mSubsets.GetNumItems(); i++) {
    const IControlPointAddressSet* subset = mSubsets[i]();
    if (!IsVisited(subset)) continue;
    const uint32 subsetCost = subset->GetPlaceLookupCost();
    if (subsetCost == 0) return 0;
    cost += subsetCost;
  }
  return (cost > 0xFFFFFFFFull) ? 0xFFFFFFFFu : uint32(cost);
}

bool MultiAddressSet::FindPlaces(const ControlPointAddress& address, uint32 firstPlace, uint32 maxPlaces,
                                 zorbel::Queue<uint32>& places) const {
  zorbel::uint64 offset = firstPlace;
  for (uint32 i = 0; i < mSubsets.GetNumItems(); i++) {
    const IControlPointAddressSet* subset = mSubsets[i]();
    if (!IsVisited(subset)) continue;
    if (offset > 0xFFFFFFFFull) return false;
    const uint32 before = places.GetNumItems();
    if (!subset->FindPlaces(address, uint32(offset), maxPlaces, places)) return false;
    maxPlaces -= places.GetNumItems() - before;
    offset += subset->GetSize();
  }
  return true;
}

const IControlPointAddressSet* MultiAddressSet::GetPart(uint32 index) const {
  const IControlPointAddressSet* subset = (index < mSubsets.GetNumItems()) ? mSubsets[index]() : nullptr;
  return IsVisited(subset) ? subset : nullptr;
}

uint32 MultiAddressSet::FlattenedSize() const { return MultiSetRecordsFlattenedSize(mSubsets); }

zorbel::status_t MultiAddressSet::FlattenWithStatus(uint8* buffer) const {
  return FlattenMultiSetRecords(mSubsets, buffer, [](uint32 typeCode) { return typeCode; });
}

status_t MultiAddressSet::Unflatten(const uint8* buffer, uint32 numBytes) {
  mSubsets.Clear();
  zorbel::NestCountGuard depthGuard(GetAddressSetReadingDepth());
  if (GetAddressSetReadingDepth().GetCount() > kMaxValueSetNestingDepth) return zorbel::kBadData;
  return UnflattenMultiSetRecords(mSubsets, buffer, numBytes, [](uint32 typeCode) {
    return ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(typeCode);
  });
}

}  // namespace orvacommon
