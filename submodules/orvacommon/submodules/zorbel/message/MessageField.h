// One named field of a Message: a type code and its items.
//
// The first item lives inline in the field (a value, Point, Rect, String or counted reference), so
// a single-item field allocates nothing of its own. When a second item arrives the field moves its
// items into a pooled data array of its type and keeps that array even when items are later
// removed down to one; every operation treats a one-item array and an inline item alike.
//
// Copying a field shares its array (and any referenced object): a Message that copies fields then
// makes each array private with EnsurePrivate where it must not share. Used by one thread at a
// time, like the Message that holds it.
#ifndef ZORBEL_MESSAGE_MESSAGEFIELD_H
#define ZORBEL_MESSAGE_MESSAGEFIELD_H

#include <new>
#include <utility>

#include "message/AbstractDataArray.h"
#include "message/Point.h"
#include "message/Rect.h"
#include "message/TypeCodes.h"
#include "util/FlatCountable.h"
#include "util/String.h"

namespace zorbel {

class ByteBuffer;
class Message;

namespace zorbel_message_imp {

class MessageField {
 public:
  /** How the field holds its items. */
  enum : uint8 {
    kStateEmpty = 0,   // no item: just created, or its first add failed
    kStateInline = 1,  // one item, held inline
    kStateArray = 2,   // items in a data array (possibly one, possibly none)
  };

  /** What the inline storage holds. */
  enum : uint8 {
    kKindNone = 0,
    kKindBool,
    kKindDouble,
    kKindFloat,
    kKindInt8,
    kKindInt16,
    kKindInt32,
    kKindInt64,
    kKindPointer,
    kKindPoint,
    kKindRect,
    kKindString,
    kKindReference,  // a counted reference: an item, or in the array state the array
  };

  explicit MessageField(uint32 typeCode = 0);
  MessageField(const MessageField& other);
  ~MessageField();

  /** Copies the type code and the items: an inline item by value (a reference item by taking
   *  another reference to the same object), an array by sharing it. */
  MessageField& operator=(const MessageField& other);

  /** Exchanges the contents of two fields without copying items or changing counts. */
  void SwapContents(MessageField& other);
  /** Takes over source's type code and items without copying them; source becomes empty. */
  void TakeContentsFrom(MessageField& source);

  uint32 TypeCode() const { return mTypeCode; }
  uint8 GetState() const { return mState; }
  uint8 GetInlineItemKind() const { return mInlineKind; }

  /** 0 for an empty field, 1 for an inline item, else the array's count. */
  uint32 GetNumItems() const;

  /** The field's array in the array state, else null. */
  AbstractDataArray* GetArray() const { return (mState == kStateArray) ? mStorage.array.GetItemPointer() : nullptr; }

  /** Appends one item (see AbstractDataArray for item addresses and numBytes). An empty field
   *  takes it inline; an inline field moves both items into a new pooled array, keeping its
   *  inline item when that fails (kOutOfMemory); an array field appends to its array. */
  status_t AddDataItem(const void* item, uint32 numBytes);
  /** As AddDataItem, the new item going first. */
  status_t PrependDataItem(const void* item, uint32 numBytes);

  /** Makes the field hold the one item inline (a null item gives the kind's default; for 'MSGG' a
   *  fresh pooled Message, for the other reference codes nothing changes). */
  void SetInlineItem(const void* item, uint32 numBytes);

  /** Makes the field hold the array (the array state), releasing what it held; the array takes
   *  the field's items from now on. */
  void SetArray(AbstractDataArrayRef array) {
    DestroyStorage();
    mState = kStateArray;
    mInlineKind = kKindReference;
    new (&mStorage.array) AbstractDataArrayRef(std::move(array));
  }

  /** Gives an array field an array of its own (a Clone) when it shares it with another holder;
   *  kOutOfMemory when the clone cannot be had, the field keeping the shared array. */
  status_t EnsurePrivate();

