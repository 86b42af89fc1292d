/*
 * Passes a Message when a field of the given name and type has a first item, whatever that item's
 * content. The required type is archived only when it narrows the test, and loading restores "any
 * type" when it is absent.
 */
#include "regex/ValueExistsQueryFilter.h"

#include "regex/QueryFilterFields.h"

namespace zorbel {

namespace {
const char kTypeField[] = "type";
}  // namespace

status_t ValueExistsQueryFilter::SaveToArchive(Message& archive) const {
  ZRETURN_ON_ERROR(ValueQueryFilter::SaveToArchive(archive));
  if (mTypeCode != kAnyTypeCode) return archive.AddInt32(kTypeField, int32(mTypeCode));
  return kOK;
}

status_t ValueExistsQueryFilter::SetFromArchive(const Message& archive) {
  ZRETURN_ON_ERROR(ValueQueryFilter::SetFromArchive(archive));
  // Preset before the lookup, whose status is ignored because a missing type is normal.
  int32 typeCode = int32(kAnyTypeCode);
  (void)query_filter_fields::FindFixed(archive, kTypeField, kInt32TypeCode, 0,
                                       typeCode);
  mTypeCode = uint32(typeCode);
  return kOK;
}

bool ValueExistsQueryFilter::Matches(const ConstMessageRef& msg, const MessageTreeNode*) const {
  const Message* m = msg();
  const void* data;
  uint32 numBytes;
  // The null check must precede the dereference. The item's data and size are fetched but not
  // used; only the lookup's success counts.
  return m != nullptr &&
         query_filter_fields::FindItem(*m, GetFieldName(), mTypeCode, 0, data, numBytes);
}

}  // namespace zorbel
