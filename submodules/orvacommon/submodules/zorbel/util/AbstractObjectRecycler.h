// Something that keeps recycled objects and can give back the memory of those it does not use.
//
// Every recycler (in practice every ObjectPool) links itself into one process-wide list when it
// is built and unlinks itself when it goes, so that the process set-up can free the empty slabs of
// all pools when its last set-up object goes (FreeEmptySlabsOfAllPools). The list changes under
// the set-up mutex.
#ifndef ZORBEL_UTIL_ABSTRACTOBJECTRECYCLER_H
#define ZORBEL_UTIL_ABSTRACTOBJECTRECYCLER_H

#include "support/ZorbelSupport.h"

namespace zorbel {

class AbstractObjectRecycler {
 public:
  /** Puts this recycler at the front of the process-wide list. */
  AbstractObjectRecycler();
  /** Unlinks this recycler from the process-wide list. */
  virtual ~AbstractObjectRecycler();

  AbstractObjectRecycler(const AbstractObjectRecycler&) = delete;
  AbstractObjectRecycler& operator=(const AbstractObjectRecycler&) = delete;

  /** Takes back an object this recycler gave out. The pointer is the object's RefCountable base. */
  virtual void RecycleObject(void* object) = 0;

  /** Destroys every slab with no object in use; returns the number of objects destroyed. */
  virtual uint32 FreeUnusedSlabs() = 0;

  /** Writes one line about this recycler's memory use to standard output. */
  virtual void PrintStatistics() const = 0;

  /** The neighbours in the process-wide list (null at the ends); read under the set-up mutex. */
  AbstractObjectRecycler* GetPreviousRecycler() const { return mPrev; }
  AbstractObjectRecycler* GetNextRecycler() const { return mNext; }

  /** The first recycler of the process-wide list, or null. Read under the set-up mutex. */
  static AbstractObjectRecycler* GetFirstRecycler();

 private:
  AbstractObjectRecycler* mPrev;
  AbstractObjectRecycler* mNext;
};

/** Frees the empty slabs of every registered pool: walks the list from the first recycler and
 *  starts again from the first whenever a call freed anything, because destroying objects of one
 *  pool may release objects into another. Returns the total number of objects destroyed. Runs
 *  under the set-up mutex; the set-up object calls it when its last instance goes. */
uint32 FreeEmptySlabsOfAllPools();

/** Calls PrintStatistics on every registered recycler. */
void PrintAllPoolStatistics();

}  // namespace zorbel

#endif
