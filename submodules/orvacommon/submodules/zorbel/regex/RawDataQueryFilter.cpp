/*
 * Compares the raw bytes of a Message item with a stored byte buffer and archives that test.
 * Matches picks the bytes, from the field or else from the default buffer, and MatchesBytes
 * applies the operator to them. Saving leaves out settings that equal their defaults, and
 * restoring puts those defaults back, so both sides must agree on them.
 */
#include "regex/RawDataQueryFilter.h"

#include <cstring>

#include "regex/NumericQueryFilter.h"
#include "regex/QueryFilterFields.h"

namespace zorbel {

namespace {

const char kTypeField[] = "type";
const char kDefaultField[] = "def";

// A null reference and an empty buffer count the same, both when saving and when testing the
// value.
bool HasBytes(const ConstByteBufferRef& buf) { return buf() && buf()->GetNumBytes() > 0; }

/** A plain forward search; the empty needle occurs everywhere. */
bool OccursIn(const uint8* hay, uint32 hayLength, const uint8* needle, uint32 needleLength) {
  if (needleLength > hayLength) return false;
  if (needleLength == 0) return true;
  // The last start tried is hayLength - needleLength: with 5 and 3 bytes, i runs from 0 to 2. The
  // length check above ensures at least one try.
  for (uint32 i = 0; i + needleLength <= hayLength; i++)
    if (std::memcmp(hay + i, needle, needleLength) == 0) return true;
  return false;
}

/** Restores one raw field into a fresh pooled buffer; none when the field has no raw item. */
status_t RestoreBuffer(const Message& archive, const char* fieldName, ConstByteBufferRef& out) {
  // Cleared before the lookup, so a filter that is restored again does not keep a buffer the new
  // archive lacks.
  out.Reset();
  const void* data;
  uint32 numBytes;
  if (!query_filter_fields::FindItem(archive, fieldName, kRawDataTypeCode, 0, data,
                                     numBytes))
    return kOK;
  ByteBufferRef copy = GetByteBufferFromPool(numBytes, static_cast<const uint8*>(data));
  if (copy() == nullptr) return kOutOfMemory;  // the pool has reported the failure
  out = copy;
  return kOK;
}

}  // namespace

status_t RawDataQueryFilter::SaveToArchive(Message& archive) const {
  using namespace query_filter_fields;
  ZRETURN_ON_ERROR(ValueQueryFilter::SaveToArchive(archive));
  ZRETURN_ON_ERROR(archive.AddInt8(kQueryFilterOperatorField, int8(mOperator)));
  if (mTypeCode != kAnyTypeCode) ZRETURN_ON_ERROR(archive.AddInt32(kTypeField, int32(mTypeCode)));
  if (HasBytes(mValue))
    ZRETURN_ON_ERROR(archive.AddData(kQueryFilterValueField, kRawDataTypeCode, mValue()->GetBuffer(),
                                     mValue()->GetNumBytes()));
  if (HasBytes(mDefault))
    ZRETURN_ON_ERROR(archive.AddData(kDefaultField, kRawDataTypeCode, mDefault()->GetBuffer(),
                                     mDefault()->GetNumBytes()));
  return kOK;
}

status_t RawDataQueryFilter::SetFromArchive(const Message& archive) {
  using namespace query_filter_fields;
  ZRETURN_ON_ERROR(ValueQueryFilter::SetFromArchive(archive));
  const void* data;
  uint32 numBytes;
  // Unlike the other fields here, the operator is required: when it is missing, the lookup's error
  // is returned.
  ZRETURN_ON_ERROR(archive.FindData(kQueryFilterOperatorField, kInt8TypeCode, 0, &data, &numBytes));
  if (data == nullptr || numBytes != sizeof(int8)) return kBadData;
  // Read back as unsigned, which undoes the int8 cast made on saving: 200 is stored as -56 and
  // returns as 200.
  mOperator = *static_cast<const uint8*>(data);
  // FindFixed leaves its output alone on failure, so an absent type field keeps this preset.
  int32 typeCode = int32(kAnyTypeCode);
  (void)FindFixed(archive, kTypeField, kInt32TypeCode, 0, typeCode);
  mTypeCode = uint32(typeCode);
  ZRETURN_ON_ERROR(RestoreBuffer(archive, kQueryFilterValueField, mValue));
  return RestoreBuffer(archive, kDefaultField, mDefault);
}

bool RawDataQueryFilter::Matches(const ConstMessageRef& msg, const MessageTreeNode*) const {
  const Message* m = msg();
  const void* data = nullptr;
  uint32 numBytes = 0;
  if (m == nullptr || !query_filter_fields::FindItem(*m, GetFieldName(), mTypeCode, 0, data, numBytes)) {
    // Any default buffer, even an empty one, stands in for the missing item; only a null reference
    // fails at once.
    if (mDefault() == nullptr) return false;
    data = mDefault()->GetBuffer();
    numBytes = mDefault()->GetNumBytes();
  }
  return MatchesBytes(static_cast<const uint8*>(data), numBytes);
}

bool RawDataQueryFilter::MatchesBytes(const uint8* item, uint32 itemLength) const {
  if (!HasBytes(mValue)) return false;
  const uint8* value = mValue()->GetBuffer();
  const uint32 valueLength = mValue()->GetNumBytes();
  // From here on a null item is an empty one, and the branches below must not hand it to memcmp.
  if (item == nullptr) itemLength = 0;

  // Only the shared start is compared, and lengths settle a tie: item "ab" against value "abc"
  // gives cmp 0 over 2 bytes, so the item is less because 2 < 3.
  const uint32 shorter = (itemLength < valueLength) ? itemLength : valueLength;
  const int cmp = (shorter > 0) ? std::memcmp(item, value, shorter) : 0;
  switch (mOperator) {
    case kOpEqual: return itemLength == valueLength && cmp == 0;
    case kOpLess: return cmp < 0 || (cmp == 0 && itemLength < valueLength);
    case kOpGreater: return cmp > 0 || (cmp == 0 && itemLength > valueLength);
    case kOpLessOrEqual: return cmp < 0 || (cmp == 0 && itemLength <= valueLength);
    case kOpGreaterOrEqual: return cmp > 0 || (cmp == 0 && itemLength >= valueLength);
    case kOpNotEqual: return itemLength != valueLength || cmp != 0;
    // With the item at least as long as the value, cmp has covered the whole value, so 0 means the
    // item begins with it.
    case kOpStartsWith: return itemLength >= valueLength && cmp == 0;
    case kOpEndsWith:
      // A 5-byte item and a 2-byte value are compared from item offset 3. The value has at least
      // one byte here, so the length test also rules out a null item.
      return itemLength >= valueLength &&
             std::memcmp(item + (itemLength - valueLength), value, valueLength) == 0;
    case kOpContains: return OccursIn(item, itemLength, value, valueLength);
    case kOpIsStartOf: return valueLength >= itemLength && cmp == 0;
    case kOpIsEndOf:
      // An empty item ends every value, and testing for it first keeps a null pointer away from
      // memcmp.
      return valueLength >= itemLength &&
             (itemLength == 0 || std::memcmp(value + (valueLength - itemLength), item, itemLength) == 0);
    // The roles are swapped, so an empty item is found in any value.
    case kOpIsPartOf: return OccursIn(value, valueLength, item, itemLength);
    default: return false;
  }
}

}  // namespace zorbel
