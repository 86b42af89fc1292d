// orvacommon::TableAddressSet<T>: the keys of a zorbel::Hashtable from ControlPointAddress to T,
// presented as an address set without copying them. Type code 'csi3', written in the address list
// form in the table's iteration order.
//
// A gateway builds one on its stack over its own table (pending writes, address collections) to
// archive it; the address-set factory keeps a pool of TableAddressSet<ControlPointValue> for
// restored 'csi3' archives, which view their own table. Restoring stores every address once, at
// the place of its first occurrence, with a default-built T. A viewed table must outlive the set
// and its iterators; the set destroys only its own table. Takes no lock: used on the thread that
// owns the viewed table. Iterators are heap objects (one per walk) registered with the table, so
// entries may be removed while a walk runs.
//
//   zorbel::Hashtable<ControlPointAddress, ControlPointValue> pending;
//   TableAddressSet<ControlPointValue> addresses(&pending);
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_TABLEADDRESSSET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_TABLEADDRESSSET_H

#include "controlpoints/sets/AddressListForm.h"
#include "controlpoints/sets/IControlPointAddressSet.h"
#include "controlpoints/sets/TableSetIterator.h"
#include "controlpoints/sets/TableView.h"
#include "util/Hashtable.h"
#include "util/Queue.h"

namespace orvacommon {

/** 'csi3', the code of both table address set templates. */
constexpr zorbel::uint32 kTableAddressSetTypeCode = zorbel::FourCC("csi3");

template <class T>
class TableAddressSet : public IControlPointAddressSet {
 public:
  typedef zorbel::Hashtable<ControlPointAddress, T> TableType;

  static constexpr zorbel::uint32 kTypeCode = kTableAddressSetTypeCode;

  /** Views its own, empty table. */
  TableAddressSet() = default;
  /** Views table (null: its own). The set may empty and fill it when restored. */
  explicit TableAddressSet(TableType* table) : mTable(table) {}
  /** A copy, and an assignment, hold the other's viewed entries in the own table and view that;
   *  assigning an empty set also frees the own table's storage (the reset of a pooled set). */
  TableAddressSet(const TableAddressSet&) = default;
  TableAddressSet& operator=(const TableAddressSet&) = default;
  ~TableAddressSet() override = default;

  /** Views table from now on (null: its own). */
  void SetTable(TableType* table) { mTable.Set(table); }
  TableType& GetTable() { return *mTable.Get(); }
  const TableType& GetTable() const { return *mTable.Get(); }

  zorbel::uint32 GetSize() const override { return mTable->GetCount(); }
  const char* GetTypeName() const override { return "TableAddressSet"; }
  /** Type code + every key's hash code, wrapping at 32 bits. */
  zorbel::uint32 CalculateChecksum() const override {
    zorbel::uint32 sum = kTypeCode;
    for (auto it = mTable->GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry())
      sum += it.GetKey().HashCode();
    return sum;
  }
  /** The all-zero address when the table is empty. */
  ControlPointAddress GetFirstAddress() const override {
    const ControlPointAddress* a = mTable->GetFirstKey();
    return a ? *a : ControlPointAddress();
  }
  ControlPointAddress GetLastAddress() const override {
    const ControlPointAddress* a = mTable->GetLastKey();
    return a ? *a : ControlPointAddress();
  }
  /** A new heap iterator over the viewed table; null (reported) when memory runs out. */
  ControlPointAddressSetIteratorRef CreateIteratorImplementation() const override {
    return TableAddressSetIteratorImplementation::Create(mTable.Get());
  }

  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }

  /** Empties the viewed table and puts every address of an address list form into it with a
   *  default-built T, in list order; a repeated address keeps its first place. The list reader's
   *  status ("Bad Data" for a short list; the table stays empty), or "Out of Memory" when the
   *  table cannot take an address (those put so far stay). */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override {
    mTable->Clear();
    zorbel::Queue<ControlPointAddress> list;
    ZRETURN_ON_ERROR(UnflattenAddresses(list, buffer, numBytes));
    // A repeated address is put again: it keeps its place and the same fill value.
    for (zorbel::uint32 i = 0; i < list.GetNumItems(); i++) {
      if (mTable->Put(list[i], mFillValue).IsError()) return zorbel::kOutOfMemory;
    }
    return zorbel::kOK;
  }

  // The walk over a table's keys.
  struct PickKey {
    template <class It>
    static const ControlPointAddress* From(It& it) { return &it.GetKey(); }
  };
  typedef TableSetIterator<IControlPointAddressSetIteratorImplementation, TableType, PickKey>
      TableAddressSetIteratorImplementation;

 private:
  TableView<TableType> mTable;
  T mFillValue{};     // stored with every restored address
};

}  // namespace orvacommon

#endif
