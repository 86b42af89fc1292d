// zorbel::Message: the one data container the system exchanges: a 32-bit what code plus named
// fields in the order of their creation, each field holding one or more items of one type.
//
// Every network request and reply, every archived object and every hand-over between threads is
// a Message. Messages come from a process-wide pool and go back to it, reset, when their last
// counted reference goes:
//
//   MessageRef msg = GetMessageFromPool(FourCC("qnt1"));   // null when memory ran out
//   if (msg() == nullptr) return kOutOfMemory;
//   ZRETURN_ON_ERROR(msg()->AddInt32("count", 3));
//   int32 count;
//   if (msg()->FindInt32("count", count).IsOK()) ...
//
// A name holds one type only: adding an item of another type to it gives kTypeMismatch, finding a
// missing field or item kDataNotFound. The finds of fixed-size values copy the item; the other
// finds hand out a pointer into the field (valid until the field changes) or a counted reference.
// Nested Messages, byte buffers and tags are held by reference and shared by copies.
//
// A Message has no lock: one thread at a time uses it. It crosses threads by handing over a
// reference, whose count is atomic.
#ifndef ZORBEL_MESSAGE_MESSAGE_H
#define ZORBEL_MESSAGE_MESSAGE_H

#include <cstdio>

#include "message/MessageField.h"
#include "util/ByteBuffer.h"
#include "util/Cloneable.h"
#include "util/Hashtable.h"
#include "util/ObjectPool.h"

namespace zorbel {

class Message;
class MessageFieldIterator;
typedef Ref<Message> MessageRef;
typedef ConstRef<Message> ConstMessageRef;

/** The field table of a Message: field names to fields, in creation order. */
typedef Hashtable<String, zorbel_message_imp::MessageField> MessageFieldTable;

namespace zorbel_message_imp {
/** Removes the fields of a Message whose read was refused (see MessageEntryReader.h). */
void ClearRefusedFields(MessageFieldTable& fields);
}  // namespace zorbel_message_imp

namespace hashtable_detail {
/** Resetting a field releases what it holds into other Messages and pools, never into the table
 *  that held it: a Message's fields are cleared at once. */
template <>
struct ClearsInBulk<String, zorbel_message_imp::MessageField> : std::true_type {};
/** Messages read from the network are made and let go many times a second, often with more
 *  fields than a new table has room for. */
template <>
struct CachesArrays<String, zorbel_message_imp::MessageField> : std::true_type {};
}  // namespace hashtable_detail

class Message : public FlatCountable, public Cloneable {
 public:
  typedef zorbel_message_imp::MessageField MessageField;

  explicit Message(uint32 what = 0);
  /** A copy with arrays of its own; when they cannot all be had the copy has no fields. */
  Message(const Message& other);
  ~Message() override;

  /** Copies the what code and every field in the source's order. Arrays are never shared with
   *  the source: each copied array field gets a clone; nested Messages, byte buffers and tags are
   *  shared. When a clone cannot be had the Message is left with no fields (CopyFrom reports it). */
  Message& operator=(const Message& other);

  uint32 What() const { return mWhat; }
  void SetWhat(uint32 what) { mWhat = what; }

  /** Removes every field; with releaseCachedBuffers the field table's storage is freed too. */
  void Clear(bool releaseCachedBuffers = false);
  /** What assigning the default (empty) Message gives, the pool's reset of a returned Message:
   *  what code 0, no fields, and the table's storage freed when it is larger than a new table's. */
  void ResetToDefaultState() {
    mWhat = 0;
    mFields.Clear(mFields.GetCapacity() > MessageFieldTable::kDefaultCapacity);
  }
  /** What that reset costs, for the pool (see ReleaseWorker): a unit per position of the table;
   *  the arrays and nested Messages it releases state their own. */
  uint32 GetReleaseCost() const { return mFields.GetCapacity(); }

