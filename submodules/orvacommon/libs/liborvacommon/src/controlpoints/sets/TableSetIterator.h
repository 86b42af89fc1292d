// orvacommon::TableSetIterator<Base, Table, Pick>: the walk of the table set templates over the
// entries of a zorbel::Hashtable, as an address-set or value-set iterator (Base). Each call yields
// what Pick::From takes from the current entry (its key, the address its key points to, or its
// value), then moves on.
//
// Pooled like the other set iterators (one pool per instantiation), because a gateway walks its
// table of pending writes with them several times for every request it sends. It is registered
// with the table, so entries may be removed while it runs. The table must outlive it. Used on the
// table's thread.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_TABLESETITERATOR_H
#define ORVACOMMON_CONTROLPOINTS_SETS_TABLESETITERATOR_H

#include <utility>

#include "controlpoints/sets/PooledSetIterator.h"
#include "support/ZorbelSupport.h"
#include "util/RefCount.h"

namespace orvacommon {

template <class Base, class Table, class Pick>
class TableSetIterator : public PooledSetIterator<TableSetIterator<Base, Table, Pick>, Base> {
  typedef PooledSetIterator<TableSetIterator<Base, Table, Pick>, Base> PooledBase;

 public:
  typedef zorbel::Ref<Base> RefType;
  typedef decltype(std::declval<Base&>().GetNext()) ItemPointer;

  /** Yields nothing: the state of a pooled iterator while it waits. */
  TableSetIterator() = default;

  /** A walk over table (null: one that yields nothing); null (reported by the pool) when memory
   *  runs out. */
  static RefType Create(const Table* table) {
    return PooledBase::ObtainPrepared([table](TableSetIterator& it) {
      if (table) it.mIt = typename Table::IteratorType(*table);
    });
  }

  RefType Clone() const override {
    return PooledBase::ObtainPrepared([this](TableSetIterator& it) { it.mIt = mIt; });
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
