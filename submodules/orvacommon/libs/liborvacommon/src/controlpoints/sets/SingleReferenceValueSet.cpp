/*
 * Lends one value through a pointer the constructor makes non-null, and writes it as a count
 * followed by the value's own bytes. FlattenedSize and FlattenWithStatus must agree on that
 * layout, since the first tells how much room the second needs.
 */
#include "controlpoints/sets/SingleReferenceValueSet.h"

#include "controlpoints/sets/SingleValueSetIteratorImplementation.h"
#include "util/DefaultObject.h"

namespace orvacommon {

using zorbel::uint32;
using zorbel::uint8;

namespace {

const char* const kTypeName = "SingleReferenceValueSet";
constexpr uint32 kCountSize = 4;

}  // namespace

SingleReferenceValueSet::SingleReferenceValueSet(const ControlPointValue* value)
    : mValue(value ? value : &zorbel::GetDefaultObject<ControlPointValue>()), mCount(1) {}

zorbel::status_t SingleReferenceValueSet::GetSize(uint32& count) const {
  count = mCount;
  return zorbel::kOK;
}

const char* SingleReferenceValueSet::GetTypeName() const { return kTypeName; }

uint32 SingleReferenceValueSet::CalculateChecksum() const { return kTypeCode + mValue->CalculateChecksum(); }

ControlPointValueSetIteratorRef SingleReferenceValueSet::CreateIteratorImplementation() const {
  return SingleValueSetIteratorImplementation::Obtain(mValue);
}

uint32 SingleReferenceValueSet::FlattenedSize() const { return kCountSize + mValue->FlattenedSize(); }

// The status is dropped here, so a caller that must notice a failed value uses FlattenWithStatus.
void SingleReferenceValueSet::Flatten(uint8* buffer) const { (void)FlattenWithStatus(buffer); }

zorbel::status_t SingleReferenceValueSet::FlattenWithStatus(uint8* buffer) const {
  // Low byte first whatever the host's order, as SingleValueSet::Unflatten reads it: a count of 1
  // becomes the bytes 1, 0, 0, 0.
  for (uint32 i = 0; i < kCountSize; i++) buffer[i] = uint8(mCount >> (8 * i));
  return mValue->Flatten(buffer + kCountSize);
}

zorbel::status_t SingleReferenceValueSet::Unflatten(const uint8*, uint32) { return zorbel::kUnimplemented; }

}  // namespace orvacommon
