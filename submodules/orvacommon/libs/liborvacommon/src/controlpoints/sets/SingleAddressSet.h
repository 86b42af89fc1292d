// orvacommon::SingleAddressSet: an address set of exactly one address, held inside the set. Type
// code 'csi6', written in the address list form with a count of 1; reading keeps the first
// address of any address list.
//
// Senders build one on the stack for a one-off write (no heap allocation: the iterator comes from
// a pool); the address-set factory keeps a pool of them for restored 'csi6' archives. Used by one
// thread at a time.
//
//   SingleAddressSet addresses(ControlPointAddress(CPK_Input, CPK_Level, 3));
//   SingleValueSet values(ControlPointValue(0.5f));
//   uint32 flags = 0;
//   gateway->SetControlPointValues(addresses, values, nullptr, flags);
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_SINGLEADDRESSSET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_SINGLEADDRESSSET_H

#include "controlpoints/sets/SingleReferenceAddressSet.h"

namespace orvacommon {

class SingleAddressSet : public SingleReferenceAddressSet {
 public:
  /** The all-zero address. */
  SingleAddressSet();
  /** A copy of address. */
  explicit SingleAddressSet(const ControlPointAddress& address);
  /** Copies and assignments carry the address over and keep referring to their own member. */
  SingleAddressSet(const SingleAddressSet& other);
  SingleAddressSet& operator=(const SingleAddressSet& other);
  ~SingleAddressSet() override = default;

  void SetAddress(const ControlPointAddress& address) { mOwnAddress = address; }

  const char* GetTypeName() const override;
  /** Keeps the first address of an address list form; a failed read or an empty list gives the
   *  all-zero address. Always success: a damaged single set still restores. */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;

 private:
  ControlPointAddress mOwnAddress;
};

}  // namespace orvacommon

#endif
