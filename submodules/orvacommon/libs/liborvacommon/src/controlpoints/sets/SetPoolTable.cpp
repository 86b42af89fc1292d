/*
 * Serves a request from the pool table first and searches the fixed kinds only on a miss, so a
 * pool is made on demand and then reused.
 */
#include "controlpoints/sets/SetPoolTable.h"

namespace orvacommon {

using zorbel::AbstractObjectManager;
using zorbel::status_t;
using zorbel::uint32;

SetPoolTable::~SetPoolTable() {
  for (zorbel::HashtableIterator<uint32, AbstractObjectManager*> it(mPools, zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry())
    delete it.GetValue();
  // Until this call the entries still point at the deleted pools.
  mPools.Clear(true);
}

uint32 SetPoolTable::GetNumPools() const {
  zorbel::MutexGuard guard(mMutex);
  return mPools.GetCount();
}

// Takes no lock, since it reads only the kinds, which stay as given at construction.
bool SetPoolTable::HasKind(uint32 typeCode) const {
  for (uint32 i = 0; i < mNumKinds; i++) {
    if (mKinds[i].typeCode == typeCode) return true;
  }
  return false;
}

status_t SetPoolTable::GetPool(uint32 typeCode, AbstractObjectManager*& pool) {
  zorbel::MutexGuard guard(mMutex);
  if (AbstractObjectManager* const* found = mPools.FindValue(typeCode)) {
    pool = *found;
    return zorbel::kOK;
  }
  for (uint32 i = 0; i < mNumKinds; i++) {
    if (mKinds[i].typeCode != typeCode) continue;
    AbstractObjectManager* made = mKinds[i].makePool();
    if (made == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return zorbel::kOutOfMemory;
    }
    // A pool the table did not take has no owner, so it is deleted here and the next request tries
    // afresh.
    if (mPools.Put(typeCode, made).IsError()) {
      delete made;
      return zorbel::kOutOfMemory;
    }
    pool = made;
    return zorbel::kOK;
  }
  return zorbel::kDataNotFound;
}

}  // namespace orvacommon
