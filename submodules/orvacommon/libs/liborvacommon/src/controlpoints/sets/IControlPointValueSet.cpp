/*
 * Gives value sets their shared archive, iteration and dump code on top of the size, byte form and
 * iterator that a concrete set supplies. Saving flattens into a pooled buffer and adds it under
 * kArchiveField; SetFromArchive hands those bytes back to Unflatten. Skip and GetNextRun rest on
 * GetNext alone, so a walk that overrides neither still supports both.
 */
#include "controlpoints/sets/IControlPointValueSet.h"

#include <cstdio>

#include "util/ByteBuffer.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kArchiveField = "cpvs";

}  // namespace

zorbel::uint32 IControlPointValueSetIteratorImplementation::Skip(zorbel::uint32 count) {
  // The count is tested before GetNext, so no value beyond the last wanted one is consumed:
  // Skip(5) with three values left returns 3.
  zorbel::uint32 passed = 0;
  while ((passed < count) && (GetNext() != nullptr)) passed++;
  return passed;
}

const ControlPointValue* IControlPointValueSetIteratorImplementation::GetNextRun(zorbel::uint32 /*maxCount*/,
                                                                                 zorbel::uint32& copies) {
  // Set to 1 even when GetNext then returns null, so callers must test the pointer before using
  // copies.
  copies = 1;
  return GetNext();
}

zorbel::NestCount& GetValueSetReadingDepth() {
  // Per thread: readers on different threads nest independently.
  thread_local zorbel::NestCount tDepth;
  return tDepth;
}

status_t IControlPointValueSet::SaveToArchive(zorbel::Message& archive) const {
  archive.SetWhat(TypeCode());
  zorbel::ByteBufferRef buf = zorbel::GetByteBufferFromPool(FlattenedSize());
  ZRETURN_OUT_OF_MEMORY_ON_NULL(buf());
  // Bytes that failed to flatten never reach the archive: the caller sees the status instead.
  ZRETURN_ON_ERROR(FlattenWithStatus(buf()->GetBuffer()));
  return archive.AddFlat(kArchiveField, buf);
}

status_t IControlPointValueSet::SetFromArchive(const zorbel::Message& archive) {
  if (archive.What() != TypeCode()) return zorbel::kTypeMismatch;
  zorbel::FlatCountableRef item;
  // A missing field is not an error in itself, so Unflatten has to cope with a null buffer of zero
  // bytes.
  if (archive.FindFlat(kArchiveField, 0, item).IsError()) return Unflatten(nullptr, 0);
  const zorbel::ByteBuffer* buf = dynamic_cast<const zorbel::ByteBuffer*>(item());
  if (buf == nullptr) return zorbel::kBadData;
  return Unflatten(buf->GetBuffer(), buf->GetNumBytes());
}

void IControlPointValueSet::PrintToStream() const {
  printf("%s %p: ", GetTypeName(), static_cast<const void*>(this));
  uint32 count = 0;
  if (GetSize(count).IsOK()) {
    printf("Contains %u values:\n", count);
  } else {
    printf("Contains an unknown number of values\n");
    // A zero count keeps the loop below from printing values against an unknown total.
    count = 0;
  }
  ControlPointValueSetIteratorRef it = CreateIteratorImplementation();
  if (it() == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    printf("Could not iterate over the values!\n");
    return;
  }
  for (uint32 i = 0; i < count; i++) {
    const ControlPointValue* v = it()->GetNext();
    if (v == nullptr) break;
    printf("Value %u/%u: ", i, count);
    v->PrintToStream();
  }
}

uint32 IControlPointValueSet::CalculateChecksum() const { return TypeCode(); }

status_t IControlPointValueSet::FlattenWithStatus(zorbel::uint8* buffer) const {
  Flatten(buffer);
  return zorbel::kOK;
}

zorbel::String IControlPointValueSet::ToString() const { return GetTypeName(); }

status_t IControlPointValueSet::GetIterator(ControlPointValueSetIteratorRef& out) const {
  ControlPointValueSetIteratorRef it = CreateIteratorImplementation();
  // out is assigned only after this check, so a failure leaves the caller's iterator as it was.
  ZRETURN_OUT_OF_MEMORY_ON_NULL(it());
  out = it;
  return zorbel::kOK;
}

}  // namespace orvacommon
