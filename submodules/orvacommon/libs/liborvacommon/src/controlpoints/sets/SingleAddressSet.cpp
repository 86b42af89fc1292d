#include "controlpoints/sets/SingleAddressSet.h"

#include "controlpoints/sets/AddressListForm.h"
#include "util/Queue.h"

namespace orvacommon {

namespace {
const char* const kTypeName = "SingleAddressSet";
}  // namespace

// The base is given the member's address before the member is built; it only stores it.
SingleAddressSet::SingleAddressSet() : SingleReferenceAddressSet(&mOwnAddress) {}

SingleAddressSet::SingleAddressSet(const ControlPointAddress& address)
    : SingleReferenceAddressSet(&mOwnAddress), mOwnAddress(address) {}

SingleAddressSet::SingleAddressSet(const SingleAddressSet& other)
    : SingleReferenceAddressSet(&mOwnAddress), mOwnAddress(other.mOwnAddress) {}

SingleAddressSet& SingleAddressSet::operator=(const SingleAddressSet& other) {
  // Not the base's assignment: that would point this set at the other's address.
  mOwnAddress = other.mOwnAddress;
  return *this;
}

const char* SingleAddressSet::GetTypeName() const { return kTypeName; }

zorbel::status_t SingleAddressSet::Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) {
  // Inline room for three addresses: a list of up to three reads without a heap allocation.
  zorbel::Queue<ControlPointAddress> list;
  if (UnflattenAddresses(list, buffer, numBytes).IsError() || list.IsEmpty())
    mOwnAddress = ControlPointAddress();
  else
    mOwnAddress = list.Head();
  return zorbel::kOK;
}

}  // namespace orvacommon