  /** Releases the items; the field becomes empty. */
  void Clear();
  /** Releases the items and forgets the type code: a default field, as assigning one would make
   *  it (what a container does to the slot a field leaves). */
  void ResetToDefaultState() {
    // Only Strings and references (items, or the array) need releasing; the rest is plain data.
    if (mState == kStateArray || mInlineKind >= kKindString) DestroyStorage();
    mState = kStateEmpty;
    mInlineKind = kKindNone;
    mTypeCode = 0;
  }
  /** Releases the items and gives the field another type code; the field becomes empty. */
  void ResetToEmpty(uint32 typeCode) {
    DestroyStorage();
    mTypeCode = typeCode;
  }

  /** The address of item index (inline storage or array slot), or null when there is none. For
   *  reference codes the address is that of a reference object: see GetReferencedObject. */
  const void* GetItemAddress(uint32 index) const {
    // Every union member starts at the union's address.
    if (mState == kStateInline) return (index == 0) ? static_cast<const void*>(&mStorage) : nullptr;
    return (mState == kStateArray) ? ArrayItemAddress(index) : nullptr;
  }

  /** The object a reference item (address from GetItemAddress) refers to; null for a null
   *  reference and for fields whose items are not references. */
  const RefCountable* GetReferencedObject(const void* itemAddress) const;
  /** Whether that reference item holds a count of its object. */
  bool IsCountingReference(const void* itemAddress) const;

  /** The flattened size of item 0 of an inline field ('CSTR': length + 1; references: the object's
   *  FlattenedSize, 0 when it is not flattenable); for an array field the array's answer; 0 for
   *  an empty field or a missing item. */
  uint32 GetItemSize(uint32 index) const;

  /** The inline value of each kind. Calling one on a field that does not hold an inline item of
   *  that kind is a broken invariant and stops the process. */
  bool GetInlineItemAsBool() const;
  int8 GetInlineItemAsInt8() const;
  int16 GetInlineItemAsInt16() const;
  int32 GetInlineItemAsInt32() const;
  int64 GetInlineItemAsInt64() const;
  float GetInlineItemAsFloat() const;
  double GetInlineItemAsDouble() const;
  void* GetInlineItemAsPointer() const;
  const Point& GetInlineItemAsPoint() const;
  const Rect& GetInlineItemAsRect() const;
  const String& GetInlineItemAsString() const;

  /** A new empty array from the pool of the class for typeCode ('RAWT' and every code without a
   *  class of its own: a ByteBufferDataArray that stores the code); null when the pool has nothing
   *  to give. */
  AbstractDataArrayRef CreateDataArray(uint32 typeCode) const;

  /** The stored (in-memory) size of one item of a type code: the numBytes the item operations take
   *  for it; 0 for the codes whose items are references to objects of no fixed size. */
  static uint32 GetStoredItemSize(uint32 typeCode);
  /** The inline kind that holds an item of a type code. */
  static uint8 GetKindForTypeCode(uint32 typeCode);
  /** The in-memory size of one item object of a type code (what numBytes must be). */
  static uint32 GetItemObjectSize(uint32 typeCode);

  // The byte form of a field's data.
  uint32 FlattenedSize() const;
  void Flatten(uint8* buffer) const;
  status_t Unflatten(const uint8* buffer, uint32 numBytes);
  /** Unflatten for a default field (a field table's new entry, which holds nothing to release):
   *  the field takes typeCode and the data, the common single items read in line. */
  status_t UnflattenNew(uint32 typeCode, const uint8* buffer, uint32 numBytes);
  /** The part of UnflattenNew that reads one bool, number, Point or Rect: false, with nothing
   *  changed, for any other code or size. readable: the bytes at buffer that may be read (at least
   *  numBytes). Defined where the byte form is read, for use there. */
  inline bool TryUnflattenNewPlain(uint32 typeCode, const uint8* buffer, uint32 numBytes, uint32 readable);
  /** Unflatten's reading of one bool, number, Point or String again over the inline item of the
   *  same kind this field holds, with Unflatten's result in ret: false, with nothing changed, for
   *  a field in another state or data that is not one such item. readable: as for
   *  TryUnflattenNewPlain. Defined where the byte form is read, for use there. */
  inline bool TryReadInlineAgain(const uint8* buffer, uint32 numBytes, uint32 readable, status_t& ret);
  uint32 SingleFlattenedSize() const;
  void SingleFlatten(uint8* buffer) const;
  status_t SingleUnflatten(const uint8* buffer, uint32 numBytes);

