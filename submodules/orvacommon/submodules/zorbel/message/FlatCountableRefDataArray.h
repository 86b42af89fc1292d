// The Message field arrays of references to flattenable objects: byte buffers and other objects
// stored under a raw-data or unlisted type code ('RAWT' and the rest), and nested Messages
// ('MSGG'). The referenced objects are shared, not copied; a null reference is a legal item.
#ifndef ZORBEL_MESSAGE_FLATCOUNTABLEREFDATAARRAY_H
#define ZORBEL_MESSAGE_FLATCOUNTABLEREFDATAARRAY_H

#include "message/FixedSizeDataArray.h"
#include "message/Message.h"
#include "message/TypeCodes.h"

namespace zorbel {

template <class RefType, uint32 ItemTypeCode>
class FlatCountableRefDataArray : public FixedSizeDataArray<RefType> {
 public:
  uint32 TypeCode() const override { return ItemTypeCode; }
  bool ElementsAreFixedSize() const override { return false; }

  uint32 GetItemSize(uint32 index) const override {
    const auto* object = this->mItems[index].GetItemPointer();
    return object ? object->FlattenedSize() : 0;
  }

  RefCountableRef GetItemAtAsRefCountableRef(uint32 index) const override {
    const RefType& item = this->mItems[index];
    return RefCountableRef(item.GetItemPointer(), item.IsRefCounting());
  }

  /** Whether the byte form starts with an item count. */
  virtual bool FlattenedDataStartsWithItemCount() const = 0;

 protected:
  FlatCountableRefDataArray() = default;
  FlatCountableRefDataArray(const FlatCountableRefDataArray&) = default;
  FlatCountableRefDataArray& operator=(const FlatCountableRefDataArray&) = default;
};

/** References to flattenable objects under any type code without an array class of its own; the
 *  factory stores the field's code, which the array then reports as its TypeCode. */
class ByteBufferDataArray : public FlatCountableRefDataArray<FlatCountableRef, kRawDataTypeCode> {
 public:
  using zorbel_message_imp::AbstractDataArray::Flatten;

  ByteBufferDataArray() : mTypeCode(kRawDataTypeCode) {}
  ByteBufferDataArray(const ByteBufferDataArray&) = default;
  ByteBufferDataArray& operator=(const ByteBufferDataArray&) = default;

  uint32 TypeCode() const override { return mTypeCode; }
  void SetTypeCode(uint32 typeCode) { mTypeCode = typeCode; }

  bool FlattenedDataStartsWithItemCount() const override { return true; }
  zorbel_message_imp::AbstractDataArrayRef Clone() const override;
  uint32 FlattenedSize() const override;
  void Flatten(uint8* buffer, uint32 maxItems) const override;
  status_t Unflatten(const uint8* buffer, uint32 numBytes) override;
  status_t BeginUnflattenInParts(const uint8* buffer, uint32 numBytes,
                                 std::unique_ptr<zorbel_message_imp::ArrayPartsRead>& retRead) override;

  // The steps of Unflatten, which it takes at once and a read in parts a part at a time: the start
  // (the checks, and room for the items unless retRoom is given, which is then set to the room the
  // caller is to make), the items from the cursor up to index untilIndex or until the offset
  // reaches untilOffset (into the slots there are, in place where only this array holds a byte
  // buffer, then after them), and the end (items left from before and not read again are removed).
  // Each refusal is logged. An item takes kMinItemBytes at least, and costs kItemUnits of work
  // besides its bytes (see kObjectReadUnits).
  static constexpr uint32 kItemUnits = zorbel_message_imp::kObjectReadUnits;
  static constexpr uint32 kMinItemBytes = 4;  // a size word
  status_t BeginRead(const uint8* buffer, uint32 numBytes, zorbel_message_imp::ItemCursor& cursor, uint32* retRoom);
  status_t ReadItems(const uint8* buffer, uint32 numBytes, zorbel_message_imp::ItemCursor& cursor, uint32 untilIndex,
                     uint32 untilOffset);
  void EndRead(const zorbel_message_imp::ItemCursor& cursor);

 private:
  uint32 mTypeCode;  // the field's type code; 'RAWT' when not set
};

class MessageDataArray : public FlatCountableRefDataArray<MessageRef, kMessageTypeCode> {
 public:
  using zorbel_message_imp::AbstractDataArray::Flatten;

  bool FlattenedDataStartsWithItemCount() const override { return false; }
  zorbel_message_imp::AbstractDataArrayRef Clone() const override;
  uint32 FlattenedSize() const override;
  void Flatten(uint8* buffer, uint32 maxItems) const override;
  status_t Unflatten(const uint8* buffer, uint32 numBytes) override;

  // The steps of Unflatten for a reader that reads the items itself (SteppedMessageReader), with
  // the same refusals and lines.
  /** The size word of the item at offset in the numBytes of the data, checked against the bytes
   *  that remain (a refusal is logged); offset is stepped past it. */
  status_t ReadItemSize(const uint8* buffer, uint32 numBytes, uint32& offset, uint32& retItemSize) const;
  /** Logs that the item of itemSize bytes at offset (its size word read) did not read with ret;
   *  answers ret. */
  status_t RefuseItem(uint32 offset, uint32 numBytes, uint32 itemSize, status_t ret) const;

 private:
  // Reads the items into the slots there are (in place where only this array holds an item) and
  // after them; numRead tells how many slots now hold items read, also on a refusal.
  status_t ReadItems(const uint8* buffer, uint32 numBytes, uint32& numRead);
};

}  // namespace zorbel

#endif
