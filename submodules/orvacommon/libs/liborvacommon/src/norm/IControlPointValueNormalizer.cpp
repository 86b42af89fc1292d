/*
 * Gives normalizers their shared base behaviour: archiving of the type code and key, a base
 * checksum, and default answers of kUnimplemented for key presses and presets. Derived classes
 * call SaveToArchive and SetFromArchive here before handling their own fields, so a type mismatch
 * ends a restore early. The static helpers below serve them too: AddValueList and FindValueList
 * are a pair that moves a ListValueSet in and out of an archive field.
 */
#include "norm/IControlPointValueNormalizer.h"

#include <cmath>

#include "controlpoints/sets/ListValueSet.h"
#include "support/HashFunctions.h"
#include "util/ByteBuffer.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kKeyField = "_dtk";

}  // namespace

status_t IControlPointValueNormalizer::SaveToArchive(zorbel::Message& archive) const {
  archive.SetWhat(TypeCode());
  // A negative key is left out of the archive; on restore the absent field becomes kNoKey.
  return (mKey >= 0) ? archive.AddInt32(kKeyField, mKey) : zorbel::kOK;
}

status_t IControlPointValueNormalizer::SetFromArchive(const zorbel::Message& archive) {
  // Checked before mKey is touched, so an archive of another type leaves the key as it was.
  if (archive.What() != TypeCode()) return zorbel::kTypeMismatch;
  int32 key = kNoKey;
  if (archive.FindInt32(kKeyField, key).IsError()) key = kNoKey;
  mKey = key;
  return zorbel::kOK;
}

status_t IControlPointValueNormalizer::HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const {
  (void)editText;
  (void)typedKey;
  return zorbel::kUnimplemented;
}

uint32 IControlPointValueNormalizer::CalculateChecksum() const { return TypeCode() + static_cast<uint32>(mKey); }

status_t IControlPointValueNormalizer::GetPresetValues(uint32 maxCount,
                                                       zorbel::Queue<ControlPointValue>& values) const {
  (void)maxCount;
  (void)values;
  return zorbel::kUnimplemented;
}

uint32 IControlPointValueNormalizer::ChecksumOfFloat(float f) {
  // The hash works on bytes, and -0.0f equals 0.0f but has a different sign bit. Replacing both by
  // 0.0f gives equal floats equal checksums.
  const float canonical = (f == 0.0f) ? 0.0f : f;
  return zorbel::MurmurHash2(&canonical, sizeof(canonical), 0);
}

float IControlPointValueNormalizer::RoundHalfAwayFromZero(float x) {
  // Trunc drops the fraction toward zero, so the half is added to the magnitude: 2.5 gives
  // trunc(3.0) = 3, and -2.5 gives -trunc(3.0) = -3.
  return (x >= 0.0f) ? std::trunc(x + 0.5f) : -std::trunc(0.5f - x);
}

status_t IControlPointValueNormalizer::AddValueList(zorbel::Message& archive, const char* fieldName,
                                                    const ListValueSet& list) {
  zorbel::ByteBufferRef buf = zorbel::GetByteBufferFromPool(list.FlattenedSize());
  ZRETURN_OUT_OF_MEMORY_ON_NULL(buf());
  ZRETURN_ON_ERROR(list.FlattenWithStatus(buf()->GetBuffer()));
  return archive.AddFlatWithTypeCode(fieldName, buf, ListValueSet::kTypeCode);
}

bool IControlPointValueNormalizer::FindValueList(const zorbel::Message& archive, const char* fieldName, uint32 index,
                                                 ListValueSet& list) {
  // Cleared up front, and again after a failed read, so that a false return leaves an empty list
  // and not a partly filled one.
  list.GetValueList().Clear();
  zorbel::FlatCountableRef item;
  if (archive.FindFlat(fieldName, index, item).IsError() || (item() == nullptr)) return false;

  status_t ret;
  // The field can hold flattened bytes, as AddValueList writes them, or an object that is still
  // live. Bytes are parsed; an object is copied if the list allows its type code.
  if (const zorbel::ByteBuffer* bytes = dynamic_cast<const zorbel::ByteBuffer*>(item())) {
    ret = list.Unflatten(bytes->GetBuffer(), bytes->GetNumBytes());
  } else if (list.AllowsTypeCode(item()->TypeCode())) {
    ret = list.CopyFrom(*item());
  } else {
    ret = zorbel::kTypeMismatch;
  }
  if (ret.IsError()) {
    list.GetValueList().Clear();
    return false;
  }
  return true;
}

const ControlPointValue& IControlPointValueNormalizer::ValueListItem(const ListValueSet& list, uint32 i) {
  const ControlPointValue* value = list.GetValueAt(i);
  // An index without an item reads as a default value, so callers can ask for fixed positions even
  // when the list is short or empty.
  return value ? *value : zorbel::GetDefaultObject<ControlPointValue>();
}

}  // namespace orvacommon
