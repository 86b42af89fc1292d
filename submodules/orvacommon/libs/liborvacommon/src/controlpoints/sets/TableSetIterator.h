// orvacommon::TableSetIterator<Base, Table, Pick>: the walk of the table set templates over the
// entries of a zorbel::Hashtable, as an address-set or value-set iterator (Base). Each call yields
// what Pick::From takes from the current entry (its key, the address its key points to, or its
// value), then moves on.
//
// A heap object, one per walk, made with the non-throwing new; it is registered with the table, so
// entries may be removed while it runs. The table must outlive it. Used on the table's thread.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_TABLESETITERATOR_H
#define ORVACOMMON_CONTROLPOINTS_SETS_TABLESETITERATOR_H

#include <new>
#include <utility>

#include "support/ZorbelSupport.h"
#include "util/RefCount.h"

namespace orvacommon {

template <class Base, class Table, class Pick>
class TableSetIterator : public Base {
 public:
  typedef zorbel::Ref<Base> RefType;
  typedef decltype(std::declval<Base&>().GetNext()) ItemPointer;

  /** Yields nothing. */
  TableSetIterator() = default;
  explicit TableSetIterator(const Table& table) : mIt(table) {}
  explicit TableSetIterator(const typename Table::IteratorType& it) : mIt(it) {}

  /** A new walk over table (null: one that yields nothing); null (reported) when memory runs out. */
  static RefType Create(const Table* table) {
    TableSetIterator* it = table ? new (std::nothrow) TableSetIterator(*table) : new (std::nothrow) TableSetIterator();
    if (it == nullptr) ZWARN_OUT_OF_MEMORY;
    return RefType(it);
  }

  RefType Clone() const override {
    TableSetIterator* it = new (std::nothrow) TableSetIterator(mIt);
    if (it == nullptr) ZWARN_OUT_OF_MEMORY;
    return RefType(it);
  }

  ItemPointer GetNext() override {
    if (!mIt.HasCurrentKey()) return nullptr;
    ItemPointer item = Pick::From(mIt);
    mIt.IterateToNextEntry();
    return item;
  }

 private:
  typename Table::IteratorType mIt;
};

}  // namespace orvacommon

#endif
