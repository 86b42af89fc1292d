// zorbel::XorQueryFilter: passes when an odd number of its children pass (every set child is
// tested); an empty list never passes. Archive 'qfl@': the "kid" items only.
#ifndef ZORBEL_REGEX_XORQUERYFILTER_H
#define ZORBEL_REGEX_XORQUERYFILTER_H

#include "regex/MultiQueryFilter.h"

namespace zorbel {

class XorQueryFilter : public MultiQueryFilter {
 public:
  XorQueryFilter() {}

  uint32 TypeCode() const override { return kXorQueryFilterTypeCode; }
  bool Matches(const ConstMessageRef& msg, const MessageTreeNode* optNode) const override;
};

}  // namespace zorbel

#endif
