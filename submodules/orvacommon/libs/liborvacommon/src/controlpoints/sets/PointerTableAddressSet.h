// orvacommon::PointerTableAddressSet<T>: the addresses that the keys of a zorbel::Hashtable from
// pointers to constant addresses to T point at (addresses living elsewhere, e.g. inside callback
// records), presented as an address set. Type code 'csi3', written in the address list form in
// the table's iteration order; a receiver restores it as a TableAddressSet.
//
// The set never owns or changes its table, nor the values (it never touches callback records);
// without a table it is empty. The table and the addresses its keys point to must outlive the set
// and its iterators. It cannot be restored ("Unimplemented"). Takes no lock: used on the thread
// that owns the table. Iterators are heap objects registered with the table.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_POINTERTABLEADDRESSSET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_POINTERTABLEADDRESSSET_H

#include "controlpoints/sets/IControlPointAddressSet.h"
#include "controlpoints/sets/TableAddressSet.h"
#include "controlpoints/sets/TableSetIterator.h"
#include "util/Hashtable.h"

namespace orvacommon {

template <class T>
class PointerTableAddressSet : public IControlPointAddressSet {
 public:
  typedef zorbel::Hashtable<const ControlPointAddress*, T> TableType;

  static constexpr zorbel::uint32 kTypeCode = kTableAddressSetTypeCode;

  /** Presents table; null makes an empty set. */
  explicit PointerTableAddressSet(const TableType* table = nullptr) : mTable(table) {}
  ~PointerTableAddressSet() override = default;

  void SetTable(const TableType* table) { mTable = table; }
  const TableType* GetTable() const { return mTable; }

  /** Entries of the table; 0 without one. */
  zorbel::uint32 GetSize() const override { return mTable ? mTable->GetCount() : 0; }
  const char* GetTypeName() const override { return "PointerTableAddressSet"; }
  /** The hash code of the first address alone (cheap: tables of callback records are large), or
   *  the type code when there is none. */
  zorbel::uint32 CalculateChecksum() const override {
    const ControlPointAddress* const* first = mTable ? mTable->GetFirstKey() : nullptr;
    return first ? (*first)->HashCode() : kTypeCode;
  }
  /** Copies of the first and last addresses; the all-zero address when there is none. */
  ControlPointAddress GetFirstAddress() const override {
    const ControlPointAddress* const* a = mTable ? mTable->GetFirstKey() : nullptr;
    return a ? **a : ControlPointAddress();
  }
  ControlPointAddress GetLastAddress() const override {
    const ControlPointAddress* const* a = mTable ? mTable->GetLastKey() : nullptr;
    return a ? **a : ControlPointAddress();
  }
  /** A new heap iterator (one that yields nothing without a table); null (reported) when memory
   *  runs out. */
  ControlPointAddressSetIteratorRef CreateIteratorImplementation() const override {
    return PointerTableAddressSetIteratorImplementation::Create(mTable);
  }

  /** "Unimplemented": the set has no addresses of its own to read into. */
  zorbel::status_t SetFromArchive(const zorbel::Message&) override { return zorbel::kUnimplemented; }

  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  /** "Unimplemented", as SetFromArchive. */
  zorbel::status_t Unflatten(const zorbel::uint8*, zorbel::uint32) override { return zorbel::kUnimplemented; }

  // The walk over a table's keys: the addresses they point to.
  struct PickPointedKey {
    template <class It>
    static const ControlPointAddress* From(It& it) { return it.GetKey(); }
  };
  typedef TableSetIterator<IControlPointAddressSetIteratorImplementation, TableType, PickPointedKey>
      PointerTableAddressSetIteratorImplementation;

 private:
  const TableType* mTable;  // not owned; null: empty
};

}  // namespace orvacommon

#endif
