/*
 * Supplies what address sets share: saving to and restoring from a Message, guarded iteration,
 * printing, flattening as an address list, and defaults for checksum and place lookup. GetIterator
 * checks the size before it asks the subclass for an iterator, so a caller going through it never
 * starts on an oversized set. Saving runs FlattenedSize and then FlattenWithStatus, which must
 * agree on the size; restoring checks the type code and passes the bytes to the subclass's
 * Unflatten.
 */
#include "controlpoints/sets/IControlPointAddressSet.h"

#include <cstdio>
#include <cstring>

#include "controlpoints/sets/AddressListForm.h"
#include "syslog/SysLog.h"
#include "util/ByteBuffer.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

namespace {

// Writer and reader share this name. A field stored under another name counts as absent, and
// SetFromArchive then reads zero bytes instead of reporting a mismatch.
const char* const kArchiveField = "cpas";
const char* const kTooLargeToIterate =
    "%s::GetIterator:  AddressSet size (%u) is too large to iterate over, GetIterator() failing to avoid denial of "
    "service!\n";
const char* const kTooLargeToCount =
    "%s::GetIterator:  AddressSet size is too large to count, GetIterator() failing to avoid denial of service!\n";

}  // namespace

status_t IControlPointAddressSet::SaveToArchive(zorbel::Message& archive) const {
  // The code is set before anything can fail, so an error may leave an archive with a type code
  // and no bytes; the returned status tells the two apart.
  archive.SetWhat(TypeCode());
  zorbel::ByteBufferRef buf = zorbel::GetByteBufferFromPool(FlattenedSize());
  ZRETURN_OUT_OF_MEMORY_ON_NULL(buf());
  // Bytes that failed to flatten never reach the archive: the caller sees the status instead.
  ZRETURN_ON_ERROR(FlattenWithStatus(buf()->GetBuffer()));
  return archive.AddFlat(kArchiveField, buf);
}

status_t IControlPointAddressSet::SetFromArchive(const zorbel::Message& archive) {
  if (archive.What() != TypeCode()) return zorbel::kTypeMismatch;
  zorbel::FlatCountableRef item;
  // An archive with just a type code is offered to the subclass as zero bytes, and its Unflatten
  // decides whether that is acceptable.
  if (archive.FindFlat(kArchiveField, 0, item).IsError()) return Unflatten(nullptr, 0);
  // The field may hold some other flattenable object, whose bytes cannot be read directly; that is
  // answered as a type mismatch.
  const zorbel::ByteBuffer* buf = dynamic_cast<const zorbel::ByteBuffer*>(item());
  if (buf == nullptr) return zorbel::kTypeMismatch;
  return Unflatten(buf->GetBuffer(), buf->GetNumBytes());
}

status_t IControlPointAddressSet::GetIterator(ControlPointAddressSetIteratorRef& out) const {
  // Asked first: such a set reports a size of 0, which would pass for small.
  if (IsTooLargeToCount()) {
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kTooLargeToCount, GetTypeName());
    return zorbel::kTimedOut;
  }
  const uint32 n = GetSize();
  // A set of exactly kMaxIterableSize addresses is still allowed.
  if (n > kMaxIterableSize) {
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kTooLargeToIterate, GetTypeName(), n);
    return zorbel::kTimedOut;
  }
  ControlPointAddressSetIteratorRef it = CreateIteratorImplementation();
  if (it() == nullptr) return zorbel::kOutOfMemory;
  // The caller's reference is replaced just on success; each failure above leaves it as it was.
  out = it;
  return zorbel::kOK;
}

void IControlPointAddressSet::PrintToStream() const {
  const uint32 n = GetSize();
  printf("%s %p:  contains %u addresses.", GetTypeName(), static_cast<const void*>(this), n);
  if (n == 0) {
    printf("\n");
    return;
  }
  printf(" Addresses are:\n");
  ControlPointAddressSetIteratorRef it;
  // Going through GetIterator applies the size limit to printing too, so an oversized set prints
  // its count and then the error line.
  if (GetIterator(it).IsError()) {
    printf("Error, could not get iterator!\n");
    return;
  }
  while (const ControlPointAddress* a = it()->GetNext()) a->PrintToStream(false);
}

// Sets of one kind all share this value unless the subclass adds its contents.
uint32 IControlPointAddressSet::CalculateChecksum() const { return TypeCode(); }

bool IControlPointAddressSet::FindPlaces(const ControlPointAddress& /*address*/, uint32 /*firstPlace*/,
                                         uint32 /*maxPlaces*/, zorbel::Queue<uint32>& /*places*/) const {
  return false;
}

bool IControlPointAddressSet::AppendPlace(zorbel::Queue<uint32>& places, uint32 firstPlace, zorbel::uint64 place,
                                          uint32& maxPlaces) {
  // The sum is made in 64 bits so that an overflow shows: 0xFFFFFFFF plus 1 gives 0x100000000 and
  // is refused, where 32 bits would wrap to place 0.
  const zorbel::uint64 at = zorbel::uint64(firstPlace) + place;
  if (maxPlaces == 0 || at > 0xFFFFFFFFull) return false;
  if (places.AddTail(uint32(at)).IsError()) return false;
  // The caller's remaining allowance shrinks just for a place that was stored; false tells it that
  // nothing was added.
  maxPlaces--;
  return true;
}

uint32 IControlPointAddressSet::FlattenedSize() const { return GetAddressListFlattenedSize(GetSize()); }

void IControlPointAddressSet::Flatten(zorbel::uint8* buffer) const {
  (void)FlattenWithStatus(buffer);
}

// The buffer must have room for FlattenedSize() bytes, since a failure clears that many.
status_t IControlPointAddressSet::FlattenWithStatus(zorbel::uint8* buffer) const {
  // Without an iterator the announced bytes become zeros (an empty list to a reader) rather than
  // whatever the buffer held before.
  const status_t ret = FlattenAddresses(*this, buffer);
  if (ret.IsError()) memset(buffer, 0, FlattenedSize());
  return ret;
}

}  // namespace orvacommon
