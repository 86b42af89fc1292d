#include "controlpoints/sets/SingleValueSet.h"

namespace orvacommon {

using zorbel::uint32;
using zorbel::uint8;

namespace {

const char* const kTypeName = "SingleValueSet";
constexpr uint32 kCountSize = 4;

}  // namespace

// The base is given the member's address before the member is built; it only stores it.
SingleValueSet::SingleValueSet() : SingleReferenceValueSet(&mOwnValue) {}

SingleValueSet::SingleValueSet(const ControlPointValue& value) : SingleReferenceValueSet(&mOwnValue), mOwnValue(value) {}

SingleValueSet::SingleValueSet(const SingleValueSet& other)
    : SingleReferenceValueSet(&mOwnValue), mOwnValue(other.mOwnValue) {
  mCount = other.mCount;
}

SingleValueSet& SingleValueSet::operator=(const SingleValueSet& other) {
  // Not the base's assignment: that would point this set at the other's value.
  mOwnValue = other.mOwnValue;
  mCount = other.mCount;
  return *this;
}

const char* SingleValueSet::GetTypeName() const { return kTypeName; }

zorbel::status_t SingleValueSet::Unflatten(const uint8* buffer, uint32 numBytes) {
  if (numBytes < kCountSize) {
    mOwnValue.SetType(CPV_TYPE_UNSET);
    return zorbel::kOK;
  }
  mCount = uint32(buffer[0]) | (uint32(buffer[1]) << 8) | (uint32(buffer[2]) << 16) | (uint32(buffer[3]) << 24);
  return mOwnValue.Unflatten(buffer + kCountSize, numBytes - kCountSize);
}

}  // namespace orvacommon
