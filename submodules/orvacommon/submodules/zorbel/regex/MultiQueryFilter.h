// zorbel::MultiQueryFilter: base of the filters that combine an ordered list of child filters by
// counting how many of them pass. An entry of the list may be empty: it counts as an entry but
// never passes, and it is not archived. Archive: one "kid" item (the child's archive) per set
// entry, in list order; the subclasses add their threshold.
#ifndef ZORBEL_REGEX_MULTIQUERYFILTER_H
#define ZORBEL_REGEX_MULTIQUERYFILTER_H

#include "regex/QueryFilter.h"
#include "util/Queue.h"

namespace zorbel {

class MultiQueryFilter : public QueryFilter {
 public:
  MultiQueryFilter() {}

  status_t SaveToArchive(Message& archive) const override;
  /** Replaces the list with children rebuilt from the "kid" items. A child that does not
   *  restore gives kCreateQueryFilterFailed; the children before it stay. */
  status_t SetFromArchive(const Message& archive) override;

  /** The ordered children, for appending and reading; empty references are allowed. */
  Queue<ConstQueryFilterRef>& GetChildren() { return mChildren; }
  const Queue<ConstQueryFilterRef>& GetChildren() const { return mChildren; }

 private:
  Queue<ConstQueryFilterRef> mChildren;
};

/** The counting rule of the threshold filters: true when more than min(threshold, n - 1) of the
 *  n entries pass (true for an empty list). Stops as soon as the answer is settled, so entries
 *  after the deciding one are not tested. */
bool CountMatchingChildren(const Queue<ConstQueryFilterRef>& children, uint32 threshold,
                           const ConstMessageRef& msg, const MessageTreeNode* optNode);

}  // namespace zorbel

#endif
