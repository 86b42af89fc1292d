#include "controlpoints/sets/ControlPointValueSetFactory.h"

#include "controlpoints/sets/FilterValueSet.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/sets/MultiValueSet.h"
#include "controlpoints/sets/NegateValueSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "controlpoints/sets/TableValueSet.h"
#include "syslog/SysLog.h"

namespace orvacommon {

using zorbel::uint32;

namespace {

const char* const kUnknownTypeCode = "GetControlPointValueSet():  Unknown type code %u\n";

// The kinds this factory knows.
const SetPoolTable::Kind kKinds[] = {
    {ListValueSet::kTypeCode, &SetPoolTable::MakePool<ListValueSet>},
    // Made like the others, though its restore always fails: tables travel as 'cvi1'.
    {TableValueSet<ControlPointAddress>::kTypeCode, &SetPoolTable::MakePool<TableValueSet<ControlPointAddress>>},
    {MultiValueSet::kTypeCode, &SetPoolTable::MakePool<MultiValueSet>},
    {SingleValueSet::kTypeCode, &SetPoolTable::MakePool<SingleValueSet>},
    {FilterValueSet::kTypeCode, &SetPoolTable::MakePool<FilterValueSet>},
    {NegateValueSet::kTypeCode, &SetPoolTable::MakePool<NegateValueSet>},
};

// Builds the factory when the library loads, together with the iterator pools.
[[maybe_unused]] const bool kFactoryBuiltAtLoad = (ControlPointValueSetFactory::GetInstance(), true);

}  // namespace

ControlPointValueSetFactory& ControlPointValueSetFactory::GetInstance() {
  static ControlPointValueSetFactory sFactory;
  return sFactory;
}

ControlPointValueSetFactory::ControlPointValueSetFactory() : mPools(kKinds, uint32(sizeof(kKinds) / sizeof(kKinds[0]))) {}

uint32 ControlPointValueSetFactory::GetNumPools() const { return mPools.GetNumPools(); }

ControlPointValueSetRef ControlPointValueSetFactory::GetControlPointValueSet(const zorbel::Message& archive) {
  zorbel::AbstractObjectManager* pool = nullptr;
  const zorbel::status_t ret = mPools.GetPool(archive.What(), pool);
  // Unknown kinds never enter the table, so every request for one is logged.
  if (ret == zorbel::kDataNotFound) ZLOG(zorbel::ZORBEL_LOG_ERROR, kUnknownTypeCode, archive.What());
  if (ret.IsError()) return ControlPointValueSetRef();
  return SetPoolTable::Restore<IControlPointValueSet>(*pool, archive);
}

ControlPointValueSetRef ControlPointValueSetFactory::GetControlPointValueSet(uint32 typeCode) {
  zorbel::Message blank;
  blank.SetWhat(typeCode);
  return GetControlPointValueSet(blank);
}

}  // namespace orvacommon
