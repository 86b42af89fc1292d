// The Message field array of Strings ('CSTR'), held by value. Items differ in flattened size
// (length + 1 each), so the array is not of fixed-size elements.
#ifndef ZORBEL_MESSAGE_STRINGDATAARRAY_H
#define ZORBEL_MESSAGE_STRINGDATAARRAY_H

#include "message/FixedSizeDataArray.h"
#include "message/TypeCodes.h"
#include "util/String.h"

namespace zorbel {

/** Arrays of objects of variable flattened size. */
template <class T>
class VariableSizeFlatObjectArray : public FixedSizeDataArray<T> {
 public:
  bool ElementsAreFixedSize() const override { return false; }

 protected:
  VariableSizeFlatObjectArray() = default;
  VariableSizeFlatObjectArray(const VariableSizeFlatObjectArray&) = default;
  VariableSizeFlatObjectArray& operator=(const VariableSizeFlatObjectArray&) = default;
};

class StringDataArray : public VariableSizeFlatObjectArray<String> {
 public:
  using zorbel_message_imp::AbstractDataArray::Flatten;

  uint32 TypeCode() const override { return kStringTypeCode; }
  uint32 GetItemSize(uint32 index) const override { return mItems[index].Length() + 1; }
  zorbel_message_imp::AbstractDataArrayRef Clone() const override;
  uint32 FlattenedSize() const override;
  void Flatten(uint8* buffer, uint32 maxItems) const override;
  status_t Unflatten(const uint8* buffer, uint32 numBytes) override;
  status_t BeginUnflattenInParts(const uint8* buffer, uint32 numBytes,
                                 std::unique_ptr<zorbel_message_imp::ArrayPartsRead>& retRead) override;

  // The steps of Unflatten, which it takes at once and a read in parts a part at a time: the start
  // (the checks, and room for the elements unless retRoom is given, which is then set to the room
  // the caller is to make), the elements from the cursor up to index untilIndex or until the offset
  // reaches untilOffset (into the Strings there are, keeping their blocks, then after them), and the
  // end (Strings left from before and not read again are removed). Each refusal is logged. An
  // element takes kMinItemBytes at least, and costs kItemUnits of work besides its bytes (see
  // kObjectReadUnits).
  static constexpr uint32 kItemUnits = zorbel_message_imp::kObjectReadUnits;
  static constexpr uint32 kMinItemBytes = 5;  // a size word and the NUL
  status_t BeginRead(const uint8* buffer, uint32 numBytes, zorbel_message_imp::ItemCursor& cursor, uint32* retRoom);
  status_t ReadItems(const uint8* buffer, uint32 numBytes, zorbel_message_imp::ItemCursor& cursor, uint32 untilIndex,
                     uint32 untilOffset);
  void EndRead(const zorbel_message_imp::ItemCursor& cursor);
};

}  // namespace zorbel

#endif
