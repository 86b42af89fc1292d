#include "controlpoints/ControlPointAddressSetFactory.h"

#include <new>

#include "controlpoints/BlockAddressSet.h"
#include "controlpoints/FilterAddressSet.h"
#include "controlpoints/IndexedBlockAddressSet.h"
#include "controlpoints/ListAddressSet.h"
#include "controlpoints/MultiAddressSet.h"
#include "controlpoints/SingleAddressSet.h"
#include "syslog/SysLog.h"
#include "util/ObjectPool.h"

namespace orvacommon {

using zorbel::uint32;

namespace {

const char* const kUnknownTypeCode = "GetControlPointAddressSet():  Unknown type code %u\n";

template <class T>
zorbel::AbstractObjectManager* MakePool() {
  return new (std::nothrow) zorbel::ObjectPool<T>(zorbel::kDefaultPoolSpareLimit);
}

// The kinds this factory restores: every class that writes a code comes back as the one class
// listed for it (a SingleReferenceAddressSet as a SingleAddressSet, a view of callback records as
// a ListAddressSet).
struct Kind {
  uint32 typeCode;
  zorbel::AbstractObjectManager* (*makePool)();
};

const Kind kKinds[] = {
    {ListAddressSet::kTypeCode, &MakePool<ListAddressSet>},
    {BlockAddressSet::kTypeCode, &MakePool<BlockAddressSet>},
    {SingleAddressSet::kTypeCode, &MakePool<SingleAddressSet>},
    {MultiAddressSet::kTypeCode, &MakePool<MultiAddressSet>},
    {IndexedBlockAddressSet::kTypeCode, &MakePool<IndexedBlockAddressSet>},
    {FilterAddressSet::kTypeCode, &MakePool<FilterAddressSet>},
};

// Builds the factory when the library loads, together with the iterator pools.
[[maybe_unused]] const bool kFactoryBuiltAtLoad = (ControlPointAddressSetFactory::GetInstance(), true);

}  // namespace

ControlPointAddressSetFactory& ControlPointAddressSetFactory::GetInstance() {
  static ControlPointAddressSetFactory sFactory;
  return sFactory;
}

ControlPointAddressSetFactory::~ControlPointAddressSetFactory() {
  for (zorbel::HashtableIterator<uint32, zorbel::AbstractObjectManager*> it(mPools, zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry())
    delete it.GetValue();
  mPools.Clear(true);
}

uint32 ControlPointAddressSetFactory::GetNumPools() const {
  zorbel::MutexGuard guard(mMutex);
  return mPools.GetCount();
}

zorbel::AbstractObjectManager* ControlPointAddressSetFactory::GetPool(uint32 typeCode) {
  zorbel::MutexGuard guard(mMutex);
  if (zorbel::AbstractObjectManager* const* found = mPools.FindValue(typeCode)) return *found;
  for (const Kind& kind : kKinds) {
    if (kind.typeCode != typeCode) continue;
    zorbel::AbstractObjectManager* pool = kind.makePool();
    if (pool == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return nullptr;
    }
    if (mPools.Put(typeCode, pool).IsError()) {
      delete pool;
      return nullptr;
    }
    return pool;
  }
  // Not entered in the table: every archive of an unknown kind is logged.
  ZLOG(zorbel::ZORBEL_LOG_ERROR, kUnknownTypeCode, typeCode);
  return nullptr;
}

ControlPointAddressSetRef ControlPointAddressSetFactory::GetControlPointAddressSet(const zorbel::Message& archive) {
  zorbel::AbstractObjectManager* pool = GetPool(archive.What());
  if (pool == nullptr) return ControlPointAddressSetRef();
  // Every pool of the table makes address sets, so the downcast holds.
  ControlPointAddressSetRef set(static_cast<IControlPointAddressSet*>(pool->ObtainUntypedObject()));
  if (set() == nullptr) return set;  // the pool reported the failure
  if (set()->SetFromArchive(archive).IsError()) set.Reset();  // back to its pool
  return set;
}

ControlPointAddressSetRef ControlPointAddressSetFactory::GetControlPointAddressSet(uint32 typeCode) {
  zorbel::Message blank;
  blank.SetWhat(typeCode);
  return GetControlPointAddressSet(blank);
}

}  // namespace orvacommon
