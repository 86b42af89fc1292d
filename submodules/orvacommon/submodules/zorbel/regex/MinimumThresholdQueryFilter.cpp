/*
 * Passes once more children pass than the threshold allows for, leaving the count to the shared
 * rule and the children's archiving to the base class.
 */
#include "regex/MinimumThresholdQueryFilter.h"

#include "regex/QueryFilterFields.h"

namespace zorbel {

namespace {
const char kMinimumField[] = "min";
constexpr uint32 kAbsentMinimum = 0xFFFFFFFFu;
}  // namespace

status_t MinimumThresholdQueryFilter::SaveToArchive(Message& archive) const {
  ZRETURN_ON_ERROR(MultiQueryFilter::SaveToArchive(archive));
  // Threshold 0 must be written, because a missing field reads back as 0xFFFFFFFF, turning "any
  // child" into "every child". Large values survive the int32 casts: 0xFFFFFFFE is stored as -2.
  if (mThreshold != kAbsentMinimum) return archive.AddInt32(kMinimumField, int32(mThreshold));
  return kOK;
}

status_t MinimumThresholdQueryFilter::SetFromArchive(const Message& archive) {
  ZRETURN_ON_ERROR(MultiQueryFilter::SetFromArchive(archive));
  int32 threshold = int32(kAbsentMinimum);
  (void)query_filter_fields::FindFixed(archive, kMinimumField, kInt32TypeCode, 0,
                                       threshold);
  mThreshold = uint32(threshold);
  return kOK;
}

bool MinimumThresholdQueryFilter::Matches(const ConstMessageRef& msg,
                                          const MessageTreeNode* optNode) const {
  return CountMatchingChildren(GetChildren(), mThreshold, msg, optNode);
}

}  // namespace zorbel