  // ---- Adding items: each finds or creates the field of the item's type. ----------------------
  status_t AddBool(const String& name, bool value);
  status_t AddInt8(const String& name, int8 value);
  status_t AddInt16(const String& name, int16 value);
  status_t AddInt32(const String& name, int32 value);
  status_t AddInt64(const String& name, int64 value);
  status_t AddFloat(const String& name, float value);
  status_t AddDouble(const String& name, double value);
  status_t AddPointer(const String& name, const void* value);
  status_t AddPoint(const String& name, const Point& value);
  status_t AddRect(const String& name, const Rect& value);
  status_t AddString(const String& name, const String& value);
  /** A null reference gives kBadArgument. */
  status_t AddMessage(const String& name, const MessageRef& message);
  /** Inserts before the first item; a null reference gives kBadArgument. */
  status_t PrependMessage(const String& name, const MessageRef& message);
  /** Adds a tag (any counted object, kept inside the process); a null reference gives
   *  kBadArgument. */
  status_t AddTag(const String& name, const RefCountableRef& tag);
  /** Adds the object under typeCode (prepend: as the first item). A null reference, and a code
   *  whose items are values ('BOOL' .. 'RECT', 'CSTR', 'PNTR'), give kTypeMismatch; under 'MSGG'
   *  the object must be a Message. */
  status_t AddFlatWithTypeCode(const String& name, const FlatCountableRef& object, uint32 typeCode,
                               bool prepend = false);
  /** Adds the object under its own TypeCode(): a Message as a nested Message; 'BPNT', 'CSTR' and
   *  'RECT' objects give kTypeMismatch (those types are held by value); null: kBadArgument. */
  status_t AddFlat(const String& name, const FlatCountableRef& object);
  /** Adds raw items: for 'CSTR' one string read from data up to its NUL (at most numBytes bytes);
   *  for codes of a stored item size numBytes / size items (numBytes must be a multiple); for every
   *  other code one new pooled ByteBuffer holding the bytes. numBytes 0 gives kBadArgument. With
   *  prepend each item goes first. Items added before a failing one stay. */
  status_t AddData(const String& name, uint32 typeCode, const void* data, uint32 numBytes,
                   bool prepend = false);

  // ---- Finding items. ----------------------------------------------------------------------
  /** Copies size bytes of item index of the field name carrying typeCode into out. */
  status_t FindFixedSizeItem(const String& name, uint32 index, uint32 typeCode, void* out, uint32 size) const;
  status_t FindBool(const String& name, bool& out) const { return FindBool(name, 0, out); }
  status_t FindBool(const String& name, uint32 index, bool& out) const;
  status_t FindInt8(const String& name, int8& out) const { return FindInt8(name, 0, out); }
  status_t FindInt8(const String& name, uint32 index, int8& out) const;
  status_t FindInt16(const String& name, int16& out) const { return FindInt16(name, 0, out); }
  status_t FindInt16(const String& name, uint32 index, int16& out) const;
  status_t FindInt32(const String& name, int32& out) const { return FindInt32(name, 0, out); }
  status_t FindInt32(const String& name, uint32 index, int32& out) const;
  status_t FindInt64(const String& name, int64& out) const { return FindInt64(name, 0, out); }
  status_t FindInt64(const String& name, uint32 index, int64& out) const;
  status_t FindFloat(const String& name, float& out) const { return FindFloat(name, 0, out); }
  status_t FindFloat(const String& name, uint32 index, float& out) const;
  status_t FindDouble(const String& name, double& out) const { return FindDouble(name, 0, out); }
  status_t FindDouble(const String& name, uint32 index, double& out) const;
  status_t FindPointer(const String& name, uint32 index, void*& out) const;

  /** A pointer to item index and its byte count (numBytes may be null): a String's characters and
   *  length + 1; a stored item and its stored size; a ByteBuffer's bytes. 'ANYT' reads the field
   *  under its own type code. */
  status_t FindData(const String& name, uint32 typeCode, uint32 index, const void** data,
                    uint32* numBytes) const;
  status_t FindData(const String& name, uint32 typeCode, const void** data, uint32* numBytes) const {
    return FindData(name, typeCode, 0, data, numBytes);
  }

  status_t FindString(const String& name, uint32 index, const char*& out) const;
  status_t FindString(const String& name, uint32 index, String& out) const;
  status_t FindString(const String& name, uint32 index, const String*& out) const;
  status_t FindString(const String& name, String& out) const { return FindString(name, 0, out); }
  /** The found String, or one made from defaultValue. */
  String GetString(const String& name, const char* defaultValue = "", uint32 index = 0) const;
  status_t FindPoint(const String& name, uint32 index, Point& out) const;
  status_t FindRect(const String& name, uint32 index, Rect& out) const;
  /** kBadObject for a null item. */
  status_t FindMessage(const String& name, uint32 index, MessageRef& out) const;
  status_t FindMessage(const String& name, MessageRef& out) const { return FindMessage(name, 0, out); }
  status_t FindTag(const String& name, uint32 index, RefCountableRef& out) const;
  /** Item index of any field as a reference to a flattenable object; kTypeMismatch (out reset) for
   *  items that are no such reference. */
  status_t FindFlat(const String& name, uint32 index, FlatCountableRef& out) const;
  /** As above, then kBadArgument unless the object is a ByteBuffer. */
  status_t FindFlat(const String& name, uint32 index, ByteBufferRef& out) const;

