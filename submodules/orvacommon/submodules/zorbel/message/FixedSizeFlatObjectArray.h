// The Message field arrays of small value objects with a fixed flattened size: Points (8 bytes)
// and Rects (16 bytes).
#ifndef ZORBEL_MESSAGE_FIXEDSIZEFLATOBJECTARRAY_H
#define ZORBEL_MESSAGE_FIXEDSIZEFLATOBJECTARRAY_H

#include "message/FixedSizeDataArray.h"
#include "message/Point.h"
#include "message/Rect.h"
#include "message/TypeCodes.h"

namespace zorbel {

template <class T, uint32 ItemFlatSize, uint32 ItemTypeCode>
class FixedSizeFlatObjectArray : public FixedSizeDataArray<T> {
 public:
  using zorbel_message_imp::AbstractDataArray::Flatten;

  uint32 TypeCode() const override { return ItemTypeCode; }
  uint32 GetItemSize(uint32) const override { return ItemFlatSize; }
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
  static constexpr uint32 kMinItemBytes = ItemFlatSize;
  status_t BeginRead(const uint8* buffer, uint32 numBytes, zorbel_message_imp::ItemCursor& cursor, uint32* retRoom);
  status_t ReadItems(const uint8* buffer, uint32 numBytes, zorbel_message_imp::ItemCursor& cursor, uint32 untilIndex,
                     uint32 untilOffset);
  void EndRead(const zorbel_message_imp::ItemCursor& cursor);

  /** Appends the text of one item ("Point: ..." or "Rect: ..."). */
  virtual void AddItemToString(String& s, const T& item) const;

 protected:
  FixedSizeFlatObjectArray() = default;
  FixedSizeFlatObjectArray(const FixedSizeFlatObjectArray&) = default;
  FixedSizeFlatObjectArray& operator=(const FixedSizeFlatObjectArray&) = default;
};

class PointDataArray : public FixedSizeFlatObjectArray<Point, 8, kPointTypeCode> {
 public:
  zorbel_message_imp::AbstractDataArrayRef Clone() const override;
};

class RectDataArray : public FixedSizeFlatObjectArray<Rect, 16, kRectTypeCode> {
 public:
  zorbel_message_imp::AbstractDataArrayRef Clone() const override;
};

}  // namespace zorbel

#endif
