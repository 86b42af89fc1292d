// zorbel::ChildCountQueryFilter: compares the number of children of the tree node holding the
// tested Message (0 when no node is given) by the rules of the int32 numeric filter. The count
// stands as item 0 of the field with the empty name: with any other field name or index it counts
// as missing and the assume-default rule decides. The Message itself is not consulted.
// Archive 'qflA': the int32 filter's form.
#ifndef ZORBEL_REGEX_CHILDCOUNTQUERYFILTER_H
#define ZORBEL_REGEX_CHILDCOUNTQUERYFILTER_H

#include "regex/NumericQueryFilter.h"

namespace zorbel {

class ChildCountQueryFilter : public Int32QueryFilter {
 public:
  ChildCountQueryFilter() {}
  ChildCountQueryFilter(uint8 op, int32 value) : Int32QueryFilter(String(), op, value) {}

  uint32 TypeCode() const override { return kChildCountQueryFilterTypeCode; }
  bool Matches(const ConstMessageRef& msg, const MessageTreeNode* optNode) const override;
};

}  // namespace zorbel

#endif
