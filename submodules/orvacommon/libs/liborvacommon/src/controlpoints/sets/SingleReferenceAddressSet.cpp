/*
 * Answers for a set of one through a borrowed pointer, which the constructor makes non-null so
 * that the other methods can dereference it unchecked.
 */
#include "controlpoints/sets/SingleReferenceAddressSet.h"

#include "controlpoints/sets/SingleAddressSetIteratorImplementation.h"
#include "util/DefaultObject.h"

namespace orvacommon {

namespace {
const char* const kTypeName = "SingleReferenceAddressSet";
}  // namespace

SingleReferenceAddressSet::SingleReferenceAddressSet(const ControlPointAddress* address)
    : mAddress(address ? address : &zorbel::GetDefaultObject<ControlPointAddress>()) {}

const char* SingleReferenceAddressSet::GetTypeName() const { return kTypeName; }

zorbel::uint32 SingleReferenceAddressSet::CalculateChecksum() const { return kTypeCode + mAddress->HashCode(); }

// Hands over the address pointer, not the set, so the iterator needs only the address to stay
// alive.
ControlPointAddressSetIteratorRef SingleReferenceAddressSet::CreateIteratorImplementation() const {
  return SingleAddressSetIteratorImplementation::Obtain(mAddress);
}

bool SingleReferenceAddressSet::FindPlaces(const ControlPointAddress& address, zorbel::uint32 firstPlace,
                                          zorbel::uint32 maxPlaces, zorbel::Queue<zorbel::uint32>& places) const {
  // A different address gives true with places untouched, as finding nothing is no failure; on a
  // match the index is 0 and AppendPlace decides the result.
  return !(address == *mAddress) || AppendPlace(places, firstPlace, 0, maxPlaces);
}

zorbel::status_t SingleReferenceAddressSet::Unflatten(const zorbel::uint8*, zorbel::uint32) {
  return zorbel::kUnimplemented;
}

}  // namespace orvacommon
