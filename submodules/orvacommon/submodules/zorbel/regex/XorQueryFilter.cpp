/*
 * Flips a flag for each child that passes, so three passing children give true and two give false;
 * null children are skipped.
 */
#include "regex/XorQueryFilter.h"

namespace zorbel {

bool XorQueryFilter::Matches(const ConstMessageRef& msg, const MessageTreeNode* optNode) const {
  const Queue<ConstQueryFilterRef>& children = GetChildren();
  bool odd = false;
  for (uint32 i = 0; i < children.GetNumItems(); i++) {
    const QueryFilter* child = children[i]();
    if (child && child->Matches(msg, optNode)) odd = !odd;
  }
  return odd;
}

}  // namespace zorbel
