/*
 * Tests a Message's what code against an unsigned range and archives that range in short form,
 * leaving out bounds that loading can work out again.
 */
#include "regex/WhatCodeQueryFilter.h"

#include "regex/QueryFilterFields.h"

namespace zorbel {

namespace {
const char kMinimumField[] = "min";
const char kMaximumField[] = "max";
}  // namespace

status_t WhatCodeQueryFilter::SaveToArchive(Message& archive) const {
  ZRETURN_ON_ERROR(QueryFilter::SaveToArchive(archive));
  // A range of 5 to 5 writes only "min", and 0 to 0 writes neither field.
  if (mMaximum != mMinimum) ZRETURN_ON_ERROR(archive.AddInt32(kMaximumField, int32(mMaximum)));
  if (mMinimum != 0) ZRETURN_ON_ERROR(archive.AddInt32(kMinimumField, int32(mMinimum)));
  return kOK;
}

status_t WhatCodeQueryFilter::SetFromArchive(const Message& archive) {
  ZRETURN_ON_ERROR(QueryFilter::SetFromArchive(archive));
  using namespace query_filter_fields;
  int32 minimum = 0;
  (void)FindFixed(archive, kMinimumField, kInt32TypeCode, 0, minimum);
  // Starts from the minimum just read, so an archive holding only "min" = 5 loads as 5 to 5.
  int32 maximum = minimum;
  (void)FindFixed(archive, kMaximumField, kInt32TypeCode, 0, maximum);
  mMinimum = uint32(minimum);
  mMaximum = uint32(maximum);
  return kOK;
}

bool WhatCodeQueryFilter::Matches(const ConstMessageRef& msg, const MessageTreeNode*) const {
  const Message* m = msg();
  return m != nullptr && m->What() >= mMinimum && m->What() <= mMaximum;
}

}  // namespace zorbel
