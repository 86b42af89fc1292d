/*
 * Adds the field name and the item index to what the base QueryFilter archives. The base part goes
 * first in both directions, and its failure ends the call.
 */
#include "regex/ValueQueryFilter.h"

#include "regex/QueryFilterFields.h"

namespace zorbel {

status_t ValueQueryFilter::SaveToArchive(Message& archive) const {
  ZRETURN_ON_ERROR(QueryFilter::SaveToArchive(archive));
  if (mIndex != 0) ZRETURN_ON_ERROR(archive.AddInt32(kQueryFilterIndexField, int32(mIndex)));
  return archive.AddString(kQueryFilterFieldNameField, mFieldName);
}

status_t ValueQueryFilter::SetFromArchive(const Message& archive) {
  ZRETURN_ON_ERROR(QueryFilter::SetFromArchive(archive));
  int32 index = 0;
  (void)query_filter_fields::FindFixed(archive, kQueryFilterIndexField, kInt32TypeCode, 0, index);
  // An index above 2147483647 is archived as a negative int32, and this cast restores it.
  mIndex = uint32(index);
  return archive.FindString(kQueryFilterFieldNameField, 0, mFieldName);
}

}  // namespace zorbel
