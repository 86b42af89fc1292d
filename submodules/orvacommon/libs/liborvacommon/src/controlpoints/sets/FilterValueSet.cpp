/*
 * Combines an address set, a value set, a filter and a function into one stream of values, each
 * part being optional. CreateIteratorImplementation opens the wrapped sets and leaves the pairing
 * to the iterator; GetSize walks that iterator just when a filter decides which pairs count.
 * Flattening writes the resulting values, so Unflatten needs a plain list and drops the other
 * three parts.
 */
#include "controlpoints/sets/FilterValueSet.h"

#include "controlpoints/sets/FilterValueSetIteratorImplementation.h"
#include "controlpoints/sets/ValueListForm.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint8;

namespace {
const char* const kTypeName = "FilterValueSet";
}  // namespace

status_t FilterValueSet::GetSize(uint32& count) const {
  if (mAddressSet() == nullptr) {
    if (mValueSet() == nullptr) return zorbel::kBadObject;
    return mValueSet()->GetSize(count);
  }
  if (mFilter() == nullptr) {
    count = mAddressSet()->GetSize();
    return zorbel::kOK;
  }
  ControlPointValueSetIteratorRef it = CreateIteratorImplementation();
  if (it() == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  // Counting goes into a local, so the caller's count stays as it was when no iterator could be
  // made.
  uint32 n = 0;
  while (it()->GetNext() != nullptr) n++;  // ends with the address walk
  count = n;
  return zorbel::kOK;
}

const char* FilterValueSet::GetTypeName() const { return kTypeName; }

uint32 FilterValueSet::CalculateChecksum() const {
  return kTypeCode + ((mAddressSet() != nullptr) ? mAddressSet()->CalculateChecksum() : 0) +
         ((mValueSet() != nullptr) ? mValueSet()->CalculateChecksum() : 0);
}

ControlPointValueSetIteratorRef FilterValueSet::CreateIteratorImplementation() const {
  if (mValueSet() == nullptr && mFunction() == nullptr) return FilterValueSetIteratorImplementation::ObtainEmpty();
  ControlPointAddressSetIteratorRef addresses;
  // A refused address set must give an empty walk. Passing on a null address iterator would mean
  // "no pairing", and without a filter every value would come through unbounded.
  if (mAddressSet() != nullptr && mAddressSet()->GetIterator(addresses).IsError())
    return FilterValueSetIteratorImplementation::ObtainEmpty();
  // Likewise, a refused value set must not look like an absent one, for which the function would
  // be asked with unset values.
  ControlPointValueSetIteratorRef values;
  if (mValueSet() != nullptr && mValueSet()->GetIterator(values).IsError())
    return FilterValueSetIteratorImplementation::ObtainEmpty();
  return FilterValueSetIteratorImplementation::Obtain(addresses, values, mFilter, mFunction);
}

uint32 FilterValueSet::FlattenedSize() const { return OpenListValueSetFlattenedSize(*this); }

status_t FilterValueSet::FlattenWithStatus(uint8* buffer) const { return FlattenAsOpenListValueSet(*this, buffer); }

status_t FilterValueSet::Unflatten(const uint8* buffer, uint32 numBytes) {
  ControlPointValueSetRef list = ControlPointValueSetFactory::GetInstance().GetControlPointValueSet(kListValueSetTypeCode);
  if (list() == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  ZRETURN_ON_ERROR(list()->Unflatten(buffer, numBytes));
  mValueSet = list;
  // The values read were already filtered and replaced when written. Keeping the old addresses,
  // filter or function would apply them a second time.
  mAddressSet.Reset();
  mFilter.Reset();
  mFunction.Reset();
  return zorbel::kOK;
}

}  // namespace orvacommon