  // Text form, comparison and checksum of a field.
  /** Appends the item line of an inline item; nothing for a field in another state. */
  void SingleAddToString(String& s, uint32 maxRecurseLevel, uint32 indentLevel) const;
  /** Same type code and item count and, with compareContents, equal items (an inline item equals
   *  the same item in a one-item array). */
  bool IsEqualTo(const MessageField& other, bool compareContents) const;
  /** Type code + 1 + the item's checksum, as an array holding the one item would give. */
  uint32 SingleCalculateChecksum(bool countNonFlattenableFields) const;
  /** The field's checksum, whether its items are inline or in an array. */
  uint32 CalculateChecksum(bool countNonFlattenableFields) const;

 private:
  // Which union member is alive depends on the state, the kind and, for references, the code.
  enum class Member : uint8 { kNone, kPlain, kPoint, kRect, kString, kMessage, kFlat, kTag, kArray };
  Member LiveMember() const {
    if (mState == kStateArray) return Member::kArray;
    switch (mInlineKind) {
      case kKindNone: return Member::kNone;
      case kKindPoint: return Member::kPoint;
      case kKindRect: return Member::kRect;
      case kKindString: return Member::kString;
      case kKindReference:
        if (mTypeCode == kMessageTypeCode) return Member::kMessage;
        if (mTypeCode == kTagTypeCode) return Member::kTag;
        return Member::kFlat;
      default: return Member::kPlain;
    }
  }
  void DestroyStorage();
  /** A plain item from one word of the data (eight bytes may be read at buffer): the bytes mask
   *  keeps, or for a bool whether any of them is set. */
  inline void StorePlainWord(uint64 mask, bool isBool, const uint8* buffer);
  /** One String item (count and length words checked, eight bytes before its characters) into the
   *  String this field holds, into its block if it has one; a refusal leaves the field empty. */
  inline status_t ReadStringItemInPlace(const uint8* buffer, uint32 numBytes);
  void SetInlineItemKind(uint8 kind);  // releases the old content, prepares the kind's default
  const void* InlineItemAddress() const { return GetItemAddress(0); }
  const void* ArrayItemAddress(uint32 index) const;
  status_t AddOrPrepend(const void* item, uint32 numBytes, bool prepend);
  /** Makes the field hold one inline item of its code's kind, keeping the storage when it holds
   *  one already (a String keeps its block); the caller then writes the item. */
  void PrepareInlineItem();
  /** Reads a bool, number, Point or Rect of size bytes into the inline item of that kind. */
  void ReadFixedInlineItem(const uint8* buffer, uint32 size);
  /** The inline item or the array of a field being read again when only this field holds it, so
   *  that it can be read into in place; null otherwise. */
  Message* ReusableInlineMessage() const;
  ByteBuffer* ReusableInlineBuffer() const;
  AbstractDataArray* ReusableArray() const;
  [[noreturn]] static void InvalidState(const char* text);

  uint32 mTypeCode;
  uint8 mState;
  uint8 mInlineKind;
  union Storage {
    Storage() {}
    ~Storage() {}
    bool b;
    int8 i8;
    int16 i16;
    int32 i32;
    int64 i64;
    float f;
    double d;
    void* p;
    Point point;
    Rect rect;
    String str;
    Ref<Message> message;      // 'MSGG' items
    FlatCountableRef flat;     // 'RAWT' and other codes
    RefCountableRef tag;       // 'MTAG' items
    AbstractDataArrayRef array;  // the array state
  } mStorage;
};

}  // namespace zorbel_message_imp
}  // namespace zorbel

#endif
