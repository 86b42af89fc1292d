// orvacommon::MultiAddressSet: the concatenation of other address sets, one subset after the other
// (an address in two subsets counts and is visited twice). Type code 'csi4'.
//
// Holds counted references to its subsets, which may be shared. Builders append to the subset
// queue directly (GetSubsets); entries must not be null (every walk skips a null one anyway).
// Not locked: built on one thread, then shared read-only; iterators (from a process-wide pool)
// refer to the set without counting it.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_MULTIADDRESSSET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_MULTIADDRESSSET_H

#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "controlpoints/sets/IControlPointAddressSet.h"
#include "util/Queue.h"

namespace orvacommon {

class MultiAddressSet : public IControlPointAddressSet {
 public:
  /** 'csi4'. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("csi4");

  MultiAddressSet() = default;
  ~MultiAddressSet() override = default;

  zorbel::Queue<ConstControlPointAddressSetRef>& GetSubsets() { return mSubsets; }
  const zorbel::Queue<ConstControlPointAddressSetRef>& GetSubsets() const { return mSubsets; }

  /** Sum of the subsets' sizes, held at 0xFFFFFFFF instead of wrapping (so that the iteration
   *  guard sees a sum that large). */
  zorbel::uint32 GetSize() const override;
  /** Whether a subset is too large to count, or the sum of their sizes passes 32 bits. */
  bool IsTooLargeToCount() const override;
  /** Header line, each subset's own print, end line. */
  void PrintToStream() const override;
  const char* GetTypeName() const override;
  /** Type code plus the subsets' checksums, wrapping. */
  zorbel::uint32 CalculateChecksum() const override;
  /** The first subset's first address (even when that subset is empty); all zero without subsets. */
  ControlPointAddress GetFirstAddress() const override;
  /** The last subset's last address; all zero without subsets. */
  ControlPointAddress GetLastAddress() const override;
  /** A pooled iterator before the first subset; null when the pool has no memory (reported). */
  ControlPointAddressSetIteratorRef CreateIteratorImplementation() const override;
  /** The sum of the subsets' costs; 0 when one of the subsets its walk visits cannot tell. */
  zorbel::uint32 GetPlaceLookupCost() const override;
  /** Each subset's places after the sizes of the subsets before it: one per subset that holds
   *  the address (or more where a subset holds it more than once). */
  bool FindPlaces(const ControlPointAddress& address, zorbel::uint32 firstPlace, zorbel::uint32 maxPlaces,
                  zorbel::Queue<zorbel::uint32>& places) const override;
  /** The subsets; null for one the walk passes over (null, or too large to walk). */
  zorbel::uint32 GetNumParts() const override { return mSubsets.GetNumItems(); }
  const IControlPointAddressSet* GetPart(zorbel::uint32 index) const override;

  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  /** Per subset a record: uint32 byte size S, uint32 type code, S bytes; no count, no header. */
  zorbel::uint32 FlattenedSize() const override;
  /** Its own byte form; fails with the first subset that fails. */
  zorbel::status_t FlattenWithStatus(zorbel::uint8* buffer) const override;
  /** Removes every subset, then reads records until the bytes are used up, each subset restored
   *  through the address-set factory. "Bad Data" for a truncated record header, an unknown type
   *  code, a size beyond the data, or subsets nested deeper than kMaxValueSetNestingDepth; a
   *  subset's own error is passed on. The subsets read before a failure stay. */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;

 private:
  zorbel::Queue<ConstControlPointAddressSetRef> mSubsets;
};

}  // namespace orvacommon

#endif
