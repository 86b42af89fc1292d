#include "controlpoints/ControlPointValueSetFactory.h"

#include <new>

#include "controlpoints/FilterValueSet.h"
#include "controlpoints/ListValueSet.h"
#include "controlpoints/MultiValueSet.h"
#include "controlpoints/NegateValueSet.h"
#include "controlpoints/SingleValueSet.h"
#include "controlpoints/TableValueSet.h"
#include "syslog/SysLog.h"
#include "util/ObjectPool.h"

namespace orvacommon {

using zorbel::uint32;

namespace {

const char* const kUnknownTypeCode = "GetControlPointValueSet():  Unknown type code %u\n";

template <class T>
zorbel::AbstractObjectManager* MakePool() {
  return new (std::nothrow) zorbel::ObjectPool<T>(zorbel::kDefaultPoolSpareLimit);
}

// The kinds this factory knows.
struct Kind {
  uint32 typeCode;
  zorbel::AbstractObjectManager* (*makePool)();
};

const Kind kKinds[] = {
    {ListValueSet::kTypeCode, &MakePool<ListValueSet>},
    // Made like the others, though its restore always fails: tables travel as 'cvi1'.
    {TableValueSet<ControlPointAddress>::kTypeCode, &MakePool<TableValueSet<ControlPointAddress>>},
    {MultiValueSet::kTypeCode, &MakePool<MultiValueSet>},
    {SingleValueSet::kTypeCode, &MakePool<SingleValueSet>},
    {FilterValueSet::kTypeCode, &MakePool<FilterValueSet>},
    {NegateValueSet::kTypeCode, &MakePool<NegateValueSet>},
};

// Builds the factory when the library loads, together with the iterator pools.
[[maybe_unused]] const bool kFactoryBuiltAtLoad = (ControlPointValueSetFactory::GetInstance(), true);

}  // namespace

ControlPointValueSetFactory& ControlPointValueSetFactory::GetInstance() {
  static ControlPointValueSetFactory sFactory;
  return sFactory;
}

ControlPointValueSetFactory::~ControlPointValueSetFactory() {
  for (zorbel::HashtableIterator<uint32, zorbel::AbstractObjectManager*> it(mPools, zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry())
    delete it.GetValue();
  mPools.Clear(true);
}

uint32 ControlPointValueSetFactory::GetNumPools() const {
  zorbel::MutexGuard guard(mMutex);
  return mPools.GetCount();
}

zorbel::AbstractObjectManager* ControlPointValueSetFactory::GetPool(uint32 typeCode) {
  zorbel::MutexGuard guard(mMutex);
  if (zorbel::AbstractObjectManager* const* found = mPools.FindValue(typeCode)) return *found;
  for (const Kind& kind : kKinds) {
    if (kind.typeCode != typeCode) continue;
    zorbel::AbstractObjectManager* pool = kind.makePool();
    if (pool == nullptr) return nullptr;
    if (mPools.Put(typeCode, pool).IsError()) {
      delete pool;
      return nullptr;
    }
    return pool;
  }
  // Not entered in the table: every request for an unknown kind is logged.
  ZLOG(zorbel::ZORBEL_LOG_ERROR, kUnknownTypeCode, typeCode);
  return nullptr;
}

ControlPointValueSetRef ControlPointValueSetFactory::GetControlPointValueSet(const zorbel::Message& archive) {
  zorbel::AbstractObjectManager* pool = GetPool(archive.What());
  if (pool == nullptr) return ControlPointValueSetRef();
  // Every pool of the table makes value sets, so the downcast holds.
  ControlPointValueSetRef set(static_cast<IControlPointValueSet*>(pool->ObtainUntypedObject()));
  if (set() == nullptr) return set;  // the pool reported the failure
  if (set()->SetFromArchive(archive).IsError()) set.Reset();  // back to its pool, reset
  return set;
}

ControlPointValueSetRef ControlPointValueSetFactory::GetControlPointValueSet(uint32 typeCode) {
  zorbel::Message blank;
  blank.SetWhat(typeCode);
  return GetControlPointValueSet(blank);
}

}  // namespace orvacommon
