// orvacommon::SetPoolTable: the object pools of a set factory, one per type code of the kinds it
// knows, each made on the first request for its kind and kept until the table goes. It holds what
// the address-set and value-set factories share: the lookup and creation of pools under one mutex,
// and the restore of a pooled set from an archive outside it.
//
// Owned by its factory (one process-wide instance each). Any thread may call it: the mutex guards
// only the table and the creation of pools, never a restore, so a set that restores nested sets
// through a factory does not hold it; each pool guards itself.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_SETPOOLTABLE_H
#define ORVACOMMON_CONTROLPOINTS_SETS_SETPOOLTABLE_H

#include <new>

#include "message/Message.h"
#include "support/ZorbelSupport.h"
#include "system/Mutex.h"
#include "util/AbstractObjectManager.h"
#include "util/Hashtable.h"
#include "util/ObjectPool.h"
#include "util/RefCount.h"

namespace orvacommon {

class SetPoolTable {
 public:
  /** One kind a factory knows: its type code and the maker of its pool (null when out of memory). */
  struct Kind {
    zorbel::uint32 typeCode;
    zorbel::AbstractObjectManager* (*makePool)();
  };

  /** The pool maker of class T: an ObjectPool with the usual spare limit. */
  template <class T>
  static zorbel::AbstractObjectManager* MakePool() {
    return new (std::nothrow) zorbel::ObjectPool<T>(zorbel::kDefaultPoolSpareLimit);
  }

  /** kinds (numKinds of them) must outlive the table; a static array of the factory's. */
  SetPoolTable(const Kind* kinds, zorbel::uint32 numKinds) : mKinds(kinds), mNumKinds(numKinds) {}
  /** Deletes every pool in table order; a pool whose sets are still out reports it. */
  ~SetPoolTable();
  SetPoolTable(const SetPoolTable&) = delete;
  SetPoolTable& operator=(const SetPoolTable&) = delete;

  /** The pool of typeCode's kind in pool, made on first use. "Data Not Found" for a code outside
   *  the kinds (nothing is entered, so every such request fails alike); "Out of Memory" (reported)
   *  when the pool or its table entry cannot be made. */
  zorbel::status_t GetPool(zorbel::uint32 typeCode, zorbel::AbstractObjectManager*& pool);

  /** Number of kinds whose pool exists. */
  zorbel::uint32 GetNumPools() const;

  /** Whether typeCode is one of the kinds (no pool is made, nothing is logged). */
  bool HasKind(zorbel::uint32 typeCode) const;

  /** A set of class SetType from pool, restored from archive; null when the pool has no object (it
   *  reports that) or when the set refuses the archive (the set then goes back to its pool, reset).
   *  Every pool a factory makes holds sets of its SetType, so the downcast holds. */
  template <class SetType>
  static zorbel::Ref<SetType> Restore(zorbel::AbstractObjectManager& pool, const zorbel::Message& archive) {
    zorbel::Ref<SetType> set(static_cast<SetType*>(pool.ObtainUntypedObject()));
    if (set() != nullptr && set()->SetFromArchive(archive).IsError()) set.Reset();
    return set;
  }

 private:
  const Kind* mKinds;
  zorbel::uint32 mNumKinds;
  mutable zorbel::Mutex mMutex;
  zorbel::Hashtable<zorbel::uint32, zorbel::AbstractObjectManager*> mPools;  // owned
};

}  // namespace orvacommon

#endif
