/*
 * Presents a borrowed queue of records as an address set by reading each address through its
 * record on demand. The size, checksum and end addresses go straight to the queue, while walking
 * it is left to a pooled iterator. A null queue counts as size 0, which keeps the other methods
 * from dereferencing it.
 */
#include "controlpoints/records/CallbackRecordListAddressSet.h"

#include "controlpoints/records/CallbackRecordListAddressSetIteratorImplementation.h"

namespace orvacommon {

using zorbel::uint32;

namespace {
const char* const kTypeName = "CallbackRecordListAddressSet";
}  // namespace

uint32 CallbackRecordListAddressSet::GetSize() const { return mRecords ? mRecords->GetNumItems() : 0; }

const char* CallbackRecordListAddressSet::GetTypeName() const { return kTypeName; }

uint32 CallbackRecordListAddressSet::CalculateChecksum() const {
  uint32 sum = kTypeCode;
  // Being a sum, the result ignores queue order, and a repeated address counts each time.
  for (uint32 i = 0; i < GetSize(); i++) sum += (*mRecords)[i]()->GetAddress().HashCode();
  return sum;
}

ControlPointAddress CallbackRecordListAddressSet::GetFirstAddress() const {
  return GetSize() ? mRecords->Head()()->GetAddress() : ControlPointAddress();
}

ControlPointAddress CallbackRecordListAddressSet::GetLastAddress() const {
  return GetSize() ? mRecords->Tail()()->GetAddress() : ControlPointAddress();
}

ControlPointAddressSetIteratorRef CallbackRecordListAddressSet::CreateIteratorImplementation() const {
  // The iterator gets the queue pointer, not this set, so it depends on the queue's lifetime
  // alone.
  return CallbackRecordListAddressSetIteratorImplementation::Obtain(mRecords, 0);
}

zorbel::status_t CallbackRecordListAddressSet::SetFromArchive(const zorbel::Message& /*archive*/) {
  return zorbel::kUnimplemented;
}

zorbel::status_t CallbackRecordListAddressSet::Unflatten(const zorbel::uint8* /*buffer*/, uint32 /*numBytes*/) {
  return zorbel::kUnimplemented;
}

}  // namespace orvacommon
