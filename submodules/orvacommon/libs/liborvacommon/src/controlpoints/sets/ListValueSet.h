// orvacommon::ListValueSet: the value set of an explicit, ordered list of values. Type code
// 'cvi1'; the set every value list is read back as (restored archives, value-set payloads of
// control point values, the archives of table value sets).
//
// Byte form: int32 repeat index, int32 reported size (both little-endian), then the value list
// form (ValueListForm.h) of the whole list. A consumer pairs the set with an address walk, so the
// iterator does not end with the list: past the last value it goes on at the repeat index (-1:
// the last value; negative counts from the end), and only a reported size of 0 or more ends it
// (after that many values). GetSize gives the reported size when it is 0 or more, else the list
// length.
//
// Up to three values live inside the set. The value-set factory keeps a pool of these; users also
// build them on the stack and fill the list directly. A list read from bytes keeps each run of
// copies (its repeat bytes, up to 128 values a byte) as one value and a run end, so that what it
// costs follows the bytes that carried it; the walks, the size, the checksum and the byte form
// take the runs as they are, and GetValueList spreads them out into copies first. Used by one
// thread at a time (the flattening flag and the spreading are plain members).
//
//   ListValueSet set(ControlPointValue(0.5f));
//   set.SetRepeatIndex(0);
//   set.SetReportedSize(40);   // forty copies of 0.5 on the wire in 14 bytes
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_LISTVALUESET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_LISTVALUESET_H

#include "controlpoints/sets/IControlPointValueSet.h"
#include "util/Queue.h"

namespace orvacommon {

class ListValueSet : public IControlPointValueSet {
 public:
  /** 'cvi1'. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("cvi1");

  /** Empty list, repeat index -1, reported size -1. */
  ListValueSet();
  /** A list holding a copy of value (when memory allows), -1, -1. */
  explicit ListValueSet(const ControlPointValue& value);
  ListValueSet(const ListValueSet& other);
  /** Copies the list and both fields (not the flattening flag); an empty other also frees the
   *  heap storage of this list, so a pooled set gives its memory back. */
  ListValueSet& operator=(const ListValueSet& other);
  ~ListValueSet() override = default;

  /** The list, every value once per place (a list read with repeat bytes makes its copies now;
   *  when memory runs out for them, the list is emptied). */
  zorbel::Queue<ControlPointValue>& GetValueList();
  const zorbel::Queue<ControlPointValue>& GetValueList() const;
  /** The value at a place of the list (not past it: no repetition), without making copies; null
   *  past the end. */
  const ControlPointValue* GetValueAt(zorbel::uint32 index) const;

  /** List index the iterator goes on at after the last value; negative counts from the end. */
  zorbel::int32 GetRepeatIndex() const { return mRepeatIndex; }
  void SetRepeatIndex(zorbel::int32 index) { mRepeatIndex = index; }
  /** 0 or more: the size reported and the number of values iterated; -1: the list length is
   *  reported and iteration never ends. */
  zorbel::int32 GetReportedSize() const { return mReportedSize; }
  void SetReportedSize(zorbel::int32 size) { mReportedSize = size; }

  /** The reported size when 0 or more (and not flattening), else the list length (copies
   *  counted); never fails. */
  zorbel::status_t GetSize(zorbel::uint32& count) const override;
  const char* GetTypeName() const override;
  /** Type code + repeat index + reported size + every value's checksum (copies counted),
   *  wrapping at 32 bits. */
  zorbel::uint32 CalculateChecksum() const override;
  /** A pooled iterator at the first value; null when the pool has no memory (reported). While the
   *  set flattens, the iterator is not limited by the reported size. */
  ControlPointValueSetIteratorRef CreateIteratorImplementation() const override;

  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  /** 8 + the value list's size. */
  zorbel::uint32 FlattenedSize() const override;
  void Flatten(zorbel::uint8* buffer) const override;
  /** Flatten, answering the first value that failed to flatten (its payload unarchivable). */
  zorbel::status_t FlattenWithStatus(zorbel::uint8* buffer) const override;
  /** Fewer than 8 bytes: empty list, -1, -1, success. Otherwise both fields are read, the list
   *  emptied (keeping its storage) and the value list read into it; its status is returned (on
   *  failure the fields keep what was read and the list what was decoded). */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;

  /** "ListValueSet(<repeat index>,<reported size>): [sub0={...} sub1={...}]" with each value's
   *  short text. */
  zorbel::String ToString() const override;

 private:
  friend class ListValueSetIteratorImplementation;

  // Sets the flattening flag for one scope, so that GetSize reports the list length.
  class FlatteningScope {
   public:
    explicit FlatteningScope(const ListValueSet& set) : mSet(set) { mSet.mFlattening = true; }
    ~FlatteningScope() { mSet.mFlattening = false; }

   private:
    const ListValueSet& mSet;
  };

  /** Places in the list (copies counted). */
  zorbel::uint32 GetLength() const { return mRunEnds.HasItems() ? mRunEnds.Tail() : mList.GetNumItems(); }
  /** The entry of mList at place index (inside the list), looked for from entry hint on. */
  zorbel::uint32 EntryAt(zorbel::uint32 index, zorbel::uint32 hint) const;
  /** Makes the copies of every run, so that mList holds each place's value. */
  void SpreadRuns() const;

  // Each value once per run; mRunEnds empty: one place each, else per entry the places up to and
  // including its run (ascending). Spread out (mutable) when a user asks for the list itself.
  mutable zorbel::Queue<ControlPointValue> mList;
  mutable zorbel::Queue<zorbel::uint32> mRunEnds;
  zorbel::int32 mRepeatIndex;
  zorbel::int32 mReportedSize;
  mutable bool mFlattening;
};

}  // namespace orvacommon

#endif
