// The interface of the pooled, reference-counted arrays that hold a Message field's items once the
// field has more than one (a single item lives inline in the field).
//
// Items go in and out by address: the item passed to AddDataItem, PrependDataItem and
// ReplaceDataItem is the address of one object of the array's item type (a value, a Point, a
// String object, a reference object), never flattened bytes, and numBytes must be that type's
// in-memory size. FindDataItem hands out the address of the item in place.
//
// An array is held through counted references, normally by exactly one field; copying a field
// shares its array until the Message makes it private with Clone. Arrays take no locks and are used
// by one thread at a time, like the Message that holds them.
#ifndef ZORBEL_MESSAGE_ABSTRACTDATAARRAY_H
#define ZORBEL_MESSAGE_ABSTRACTDATAARRAY_H

#include <memory>

#include "util/FlatCountable.h"

namespace zorbel {

class String;

namespace zorbel_message_imp {

class AbstractDataArray;
typedef Ref<AbstractDataArray> AbstractDataArrayRef;

/** The work of reading, for readers that bound their steps: a byte of data, or of storage made for
 *  the items, is one unit; every entry and every item that is an object of its own (a String, a
 *  byte buffer) costs this many more. */
constexpr uint32 kObjectReadUnits = 64;

/** A read of an array's byte form a part at a time (AbstractDataArray::BeginUnflattenInParts). */
class ArrayPartsRead {
 public:
  virtual ~ArrayPartsRead() = default;
  /** Reads on until about budget units are spent (one item at least) or every item is read, and
   *  adds what it spent to spent: kOK, with retDone set once the array holds every item; a
   *  refusal (logged) ends the read, and is Unflatten's over the same bytes. */
  virtual status_t Continue(uint32 budget, uint32& spent, bool& retDone) = 0;
};

/** Where a read of an array's byte form stands between its steps: the offset of the next item in
 *  the data, its index, and the number of items the data holds (or states). */
struct ItemCursor {
  uint32 offset = 0;
  uint32 index = 0;
  uint32 numItems = 0;
};

class AbstractDataArray : public FlatCountable {
 public:
  /** For a reader that bounds its steps: a read of the numBytes at buffer (which stay as they are
   *  until it is over) into this empty array in parts, which gives the items, refusals and lines
   *  of Unflatten over the same bytes; a refusal found before any item is read (logged) is
   *  returned at once. kOK with retRead null: this kind of array is read at once (Unflatten). */
  virtual status_t BeginUnflattenInParts(const uint8* buffer, uint32 numBytes,
                                         std::unique_ptr<ArrayPartsRead>& retRead) {
    (void)buffer;
    (void)numBytes;
    retRead.reset();
    return kOK;
  }

  /** Appends one item; a null item appends the class's default item. kBadArgument when numBytes
   *  is not the item size, kOutOfMemory when the storage cannot grow; nothing changes then. */
  virtual status_t AddDataItem(const void* item, uint32 numBytes) = 0;

  /** Removes the item at index, keeping the order of the others; kBadArgument past the end. */
  virtual status_t RemoveDataItem(uint32 index) = 0;

  /** As AddDataItem, but the new item becomes item 0. */
  virtual status_t PrependDataItem(const void* item, uint32 numBytes) = 0;

  /** Removes all items; with releaseDataBuffers the heap storage is freed too. */
  virtual void Clear(bool releaseDataBuffers) = 0;

  /** Rearranges the storage so that the items lie in index order in one run of slots that does
   *  not wrap around the end; the items themselves do not change. */
  virtual void Normalize() = 0;

  /** The address of the item at index, valid until the array next changes; kDataNotFound past
   *  the end (item left unset). */
  virtual status_t FindDataItem(uint32 index, const void*& item) const = 0;

  /** Assigns *item over the item at index. kBadArgument for a wrong numBytes (checked first) or
   *  an index past the end. */
  virtual status_t ReplaceDataItem(uint32 index, const void* item, uint32 numBytes) = 0;

  /** The flattened size of the item at index (String: length + 1; a referenced object: its
   *  FlattenedSize, 0 for a null reference). index must be below GetNumItems(). */
  virtual uint32 GetItemSize(uint32 index) const = 0;

  virtual uint32 GetNumItems() const = 0;

  /** TypeCode() + GetNumItems() + the sum of (index + 1) x each item's checksum. */
  virtual uint32 CalculateChecksum(bool countNonFlattenableFields) const = 0;

  /** True when every item has the same flattened size. */
  virtual bool ElementsAreFixedSize() const = 0;

  /** A new array of the same class from that class's pool holding copies of the items (references
   *  refer to the same objects); null when the pool has nothing to give. */
  virtual AbstractDataArrayRef Clone() const = 0;

  /** False for arrays that never go into a flattened Message (pointers, tags). */
  virtual bool IsFlattenable() const = 0;

  /** Appends one text line per item, indented by indentLevel spaces; nested Messages down to
   *  maxRecurseLevel levels. */
  virtual void AddToString(String& s, uint32 maxRecurseLevel, uint32 indentLevel) const = 0;

  /** The item at index as a reference for the reference arrays (byte buffers, Messages, tags),
   *  a null reference for every other class. index must be below GetNumItems(). */
  virtual RefCountableRef GetItemAtAsRefCountableRef(uint32 index) const = 0;

  /** Writes the first min(GetNumItems(), maxItems) items in the field-data byte form (a count
   *  word, where the form has one, states the number written). */
  virtual void Flatten(uint8* buffer, uint32 maxItems) const = 0;

  /** Whether other is an array of the same class whose items equal these, index by index (the
   *  caller has compared the counts). */
  virtual bool AreContentsEqual(const AbstractDataArray* other) const = 0;

  // Flattenable: an array's byte form is the data of a field holding its items.
  bool IsFixedSize() const override { return false; }
  void Flatten(uint8* buffer) const override { Flatten(buffer, 0xFFFFFFFF); }

 protected:
  AbstractDataArray() = default;
  AbstractDataArray(const AbstractDataArray&) = default;
  AbstractDataArray& operator=(const AbstractDataArray&) = default;
};

}  // namespace zorbel_message_imp
}  // namespace zorbel

#endif
