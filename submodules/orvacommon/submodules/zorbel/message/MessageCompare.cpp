// Equality and checksums of Messages, their fields and the field arrays.
//
// Both ignore how a field holds its items: a single item inline and the same item in a one-item
// array compare equal and give the same checksum. Neither depends on the order of the fields.
// Checksums are folded into other subsystems' checksums and hash keys, so their arithmetic is
// fixed: uint32, wrapping, MurmurHash2 with seed 0.
#include <cstring>
#include <type_traits>
#include <typeinfo>

#include "message/FixedSizeFlatObjectArray.h"
#include "message/FlatCountableRefDataArray.h"
#include "message/Message.h"
#include "message/MessageByteFormat.h"
#include "message/MessageItems.h"
#include "message/PrimitiveTypeDataArray.h"
#include "message/StringDataArray.h"
#include "message/TagDataArray.h"
#include "support/HashFunctions.h"

namespace zorbel {

using zorbel_message_imp::AbstractDataArray;
using zorbel_message_imp::MessageField;

namespace {

// Passed to InvalidState by IsEqualTo when a field that reports items is neither inline nor an
// array; B stands for the field itself, C for the one it is compared with.
constexpr char kBadStateThisText[] = "MessageField::IsEqualTo():  Bad _state B!";
constexpr char kBadStateOtherText[] = "MessageField::IsEqualTo():  Bad _state C!";

uint32 Hash(const void* bytes, uint32 numBytes) { return MurmurHash2(bytes, numBytes, 0); }

// ---- Item checksums ---------------------------------------------------------------------------
uint32 ItemChecksum(bool v) { return v ? 1 : 0; }
// Widening through int32 keeps the sign: int8 -1 becomes 0xFFFFFFFF, the same item term that int16
// or int32 -1 gives. The type code added by the callers tells the widths apart.
uint32 ItemChecksum(int8 v) { return uint32(int32(v)); }
uint32 ItemChecksum(int16 v) { return uint32(int32(v)); }
uint32 ItemChecksum(int32 v) { return uint32(v); }
uint32 ItemChecksum(int64 v) { return Hash(&v, sizeof(v)); }  // the host is little-endian
uint32 ItemChecksum(float v) {
  if (v == 0.0f) v = 0.0f;  // -0.0 equals +0.0, so it must hash like it
  return Hash(&v, sizeof(v));
}
uint32 ItemChecksum(double v) {
  if (v == 0.0) v = 0.0;
  return Hash(&v, sizeof(v));
}
// The different weights tie each coordinate to its place, so swapping x and y changes the sum in
// general. Both go through the float overload and so get its treatment of -0.0.
uint32 ItemChecksum(const Point& p) { return ItemChecksum(p.x) + 3 * ItemChecksum(p.y); }
uint32 ItemChecksum(const Rect& r) {
  return ItemChecksum(r.left) + 3 * ItemChecksum(r.top) + 5 * ItemChecksum(r.right) + 7 * ItemChecksum(r.bottom);
}
uint32 ItemChecksum(const String& s) { return Hash(s.GetChars(), s.Length()); }
// Only ByteBuffers contribute their bytes. A null item or any other object gives 0, as
// dynamic_cast then yields null, so such items show in a checksum only through the item count.
uint32 RawItemChecksum(const RefCountable* item) {
  const ByteBuffer* buffer = dynamic_cast<const ByteBuffer*>(item);
  return buffer ? Hash(buffer->GetBuffer(), buffer->GetNumBytes()) : 0;
}
// Recurses into the nested Message and passes the flag down. A null item gives 0, which is also
// the checksum of a Message with what code 0 and no counted fields, though the two do not compare
// equal.
uint32 MessageItemChecksum(const Message* m, bool countNonFlattenableFields) {
  return m ? m->CalculateChecksum(countNonFlattenableFields) : 0;
}

// ---- Item equality ----------------------------------------------------------------------------
template <class T>
bool ItemsEqual(const T& a, const T& b) {
  // A NaN is unequal even to itself, so a field holding one does not equal its own copy.
  return a == b;  // values, Points, Rects (floating-point comparison) and Strings
}
bool ItemsEqual(const FlatCountableRef& a, const FlatCountableRef& b) { return AreFlatItemsEqual(a(), b()); }
bool ItemsEqual(const RefCountableRef& a, const RefCountableRef& b) { return a() == b(); }
// Null equals only null, not an empty Message. Two real Messages are compared in depth, through
// operator== and from there back into the field comparison.
bool MessageItemsEqual(const Message* a, const Message* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return *a == *b;
}
bool ItemsEqual(const MessageRef& a, const MessageRef& b) { return MessageItemsEqual(a(), b()); }

// Two single items of one type code at the given item addresses (inline storage or array slots).
bool ItemsAtEqual(uint32 typeCode, const void* a, const void* b) {
  // The code decides how the untyped addresses are cast, so both must point at storage of exactly
  // that item type. For reference types that is the address of the Ref, not of the object it
  // refers to.
  switch (typeCode) {
    case kBoolTypeCode: return *static_cast<const bool*>(a) == *static_cast<const bool*>(b);
    case kInt8TypeCode: return *static_cast<const int8*>(a) == *static_cast<const int8*>(b);
    case kInt16TypeCode: return *static_cast<const int16*>(a) == *static_cast<const int16*>(b);
    case kInt32TypeCode: return *static_cast<const int32*>(a) == *static_cast<const int32*>(b);
    case kInt64TypeCode: return *static_cast<const int64*>(a) == *static_cast<const int64*>(b);
    case kPointerTypeCode: return *static_cast<void* const*>(a) == *static_cast<void* const*>(b);
    case kFloatTypeCode: return *static_cast<const float*>(a) == *static_cast<const float*>(b);
    case kDoubleTypeCode: return *static_cast<const double*>(a) == *static_cast<const double*>(b);
    case kStringTypeCode: return *static_cast<const String*>(a) == *static_cast<const String*>(b);
    case kPointTypeCode: return *static_cast<const Point*>(a) == *static_cast<const Point*>(b);
    case kRectTypeCode: return *static_cast<const Rect*>(a) == *static_cast<const Rect*>(b);
    case kMessageTypeCode:
      return MessageItemsEqual(static_cast<const MessageRef*>(a)->GetItemPointer(),
                               static_cast<const MessageRef*>(b)->GetItemPointer());
    case kTagTypeCode:
      return AreFlatItemsEqual(static_cast<const RefCountableRef*>(a)->GetItemPointer(),
                               static_cast<const RefCountableRef*>(b)->GetItemPointer());
    // Every code not listed above is held as a FlatCountableRef, ByteBuffers among them.
    default:
      return AreFlatItemsEqual(static_cast<const FlatCountableRef*>(a)->GetItemPointer(),
                               static_cast<const FlatCountableRef*>(b)->GetItemPointer());
  }
}

// Whether a field counts towards a checksum computed without the non-flattenable fields.
bool IsCounted(const MessageField& field, bool countNonFlattenableFields) {
  // This filter applies to checksums alone. operator== looks at every field, so two Messages that
  // differ only by a pointer field are unequal yet have the same default checksum.
  if (countNonFlattenableFields) return true;
  // An array answers for itself; an inline or empty field is judged by its type code.
  if (field.GetState() == MessageField::kStateArray) return field.GetArray()->IsFlattenable();
  return zorbel_message_imp::IsFlattenableTypeCode(field.TypeCode());
}

}  // namespace

// Equal means the same object, both null, or two ByteBuffers with the same bytes. Two distinct
// objects of other classes are unequal whatever they hold.
bool AreFlatItemsEqual(const RefCountable* a, const RefCountable* b) {
  if (a == b) return true;
  const ByteBuffer* ba = dynamic_cast<const ByteBuffer*>(a);
  const ByteBuffer* bb = dynamic_cast<const ByteBuffer*>(b);
  // Also ends the case of one null item, since dynamic_cast of null gives null.
  if (ba == nullptr || bb == nullptr) return false;
  const uint32 n = ba->GetNumBytes();
  // The sizes must match before memcmp reads n bytes from both. The test for n == 0 keeps memcmp
  // from getting the pointer of an empty buffer, which it may not be given as null even for zero
  // bytes.
  return n == bb->GetNumBytes() && (n == 0 || memcmp(ba->GetBuffer(), bb->GetBuffer(), n) == 0);
}

// ---- Message --------------------------------------------------------------------------------
bool Message::operator==(const Message& other) const {
  // More than a shortcut: it makes a Message holding a NaN equal to itself, which the field walk
  // would deny.
  if (this == &other) return true;
  // Names are unique within a table, so with equal counts a one-way subset test proves both
  // directions. Without the count, {a} would equal {a, b}.
  return mWhat == other.mWhat && mFields.GetCount() == other.mFields.GetCount() && FieldsAreSubsetOf(other, true);
}

// Fields that only other has are ignored, and a Message without fields is a subset of any. With
// compareContents false, matching names, type codes and item counts are enough.
bool Message::FieldsAreSubsetOf(const Message& other, bool compareContents) const {
  for (HashtableIterator<String, MessageField> it(mFields, ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    const MessageField* otherField = other.mFields.FindValue(it.GetKey());
    if (otherField == nullptr || !it.GetValue().IsEqualTo(*otherField, compareContents)) return false;
  }
  return true;
}

// Each field adds its own terms to a wrapping sum, and since addition commutes the field order
// drops out.
uint32 Message::CalculateChecksum(bool countNonFlattenableFields) const {
  uint32 sum = mWhat;
  for (HashtableIterator<String, MessageField> it(mFields, ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    const MessageField& field = it.GetValue();
    if (!IsCounted(field, countNonFlattenableFields)) continue;
    const String& name = it.GetKey();
    const uint32 h = Hash(name.GetChars(), name.Length());
    // A name hashing to 0 would otherwise leave no trace in the sum; the extra 1 records that the
    // field exists.
    sum += h + ((h == 0) ? 1 : 0);
    // Multiplying by the name's hash binds contents to names. With hashes 10 and 20 and field
    // checksums 5 and 7 the fields add 30 + 50 + 140 = 220; with the contents swapped, 30 + 70 +
    // 100 = 200.
    sum += field.CalculateChecksum(countNonFlattenableFields) * h;
  }
  return sum;
}

// ---- MessageField ---------------------------------------------------------------------------
namespace zorbel_message_imp {

bool MessageField::IsEqualTo(const MessageField& other, bool compareContents) const {
  if (mTypeCode != other.mTypeCode) return false;
  const uint32 n = GetNumItems();
  if (n != other.GetNumItems()) return false;
  // Two empty fields of one type code are equal, whatever their states. Past this line both have
  // at least one item.
  if (n == 0 || !compareContents) return true;

  // Only two arrays can be compared as wholes; a mixed pair goes on to the single-item comparison
  // below.
  if (mState == kStateArray && other.mState == kStateArray) {
    const AbstractDataArray* a = mStorage.array();
    const AbstractDataArray* b = other.mStorage.array();
    if (a->TypeCode() != b->TypeCode() || a->GetNumItems() != b->GetNumItems()) return false;
    return a->AreContentsEqual(b);
  }
  if (mState != kStateInline && mState != kStateArray) InvalidState(kBadStateThisText);
  if (other.mState != kStateInline && other.mState != kStateArray) InvalidState(kBadStateOtherText);

  // One or both inline: compare item 0 of each, wherever it lies.
  const void* a = GetItemAddress(0);
  // An inline field holds one item and the counts are equal, so an array on the other side has one
  // item too, and item 0 is all there is to compare.
  const void* b = other.GetItemAddress(0);
  if (a == nullptr || b == nullptr) return false;
  return ItemsAtEqual(mTypeCode, a, b);
}

uint32 MessageField::SingleCalculateChecksum(bool countNonFlattenableFields) const {
  if (mState != kStateInline) return mTypeCode;  // no item: what an empty array would give
  // Must match FixedSizeDataArray::CalculateChecksum for one item: type code, plus count 1, plus
  // the item times weight 1. An int32 field holding 5 gives code + 1 + 5 either way.
  const uint32 base = mTypeCode + 1;
  switch (mTypeCode) {
    case kBoolTypeCode: return base + ItemChecksum(mStorage.b);
    case kInt8TypeCode: return base + ItemChecksum(mStorage.i8);
    case kInt16TypeCode: return base + ItemChecksum(mStorage.i16);
    case kInt32TypeCode: return base + ItemChecksum(mStorage.i32);
    case kInt64TypeCode: return base + ItemChecksum(mStorage.i64);
    case kFloatTypeCode: return base + ItemChecksum(mStorage.f);
    case kDoubleTypeCode: return base + ItemChecksum(mStorage.d);
    case kPointTypeCode: return base + ItemChecksum(mStorage.point);
    case kRectTypeCode: return base + ItemChecksum(mStorage.rect);
    case kStringTypeCode: return base + ItemChecksum(mStorage.str);
    case kMessageTypeCode: return base + MessageItemChecksum(mStorage.message(), countNonFlattenableFields);
    // The pointer or tag itself does not count, only the code and the number of items, just as in
    // the array form.
    case kPointerTypeCode:
    case kTagTypeCode: return base;
    default: return base + RawItemChecksum(mStorage.flat());
  }
}

uint32 MessageField::CalculateChecksum(bool countNonFlattenableFields) const {
  if (mState == kStateArray) return mStorage.array()->CalculateChecksum(countNonFlattenableFields);
  return SingleCalculateChecksum(countNonFlattenableFields);
}

}  // namespace zorbel_message_imp

// ---- Arrays ---------------------------------------------------------------------------------
template <class ItemType>
uint32 FixedSizeDataArray<ItemType>::CalculateChecksum(bool countNonFlattenableFields) const {
  const uint32 n = mItems.GetNumItems();
  // The count is part of the sum, so appending an item whose term is 0, such as false, still
  // changes the checksum.
  uint32 sum = TypeCode() + n;
  // Pointers and tags add no item terms.
  if constexpr (!std::is_same<ItemType, void*>::value && !std::is_same<ItemType, RefCountableRef>::value) {
    for (uint32 i = 0; i < n; i++) {
      uint32 item;
      // Chosen at compile time, so each item type compiles only its own branch; no ItemChecksum
      // overload takes a reference.
      if constexpr (std::is_same<ItemType, MessageRef>::value) {
        item = MessageItemChecksum(mItems[i](), countNonFlattenableFields);
      } else if constexpr (std::is_same<ItemType, FlatCountableRef>::value) {
        item = RawItemChecksum(mItems[i]());
      } else {
        item = ItemChecksum(mItems[i]);
      }
      // The weight is the position counted from 1, which makes the order of items matter: 5, 7
      // adds 5 + 14 = 19, while 7, 5 adds 7 + 10 = 17.
      sum += (i + 1) * item;
    }
  }
  (void)countNonFlattenableFields;
  return sum;
}

template <class ItemType>
bool FixedSizeDataArray<ItemType>::AreContentsEqual(const AbstractDataArray* other) const {
  // The null test must come before typeid, which dereferences other. Requiring the exact same
  // class is what makes the static_cast below valid.
  if (other == nullptr || typeid(*other) != typeid(*this)) return false;
  const Queue<ItemType>& theirs = static_cast<const FixedSizeDataArray<ItemType>*>(other)->mItems;
  if (theirs.GetNumItems() != mItems.GetNumItems()) return false;
  // Walks from the last item to the first with i one above the index, so the unsigned counter ends
  // at 0 without wrapping: three items compare 2, 1, 0. Two empty arrays are equal.
  for (uint32 i = mItems.GetNumItems(); i > 0; i--) {
    if (!ItemsEqual(mItems[i - 1], theirs[i - 1])) return false;
  }
  return true;
}

// Explicitly instantiates both members for one item type. Their bodies are defined in this source
// file, so other files can only link to the instances listed here.
#define ZORBEL_ARRAY_COMPARE_MEMBERS(ItemType)                                 \
  template uint32 FixedSizeDataArray<ItemType>::CalculateChecksum(bool) const; \
  template bool FixedSizeDataArray<ItemType>::AreContentsEqual(const AbstractDataArray*) const;

// An array class with a new item type needs a line here, and fitting ItemChecksum and ItemsEqual
// overloads above.
ZORBEL_ARRAY_COMPARE_MEMBERS(bool)
ZORBEL_ARRAY_COMPARE_MEMBERS(int8)
ZORBEL_ARRAY_COMPARE_MEMBERS(int16)
ZORBEL_ARRAY_COMPARE_MEMBERS(int32)
ZORBEL_ARRAY_COMPARE_MEMBERS(int64)
ZORBEL_ARRAY_COMPARE_MEMBERS(float)
ZORBEL_ARRAY_COMPARE_MEMBERS(double)
ZORBEL_ARRAY_COMPARE_MEMBERS(void*)
ZORBEL_ARRAY_COMPARE_MEMBERS(Point)
ZORBEL_ARRAY_COMPARE_MEMBERS(Rect)
ZORBEL_ARRAY_COMPARE_MEMBERS(String)
ZORBEL_ARRAY_COMPARE_MEMBERS(FlatCountableRef)
ZORBEL_ARRAY_COMPARE_MEMBERS(MessageRef)
ZORBEL_ARRAY_COMPARE_MEMBERS(RefCountableRef)

#undef ZORBEL_ARRAY_COMPARE_MEMBERS

}  // namespace zorbel
