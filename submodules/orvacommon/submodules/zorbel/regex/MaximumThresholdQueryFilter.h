// zorbel::MaximumThresholdQueryFilter: passes when at most min(threshold, n - 1) of its n
// children pass; an empty list never passes. Threshold 0 is "no child passes"; a threshold of
// n - 1 or more is "not every child passes". Archive 'qfl>': the "kid" items, then "max" (only
// when not 0).
#ifndef ZORBEL_REGEX_MAXIMUMTHRESHOLDQUERYFILTER_H
#define ZORBEL_REGEX_MAXIMUMTHRESHOLDQUERYFILTER_H

#include "regex/MultiQueryFilter.h"

namespace zorbel {

class MaximumThresholdQueryFilter : public MultiQueryFilter {
 public:
  explicit MaximumThresholdQueryFilter(uint32 threshold = 0) : mThreshold(threshold) {}

  status_t SaveToArchive(Message& archive) const override;
  status_t SetFromArchive(const Message& archive) override;
  uint32 TypeCode() const override { return kMaximumThresholdQueryFilterTypeCode; }
  bool Matches(const ConstMessageRef& msg, const MessageTreeNode* optNode) const override;

  uint32 GetThreshold() const { return mThreshold; }
  void SetThreshold(uint32 threshold) { mThreshold = threshold; }

 private:
  uint32 mThreshold;
};

}  // namespace zorbel

#endif
