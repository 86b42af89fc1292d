// zorbel::ValueExistsQueryFilter: passes Messages that have a non-empty field of the field name
// and type code ('ANYT': any type). The index is not consulted. Archive 'qfl1': the value-filter
// fields, then "type" (only when not 'ANYT').
#ifndef ZORBEL_REGEX_VALUEEXISTSQUERYFILTER_H
#define ZORBEL_REGEX_VALUEEXISTSQUERYFILTER_H

#include "regex/ValueQueryFilter.h"

namespace zorbel {

class ValueExistsQueryFilter : public ValueQueryFilter {
 public:
  ValueExistsQueryFilter() : mTypeCode(kAnyTypeCode) {}
  explicit ValueExistsQueryFilter(const String& fieldName, uint32 typeCode = kAnyTypeCode)
      : ValueQueryFilter(fieldName, 0), mTypeCode(typeCode) {}

  status_t SaveToArchive(Message& archive) const override;
  status_t SetFromArchive(const Message& archive) override;
  uint32 TypeCode() const override { return kValueExistsQueryFilterTypeCode; }
  bool Matches(const ConstMessageRef& msg, const MessageTreeNode* optNode) const override;

  /** The field type required; 'ANYT' accepts every type. */
  uint32 GetTypeCode() const { return mTypeCode; }
  void SetTypeCode(uint32 typeCode) { mTypeCode = typeCode; }

 private:
  uint32 mTypeCode;
};

}  // namespace zorbel

#endif