  /** The raw bytes of one item for the typed unflatteners: a ByteBuffer item gives its bytes; another
   *  flattenable object gives null with *asObject set to it; a plain item its stored bytes. Null
   *  when the item does not exist. */
  const uint8* GetFieldItemData(const MessageField& field, uint32 index, uint32& numBytes,
                                const FlatCountable** asObject) const;

  // ---- Field look-up and information. ----------------------------------------------------------
  /** The field of that name when typeCode is 'ANYT' or its code; else null. */
  MessageField* LookupField(const String& name, uint32 typeCode = kAnyTypeCode);
  const MessageField* LookupField(const String& name, uint32 typeCode = kAnyTypeCode) const;
  /** The field of that name when it holds item index, writing its type code; else null. */
  const MessageField* LookupFieldAndTypeCode(const String& name, uint32 index, uint32& typeCode) const;
  uint32 GetFieldTypeCode(const String& name, uint32 defaultCode = 0) const;
  /** The number of fields ('ANYT') or of the fields carrying typeCode. */
  uint32 CountFields(uint32 typeCode = kAnyTypeCode) const;
  uint32 CountFieldItems(const String& name, uint32 typeCode = kAnyTypeCode) const;
  bool HasFields() const { return mFields.HasItems(); }
  /** Walks the fields in order; with a typeCode other than 'ANYT' only the fields carrying it.
   *  iterFlags are those of HashtableIterator. */
  MessageFieldIterator GetFieldIterator(uint32 typeCode = kAnyTypeCode, uint32 iterFlags = 0) const;
  /** The field of that name and code, made (empty, last in order) when absent; null when the name
   *  holds another type or the table cannot grow. */
  MessageField* GetOrCreateField(const String& name, uint32 typeCode);

  // ---- Replacing items: with okayToAdd a missing field or item is added instead. --------------
  status_t ReplaceInt64(bool okayToAdd, const String& name, uint32 index, int64 value);
  status_t ReplaceString(bool okayToAdd, const String& name, uint32 index, const String& value);
  status_t ReplaceFlat(bool okayToAdd, const String& name, uint32 index, const FlatCountableRef& object,
                       uint32 typeCode);

  // ---- Removing, moving and sharing fields. ----------------------------------------------------
  /** Removes item index; a field left without items is removed. */
  status_t RemoveItem(const String& name, uint32 index);
  /** Removes the field with all its items; kDataNotFound when absent. */
  status_t RemoveField(const String& name);
  /** Moves the field into target under newName (replacing a field of that name in its place, else
   *  last in order), without copying its items. */
  status_t MoveField(const String& oldName, Message& target, const String& newName);
  /** Puts a copy of the field into target under newName; an array field shares its array with
   *  the source (items added to one appear in both). */
  status_t CopyField(const String& oldName, Message& target, const String& newName) const;

  /** The field table, for iterators and the byte form. */
  const MessageFieldTable& GetFieldTable() const { return mFields; }

  // ---- Flattenable and Cloneable. --------------------------------------------------------------
  bool IsFixedSize() const override { return false; }
  uint32 TypeCode() const override { return kMessageTypeCode; }
  uint32 FlattenedSize() const override;
  void Flatten(uint8* buffer) const override;
  /** Flatten into a buffer of numBytes bytes, for a writer that knows the size this Message had
   *  earlier: the bytes written, or 0 when it takes more than numBytes now (the buffer then holds
   *  nothing of use). One walk over the fields instead of FlattenedSize's and Flatten's. When
   *  given, optRetSkippedFields tells whether the Message holds fields that are never written
   *  (pointers and tags). */
  uint32 FlattenWithin(uint8* buffer, uint32 numBytes, bool* optRetSkippedFields = nullptr) const;
  bool AllowsTypeCode(uint32 typeCode) const override {
    return typeCode == kRawDataTypeCode || typeCode == kMessageTypeCode;
  }
  /** Replaces the what code and the fields with those of the byte form. Fields that the entries
   *  meet in order with their names and codes are read into in place, and what only this Message
   *  holds (nested Messages, byte buffers, arrays, String blocks) is reused, so reading the same
   *  kind of Message again allocates nothing; the result is the same as reading into an empty
   *  Message. */
  status_t Unflatten(const uint8* buffer, uint32 numBytes) override;
  /** From a Message: assignment, kOutOfMemory (and no fields) when an array cannot be cloned;
   *  from another object: through its byte form. */
  status_t CopyFrom(const Flattenable& source) override;
  /** A heap copy (not pooled) with arrays of its own; null when memory ran out. */
  Message* Clone() const override;

