#include "controlpoints/sets/AddressListForm.h"

#include <cstring>

#include "controlpoints/sets/IControlPointAddressSet.h"
#include "support/ByteOrder.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

status_t FlattenAddresses(const IControlPointAddressSet& set, uint8* out) {
  ControlPointAddressSetIteratorRef it;
  ZRETURN_ON_ERROR(set.GetIterator(it));
  const uint32 count = set.GetSize();
  zorbel::WriteLittleEndian32(out, count);
  out += kAddressListCountSize;
  // The count was announced first, so an iterator that yields more than it must not overrun the
  // caller's buffer.
  uint32 written = 0;
  for (; written < count; written++) {
    const ControlPointAddress* a = it()->GetNext();
    if (a == nullptr) break;
    a->Flatten(out);
    out += ControlPointAddress::kFlattenedSize;
  }
  // A set whose iterator ends early leaves zeros, not stale buffer bytes, in the announced room.
  if (written < count) memset(out, 0, size_t(count - written) * ControlPointAddress::kFlattenedSize);
  return zorbel::kOK;
}

status_t UnflattenAddresses(zorbel::Queue<ControlPointAddress>& list, const uint8* data, uint32 size) {
  if (size < kAddressListCountSize) return zorbel::kOK;
  const uint32 count = zorbel::ReadLittleEndian32(data);
  const uint64 needed = uint64(count) * ControlPointAddress::kFlattenedSize;
  if (needed > uint64(size - kAddressListCountSize)) return zorbel::kBadData;
  const uint32 first = list.GetNumItems();
  ZRETURN_ON_ERROR(list.EnsureSize(first + count, true));
  const uint8* p = data + kAddressListCountSize;
  for (uint32 i = 0; i < count; i++) {
    list[first + i].Unflatten(p);
    p += ControlPointAddress::kFlattenedSize;
  }
  return zorbel::kOK;
}

}  // namespace orvacommon
