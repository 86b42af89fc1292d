// orvacommon::TableValueSet<K>: the values of a zorbel::Hashtable from K to ControlPointValue,
// presented as a value set without copying them. Type code 'cvi2'; it writes the list value set
// byte form (repeat index -1, reported size -1, the values in the table's iteration order) and
// archives under 'cvi1', so that a receiver rebuilds a ListValueSet that pairs entry by entry with
// a TableAddressSet over the same table.
//
// A gateway builds one on its stack over its pending-writes table, next to a TableAddressSet of
// the same table; the value-set factory keeps a pool for 'cvi2' though such a set cannot be
// restored ("Unimplemented"). A viewed table must outlive the set and its iterators; the set
// destroys only its own table. Takes no lock. Iterators are heap objects registered with the table.
#ifndef ORVACOMMON_CONTROLPOINTS_TABLEVALUESET_H
#define ORVACOMMON_CONTROLPOINTS_TABLEVALUESET_H

#include <new>

#include "controlpoints/IControlPointValueSet.h"
#include "controlpoints/ValueListForm.h"
#include "util/Hashtable.h"

namespace orvacommon {

template <class K>
class TableValueSet : public IControlPointValueSet {
 public:
  typedef zorbel::Hashtable<K, ControlPointValue> TableType;

  /** 'cvi2'; the archive carries the list value set's 'cvi1'. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("cvi2");
  static constexpr zorbel::uint32 kArchiveTypeCode = zorbel::FourCC("cvi1");

  /** Views its own, empty table. */
  TableValueSet() : mTable(&mOwnTable) {}
  /** Views table (null: its own). */
  explicit TableValueSet(const TableType* table) : mTable(table ? table : &mOwnTable) {}
  TableValueSet(const TableValueSet& other) : IControlPointValueSet(other), mTable(&mOwnTable) {
    (void)mOwnTable.CopyFrom(*other.mTable);
  }
  /** Copies the viewed entries of other into the own table and views it again; an empty other
   *  also frees the own table's storage (the reset of a pooled set). */
  TableValueSet& operator=(const TableValueSet& other) {
    if (&other == this) return *this;
    if (other.mTable->IsEmpty())
      mOwnTable.Clear(true);
    else if (other.mTable != &mOwnTable)
      (void)mOwnTable.CopyFrom(*other.mTable);
    mTable = &mOwnTable;
    return *this;
  }
  ~TableValueSet() override = default;

  /** Views table from now on (null: its own). */
  void SetTable(const TableType* table) { mTable = table ? table : &mOwnTable; }
  const TableType& GetTable() const { return *mTable; }

  /** The base archive, then (only when that succeeded) the what code becomes 'cvi1'. */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override {
    ZRETURN_ON_ERROR(IControlPointValueSet::SaveToArchive(archive));
    archive.SetWhat(kArchiveTypeCode);
    return zorbel::kOK;
  }
  /** "Unimplemented": its archives are restored as list value sets. */
  zorbel::status_t SetFromArchive(const zorbel::Message&) override { return zorbel::kUnimplemented; }
  /** Entries of the viewed table; never fails. */
  zorbel::status_t GetSize(zorbel::uint32& count) const override {
    count = mTable->GetCount();
    return zorbel::kOK;
  }
  const char* GetTypeName() const override { return "TableValueSet"; }
  /** Type code + every value's checksum, wrapping at 32 bits. */
  zorbel::uint32 CalculateChecksum() const override {
    zorbel::uint32 sum = kTypeCode;
    for (auto it = mTable->GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry())
      sum += it.GetValue().CalculateChecksum();
    return sum;
  }
  /** A new heap iterator over the viewed table; null (reported) when memory runs out. */
  ControlPointValueSetIteratorRef CreateIteratorImplementation() const override {
    TableValueSetIteratorImplementation* it = new (std::nothrow) TableValueSetIteratorImplementation(*mTable);
    if (it == nullptr) ZWARN_OUT_OF_MEMORY;
    return ControlPointValueSetIteratorRef(it);
  }

  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  /** 8 + the value list's size. */
  zorbel::uint32 FlattenedSize() const override { return kListHeaderSize + ValuesFlattenedSize(); }
  void Flatten(zorbel::uint8* buffer) const override { (void)FlattenWithStatus(buffer); }
  /** The first value that failed to flatten (its payload unarchivable), else success. */
  zorbel::status_t FlattenWithStatus(zorbel::uint8* buffer) const override {
    WriteValueSetInt32(buffer, 0xFFFFFFFF);      // repeat index -1
    WriteValueSetInt32(buffer + 4, 0xFFFFFFFF);  // reported size -1
    zorbel::status_t ret;
    (void)FlattenValues(buffer + kListHeaderSize, &ret);
    return ret;
  }
  /** "Unimplemented". */
  zorbel::status_t Unflatten(const zorbel::uint8*, zorbel::uint32) override { return zorbel::kUnimplemented; }

  /** The walk over a table's values: yields the current value, then moves on. */
  class TableValueSetIteratorImplementation : public IControlPointValueSetIteratorImplementation {
   public:
    explicit TableValueSetIteratorImplementation(const TableType& table) : mIt(table) {}
    explicit TableValueSetIteratorImplementation(const typename TableType::IteratorType& it) : mIt(it) {}

    ControlPointValueSetIteratorRef Clone() const override {
      TableValueSetIteratorImplementation* it = new (std::nothrow) TableValueSetIteratorImplementation(mIt);
      if (it == nullptr) ZWARN_OUT_OF_MEMORY;
      return ControlPointValueSetIteratorRef(it);
    }
    const ControlPointValue* GetNext() override {
      if (!mIt.HasCurrentKey()) return nullptr;
      const ControlPointValue* v = &mIt.GetValue();
      mIt.IterateToNextEntry();
      return v;
    }

   private:
    typename TableType::IteratorType mIt;
  };

 private:
  static constexpr zorbel::uint32 kListHeaderSize = 8;  // repeat index, reported size

  TableType mOwnTable;
  const TableType* mTable;  // never null: the own table or the one a builder named
};

}  // namespace orvacommon

#endif
