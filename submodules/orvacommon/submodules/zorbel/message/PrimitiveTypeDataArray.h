// The Message field arrays of plain values: bool, int8, int16, int32, int64, float, double and
// untyped pointers. Values move between memory and the byte form (little-endian) in bulk through
// the two byte-order conversions; bool items are written one byte each by their own array, and
// pointers mean nothing outside the process, so their array is never written.
#ifndef ZORBEL_MESSAGE_PRIMITIVETYPEDATAARRAY_H
#define ZORBEL_MESSAGE_PRIMITIVETYPEDATAARRAY_H

#include "message/FixedSizeDataArray.h"
#include "message/TypeCodes.h"

namespace zorbel {

template <class T>
class PrimitiveTypeDataArray : public FixedSizeDataArray<T> {
 public:
  using zorbel_message_imp::AbstractDataArray::Flatten;

  uint32 GetItemSize(uint32) const override { return uint32(sizeof(T)); }
  uint32 FlattenedSize() const override;
  void Flatten(uint8* buffer, uint32 maxItems) const override;
  status_t Unflatten(const uint8* buffer, uint32 numBytes) override;
  status_t BeginUnflattenInParts(const uint8* buffer, uint32 numBytes,
                                 std::unique_ptr<zorbel_message_imp::ArrayPartsRead>& retRead) override;

  // The steps of Unflatten, which it takes at once and a read in parts a part at a time: the start
  // (the checks, and room for the items unless retRoom is given, which is then set to the room the
  // caller is to make), the items from the cursor up to index untilIndex, and the end (nothing
  // here). Each refusal is logged. An item takes kMinItemBytes, and costs no work besides its bytes.
  static constexpr uint32 kItemUnits = 0;
  static constexpr uint32 kMinItemBytes = uint32(sizeof(T));
  status_t BeginRead(const uint8* buffer, uint32 numBytes, zorbel_message_imp::ItemCursor& cursor, uint32* retRoom);
  status_t ReadItems(const uint8* buffer, uint32 numBytes, zorbel_message_imp::ItemCursor& cursor, uint32 untilIndex,
                     uint32 untilOffset);
  void EndRead(const zorbel_message_imp::ItemCursor& cursor);

  /** Copies count values from source (host order) to dest (little-endian byte form). */
  virtual void ConvertToNetworkByteOrder(void* dest, const void* source, uint32 count) const;
  /** Copies count values from source (little-endian byte form) to dest (host order). */
  virtual void ConvertFromNetworkByteOrder(void* dest, const void* source, uint32 count) const;
  /** The printf format of one item in the text form ("%i", "%lli", "%f", "%lf" or "%p"). */
  virtual const char* GetFormatString() const;

 protected:
  PrimitiveTypeDataArray() = default;
  PrimitiveTypeDataArray(const PrimitiveTypeDataArray&) = default;
  PrimitiveTypeDataArray& operator=(const PrimitiveTypeDataArray&) = default;
};

class BoolDataArray : public PrimitiveTypeDataArray<bool> {
 public:
  uint32 TypeCode() const override { return kBoolTypeCode; }
  zorbel_message_imp::AbstractDataArrayRef Clone() const override;
  void ConvertToNetworkByteOrder(void* dest, const void* source, uint32 count) const override;
  void ConvertFromNetworkByteOrder(void* dest, const void* source, uint32 count) const override;
};

class Int8DataArray : public PrimitiveTypeDataArray<int8> {
 public:
  uint32 TypeCode() const override { return kInt8TypeCode; }
  zorbel_message_imp::AbstractDataArrayRef Clone() const override;
};

class Int16DataArray : public PrimitiveTypeDataArray<int16> {
 public:
  uint32 TypeCode() const override { return kInt16TypeCode; }
  zorbel_message_imp::AbstractDataArrayRef Clone() const override;
};

class Int32DataArray : public PrimitiveTypeDataArray<int32> {
 public:
  uint32 TypeCode() const override { return kInt32TypeCode; }
  zorbel_message_imp::AbstractDataArrayRef Clone() const override;
};

class Int64DataArray : public PrimitiveTypeDataArray<int64> {
 public:
  uint32 TypeCode() const override { return kInt64TypeCode; }
  zorbel_message_imp::AbstractDataArrayRef Clone() const override;
};

class FloatDataArray : public PrimitiveTypeDataArray<float> {
 public:
  uint32 TypeCode() const override { return kFloatTypeCode; }
  zorbel_message_imp::AbstractDataArrayRef Clone() const override;
};

class DoubleDataArray : public PrimitiveTypeDataArray<double> {
 public:
  uint32 TypeCode() const override { return kDoubleTypeCode; }
  zorbel_message_imp::AbstractDataArrayRef Clone() const override;
};

class PointerDataArray : public PrimitiveTypeDataArray<void*> {
 public:
  uint32 TypeCode() const override { return kPointerTypeCode; }
  bool IsFlattenable() const override { return false; }
  zorbel_message_imp::AbstractDataArrayRef Clone() const override;
  void ConvertToNetworkByteOrder(void* dest, const void* source, uint32 count) const override;
  void ConvertFromNetworkByteOrder(void* dest, const void* source, uint32 count) const override;
};

}  // namespace zorbel

#endif
