/*
 * Keeps the named, typed fields of a Message in one table and adds, finds, replaces, removes,
 * moves and copies their items. The Add calls go through GetOrCreateField, which holds a name to
 * one type code, and then pass the item by address, so the type code decides how the bytes at that
 * address are read. The finds look a field up by name and code, then read from the field itself
 * when it holds a single inline item, or from its array. Copying a whole Message shares the arrays
 * first and then gives the copy its own. The pool functions at the end hand out ready Messages, or
 * a null reference on failure.
 */
#include "message/Message.h"

#include <cstring>
#include <new>

#include "message/AbstractDataArray.h"

namespace zorbel {

using zorbel_message_imp::AbstractDataArray;
using zorbel_message_imp::MessageField;

namespace {

/** Codes whose items are held by value: no object reference can stand for one of their items. */
bool IsValueTypeCode(uint32 typeCode) {
  return typeCode != kMessageTypeCode && MessageField::GetKindForTypeCode(typeCode) != MessageField::kKindReference;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
Message::Message(uint32 what) : mWhat(what) {}

// A constructor has no status to return, so a failed copy shows up as a Message that has the
// source's what code but no fields.
Message::Message(const Message& other) : FlatCountable(other), Cloneable(other), mWhat(0) { (void)AssignFrom(other); }

Message::~Message() {}

Message& Message::operator=(const Message& other) {
  (void)AssignFrom(other);  // CopyFrom is the form that reports a failure
  return *this;
}

// The what code is taken over before the fields, so after a failure this Message carries the new
// code and an empty table; its former fields are gone in either case.
status_t Message::AssignFrom(const Message& source) {
  if (this == &source) return kOK;
  mWhat = source.mWhat;
  if (source.mFields.IsEmpty()) {
    // The pool's reset of every returned Message: as the table's assignment from an empty table,
    // without walking the (no) copied fields.
    mFields.Clear(mFields.GetCapacity() > MessageFieldTable::kDefaultCapacity);
    return kOK;
  }
  mFields = source.mFields;  // shares the arrays, which EnsurePrivate then clones
  // The table's assignment returns no status, so the counts are compared instead: a source of 3
  // fields and a copy of fewer means that memory ran out.
  status_t ret = (mFields.GetCount() == source.mFields.GetCount()) ? kOK : kOutOfMemory;
  for (MessageFieldTable::IteratorType it(mFields); ret.IsOK() && it.HasCurrentKey(); it.IterateToNextEntry()) {
    // Until this has run for a field, a change made to its array through one Message would show in
    // the other. The loop stops at the first field that cannot get its own array.
    ret = it.GetValue().EnsurePrivate();
  }
  // A copy that would share an array with its source is no copy: rather none than a half one.
  if (ret.IsError()) mFields.Clear();
  return ret;
}

// Drops the fields only; the what code stays as it was.
void Message::Clear(bool releaseCachedBuffers) { mFields.Clear(releaseCachedBuffers); }

// Another Message is copied field by field, without a detour through the byte form. Other kinds of
// source are left to the base class, which decides whether they can be copied.
status_t Message::CopyFrom(const Flattenable& source) {
  const Message* message = dynamic_cast<const Message*>(&source);
  return message ? AssignFrom(*message) : Flattenable::CopyFrom(source);
}

// The caller owns the result and deletes it. Null means that the object or one of its fields could
// not be allocated; a clone that lacks fields is not handed out.
Message* Message::Clone() const {
  Message* clone = new (std::nothrow) Message;
  if (clone == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return nullptr;
  }
  if (clone->AssignFrom(*this).IsError()) {
    delete clone;
    return nullptr;
  }
  return clone;
}

// ---- Adding ---------------------------------------------------------------------------------
status_t Message::AddItem(const String& name, uint32 typeCode, const void* item, bool prepend) {
  // A null field stands for a type clash and also for a table that could not grow, so both reach
  // the caller as kTypeMismatch. The field is made before the item is stored, which is why the
  // finds must cope with a field that has no items.
  MessageField* field = GetOrCreateField(name, typeCode);
  if (field == nullptr) return kTypeMismatch;
  // This is the size of the object in memory, such as a String or a reference, and not of the text
  // or object it leads to. AddData and FindData use GetStoredItemSize for the size of plain
  // values.
  const uint32 numBytes = MessageField::GetItemObjectSize(typeCode);
  return prepend ? field->PrependDataItem(item, numBytes) : field->AddDataItem(item, numBytes);
}

// Adds a reference item as the reference type the field's code keeps: Messages for 'MSGG' (the
// caller has checked the object is one), tags for 'MTAG', flattenable objects for the rest.
status_t Message::AddReference(const String& name, uint32 typeCode, const RefCountable* object, bool counting,
                               bool prepend) {
  // The reference types hold pointers to non-const objects, so the const has to go before one can
  // be built. The object itself is not changed here.
  RefCountable* obj = const_cast<RefCountable*>(object);
  if (typeCode == kMessageTypeCode) {
    // The counting flag is carried over from the caller's reference, so an object that was not
    // being counted does not start to be counted by being added.
    const MessageRef ref(static_cast<Message*>(obj), counting);
    return AddItem(name, typeCode, &ref, prepend);
  }
  if (typeCode == kTagTypeCode) {
    const RefCountableRef ref(obj, counting);
    return AddItem(name, typeCode, &ref, prepend);
  }
  // A counted object need not be flattenable, so this cast is a real check. A null object fails it
  // too and is refused with the same status.
  FlatCountable* flat = dynamic_cast<FlatCountable*>(obj);
  if (flat == nullptr) return kTypeMismatch;
  const FlatCountableRef ref(flat, counting);
  return AddItem(name, typeCode, &ref, prepend);
}

// This and the typed adds below pass the address of their own parameter. The C++ type and the type
// code in a call must therefore agree, since nothing further down can check what the void pointer
// leads to.
status_t Message::AddBool(const String& name, bool value) { return AddItem(name, kBoolTypeCode, &value, false); }
status_t Message::AddInt8(const String& name, int8 value) { return AddItem(name, kInt8TypeCode, &value, false); }
status_t Message::AddInt16(const String& name, int16 value) { return AddItem(name, kInt16TypeCode, &value, false); }
status_t Message::AddInt32(const String& name, int32 value) { return AddItem(name, kInt32TypeCode, &value, false); }
status_t Message::AddInt64(const String& name, int64 value) { return AddItem(name, kInt64TypeCode, &value, false); }
status_t Message::AddFloat(const String& name, float value) { return AddItem(name, kFloatTypeCode, &value, false); }
status_t Message::AddDouble(const String& name, double value) { return AddItem(name, kDoubleTypeCode, &value, false); }
// The item is the pointer value itself, hence the address of the parameter. What it points to is
// neither copied nor kept alive.
status_t Message::AddPointer(const String& name, const void* value) {
  return AddItem(name, kPointerTypeCode, &value, false);
}
status_t Message::AddPoint(const String& name, const Point& value) { return AddItem(name, kPointTypeCode, &value, false); }
status_t Message::AddRect(const String& name, const Rect& value) { return AddItem(name, kRectTypeCode, &value, false); }
status_t Message::AddString(const String& name, const String& value) {
  return AddItem(name, kStringTypeCode, &value, false);
}

// Null references are refused here, although the arrays can hold them, so FindMessage still has to
// test for one.
status_t Message::AddMessage(const String& name, const MessageRef& message) {
  if (message() == nullptr) return kBadArgument;
  return AddItem(name, kMessageTypeCode, &message, false);
}

status_t Message::PrependMessage(const String& name, const MessageRef& message) {
  if (message() == nullptr) return kBadArgument;
  return AddItem(name, kMessageTypeCode, &message, true);
}

status_t Message::AddTag(const String& name, const RefCountableRef& tag) {
  if (tag() == nullptr) return kBadArgument;
  return AddItem(name, kTagTypeCode, &tag, false);
}

status_t Message::AddFlatWithTypeCode(const String& name, const FlatCountableRef& object, uint32 typeCode,
                                      bool prepend) {
  // A value-type field would take the reference object's bytes for one of its values.
  if (object() == nullptr || IsValueTypeCode(typeCode)) return kTypeMismatch;
  // Fields of these two codes keep a MessageRef or a RefCountableRef, not a FlatCountableRef, so
  // the reference must be rebuilt as that type before its address is passed on.
  if (typeCode == kMessageTypeCode || typeCode == kTagTypeCode) {
    // AddReference casts the object to Message without a check of its own and relies on this test.
    if (typeCode == kMessageTypeCode && dynamic_cast<const Message*>(object()) == nullptr) return kTypeMismatch;
    return AddReference(name, typeCode, object(), object.IsRefCounting(), prepend);
  }
  // Every other code keeps references to flattenable objects, which the object already is: no
  // cast back from a plain counted object is needed.
  return AddItem(name, typeCode, &object, prepend);
}

// Files the object under the type code that it reports itself. Points, strings and rects are
// refused because their fields hold values, not references.
status_t Message::AddFlat(const String& name, const FlatCountableRef& object) {
  if (object() == nullptr) return kBadArgument;
  const uint32 typeCode = object()->TypeCode();
  switch (typeCode) {
    case kPointTypeCode:
    case kStringTypeCode:
    case kRectTypeCode:
      return kTypeMismatch;
    case kMessageTypeCode: {
      // An object that reports the Message code without being a Message gives null here, and
      // AddMessage then answers kBadArgument.
      Message* message = dynamic_cast<Message*>(object());
      return AddMessage(name, MessageRef(message, object.IsRefCounting()));
    }
    default:
      return AddFlatWithTypeCode(name, object, typeCode, false);
  }
}

// The type code decides how the range is cut up: a string code gives one String, a code without a
// fixed item size gives one byte buffer for the whole range, and a fixed-size code gives one item
// per value. Data may be null, but numBytes may not be 0.
status_t Message::AddData(const String& name, uint32 typeCode, const void* data, uint32 numBytes, bool prepend) {
  if (numBytes == 0) return kBadArgument;

  if (typeCode == kStringTypeCode) {
    // Never read past the bytes given, even when they hold no NUL.
    String s;
    // Null data skips this step and adds an empty string.
    if (data) ZRETURN_ON_ERROR(s.SetFromChars(static_cast<const char*>(data), numBytes));
    return AddItem(name, kStringTypeCode, &s, prepend);
  }

  const uint32 storedSize = MessageField::GetStoredItemSize(typeCode);
  if (storedSize == 0) {
    // Variable-size data: the whole range becomes one pooled byte buffer.
    if (GetOrCreateField(name, typeCode) == nullptr) return kTypeMismatch;
    // The buffer is fetched after the type check, so an add refused for its type costs no
    // allocation.
    ByteBufferRef buffer = GetByteBufferFromPool(numBytes, static_cast<const uint8*>(data));
    if (buffer() == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return kOutOfMemory;
    }
    return AddReference(name, typeCode, buffer(), true, prepend);
  }

  // The range must hold whole values, and this is settled before the field is touched. With a
  // stored size of 4, 12 bytes give three items, while 10 bytes are refused.
  if (numBytes % storedSize != 0) return kBadArgument;
  if (GetOrCreateField(name, typeCode) == nullptr) return kTypeMismatch;
  const uint8* bytes = static_cast<const uint8*>(data);
  // Values go in one at a time, so a failure part way leaves the earlier ones in the field. With
  // prepend set each goes to the front in turn: A, B, C end up as C, B, A ahead of the old items.
  for (uint32 i = 0; i < numBytes / storedSize; i++) {
    // The null test avoids arithmetic on a null pointer and passes the null on for each item.
    ZRETURN_ON_ERROR(AddItem(name, typeCode, bytes ? bytes + i * storedSize : nullptr, prepend));
  }
  return kOK;
}

// ---- Finding --------------------------------------------------------------------------------
status_t Message::FindFixedSizeItem(const String& name, uint32 index, uint32 typeCode, void* out, uint32 size) const {
  const MessageField* field = LookupField(name, typeCode);
  if (field == nullptr) return kDataNotFound;
  const void* item = nullptr;
  if (field->GetState() == MessageField::kStateArray) {
    // An array judges the index itself and its status is passed on unchanged.
    ZRETURN_ON_ERROR(field->GetArray()->FindDataItem(index, item));
  } else {
    item = field->GetItemAddress(index);
    if (item == nullptr) return kBadArgument;  // an empty field, or not item 0 of an inline one
  }
  // The copy trusts size to fit the stored item. The typed finds ensure that by pairing each type
  // code with the sizeof of the matching C++ type. On any earlier return out is left as it was.
  memcpy(out, item, size);
  return kOK;
}

status_t Message::FindBool(const String& name, uint32 index, bool& out) const {
  return FindFixedSizeItem(name, index, kBoolTypeCode, &out, sizeof(out));
}
status_t Message::FindInt8(const String& name, uint32 index, int8& out) const {
  return FindFixedSizeItem(name, index, kInt8TypeCode, &out, sizeof(out));
}
status_t Message::FindInt16(const String& name, uint32 index, int16& out) const {
  return FindFixedSizeItem(name, index, kInt16TypeCode, &out, sizeof(out));
}
status_t Message::FindInt32(const String& name, uint32 index, int32& out) const {
  return FindFixedSizeItem(name, index, kInt32TypeCode, &out, sizeof(out));
}
status_t Message::FindInt64(const String& name, uint32 index, int64& out) const {
  return FindFixedSizeItem(name, index, kInt64TypeCode, &out, sizeof(out));
}
status_t Message::FindFloat(const String& name, uint32 index, float& out) const {
  return FindFixedSizeItem(name, index, kFloatTypeCode, &out, sizeof(out));
}
status_t Message::FindDouble(const String& name, uint32 index, double& out) const {
  return FindFixedSizeItem(name, index, kDoubleTypeCode, &out, sizeof(out));
}
status_t Message::FindPointer(const String& name, uint32 index, void*& out) const {
  return FindFixedSizeItem(name, index, kPointerTypeCode, &out, sizeof(out));
}

// Gives out a pointer into the stored item instead of a copy, so it must not be used after that
// item has been changed or removed.
status_t Message::FindData(const String& name, uint32 typeCode, uint32 index, const void** data,
                           uint32* numBytes) const {
  const MessageField* field = LookupField(name, typeCode);
  if (field == nullptr) return kDataNotFound;
  if (typeCode == kAnyTypeCode) {
    // With the wildcard as the field's own code, the call below would repeat itself without end.
    // Any other code makes it recurse exactly once.
    if (field->TypeCode() == kAnyTypeCode) return kBadObject;
    return FindData(name, field->TypeCode(), index, data, numBytes);
  }

  const void* item = nullptr;
  if (field->GetState() == MessageField::kStateArray) {
    ZRETURN_ON_ERROR(field->GetArray()->FindDataItem(index, item));
  } else {
    item = field->GetItemAddress(index);
    if (item == nullptr) return kBadArgument;
  }

  const void* bytes;
  uint32 size;
  const uint32 storedSize = MessageField::GetStoredItemSize(typeCode);
  if (typeCode == kStringTypeCode) {
    const String* s = static_cast<const String*>(item);
    bytes = s->GetChars();
    // The closing NUL is counted as part of the data: "abc" gives 4 bytes.
    size = s->Length() + 1;
  } else if (storedSize > 0) {
    bytes = item;
    size = storedSize;
  } else {
    // Of the referenced objects only byte buffers have bytes to point at. A nested object of
    // another class, a null item or a buffer without memory ends in kTypeMismatch.
    const ByteBuffer* buffer = dynamic_cast<const ByteBuffer*>(field->GetReferencedObject(item));
    if (buffer == nullptr || buffer->GetBuffer() == nullptr) return kTypeMismatch;
    bytes = buffer->GetBuffer();
    size = buffer->GetNumBytes();
  }
  *data = bytes;
  if (numBytes) *numBytes = size;
  return kOK;
}

// The shared path of the finds that answer kDataNotFound for every missing field or item.
status_t Message::FindItemAddress(const String& name, uint32 typeCode, uint32 index, const void*& item) const {
  const MessageField* field = LookupField(name, typeCode);
  if (field == nullptr) return kDataNotFound;
  // GetItemAddress serves inline and array fields alike and gives null for an index without an
  // item. Such an index is therefore kDataNotFound here, whereas FindFixedSizeItem answers
  // kBadArgument for it on an inline field.
  const void* found = field->GetItemAddress(index);
  if (found == nullptr) return kDataNotFound;
  item = found;
  return kOK;
}

status_t Message::FindString(const String& name, uint32 index, const String*& out) const {
  const void* item = nullptr;
  ZRETURN_ON_ERROR(FindItemAddress(name, kStringTypeCode, index, item));
  // The caller gets the String inside the Message, not a copy. The overload that fills a String is
  // the one to use when the text must outlive the field.
  out = static_cast<const String*>(item);
  return kOK;
}

status_t Message::FindString(const String& name, uint32 index, const char*& out) const {
  const String* s = nullptr;
  ZRETURN_ON_ERROR(FindString(name, index, s));
  out = s->GetChars();
  return kOK;
}

status_t Message::FindString(const String& name, uint32 index, String& out) const {
  const String* s = nullptr;
  ZRETURN_ON_ERROR(FindString(name, index, s));
  out = *s;
  return kOK;
}

// Returns a copy, so the result stays valid when the Message changes. A field of another type
// counts as missing and gives the default too.
String Message::GetString(const String& name, const char* defaultValue, uint32 index) const {
  const String* s = nullptr;
  return FindString(name, index, s).IsOK() ? *s : String(defaultValue);
}

status_t Message::FindPoint(const String& name, uint32 index, Point& out) const {
  const void* item = nullptr;
  ZRETURN_ON_ERROR(FindItemAddress(name, kPointTypeCode, index, item));
  out = *static_cast<const Point*>(item);
  return kOK;
}

status_t Message::FindRect(const String& name, uint32 index, Rect& out) const {
  const void* item = nullptr;
  ZRETURN_ON_ERROR(FindItemAddress(name, kRectTypeCode, index, item));
  out = *static_cast<const Rect*>(item);
  return kOK;
}

status_t Message::FindMessage(const String& name, uint32 index, MessageRef& out) const {
  const void* item = nullptr;
  ZRETURN_ON_ERROR(FindItemAddress(name, kMessageTypeCode, index, item));
  const MessageRef& ref = *static_cast<const MessageRef*>(item);
  // The item exists but refers to nothing, which is told apart from a missing item by its own
  // status.
  if (ref() == nullptr) return kBadObject;
  out = ref;
  return kOK;
}

status_t Message::FindTag(const String& name, uint32 index, RefCountableRef& out) const {
  const void* item = nullptr;
  ZRETURN_ON_ERROR(FindItemAddress(name, kTagTypeCode, index, item));
  out = *static_cast<const RefCountableRef*>(item);
  return kOK;
}

// Searches by name alone, since flattenable objects can be stored under many type codes.
status_t Message::FindFlat(const String& name, uint32 index, FlatCountableRef& out) const {
  const MessageField* field = LookupField(name, kAnyTypeCode);
  if (field == nullptr) return kDataNotFound;
  const void* item = field->GetItemAddress(index);
  if (item == nullptr) return kDataNotFound;
  const FlatCountable* flat = dynamic_cast<const FlatCountable*>(field->GetReferencedObject(item));
  if (flat == nullptr) {
    // This is the one failure that also clears out; when the field or item is missing, out keeps
    // its old reference.
    out.Reset();
    return kTypeMismatch;
  }
  // Keep the item's own counting flag, as a copy of the stored reference would.
  out.SetRef(const_cast<FlatCountable*>(flat), field->IsCountingReference(item));
  return kOK;
}

status_t Message::FindFlat(const String& name, uint32 index, ByteBufferRef& out) const {
  FlatCountableRef flat;
  ZRETURN_ON_ERROR(FindFlat(name, index, flat));
  // The item was found and is flattenable, but may be of another class. That gives kBadArgument,
  // and out is not touched.
  ByteBuffer* buffer = dynamic_cast<ByteBuffer*>(flat());
  if (buffer == nullptr) return kBadArgument;
  out.SetRef(buffer, flat.IsRefCounting());
  return kOK;
}

// Reads an item of any type as raw bytes without copying them. After a null result numBytes may
// not have been set, so test the pointer first.
const uint8* Message::GetFieldItemData(const MessageField& field, uint32 index, uint32& numBytes,
                                       const FlatCountable** asObject) const {
  if (asObject) *asObject = nullptr;
  const void* item = field.GetItemAddress(index);
  if (item == nullptr) return nullptr;
  if (MessageField::GetKindForTypeCode(field.TypeCode()) == MessageField::kKindReference) {
    const RefCountable* object = field.GetReferencedObject(item);
    if (const ByteBuffer* buffer = dynamic_cast<const ByteBuffer*>(object)) {
      numBytes = buffer->GetNumBytes();
      return buffer->GetBuffer();
    }
    // Lets the caller tell two null results apart: with an object set, the item exists but has no
    // bytes at hand and must be flattened; without one, it is missing, null or not flattenable.
    if (asObject) *asObject = dynamic_cast<const FlatCountable*>(object);
    return nullptr;
  }
  numBytes = field.GetItemSize(index);
  return (field.TypeCode() == kStringTypeCode)
             ? reinterpret_cast<const uint8*>(static_cast<const String*>(item)->GetChars())
             : static_cast<const uint8*>(item);
}

// ---- Field look-up and information ----------------------------------------------------------
MessageField* Message::LookupField(const String& name, uint32 typeCode) {
  // A field of another type is reported just like a missing name. The pointer leads into the
  // table, so it must not be kept across a call that may add or remove fields.
  MessageField* field = mFields.FindValue(name);
  return (field && (typeCode == kAnyTypeCode || field->TypeCode() == typeCode)) ? field : nullptr;
}

const MessageField* Message::LookupField(const String& name, uint32 typeCode) const {
  const MessageField* field = mFields.FindValue(name);
  return (field && (typeCode == kAnyTypeCode || field->TypeCode() == typeCode)) ? field : nullptr;
}

const MessageField* Message::LookupFieldAndTypeCode(const String& name, uint32 index, uint32& typeCode) const {
  const MessageField* field = mFields.FindValue(name);
  // A field without items is not returned even for index 0, as 0 >= 0 holds. The type code is
  // written on success only.
  if (field == nullptr || index >= field->GetNumItems()) return nullptr;
  typeCode = field->TypeCode();
  return field;
}

uint32 Message::GetFieldTypeCode(const String& name, uint32 defaultCode) const {
  const MessageField* field = mFields.FindValue(name);
  return field ? field->TypeCode() : defaultCode;
}

uint32 Message::CountFields(uint32 typeCode) const {
  // The wildcard needs no walk, as the table knows its count; any other code visits the whole
  // table.
  if (typeCode == kAnyTypeCode) return mFields.GetCount();
  uint32 count = 0;
  for (MessageFieldIterator it = GetFieldIterator(typeCode); it.HasData(); it++) count++;
  return count;
}

uint32 Message::CountFieldItems(const String& name, uint32 typeCode) const {
  const MessageField* field = LookupField(name, typeCode);
  return field ? field->GetNumItems() : 0;
}

MessageFieldIterator Message::GetFieldIterator(uint32 typeCode, uint32 iterFlags) const {
  return MessageFieldIterator(*this, typeCode, iterFlags);
}

// Returns null when the name is already used with another type code or when the table cannot take
// a new entry. The name is copied only when the table is full, which spares the ordinary add that
// cost.
MessageField* Message::GetOrCreateField(const String& name, uint32 typeCode) {
  // A name held by this very table (another field's key) must outlive the table's growth.
  if (mFields.GetCount() == mFields.GetCapacity()) {
    const String copy(name);
    if (copy.Length() != name.Length()) return nullptr;  // the copy could not be made
    return GetOrCreateFieldOnce(copy, typeCode);
  }
  return GetOrCreateFieldOnce(name, typeCode);
}

MessageField* Message::GetOrCreateFieldOnce(const String& name, uint32 typeCode) {
  // One hash and one look-up, whether the field is found or made.
  bool isNew = false;
  status_t status;
  // The first lambda recognises an existing key and the second writes the key of a new entry, so
  // the name is copied only when a field is really made. The status is not passed on; callers see
  // just the null.
  MessageField* field = mFields.FindOrAppend(
      MessageFieldTable::ComputeKeyHash(name), [&name](const String& key) { return key == name; },
      [&name](String& key) { return key.SetFromSubstring(name, 0); }, isNew, status);
  if (field == nullptr) return nullptr;  // the table cannot grow
  // Only a new entry is given the type code. Resetting one that was found would drop its items.
  if (isNew) field->ResetToEmpty(typeCode);
  return (field->TypeCode() == typeCode) ? field : nullptr;  // one name, one type
}

// ---- Replacing ------------------------------------------------------------------------------
status_t Message::ReplaceInt64(bool okayToAdd, const String& name, uint32 index, int64 value) {
  MessageField* field = LookupField(name, kInt64TypeCode);
  // Adding means appending, whatever the index: with 2 items and index 9 the value becomes item 2.
  // If the name is in use with another type, the lookup gives null and the add then answers
  // kTypeMismatch.
  if (okayToAdd && (field == nullptr || index >= field->GetNumItems())) return AddInt64(name, value);
  if (field == nullptr) return kDataNotFound;
  if (AbstractDataArray* array = field->GetArray()) return array->ReplaceDataItem(index, &value, sizeof(value));
  // Without an array there is at most one item, so only index 0 of an inline field can be
  // replaced; an empty field is refused as well.
  if (field->GetState() != MessageField::kStateInline || index != 0) return kBadArgument;
  field->SetInlineItem(&value, sizeof(value));
  return kOK;
}

status_t Message::ReplaceString(bool okayToAdd, const String& name, uint32 index, const String& value) {
  MessageField* field = LookupField(name, kStringTypeCode);
  if (okayToAdd && (field == nullptr || index >= field->GetNumItems())) return AddString(name, value);
  if (field == nullptr) return kDataNotFound;
  // The size is that of the String object, not the length of its text, because the array takes a
  // whole String.
  if (AbstractDataArray* array = field->GetArray()) return array->ReplaceDataItem(index, &value, sizeof(value));
  if (field->GetState() != MessageField::kStateInline || index != 0) return kBadArgument;
  field->SetInlineItem(&value, sizeof(value));
  return kOK;
}

status_t Message::ReplaceFlat(bool okayToAdd, const String& name, uint32 index, const FlatCountableRef& object,
                              uint32 typeCode) {
  MessageField* field = LookupField(name, typeCode);
  if (okayToAdd && (field == nullptr || index >= field->GetNumItems())) {
    return AddFlatWithTypeCode(name, object, typeCode, false);
  }
  if (field == nullptr) return kDataNotFound;
  // The same refusals as the add: no null items, no references standing in for values.
  if (object() == nullptr || IsValueTypeCode(typeCode)) return kTypeMismatch;

  // Build the reference type the field keeps for its code.
  RefCountable* obj = object();
  const bool counting = object.IsRefCounting();
  // Stays null when the object is not a Message, which is tested below before the reference is
  // used.
  const MessageRef asMessage(typeCode == kMessageTypeCode ? dynamic_cast<Message*>(object()) : nullptr, counting);
  const RefCountableRef asTag(typeCode == kTagTypeCode ? obj : nullptr, counting);
  // The item is passed by address, so the references built above must stay in scope until the
  // array or the field has taken it.
  const void* item = &object;
  if (typeCode == kMessageTypeCode) {
    if (asMessage() == nullptr) return kTypeMismatch;
    item = &asMessage;
  } else if (typeCode == kTagTypeCode) {
    item = &asTag;
  }
  const uint32 numBytes = MessageField::GetItemObjectSize(typeCode);
  if (AbstractDataArray* array = field->GetArray()) return array->ReplaceDataItem(index, item, numBytes);
  if (field->GetState() != MessageField::kStateInline || index != 0) return kBadArgument;
  field->SetInlineItem(item, numBytes);
  return kOK;
}

// ---- Removing, moving and sharing fields ----------------------------------------------------
status_t Message::RemoveItem(const String& name, uint32 index) {
  MessageField* field = mFields.FindValue(name);
  if (field == nullptr) return kDataNotFound;
  if (AbstractDataArray* array = field->GetArray()) {
    ZRETURN_ON_ERROR(array->RemoveDataItem(index));
    // The field goes together with its last item, so removing items one by one does not leave an
    // empty field behind.
    return (array->GetNumItems() == 0) ? mFields.Remove(name) : kOK;
  }
  if (field->GetState() == MessageField::kStateInline && index != 0) return kBadArgument;
  return mFields.Remove(name);  // the only item, or an empty field
}

status_t Message::RemoveField(const String& name) { return mFields.Remove(name); }

// No EnsurePrivate follows, unlike in AssignFrom, so an array put this way is shared by both
// Messages.
status_t Message::PutField(Message& target, const String& newName, const MessageField& field) const {
  return target.mFields.Put(newName, field);
}

status_t Message::MoveField(const String& oldName, Message& target, const String& newName) {
  // Moving a field onto itself must stop here, as the removal at the end would otherwise delete
  // it.
  if (&target == this && oldName == newName) return kOK;
  MessageField* field = mFields.FindValue(oldName);
  if (field == nullptr) return kDataNotFound;
  // Take the items out first: putting into the table may move its entries.
  MessageField moving;
  moving.TakeContentsFrom(*field);
  // Finds the field under newName or makes an empty one of the same type; either way it then takes
  // over the moved items.
  MessageField* put = target.mFields.GetOrPut(newName, MessageField(moving.TypeCode()));
  if (put == nullptr) {
    // The items go back where they came from when the target has no room. The field is looked up
    // again because the earlier pointer may no longer be valid after the attempt to put.
    if ((field = mFields.FindValue(oldName)) != nullptr) field->TakeContentsFrom(moving);
    return kOutOfMemory;
  }
  // This must come before the removal of the old entry: when target is this same Message, both
  // entries live in one table and removing one may invalidate put.
  put->TakeContentsFrom(moving);
  (void)mFields.Remove(oldName);
  return kOK;
}

status_t Message::CopyField(const String& oldName, Message& target, const String& newName) const {
  if (&target == this && oldName == newName) return kOK;
  const MessageField* field = mFields.FindValue(oldName);
  if (field == nullptr) return kDataNotFound;
  const MessageField copy(*field);  // the table may move its entries while we put
  const bool isArray = (copy.GetState() == MessageField::kStateArray);
  MessageField* put = target.mFields.PutAndGet(newName, copy);
  if (put == nullptr) return isArray ? kOutOfMemory : kDataNotFound;
  return isArray ? kOK : put->EnsurePrivate();
}

// The byte form (FlattenedSize, Flatten, Unflatten) is in MessageFlatten.cpp.

// ---------------------------------------------------------------------------------------------
MessageFieldIterator::MessageFieldIterator(const Message& message, uint32 typeCode, uint32 iterFlags)
    : mTypeCode(typeCode), mIter(message.GetFieldTable(), iterFlags) {
  // Stepping to the first match at once lets HasData be tested straight after construction, as
  // CountFields does.
  AdvanceToMatchingType();
}

// Stays where it is when the current field already matches, so the caller must step on first to
// reach the next one. The wildcard accepts every field.
void MessageFieldIterator::AdvanceToMatchingType() {
  if (mTypeCode == kAnyTypeCode) return;
  while (mIter.HasCurrentKey() && mIter.GetValue().TypeCode() != mTypeCode) mIter.IterateToNextEntry();
}

// ---------------------------------------------------------------------------------------------
MessageRef GetMessageFromPool(uint32 what) {
  MessageRef ref(GetMessagePool().ObtainObject(), kFirstReference);  // the pool reports when it has nothing to give
  // The reference is null when the pool had nothing to give, so callers have to test it before
  // use.
  if (ref()) ref()->SetWhat(what);
  return ref;
}

MessageRef GetMessageFromPool(const Message& source) {
  MessageRef ref(GetMessagePool().ObtainObject(), kFirstReference);
  // A failed copy gives up the reference, so the caller gets either a complete copy or null.
  if (ref() && ref()->CopyFrom(source).IsError()) ref.Reset();
  return ref;
}

// Null covers both a pool with nothing to give and bytes that do not read as a Message; a caller
// who needs to know which should unflatten into a Message of its own.
MessageRef GetMessageFromPool(const uint8* bytes, uint32 numBytes) {
  MessageRef ref(GetMessagePool().ObtainObject(), kFirstReference);
  if (ref() && ref()->Unflatten(bytes, numBytes).IsError()) ref.Reset();  // back to the pool
  return ref;
}

}  // namespace zorbel
