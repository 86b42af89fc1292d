/*
 * Archives and rebuilds an ordered child list, and provides the counting rule on which both
 * threshold filters build their answers.
 */
#include "regex/MultiQueryFilter.h"

#include "regex/QueryFilterFactory.h"

namespace zorbel {

status_t MultiQueryFilter::SaveToArchive(Message& archive) const {
  ZRETURN_ON_ERROR(QueryFilter::SaveToArchive(archive));
  for (uint32 i = 0; i < mChildren.GetNumItems(); i++) {
    const QueryFilter* child = mChildren[i]();
    if (child) ZRETURN_ON_ERROR(SaveChildQueryFilter(archive, *child));
  }
  return kOK;
}

status_t MultiQueryFilter::SetFromArchive(const Message& archive) {
  ZRETURN_ON_ERROR(QueryFilter::SetFromArchive(archive));
  mChildren.Clear();
  for (uint32 i = 0;; i++) {
    MessageRef childArchive;
    // The first index without a child archive ends the list, which is the loop's normal way out.
    if (archive.FindMessage(kQueryFilterChildField, i, childArchive).IsError() || childArchive() == nullptr)
      return kOK;
    ConstQueryFilterRef child;
    ZRETURN_ON_ERROR(RestoreChildQueryFilter(*childArchive(), child));
    ZRETURN_ON_ERROR(mChildren.AddTail(child));
  }
}

bool CountMatchingChildren(const Queue<ConstQueryFilterRef>& children, uint32 threshold,
                           const ConstMessageRef& msg, const MessageTreeNode* optNode) {
  const uint32 n = children.GetNumItems();
  // Leaving here also keeps n - 1 below from wrapping around.
  if (n == 0) return true;
  const uint32 limit = (threshold < n - 1) ? threshold : (n - 1);
  uint32 count = 0;  // never above limit inside the loop
  for (uint32 i = 0; i < n; i++) {
    // Compares the passes still needed with the entries left. With n = 3 and limit 1, no pass
    // after two entries means 2 needed but 1 left, so it stops. The subtraction cannot wrap, as
    // count never exceeds limit here.
    if (limit - count + 1 > n - i) return false;  // the rest can no longer lift count past limit
    const QueryFilter* child = children[i]();
    if (child && child->Matches(msg, optNode) && ++count > limit) return true;
  }
  return false;
}

}  // namespace zorbel
