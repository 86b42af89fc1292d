// orvacommon::PutInKeyOrder: a put into a zorbel::Hashtable that keeps the table's iteration order
// ascending by key, for the deck model's tables that are read in key order (an envelope section's
// points by time, an entry's key texts by key).
//
// A key already present keeps its place and takes the new value; a new key that is greater than
// every key present is appended (the usual case, archives list their items in order); any other new
// key is moved in front of the greater keys. Moving entries takes no memory, so the only failure is
// the table's own growth ("Out of Memory", table unchanged).
//
// Works on the caller's table; no state of its own. One thread at a time, as the table.
#ifndef ORVACOMMON_DB_ORDEREDTABLEPUT_H
#define ORVACOMMON_DB_ORDEREDTABLEPUT_H

#include "support/ZorbelSupport.h"
#include "util/Hashtable.h"

namespace orvacommon {

template <class K, class V>
zorbel::status_t PutInKeyOrder(zorbel::Hashtable<K, V>& table, const K& key, const V& value) {
  if (V* present = table.FindValue(key)) {
    *present = value;
    return zorbel::kOK;
  }
  const K* lastKey = table.GetLastKey();
  const bool appendsInOrder = (lastKey == nullptr) || (*lastKey < key);
  ZRETURN_ON_ERROR(table.Put(key, value));
  if (appendsInOrder) return zorbel::kOK;

  // The order is now: smaller keys, greater keys, the new key. Moving the new key and then the
  // smaller keys, greatest first, to the front gives smaller keys, the new key, greater keys.
  (void)table.MoveToFront(key);
  for (zorbel::HashtableIterator<K, V> it(table, zorbel::ITERATOR_FLAG_BACKWARDS); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    const K current = it.GetKey();
    if (current == key) break;  // everything before it has been moved already
    if (current < key) (void)table.MoveToFront(current);
  }
  return zorbel::kOK;
}

}  // namespace orvacommon

#endif
