// orvacommon::FilterAddressSet: the addresses of a source address set that pass an address filter.
// Type code 'csi7'. It travels already applied: its byte form is the address list form of the
// passing addresses, and reading it wraps a list address set with no filter.
//
// Not locked: built on one thread, then shared read-only. The size is counted once and cached,
// so neither the source nor the filter may change after the first size request. Iterators come
// from a process-wide pool and refer to the source through its own iterator.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_FILTERADDRESSSET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_FILTERADDRESSSET_H

#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "controlpoints/sets/IControlPointAddressFilter.h"
#include "controlpoints/sets/IControlPointAddressSet.h"

namespace orvacommon {

class FilterAddressSet : public IControlPointAddressSet {
 public:
  /** 'csi7'. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("csi7");

  FilterAddressSet() : mCachedSize(0) {}
  /** A set over source (may be null) through filter (null: every address passes). */
  FilterAddressSet(const ConstControlPointAddressSetRef& source, const ConstControlPointAddressFilterRef& filter)
      : mSource(source), mFilter(filter), mCachedSize(-1) {}
  ~FilterAddressSet() override = default;

  const ConstControlPointAddressSetRef& GetSource() const { return mSource; }
  const ConstControlPointAddressFilterRef& GetFilter() const { return mFilter; }

  /** The cached count; first counted as the source's size (no filter) or by walking (filter). */
  zorbel::uint32 GetSize() const override;
  /** Whether the source is too large to count: its addresses cannot be walked to count the ones
   *  that pass, nor be counted without a filter. */
  bool IsTooLargeToCount() const override;
  const char* GetTypeName() const override;
  /** Type code plus the source's checksum (the filter does not count). */
  zorbel::uint32 CalculateChecksum() const override;
  /** The first and last addresses of the set's own walk; all zero when there are none. */
  ControlPointAddress GetFirstAddress() const override;
  ControlPointAddress GetLastAddress() const override;
  /** A pooled iterator; it gives nothing without a source that can be walked. */
  ControlPointAddressSetIteratorRef CreateIteratorImplementation() const override;
  /** Without a filter the source's (1 without a source); with one 0: the places of the passing
   *  addresses depend on every address before them. */
  zorbel::uint32 GetPlaceLookupCost() const override;
  /** Without a filter the source's places (none without a source). */
  bool FindPlaces(const ControlPointAddress& address, zorbel::uint32 firstPlace, zorbel::uint32 maxPlaces,
                  zorbel::Queue<zorbel::uint32>& places) const override;

  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  /** Reads an address list form into a new list set that becomes the source; the filter goes and
   *  the size is counted again. "Out of Memory" (logged) without a list set; the list's own error
   *  otherwise; the set is unchanged on failure. */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;

 private:
  ConstControlPointAddressSetRef mSource;   // may be null
  ConstControlPointAddressFilterRef mFilter;  // null: no filtering
  mutable zorbel::int32 mCachedSize;          // negative: not yet counted
};

}  // namespace orvacommon

#endif
