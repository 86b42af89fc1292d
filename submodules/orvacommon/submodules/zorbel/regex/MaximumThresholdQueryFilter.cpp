/*
 * Passes while the number of passing children stays within a limit, by negating the counting rule
 * shared with the minimum filter. The base class archives the children first, and this class adds
 * its threshold.
 */
#include "regex/MaximumThresholdQueryFilter.h"

#include "regex/QueryFilterFields.h"

namespace zorbel {

namespace {
const char kMaximumField[] = "max";
}  // namespace

status_t MaximumThresholdQueryFilter::SaveToArchive(Message& archive) const {
  ZRETURN_ON_ERROR(MultiQueryFilter::SaveToArchive(archive));
  if (mThreshold != 0) return archive.AddInt32(kMaximumField, int32(mThreshold));
  return kOK;
}

status_t MaximumThresholdQueryFilter::SetFromArchive(const Message& archive) {
  ZRETURN_ON_ERROR(MultiQueryFilter::SetFromArchive(archive));
  int32 threshold = 0;
  (void)query_filter_fields::FindFixed(archive, kMaximumField, kInt32TypeCode, 0,
                                       threshold);
  mThreshold = uint32(threshold);
  return kOK;
}

// With three children and threshold 1, two passes make the count true and this false. An empty
// list counts as true, hence fails here.
bool MaximumThresholdQueryFilter::Matches(const ConstMessageRef& msg,
                                          const MessageTreeNode* optNode) const {
  return !CountMatchingChildren(GetChildren(), mThreshold, msg, optNode);
}

}  // namespace zorbel
