// zorbel::WhatCodeQueryFilter: passes Messages whose what code lies in [minimum, maximum]
// (unsigned, both ends inclusive). Archive 'qfl0': "max" (only when it differs from the minimum),
// then "min" (only when not 0).
#ifndef ZORBEL_REGEX_WHATCODEQUERYFILTER_H
#define ZORBEL_REGEX_WHATCODEQUERYFILTER_H

#include "regex/QueryFilter.h"

namespace zorbel {

class WhatCodeQueryFilter : public QueryFilter {
 public:
  WhatCodeQueryFilter() : mMinimum(0), mMaximum(0) {}
  WhatCodeQueryFilter(uint32 minimum, uint32 maximum) : mMinimum(minimum), mMaximum(maximum) {}

  status_t SaveToArchive(Message& archive) const override;
  /** Reads "min" (0 when absent) and then "max" (the minimum when absent). */
  status_t SetFromArchive(const Message& archive) override;
  uint32 TypeCode() const override { return kWhatCodeQueryFilterTypeCode; }
  /** A minimum above the maximum passes nothing. */
  bool Matches(const ConstMessageRef& msg, const MessageTreeNode* optNode) const override;

  uint32 GetMinimum() const { return mMinimum; }
  uint32 GetMaximum() const { return mMaximum; }
  void SetMinimum(uint32 minimum) { mMinimum = minimum; }
  void SetMaximum(uint32 maximum) { mMaximum = maximum; }

 private:
  uint32 mMinimum;
  uint32 mMaximum;
};

}  // namespace zorbel

#endif
