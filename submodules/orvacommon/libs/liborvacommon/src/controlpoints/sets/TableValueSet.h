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
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_TABLEVALUESET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_TABLEVALUESET_H

#include "controlpoints/sets/IControlPointValueSet.h"
#include "controlpoints/sets/TableSetIterator.h"
#include "controlpoints/sets/TableView.h"
#include "controlpoints/sets/ValueListForm.h"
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
  TableValueSet() = default;
  /** Views table (null: its own). */
  explicit TableValueSet(const TableType* table) : mTable(table) {}
  /** A copy, and an assignment, hold the other's viewed entries in the own table and view that;
   *  assigning an empty set also frees the own table's storage (the reset of a pooled set). */
  TableValueSet(const TableValueSet&) = default;
  TableValueSet& operator=(const TableValueSet&) = default;
  ~TableValueSet() override = default;

  /** Views table from now on (null: its own). */
  void SetTable(const TableType* table) { mTable.Set(table); }
  const TableType& GetTable() const { return *mTable.Get(); }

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
    return TableValueSetIteratorImplementation::Create(mTable.Get());
  }

  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  /** 8 + the value list's size. */
  zorbel::uint32 FlattenedSize() const override { return OpenListValueSetFlattenedSize(*this); }
  void Flatten(zorbel::uint8* buffer) const override { (void)FlattenWithStatus(buffer); }
  /** -1, -1, then the value list; the first value that failed to flatten (its payload
   *  unarchivable), else success. */
  zorbel::status_t FlattenWithStatus(zorbel::uint8* buffer) const override {
    return FlattenAsOpenListValueSet(*this, buffer);
  }
  /** "Unimplemented". */
  zorbel::status_t Unflatten(const zorbel::uint8*, zorbel::uint32) override { return zorbel::kUnimplemented; }

  // The walk over a table's values.
  struct PickValue {
    template <class It>
    static const ControlPointValue* From(It& it) { return &it.GetValue(); }
  };
  typedef TableSetIterator<IControlPointValueSetIteratorImplementation, TableType, PickValue>
      TableValueSetIteratorImplementation;

 private:
  TableView<TableType, const TableType> mTable;
};

}  // namespace orvacommon

#endif
