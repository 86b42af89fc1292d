#include "controlpoints/sets/ControlPointAddressSetFactory.h"

#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/FilterAddressSet.h"
#include "controlpoints/sets/IndexedBlockAddressSet.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/MultiAddressSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/TableAddressSet.h"
#include "syslog/SysLog.h"

namespace orvacommon {

using zorbel::uint32;

namespace {

const char* const kUnknownTypeCode = "GetControlPointAddressSet():  Unknown type code %u\n";

// The kinds this factory restores: every class that writes a code comes back as the one class
// listed for it (a SingleReferenceAddressSet as a SingleAddressSet, a view of callback records as
// a ListAddressSet).
const SetPoolTable::Kind kKinds[] = {
    {ListAddressSet::kTypeCode, &SetPoolTable::MakePool<ListAddressSet>},
    {BlockAddressSet::kTypeCode, &SetPoolTable::MakePool<BlockAddressSet>},
    {SingleAddressSet::kTypeCode, &SetPoolTable::MakePool<SingleAddressSet>},
    // Table and pointer-table sets both write 'csi3'; a table of unset values holds them.
    {kTableAddressSetTypeCode, &SetPoolTable::MakePool<TableAddressSet<ControlPointValue>>},
    {MultiAddressSet::kTypeCode, &SetPoolTable::MakePool<MultiAddressSet>},
    {IndexedBlockAddressSet::kTypeCode, &SetPoolTable::MakePool<IndexedBlockAddressSet>},
    {FilterAddressSet::kTypeCode, &SetPoolTable::MakePool<FilterAddressSet>},
};

// Builds the factory when the library loads, together with the iterator pools.
[[maybe_unused]] const bool kFactoryBuiltAtLoad = (ControlPointAddressSetFactory::GetInstance(), true);

}  // namespace

ControlPointAddressSetFactory& ControlPointAddressSetFactory::GetInstance() {
  static ControlPointAddressSetFactory sFactory;
  return sFactory;
}

ControlPointAddressSetFactory::ControlPointAddressSetFactory() : mPools(kKinds, uint32(sizeof(kKinds) / sizeof(kKinds[0]))) {}

uint32 ControlPointAddressSetFactory::GetNumPools() const { return mPools.GetNumPools(); }

ControlPointAddressSetRef ControlPointAddressSetFactory::GetControlPointAddressSet(const zorbel::Message& archive) {
  zorbel::AbstractObjectManager* pool = nullptr;
  const zorbel::status_t ret = mPools.GetPool(archive.What(), pool);
  // Unknown kinds never enter the table, so every request for one is logged.
  if (ret == zorbel::kDataNotFound) ZLOG(zorbel::ZORBEL_LOG_ERROR, kUnknownTypeCode, archive.What());
  if (ret.IsError()) return ControlPointAddressSetRef();
  return SetPoolTable::Restore<IControlPointAddressSet>(*pool, archive);
}

ControlPointAddressSetRef ControlPointAddressSetFactory::GetControlPointAddressSet(uint32 typeCode) {
  zorbel::Message blank;
  blank.SetWhat(typeCode);
  return GetControlPointAddressSet(blank);
}

}  // namespace orvacommon
