/*
 * Keeps the items of one field, which share a type code, in one of three forms: nothing, a single
 * item inside the field itself, or a counted reference to a pooled array. The first item added
 * goes inline, the second moves both into an array, and later ones go to that array. mState,
 * mInlineKind and mTypeCode together tell which member of mStorage is alive, so they must change
 * in step with its construction and destruction. Copies of an array field share the array, and
 * EnsurePrivate must run before one of them is changed alone.
 */
#include "message/MessageField.h"

#include <cstring>
#include <new>

#include "message/FixedSizeFlatObjectArray.h"
#include "message/FlatCountableRefDataArray.h"
#include "message/Message.h"
#include "message/MessageDataArrayPools.h"
#include "message/PrimitiveTypeDataArray.h"
#include "message/StringDataArray.h"
#include "message/TagDataArray.h"

namespace zorbel {
namespace zorbel_message_imp {

namespace {

// The getters come from one macro and fail through the one InvalidState, so the text is what tells
// them apart.
constexpr char kBoolStateText[] = "GetInlineItemAsBool:  invalid state!";
constexpr char kInt8StateText[] = "GetInlineItemAsInt8:  invalid state!";
constexpr char kInt16StateText[] = "GetInlineItemAsInt16:  invalid state!";
constexpr char kInt32StateText[] = "GetInlineItemAsInt32:  invalid state!";
constexpr char kInt64StateText[] = "GetInlineItemAsInt64:  invalid state!";
constexpr char kFloatStateText[] = "GetInlineItemAsFloat:  invalid state!";
constexpr char kDoubleStateText[] = "GetInlineItemAsDouble:  invalid state!";
constexpr char kPointerStateText[] = "GetInlineItemAsPointer:  invalid state!";
constexpr char kPointStateText[] = "GetInlineItemAsPoint:  invalid state!";
constexpr char kRectStateText[] = "GetInlineItemAsRect:  invalid state!";
constexpr char kStringStateText[] = "GetInlineItemAsString:  invalid state!";

// Every reference kind has the layout of one reference word, which is what lets an inline
// reference item go into a reference array by address.
static_assert(sizeof(Ref<Message>) == sizeof(FlatCountableRef) && sizeof(FlatCountableRef) == sizeof(RefCountableRef),
              "reference items must all have the size of one reference");

// A null from the pool becomes a reference holding null, which AddOrPrepend turns into
// kOutOfMemory.
template <class ArrayType>
AbstractDataArrayRef ObtainArray() {
  return AbstractDataArrayRef(GetDataArrayPool<ArrayType>().ObtainObject(), kFirstReference);  // pool reports failure
}

}  // namespace

// ---------------------------------------------------------------------------------------------
MessageField::MessageField(uint32 typeCode) : mTypeCode(typeCode), mState(kStateEmpty), mInlineKind(kKindNone) {}

// Starts as a valid empty field, because the assignment destroys whatever storage it finds before
// it takes over the other's.
MessageField::MessageField(const MessageField& other)
    : mTypeCode(0), mState(kStateEmpty), mInlineKind(kKindNone) {
  *this = other;
}

MessageField::~MessageField() { DestroyStorage(); }

// An array is shared by reference, an inline item is copied. The type code comes along in both
// cases, and also when the other field is empty.
MessageField& MessageField::operator=(const MessageField& other) {
  if (this == &other) return *this;
  if (other.mState == kStateArray) {
    // Take the other's reference first: the array may be reachable only through this field.
    AbstractDataArrayRef shared = other.mStorage.array;
    // Must run before mTypeCode changes: Messages, tags and other flat objects all have
    // kKindReference, so only the type code tells which reference type is to be destroyed.
    DestroyStorage();
    mTypeCode = other.mTypeCode;
    mState = kStateArray;
    mInlineKind = kKindReference;
    new (&mStorage.array) AbstractDataArrayRef(std::move(shared));
    return *this;
  }
  // An inline item of the same type code keeps its storage and is assigned over in place; anything
  // else is torn down first, still under its old type code.
  if (mState == kStateArray || mTypeCode != other.mTypeCode) {
    DestroyStorage();
    mTypeCode = other.mTypeCode;
  }
  if (other.mState == kStateInline) {
    SetInlineItem(other.InlineItemAddress(), GetItemObjectSize(mTypeCode));
  } else {
    // Empties the items but leaves the type code just taken.
    Clear();
  }
  return *this;
}

// Three moves through an empty temporary, so no array is cloned and no item is added anew. The
// type codes change places too.
void MessageField::SwapContents(MessageField& other) {
  if (this == &other) return;
  MessageField temp;
  temp.TakeContentsFrom(other);
  other.TakeContentsFrom(*this);
  TakeContentsFrom(temp);
}

// Moves the contents and leaves source empty, with its type code kept. Source must be a different
// field, since the first step destroys this one's storage.
void MessageField::TakeContentsFrom(MessageField& source) {
  DestroyStorage();
  mTypeCode = source.mTypeCode;
  mInlineKind = source.mInlineKind;
  switch (source.LiveMember()) {
    // Relies on no plain member being wider than the eight bytes of i64.
    case Member::kPlain: mStorage.i64 = source.mStorage.i64; break;  // copies every plain member
    case Member::kPoint: new (&mStorage.point) Point(source.mStorage.point); break;
    case Member::kRect: new (&mStorage.rect) Rect(source.mStorage.rect); break;
    case Member::kString: new (&mStorage.str) String(std::move(source.mStorage.str)); break;
    case Member::kMessage: new (&mStorage.message) Ref<Message>(std::move(source.mStorage.message)); break;
    case Member::kFlat: new (&mStorage.flat) FlatCountableRef(std::move(source.mStorage.flat)); break;
    case Member::kTag: new (&mStorage.tag) RefCountableRef(std::move(source.mStorage.tag)); break;
    case Member::kArray: new (&mStorage.array) AbstractDataArrayRef(std::move(source.mStorage.array)); break;
    default: break;
  }
  // Set once the new member exists. Source is then cleaned up under its own state, which still
  // names the moved-from member whose destructor has to run.
  mState = source.mState;
  source.DestroyStorage();
}

uint32 MessageField::GetNumItems() const {
  switch (mState) {
    case kStateInline: return 1;
    case kStateArray: return mStorage.array()->GetNumItems();
    default: return 0;
  }
}


// ---------------------------------------------------------------------------------------------
void MessageField::DestroyStorage() {
  // Asked before the state and kind are reset below, as they decide the answer. Afterwards nothing
  // is live, so a second call has nothing to destroy.
  switch (LiveMember()) {
    case Member::kString: mStorage.str.~String(); break;
    case Member::kMessage: mStorage.message.~Ref<Message>(); break;
    case Member::kFlat: mStorage.flat.~FlatCountableRef(); break;
    case Member::kTag: mStorage.tag.~RefCountableRef(); break;
    case Member::kArray: mStorage.array.~AbstractDataArrayRef(); break;
    default: break;  // plain values, Points and Rects need no destruction
  }
  mState = kStateEmpty;
  mInlineKind = kKindNone;
}

// Replaces the storage with a default item of the given kind but leaves mState at kStateEmpty; the
// caller has to set kStateInline. mInlineKind is set first because LiveMember() needs it to pick
// the member to construct.
void MessageField::SetInlineItemKind(uint8 kind) {
  DestroyStorage();
  mInlineKind = kind;
  switch (LiveMember()) {
    case Member::kPlain: mStorage.i64 = 0; break;  // clears every plain member
    case Member::kPoint: new (&mStorage.point) Point(); break;
    case Member::kRect: new (&mStorage.rect) Rect(); break;
    case Member::kString: new (&mStorage.str) String(); break;
    case Member::kMessage: new (&mStorage.message) Ref<Message>(); break;
    case Member::kFlat: new (&mStorage.flat) FlatCountableRef(); break;
    case Member::kTag: new (&mStorage.tag) RefCountableRef(); break;
    default: break;
  }
}

void MessageField::Clear() { DestroyStorage(); }

// Makes item the field's only content, read as the type that mTypeCode calls for; the byte count
// is ignored. With a null item a plain value becomes zero, a String empty, and a Point or Rect
// default-constructed.
void MessageField::SetInlineItem(const void* item, uint32 /*numBytes*/) {
  const uint8 kind = GetKindForTypeCode(mTypeCode);
  // Keeping the storage of the same kind lets item point at this field's own inline item.
  if (mState != kStateInline || mInlineKind != kind) SetInlineItemKind(kind);
  mState = kStateInline;
  switch (LiveMember()) {
    case Member::kPlain:
      if (item) {
        // Copies just the width of the type, 2 bytes for an int16 for example, so item need not
        // point at a full eight bytes.
        memcpy(static_cast<void*>(&mStorage), item, GetStoredItemSize(mTypeCode));
      } else {
        mStorage.i64 = 0;
      }
      break;
    case Member::kPoint: mStorage.point = item ? *static_cast<const Point*>(item) : Point(); break;
    case Member::kRect: mStorage.rect = item ? *static_cast<const Rect*>(item) : Rect(); break;
    case Member::kString:
      if (item) {
        mStorage.str = *static_cast<const String*>(item);
      } else {
        mStorage.str.Clear();
      }
      break;
    case Member::kMessage:
      // A null item gives the field a Message from the pool, not a null reference.
      mStorage.message = item ? *static_cast<const Ref<Message>*>(item) : GetMessageFromPool();
      break;
    case Member::kFlat:
      if (item) mStorage.flat = *static_cast<const FlatCountableRef*>(item);
      break;
    case Member::kTag:
      if (item) mStorage.tag = *static_cast<const RefCountableRef*>(item);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
status_t MessageField::AddDataItem(const void* item, uint32 numBytes) { return AddOrPrepend(item, numBytes, false); }

// Differs from AddDataItem only once there is an item already; on an empty field both store it
// inline.
status_t MessageField::PrependDataItem(const void* item, uint32 numBytes) {
  return AddOrPrepend(item, numBytes, true);
}

// Takes the field from empty to inline to array as items arrive. It never goes back: an array
// stays an array here, whatever its count.
status_t MessageField::AddOrPrepend(const void* item, uint32 numBytes, bool prepend) {
  switch (mState) {
    // Writes straight into the array without looking for other holders, so fields that share it
    // see the new item unless EnsurePrivate was called before.
    case kStateArray: {
      AbstractDataArray* array = mStorage.array.GetItemPointer();
      return prepend ? array->PrependDataItem(item, numBytes) : array->AddDataItem(item, numBytes);
    }
    case kStateEmpty:
      SetInlineItem(item, numBytes);
      return kOK;
    default: break;
  }

  // The second item: both go into a new array, which becomes the storage only when all is well,
  // so a failure leaves the inline item as it was. The new item may be our own inline item.
  AbstractDataArrayRef array = CreateDataArray(mTypeCode);
  if (array() == nullptr) return kOutOfMemory;
  // The inline item goes in first and the new one is placed around it: with 7 inline, adding 9
  // gives 7, 9 and prepending 9 gives 9, 7.
  ZRETURN_ON_ERROR(array()->AddDataItem(InlineItemAddress(), numBytes));
  ZRETURN_ON_ERROR(prepend ? array()->PrependDataItem(item, numBytes) : array()->AddDataItem(item, numBytes));
  // Only now may the inline item go, as both calls above could still read from it. DestroyStorage
  // also resets state and kind, so they are set after it.
  DestroyStorage();
  mState = kStateArray;
  mInlineKind = kKindReference;
  // Constructed in place, not assigned: no reference object lives in the storage at this point.
  new (&mStorage.array) AbstractDataArrayRef(std::move(array));
  return kOK;
}

// Copy on write. If two fields share an array, its count is 2; the first to call this gets a clone
// and lets go of the original, whose count falls to 1, so the second keeps it without cloning. On
// failure the field still holds the shared array and must not be written to.
status_t MessageField::EnsurePrivate() {
  if (mState != kStateArray) return kOK;
  AbstractDataArray* array = mStorage.array.GetItemPointer();
  if (array->GetRefCount() <= 1) return kOK;  // no other holder
  AbstractDataArrayRef clone = array->Clone();
  if (clone() == nullptr) return kOutOfMemory;
  mStorage.array = clone;
  return kOK;
}

// ---------------------------------------------------------------------------------------------
const void* MessageField::ArrayItemAddress(uint32 index) const {
  // Needs the array state, which is not checked here. An index the array refuses gives null.
  const void* item = nullptr;
  return mStorage.array()->FindDataItem(index, item).IsOK() ? item : nullptr;
}

// Reads the reference through its exact type, so that the object pointer is converted to
// RefCountable properly. Null comes back for a null address, for a type code that is not a
// reference kind, and for a reference that holds nothing.
const RefCountable* MessageField::GetReferencedObject(const void* itemAddress) const {
  if (itemAddress == nullptr || GetKindForTypeCode(mTypeCode) != kKindReference) return nullptr;
  if (mTypeCode == kMessageTypeCode) return static_cast<const Ref<Message>*>(itemAddress)->GetItemPointer();
  if (mTypeCode == kTagTypeCode) return static_cast<const RefCountableRef*>(itemAddress)->GetItemPointer();
  return static_cast<const FlatCountableRef*>(itemAddress)->GetItemPointer();
}

// Has to choose the reference type by the same type codes as GetReferencedObject.
bool MessageField::IsCountingReference(const void* itemAddress) const {
  if (itemAddress == nullptr || GetKindForTypeCode(mTypeCode) != kKindReference) return false;
  if (mTypeCode == kMessageTypeCode) return static_cast<const Ref<Message>*>(itemAddress)->IsRefCounting();
  if (mTypeCode == kTagTypeCode) return static_cast<const RefCountableRef*>(itemAddress)->IsRefCounting();
  return static_cast<const FlatCountableRef*>(itemAddress)->IsRefCounting();
}

// An index out of range gives 0, in an array as well as inline, where only index 0 exists.
uint32 MessageField::GetItemSize(uint32 index) const {
  if (mState == kStateArray) {
    return (index < mStorage.array()->GetNumItems()) ? mStorage.array()->GetItemSize(index) : 0;
  }
  if (mState != kStateInline || index != 0) return 0;
  switch (LiveMember()) {
    // Counts the closing NUL: "abc" gives 4.
    case Member::kString: return mStorage.str.Length() + 1;
    case Member::kMessage:
    case Member::kFlat:
    case Member::kTag: {
      // The cast gives null both for an empty reference and for an object that is not Flattenable,
      // a possible case for tags; the size is then 0.
      const Flattenable* flat = dynamic_cast<const Flattenable*>(GetReferencedObject(InlineItemAddress()));
      return flat ? flat->FlattenedSize() : 0;
    }
    default: return GetStoredItemSize(mTypeCode);
  }
}

// ---------------------------------------------------------------------------------------------
void MessageField::InvalidState(const char* text) { ZORBEL_ASSERT(false, text); __builtin_unreachable(); }

// The kind must match exactly: an int32 item is not converted for GetInlineItemAsInt64. On a
// mismatch InvalidState ends in a point the compiler takes as unreachable, so callers must know
// the state and kind beforehand. The Point, Rect and String getters return references into this
// field, which end with its inline item.
#define ZORBEL_INLINE_GETTER(Name, Kind, Member, Type, Text)                    \
  Type MessageField::Name() const {                                             \
    if (mState != kStateInline || mInlineKind != (Kind)) InvalidState(Text);   \
    return mStorage.Member;                                                     \
  }

// In each row the kind, the storage member and the return type have to belong together, as the
// macro does not compare them.
ZORBEL_INLINE_GETTER(GetInlineItemAsBool, kKindBool, b, bool, kBoolStateText)
ZORBEL_INLINE_GETTER(GetInlineItemAsInt8, kKindInt8, i8, int8, kInt8StateText)
ZORBEL_INLINE_GETTER(GetInlineItemAsInt16, kKindInt16, i16, int16, kInt16StateText)
ZORBEL_INLINE_GETTER(GetInlineItemAsInt32, kKindInt32, i32, int32, kInt32StateText)
ZORBEL_INLINE_GETTER(GetInlineItemAsInt64, kKindInt64, i64, int64, kInt64StateText)
ZORBEL_INLINE_GETTER(GetInlineItemAsFloat, kKindFloat, f, float, kFloatStateText)
ZORBEL_INLINE_GETTER(GetInlineItemAsDouble, kKindDouble, d, double, kDoubleStateText)
ZORBEL_INLINE_GETTER(GetInlineItemAsPointer, kKindPointer, p, void*, kPointerStateText)
ZORBEL_INLINE_GETTER(GetInlineItemAsPoint, kKindPoint, point, const Point&, kPointStateText)
ZORBEL_INLINE_GETTER(GetInlineItemAsRect, kKindRect, rect, const Rect&, kRectStateText)
ZORBEL_INLINE_GETTER(GetInlineItemAsString, kKindString, str, const String&, kStringStateText)

#undef ZORBEL_INLINE_GETTER

// ---------------------------------------------------------------------------------------------
AbstractDataArrayRef MessageField::CreateDataArray(uint32 typeCode) const {
  // Any code without a class of its own falls to the byte buffer array. That class serves many
  // codes, so it alone has to be told which one it holds.
  switch (typeCode) {
    case kBoolTypeCode: return ObtainArray<BoolDataArray>();
    case kInt8TypeCode: return ObtainArray<Int8DataArray>();
    case kInt16TypeCode: return ObtainArray<Int16DataArray>();
    case kInt32TypeCode: return ObtainArray<Int32DataArray>();
    case kInt64TypeCode: return ObtainArray<Int64DataArray>();
    case kFloatTypeCode: return ObtainArray<FloatDataArray>();
    case kDoubleTypeCode: return ObtainArray<DoubleDataArray>();
    case kPointerTypeCode: return ObtainArray<PointerDataArray>();
    case kPointTypeCode: return ObtainArray<PointDataArray>();
    case kRectTypeCode: return ObtainArray<RectDataArray>();
    case kStringTypeCode: return ObtainArray<StringDataArray>();
    case kMessageTypeCode: return ObtainArray<MessageDataArray>();
    case kTagTypeCode: return ObtainArray<TagDataArray>();
    default: {
      ByteBufferDataArray* array = GetDataArrayPool<ByteBufferDataArray>().ObtainObject();
      if (array) array->SetTypeCode(typeCode);
      return AbstractDataArrayRef(array, kFirstReference);
    }
  }
}

// Unlisted codes count as references. An unknown code thus gets kKindReference here, 0 from
// GetStoredItemSize and a ByteBufferDataArray from CreateDataArray; a new type with its own
// storage needs a case in all three.
uint8 MessageField::GetKindForTypeCode(uint32 typeCode) {
  switch (typeCode) {
    case kBoolTypeCode: return kKindBool;
    case kDoubleTypeCode: return kKindDouble;
    case kFloatTypeCode: return kKindFloat;
    case kInt8TypeCode: return kKindInt8;
    case kInt16TypeCode: return kKindInt16;
    case kInt32TypeCode: return kKindInt32;
    case kInt64TypeCode: return kKindInt64;
    case kPointerTypeCode: return kKindPointer;
    case kPointTypeCode: return kKindPoint;
    case kRectTypeCode: return kKindRect;
    case kStringTypeCode: return kKindString;
    default: return kKindReference;
  }
}

// Sizes in memory, not in the byte form: a String counts as its object, whatever its text length.
uint32 MessageField::GetStoredItemSize(uint32 typeCode) {
  switch (typeCode) {
    case kBoolTypeCode: return uint32(sizeof(bool));
    case kDoubleTypeCode: return uint32(sizeof(double));
    case kFloatTypeCode: return uint32(sizeof(float));
    case kInt8TypeCode: return uint32(sizeof(int8));
    case kInt16TypeCode: return uint32(sizeof(int16));
    case kInt32TypeCode: return uint32(sizeof(int32));
    case kInt64TypeCode: return uint32(sizeof(int64));
    case kPointerTypeCode: return uint32(sizeof(void*));
    case kPointTypeCode: return uint32(sizeof(Point));
    case kRectTypeCode: return uint32(sizeof(Rect));
    case kStringTypeCode: return uint32(sizeof(String));
    case kMessageTypeCode: return uint32(sizeof(Ref<Message>));
    default: return 0;  // tags, raw data and other codes: references to objects of no fixed size
  }
}

// Puts the size of one reference in place of the 0 that GetStoredItemSize gives for tags and raw
// data. RefCountableRef can stand for FlatCountableRef because the static_assert above holds their
// sizes equal.
uint32 MessageField::GetItemObjectSize(uint32 typeCode) {
  const uint32 stored = GetStoredItemSize(typeCode);
  return stored ? stored : uint32(sizeof(RefCountableRef));
}

// The byte form of field data (FlattenedSize, Flatten, Unflatten and their single-item forms) is
// in MessageFlatten.cpp.

}  // namespace zorbel_message_imp
}  // namespace zorbel
