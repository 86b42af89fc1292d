#include "controlpoints/sets/ListAddressSet.h"

#include "controlpoints/sets/AddressListForm.h"
#include "controlpoints/sets/ListAddressSetIteratorImplementation.h"

namespace orvacommon {

using zorbel::uint32;

namespace {
const char* const kTypeName = "ListAddressSet";
}  // namespace

ListAddressSet::ListAddressSet(const ControlPointAddress& first, const ControlPointAddress& second) {
  if (mList.AddTail(first).IsOK()) (void)mList.AddTail(second);
}

ListAddressSet::ListAddressSet(const ControlPointAddress& a0, const ControlPointAddress& a1,
                               const ControlPointAddress& a2, const ControlPointAddress& a3) {
  const ControlPointAddress* all[] = {&a0, &a1, &a2, &a3};
  for (const ControlPointAddress* a : all)
    if (mList.AddTail(*a).IsError()) break;
}

ListAddressSet::ListAddressSet(const ControlPointAddress* addresses, uint32 count) {
  if (addresses == nullptr) return;
  // One growth for the whole array; if that fails, append one by one as far as memory allows.
  if (mList.AddTailMulti(addresses, count).IsOK()) return;
  for (uint32 i = 0; i < count; i++)
    if (mList.AddTail(addresses[i]).IsError()) break;
}

ListAddressSet::ListAddressSet(const ListAddressSet& other) : IControlPointAddressSet(other) { mList = other.mList; }

ListAddressSet& ListAddressSet::operator=(const ListAddressSet& other) {
  mList = other.mList;  // an empty other frees the heap array, so a pooled set gives its memory back
  return *this;
}

const char* ListAddressSet::GetTypeName() const { return kTypeName; }

uint32 ListAddressSet::CalculateChecksum() const {
  uint32 sum = kTypeCode;
  for (uint32 i = 0; i < mList.GetNumItems(); i++) sum += mList[i].HashCode();
  return sum;
}

ControlPointAddress ListAddressSet::GetFirstAddress() const {
  return mList.HasItems() ? mList.Head() : ControlPointAddress();
}

ControlPointAddress ListAddressSet::GetLastAddress() const {
  return mList.HasItems() ? mList.Tail() : ControlPointAddress();
}

ControlPointAddressSetIteratorRef ListAddressSet::CreateIteratorImplementation() const {
  return ListAddressSetIteratorImplementation::Obtain(this, 0);
}

uint32 ListAddressSet::GetPlaceLookupCost() const { return mList.HasItems() ? mList.GetNumItems() : 1; }

bool ListAddressSet::FindPlaces(const ControlPointAddress& address, uint32 firstPlace, uint32 maxPlaces,
                                zorbel::Queue<uint32>& places) const {
  for (uint32 i = 0; i < mList.GetNumItems(); i++)
    if ((mList[i] == address) && !AppendPlace(places, firstPlace, i, maxPlaces)) return false;
  return true;
}

zorbel::status_t ListAddressSet::Unflatten(const zorbel::uint8* buffer, uint32 numBytes) {
  mList.Clear();
  return UnflattenAddresses(mList, buffer, numBytes);
}

}  // namespace orvacommon
