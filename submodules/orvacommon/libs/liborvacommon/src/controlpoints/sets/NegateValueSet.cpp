/*
 * Wraps one inner value set and passes size, checksum and byte form on to it, adding its own type
 * code to the checksum and putting the inner set's code in front of the bytes. The sign change is
 * left to the iterator, so the inner set is not altered and may be shared. Reading restores the
 * inner set through the factory, under the same depth counter and refusal flag as the multi value
 * set.
 */
#include "controlpoints/sets/NegateValueSet.h"

#include "controlpoints/sets/ControlPointValueSetFactory.h"
#include "controlpoints/sets/NegateValueSetIteratorImplementation.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint8;

namespace {

const char* const kTypeName = "NegateValueSet";
constexpr uint32 kTypeCodeSize = 4;

void WriteLE32(uint8* p, uint32 v) {
  for (int i = 0; i < 4; i++) p[i] = uint8(v >> (8 * i));
}

uint32 ReadLE32(const uint8* p) {
  return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

}  // namespace

status_t NegateValueSet::GetSize(uint32& count) const {
  if (mInner() != nullptr) return mInner()->GetSize(count);
  count = 0;
  return zorbel::kOK;
}

const char* NegateValueSet::GetTypeName() const { return kTypeName; }

uint32 NegateValueSet::CalculateChecksum() const {
  return kTypeCode + ((mInner() != nullptr) ? mInner()->CalculateChecksum() : 0);
}

ControlPointValueSetIteratorRef NegateValueSet::CreateIteratorImplementation() const {
  ControlPointValueSetIteratorRef inner;
  // An inner set that cannot be walked is treated like a missing one: the iterator is still made,
  // but around a null walk.
  if (mInner() != nullptr && mInner()->GetIterator(inner).IsError()) inner.Reset();
  return NegateValueSetIteratorImplementation::Obtain(inner);
}

uint32 NegateValueSet::FlattenedSize() const {
  // The code counts only with an inner set, matching what FlattenWithStatus writes: 12 inner bytes
  // make 16, no inner set makes 0.
  return (mInner() != nullptr) ? kTypeCodeSize + mInner()->FlattenedSize() : 0;
}

status_t NegateValueSet::FlattenWithStatus(uint8* buffer) const {
  if (mInner() == nullptr) return zorbel::kOK;
  WriteLE32(buffer, mInner()->TypeCode());
  return mInner()->FlattenWithStatus(buffer + kTypeCodeSize);
}

status_t NegateValueSet::Unflatten(const uint8* buffer, uint32 numBytes) {
  if (numBytes < kTypeCodeSize) return zorbel::kBadData;
  zorbel::NestCountGuard depthGuard(GetValueSetReadingDepth());
  if (GetValueSetReadingDepth().IsOutermost()) GetValueSetNestingRefused() = false;
  if (GetValueSetReadingDepth().GetCount() > kMaxValueSetNestingDepth) {
    GetValueSetNestingRefused() = true;
    return zorbel::kBadData;
  }
  // Read into a separate set that replaces mInner only after success, which is what keeps the old
  // inner set when the read fails.
  ControlPointValueSetRef inner =
      ControlPointValueSetFactory::GetInstance().GetControlPointValueSet(ReadLE32(buffer));
  if (inner() == nullptr) return zorbel::kTypeMismatch;
  // The status alone cannot tell the failures apart, as a truncated record in an inner multi set
  // is kBadData too; the flag singles out the depth refusal.
  const status_t ret = inner()->Unflatten(buffer + kTypeCodeSize, numBytes - kTypeCodeSize);
  // Nesting too deep stays "Bad Data"; any other unreadable inner form is a mismatch of the stated
  // kind and the bytes.
  if (ret.IsError()) return GetValueSetNestingRefused() ? zorbel::kBadData : zorbel::kTypeMismatch;
  mInner = inner;
  return zorbel::kOK;
}

}  // namespace orvacommon
