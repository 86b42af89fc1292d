#include "controlpoints/sets/AddressListArchive.h"

#include "controlpoints/sets/AddressListForm.h"
#include "controlpoints/sets/IControlPointAddressSet.h"
#include "util/ByteBuffer.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kAddressListField = "a_n";

}  // namespace

status_t SaveAddressSetToArchive(const IControlPointAddressSet& set, zorbel::Message& archive) {
  // Refused before the buffer is sized: a set too large to iterate would otherwise first claim up
  // to 4 GiB (or, its size times 16 wrapping, a buffer too small for the announced count) only
  // to be turned away by the iteration guard. GetIterator logs and answers the refusal.
  if (set.HasMoreThan(IControlPointAddressSet::kMaxIterableSize)) {
    ControlPointAddressSetIteratorRef refused;
    return set.GetIterator(refused);
  }

  zorbel::ByteBufferRef buf = zorbel::GetByteBufferFromPool(GetAddressListFlattenedSize(set.GetSize()));
  ZRETURN_OUT_OF_MEMORY_ON_NULL(buf());
  ZRETURN_ON_ERROR(FlattenAddresses(set, buf()->GetBuffer()));
  return archive.AddFlat(kAddressListField, buf);
}

status_t RestoreAddressesFromArchive(zorbel::Queue<ControlPointAddress>& list, const zorbel::Message& archive) {
  for (uint32 i = 0;; i++) {
    const void* data = nullptr;
    uint32 numBytes = 0;
    if (archive.FindData(kAddressListField, zorbel::kRawDataTypeCode, i, &data, &numBytes).IsError()) return zorbel::kOK;
    if (numBytes < kAddressListCountSize) continue;
    ZRETURN_ON_ERROR(UnflattenAddresses(list, static_cast<const zorbel::uint8*>(data), numBytes));
  }
}

}  // namespace orvacommon
