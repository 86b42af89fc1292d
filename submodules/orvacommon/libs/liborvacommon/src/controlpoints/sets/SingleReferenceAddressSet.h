// orvacommon::SingleReferenceAddressSet: an address set of exactly one address that it lends
// without copying it. Type code 'csi6', written in the address list form with a count of 1.
//
// The set does not own the address, which must outlive it and its iterators. It cannot be read
// back from bytes (the factory restores 'csi6' archives as a SingleAddressSet). Built on the
// caller's stack or inside another object; used by one thread at a time.
//
//   ControlPointAddress a(CPK_Input, CPK_Level, 3);
//   SingleReferenceAddressSet set(&a);   // a is not copied
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_SINGLEREFERENCEADDRESSSET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_SINGLEREFERENCEADDRESSSET_H

#include "controlpoints/sets/IControlPointAddressSet.h"

namespace orvacommon {

class SingleReferenceAddressSet : public IControlPointAddressSet {
 public:
  /** 'csi6', shared with SingleAddressSet. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("csi6");

  /** Refers to address; null stands for the all-zero address. */
  explicit SingleReferenceAddressSet(const ControlPointAddress* address);
  SingleReferenceAddressSet(const SingleReferenceAddressSet&) = default;
  SingleReferenceAddressSet& operator=(const SingleReferenceAddressSet&) = default;
  ~SingleReferenceAddressSet() override = default;

  /** The one address. */
  const ControlPointAddress& GetAddress() const { return *mAddress; }

  zorbel::uint32 GetSize() const override { return 1; }
  const char* GetTypeName() const override;
  /** Type code plus the address's hash (the sum of its tokens as signed numbers). */
  zorbel::uint32 CalculateChecksum() const override;
  ControlPointAddress GetFirstAddress() const override { return *mAddress; }
  ControlPointAddress GetLastAddress() const override { return *mAddress; }
  ControlPointAddressSetIteratorRef CreateIteratorImplementation() const override;
  /** 1: one comparison. */
  zorbel::uint32 GetPlaceLookupCost() const override { return 1; }
  /** Place 0 for its address. */
  bool FindPlaces(const ControlPointAddress& address, zorbel::uint32 firstPlace, zorbel::uint32 maxPlaces,
                  zorbel::Queue<zorbel::uint32>& places) const override;

  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  /** "Unimplemented": a lent address has nowhere to be read into. */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;

 protected:
  const ControlPointAddress* mAddress;  // never null
};

}  // namespace orvacommon

#endif