  // ---- Text form, comparison and checksum. -----------------------------------------------------
  /** The text form: a header line, then per field an entry line and one line per item; nested
   *  Messages down to maxRecurseLevel levels (0: only their one-line summary), each level indented
   *  three more spaces. Every caller passes no limit and indent 0. */
  String ToString(uint32 maxRecurseLevel = 0xFFFFFFFF, uint32 indentLevel = 0) const;
  /** Writes the text form to file (null: the standard output). */
  void Print(FILE* file = nullptr, uint32 maxRecurseLevel = 0xFFFFFFFF, uint32 indentLevel = 0) const;
  /** Appends the text form to s. */
  void AddToString(String& s, uint32 maxRecurseLevel = 0xFFFFFFFF, uint32 indentLevel = 0) const;

  /** Same what code and the same fields with equal items, in any order of the fields. */
  bool operator==(const Message& other) const;
  bool operator!=(const Message& other) const { return !(*this == other); }
  /** Whether other has a field of each of this Message's names that IsEqualTo it. */
  bool FieldsAreSubsetOf(const Message& other, bool compareContents) const;

  /** A checksum of the what code, the field names, types and items, independent of the order of
   *  the fields. Pointer and tag fields count only with countNonFlattenableFields. */
  uint32 CalculateChecksum(bool countNonFlattenableFields = false) const;

 private:
  // Reads a body level by level with the steps of Unflatten.
  friend class SteppedMessageReader;
  friend void zorbel_message_imp::ClearRefusedFields(MessageFieldTable& fields);

  /** The start of Unflatten at the thread's read depth: the depth bound and the header (the what
   *  code is set from it), whose count of entries retNumEntries takes; the entries start after the
   *  header. retCapacity is the capacity Unflatten would give the table for them (0 when it has
   *  room), which the caller makes. A refusal (logged) removes every field. */
  status_t BeginUnflatten(const uint8* buffer, uint32 numBytes, uint32& retNumEntries, uint32& retCapacity);
  status_t AssignFrom(const Message& source);
  MessageField* GetOrCreateFieldOnce(const String& name, uint32 typeCode);
  status_t AddItem(const String& name, uint32 typeCode, const void* item, bool prepend);
  status_t AddReference(const String& name, uint32 typeCode, const RefCountable* object, bool counting,
                        bool prepend);
  status_t FindItemAddress(const String& name, uint32 typeCode, uint32 index, const void*& item) const;
  status_t PutField(Message& target, const String& newName, const MessageField& field) const;

  uint32 mWhat;
  MessageFieldTable mFields;
};

/** Walks the fields of a Message in order, optionally only those of one type code.
 *
 *    for (MessageFieldIterator it = msg.GetFieldIterator(); it.HasData(); it++)
 *      use(it.GetFieldName(), it.GetField());
 *
 *  The Message must outlive the iterator; fields may be removed while it walks. */
class MessageFieldIterator {
 public:
  MessageFieldIterator(const Message& message, uint32 typeCode, uint32 iterFlags);

  bool HasData() const { return mIter.HasCurrentKey(); }
  const String& GetFieldName() const { return mIter.GetKey(); }
  const zorbel_message_imp::MessageField& GetField() const { return mIter.GetValue(); }

  void operator++(int) {
    mIter.IterateToNextEntry();
    AdvanceToMatchingType();
  }

  /** Moves on to the next field carrying the filter's code (all fields for 'ANYT'). */
  void AdvanceToMatchingType();

 private:
  uint32 mTypeCode;
  HashtableIterator<String, zorbel_message_imp::MessageField> mIter;
};

/** The process-wide pool of Messages. */
ObjectPool<Message>& GetMessagePool();

/** A pooled Message with that what code and no fields; null when the pool has none to give. */
MessageRef GetMessageFromPool(uint32 what = 0);
/** A pooled copy of source (arrays of its own); null when memory ran out. */
MessageRef GetMessageFromPool(const Message& source);
/** A pooled Message read from its byte form; null when memory ran out or the bytes do not read. */
MessageRef GetMessageFromPool(const uint8* bytes, uint32 numBytes);

/** A non-counting reference to the process-wide empty Message, which must never be changed. */
const ConstMessageRef& GetEmptyMessageRef();

}  // namespace zorbel

#endif
