/*
 * Presents a source address set as if it held only the addresses that its filter passes. Counting,
 * the first address and the last address all rest on one walk, made by
 * CreateIteratorImplementation from the source's own iterator. Without a filter, the count and the
 * place lookup go straight to the source. The count is kept after the first GetSize, so source and
 * filter must be settled before then; Unflatten replaces both and discards the count.
 */
#include "controlpoints/sets/FilterAddressSet.h"

#include "controlpoints/sets/FilterAddressSetIteratorImplementation.h"
#include "controlpoints/sets/ListAddressSet.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::status_t;
using zorbel::uint32;

namespace {
const char* const kTypeName = "FilterAddressSet";
}  // namespace

uint32 FilterAddressSet::GetSize() const {
  // A cached 0 is a finished count too; just a negative value starts a new one.
  if (mCachedSize >= 0) return uint32(mCachedSize);
  uint32 n = 0;
  if (mSource() != nullptr) {
    if (mFilter() == nullptr) {
      n = mSource()->GetSize();
    } else {
      // GetIterator cannot be used here: it calls GetSize itself, and with nothing cached yet the
      // two would call each other without end.
      ControlPointAddressSetIteratorRef it = CreateIteratorImplementation();
      if (it() != nullptr)
        while (it()->GetNext() != nullptr) n++;
    }
  }
  // A count above the signed cache's range is not cached (and is far above the iteration limit).
  if (n <= 0x7FFFFFFFu) mCachedSize = int32(n);
  return n;
}

bool FilterAddressSet::IsTooLargeToCount() const { return (mSource() != nullptr) && mSource()->IsTooLargeToCount(); }

const char* FilterAddressSet::GetTypeName() const { return kTypeName; }

uint32 FilterAddressSet::CalculateChecksum() const {
  return kTypeCode + ((mSource() != nullptr) ? mSource()->CalculateChecksum() : 0);
}

ControlPointAddress FilterAddressSet::GetFirstAddress() const {
  ControlPointAddressSetIteratorRef it = CreateIteratorImplementation();
  const ControlPointAddress* a = (it() != nullptr) ? it()->GetNext() : nullptr;
  return (a != nullptr) ? *a : ControlPointAddress();
}

ControlPointAddress FilterAddressSet::GetLastAddress() const {
  ControlPointAddress last;
  ControlPointAddressSetIteratorRef it = CreateIteratorImplementation();
  // There is no shortcut to the end, so each call walks the whole set and keeps a copy of the
  // latest address.
  if (it() != nullptr)
    while (const ControlPointAddress* a = it()->GetNext()) last = *a;
  return last;
}

ControlPointAddressSetIteratorRef FilterAddressSet::CreateIteratorImplementation() const {
  ControlPointAddressSetIteratorRef src;
  // A source that refuses to be walked leads to an iterator that yields nothing, not to a null
  // result.
  if (mSource() != nullptr && mSource()->GetIterator(src).IsError()) src.Reset();
  return FilterAddressSetIteratorImplementation::Obtain(src, mFilter);
}

uint32 FilterAddressSet::GetPlaceLookupCost() const {
  if (mFilter() != nullptr) return 0;
  return (mSource() != nullptr) ? mSource()->GetPlaceLookupCost() : 1;
}

bool FilterAddressSet::FindPlaces(const ControlPointAddress& address, uint32 firstPlace, uint32 maxPlaces,
                                  zorbel::Queue<uint32>& places) const {
  // Source places do not carry over through a filter: with source A, B, C and A rejected, B has
  // place 1 in the source but place 0 here. False leaves the queue untouched.
  if (mFilter() != nullptr) return false;
  // The walk gives nothing for a source that cannot be walked.
  if ((mSource() == nullptr) || mSource()->HasMoreThan(kMaxIterableSize)) return true;
  return mSource()->FindPlaces(address, firstPlace, maxPlaces, places);
}

status_t FilterAddressSet::Unflatten(const zorbel::uint8* buffer, uint32 numBytes) {
  ControlPointAddressSetRef list =
      ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(ListAddressSet::kTypeCode);
  if (list() == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  // The bytes are read into the new list before any member changes, so a failed read leaves the
  // old source, filter and count in force.
  ZRETURN_ON_ERROR(list()->Unflatten(buffer, numBytes));
  mSource = list;
  mFilter.Reset();
  // A default-built set starts with a cached 0, so without this reset it would still report no
  // addresses after reading some.
  mCachedSize = -1;
  return zorbel::kOK;
}

}  // namespace orvacommon
