// zorbel::MessageQueryFilter: applies a child filter to a Message nested in a field of the
// tested Message. Without a child it passes every Message that holds a nested Message at its
// field and index. Archive 'qfl<': the value-filter fields, then "kid" (the child's archive,
// only when a child is set).
#ifndef ZORBEL_REGEX_MESSAGEQUERYFILTER_H
#define ZORBEL_REGEX_MESSAGEQUERYFILTER_H

#include "regex/ValueQueryFilter.h"

namespace zorbel {

class MessageQueryFilter : public ValueQueryFilter {
 public:
  MessageQueryFilter() {}
  MessageQueryFilter(const String& fieldName, const ConstQueryFilterRef& child, uint32 index = 0)
      : ValueQueryFilter(fieldName, index), mChild(child) {}

  status_t SaveToArchive(Message& archive) const override;
  /** A child archive that does not restore leaves no child and gives
   *  kCreateQueryFilterFailed. */
  status_t SetFromArchive(const Message& archive) override;
  uint32 TypeCode() const override { return kMessageQueryFilterTypeCode; }
  bool Matches(const ConstMessageRef& msg, const MessageTreeNode* optNode) const override;

  /** The filter applied to the nested Message; null = any nested Message passes. */
  const ConstQueryFilterRef& GetChildFilter() const { return mChild; }
  void SetChildFilter(const ConstQueryFilterRef& child) { mChild = child; }

 private:
  ConstQueryFilterRef mChild;
};

}  // namespace zorbel

#endif
