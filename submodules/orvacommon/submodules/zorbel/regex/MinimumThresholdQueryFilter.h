// zorbel::MinimumThresholdQueryFilter: passes when more than min(threshold, n - 1) of its n
// children pass; an empty list passes. Threshold 0 is "any child passes"; a threshold of n - 1 or
// more (0xFFFFFFFF, the default of an archive without "min") is "every entry is set and passes".
// Archive 'qfl?': the "kid" items, then "min" (only when not 0xFFFFFFFF).
//
// zorbel::OrQueryFilter is its threshold-0 form; its archive is the same, so it is rebuilt as a
// MinimumThresholdQueryFilter with threshold 0 that matches alike.
#ifndef ZORBEL_REGEX_MINIMUMTHRESHOLDQUERYFILTER_H
#define ZORBEL_REGEX_MINIMUMTHRESHOLDQUERYFILTER_H

#include "regex/MultiQueryFilter.h"

namespace zorbel {

class MinimumThresholdQueryFilter : public MultiQueryFilter {
 public:
  explicit MinimumThresholdQueryFilter(uint32 threshold = 0) : mThreshold(threshold) {}

  status_t SaveToArchive(Message& archive) const override;
  status_t SetFromArchive(const Message& archive) override;
  uint32 TypeCode() const override { return kMinimumThresholdQueryFilterTypeCode; }
  bool Matches(const ConstMessageRef& msg, const MessageTreeNode* optNode) const override;

  uint32 GetThreshold() const { return mThreshold; }
  void SetThreshold(uint32 threshold) { mThreshold = threshold; }

 private:
  uint32 mThreshold;
};

/** Passes when at least one child passes. */
class OrQueryFilter : public MinimumThresholdQueryFilter {
 public:
  OrQueryFilter() : MinimumThresholdQueryFilter(0) {}
};

}  // namespace zorbel

#endif
