#include "regex/ChildCountQueryFilter.h"

namespace zorbel {

bool ChildCountQueryFilter::Matches(const ConstMessageRef&, const MessageTreeNode* optNode) const {
  // The count behaves as the one int32 item of a field named "" in a scratch Message; it is
  // compared directly, so that matching allocates nothing.
  int32 item;
  if (GetFieldName().IsEmpty() && GetIndex() == 0) {
    item = int32(optNode ? optNode->GetNumChildren() : 0);
  } else {
    if (!IsAssumeDefault()) return false;
    item = GetAssumedDefault();
  }
  return MatchesItem(item);
}

}  // namespace zorbel
