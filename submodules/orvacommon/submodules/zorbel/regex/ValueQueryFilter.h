// zorbel::ValueQueryFilter: base of the filters that test one item of one field of a Message.
// Holds the field name and the item index, and archives them as "fn" (always) and "idx" (only
// when not 0).
#ifndef ZORBEL_REGEX_VALUEQUERYFILTER_H
#define ZORBEL_REGEX_VALUEQUERYFILTER_H

#include "regex/QueryFilter.h"
#include "util/String.h"

namespace zorbel {

/** Archive field names of the value filters. */
inline constexpr char kQueryFilterIndexField[] = "idx";
inline constexpr char kQueryFilterFieldNameField[] = "fn";

class ValueQueryFilter : public QueryFilter {
 public:
  ValueQueryFilter() : mIndex(0) {}
  ValueQueryFilter(const String& fieldName, uint32 index) : mFieldName(fieldName), mIndex(index) {}

  status_t SaveToArchive(Message& archive) const override;
  /** Reads "idx" (0 when absent) and then "fn" (required: the lookup's error otherwise). */
  status_t SetFromArchive(const Message& archive) override;

  /** The name of the field tested; empty by default (a legal field name). */
  const String& GetFieldName() const { return mFieldName; }
  void SetFieldName(const String& fieldName) { mFieldName = fieldName; }
  /** The item of the field tested; 0 = the first. */
  uint32 GetIndex() const { return mIndex; }
  void SetIndex(uint32 index) { mIndex = index; }

 private:
  String mFieldName;
  uint32 mIndex;
};

}  // namespace zorbel

#endif
