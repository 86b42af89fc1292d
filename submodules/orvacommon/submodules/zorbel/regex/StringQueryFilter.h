// zorbel::StringQueryFilter: compares one string item of a Message with the filter's string by
// one of 26 operator codes (ordering, prefix, suffix and substring tests, each also ignoring ASCII
// case, and simple or regular-expression patterns).
//
// The pattern codes compile their StringMatcher on the first test and keep it: such a filter
// changes itself when first tested, so it must not be tested from two threads at once.
// Archive 'qfl;': the value-filter fields, "val" (item 0 the value, item 1 the assumed default
// when there is one) and "op" (always).
#ifndef ZORBEL_REGEX_STRINGQUERYFILTER_H
#define ZORBEL_REGEX_STRINGQUERYFILTER_H

#include "regex/StringMatcher.h"
#include "regex/ValueQueryFilter.h"

namespace zorbel {

class StringQueryFilter : public ValueQueryFilter {
 public:
  /** Operator codes; "item" is the Message's string, "value" the filter's. Other codes never
   *  match. The _IGNORECASE forms fold A-Z to lower case before comparing bytes. */
  enum : uint8 {
    kOpEqual = 0,            // same length and bytes
    kOpLess,                 // byte order, unsigned
    kOpGreater,
    kOpLessOrEqual,
    kOpGreaterOrEqual,
    kOpNotEqual,
    kOpStartsWith,           // item starts with value
    kOpEndsWith,
    kOpContains,             // item not empty and value occurs in it
    kOpIsStartOf,            // item is a prefix of value
    kOpIsEndOf,
    kOpIsPartOf,             // value not empty and item occurs in it
    kOpEqualIgnoreCase,
    kOpLessIgnoreCase,
    kOpGreaterIgnoreCase,
    kOpLessOrEqualIgnoreCase,
    kOpGreaterOrEqualIgnoreCase,
    kOpNotEqualIgnoreCase,
    kOpStartsWithIgnoreCase,
    kOpEndsWithIgnoreCase,
    kOpContainsIgnoreCase,
    kOpIsStartOfCaseSensitive,  // the same tests as kOpIsStartOf .. kOpIsPartOf
    kOpIsEndOfCaseSensitive,
    kOpIsPartOfCaseSensitive,
    kOpSimpleWildcardMatch,  // value is a simple-syntax pattern
    kOpRegexMatch,           // value is an extended regular expression
    kNumOperators
  };

  StringQueryFilter() : mOperator(kOpEqual), mAssumeDefault(false), mMatcher(nullptr) {}
  StringQueryFilter(const String& fieldName, uint8 op, const String& value, uint32 index = 0)
      : ValueQueryFilter(fieldName, index),
        mValue(value),
        mOperator(op),
        mAssumeDefault(false),
        mMatcher(nullptr) {}
  /** A copy without the other's compiled pattern (it compiles its own when needed). */
  StringQueryFilter(const StringQueryFilter& other);
  StringQueryFilter& operator=(const StringQueryFilter& other);
  ~StringQueryFilter() override;

  status_t SaveToArchive(Message& archive) const override;
  status_t SetFromArchive(const Message& archive) override;
  uint32 TypeCode() const override { return kStringQueryFilterTypeCode; }
  bool Matches(const ConstMessageRef& msg, const MessageTreeNode* optNode) const override;

  /** The operator test on one item, without any Message. */
  bool MatchesString(const String& item) const;

  const String& GetValue() const { return mValue; }
  void SetValue(const String& value);
  uint8 GetOperator() const { return mOperator; }
  void SetOperator(uint8 op);
  /** Whether a missing item is replaced by the assumed default (else it fails the test). */
  bool IsAssumeDefault() const { return mAssumeDefault; }
  const String& GetAssumedDefault() const { return mAssumedDefault; }
  void SetAssumedDefault(const String& value);
  void ClearAssumedDefault();

 private:
  void DropMatcher();

  String mValue;
  uint8 mOperator;
  bool mAssumeDefault;
  String mAssumedDefault;
  mutable StringMatcher* mMatcher;  // owned; only for the two pattern codes, built on first use
};

}  // namespace zorbel

#endif
